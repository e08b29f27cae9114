#pragma once
// The replay of a kept game: the board as in play (theme, equipped look, turned for the
// player's colour, can be turned) with the last move marked, the moves in SAN with their
// numbers (the current one marked and kept in view, a press jumps there), buttons to the
// start, back, forward and to the end, the arrow keys, Home and End, the opening's name,
// "Play from here", "Copy PGN", "Save PGN…" and "Delete game".
//
// Room for more: graphSlot() above the moves and sideSlot() under them take widgets of
// their own (an evaluation graph, words about the current move); plyChanged tells them
// where the replay stands.
#include <QColor>
#include <QImage>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "hollmar/board/board_painter.h"
#include "hollmar/game/board_view.h"
#include "hollmar/games/game_record.h"
#include "hollmar/style/button.h"
#include "hollmar/style/kit.h"
#include "hollmar/style/text.h"

class QScrollArea;

namespace hollmar::gamesui {

class MoveListView;
class BoardCanvas;

// A mark after a move in the list ("?!", "??"), in its colour.
struct MoveMark {
    QString text;
    QColor colour;
};

// What the replay asks of the program around it.
struct ReplayHooks {
    std::function<void()> back;
    // A new game against the computer from the shown position: level index, colour 0 white,
    // 1 black, 2 random; false when none was started.
    std::function<bool(const std::string& fen, int level, int colour)> playFrom;
    std::function<void(const std::string& pgn)> copyPgn;
    std::function<void(const std::string& pgn, const std::string& suggestedName)> savePgn;
    std::function<void(const std::string& id)> remove;
    // The game's PGN as written (with its review when it has one); empty: writePgn.
    std::function<std::string(const games::GameRecord&)> pgnOf;
    // The choices preselected by "Play from here".
    int level = 1;
    int colour = 0;
};

class ReplayScreen final : public QWidget {
    Q_OBJECT
  public:
    // Wide windows put the board beside the moves; narrower ones the moves under it.
    static constexpr int SIDE_BY_SIDE = 760;
    static constexpr int SIDE_WIDTH = 330;

    ReplayScreen(style::StyleKit& kit, games::GameRecord record, BoardTheme theme, bool coords,
                 ReplayHooks hooks, QWidget* parent = nullptr);
    ~ReplayScreen() override;

    const games::GameRecord& record() const { return record_; }
    // Plies shown: 0 is the start, plies() the end.
    int ply() const { return ply_; }
    int plies() const { return static_cast<int>(positions_.size()) - 1; }
    void setPly(int ply);
    void step(int delta) { setPly(ply_ + delta); }
    const std::vector<std::string>& san() const { return san_; }
    // The position shown and the one at any ply.
    const Position& position() const { return positions_[static_cast<std::size_t>(ply_)]; }
    const Position& positionAt(int ply) const {
        return positions_.at(static_cast<std::size_t>(ply));
    }
    std::string openingLine() const;
    std::string pgnText() const;
    // Moves that would not replay (a damaged record): the replay stops before them.
    bool truncated() const { return plies() < static_cast<int>(record_.moves.size()); }

    BoardView& board() { return view_; }
    BoardPainter& painter() { return *painter_; }
    void flip();
    // Paints the board again after a change of the view's fields.
    void repaintBoard();
    void setPieceImages(PieceImages images);

    // A short line under the actions ("PGN copied.").
    void setStatus(const std::string& text);
    QString status() const;

    // Marks after the moves (one a move, the first move first); fewer leave the rest bare.
    void setMoveMarks(std::vector<MoveMark> marks);
    const std::vector<MoveMark>& moveMarks() const { return marks_; }
    // An arrow on the board between two squares (a better move); nothing removes it.
    void setArrow(std::optional<std::pair<int, int>> squares);
    std::optional<std::pair<int, int>> arrow() const { return view_.hint; }

    // "Try again": the board shows the position at `ply` and takes a move of the side to move
    // there (a tap on a piece, then on where it goes; a pawn promotes to a queen); `picked`
    // is told it, and the board shows the position after it until the try ends. Stepping
    // through the game ends the try.
    void startTry(int ply, std::function<void(Move)> picked);
    void endTry();
    bool trying() const { return tryPly_ >= 0; }
    int tryPly() const { return tryPly_; }
    // A tap on a square of the board while trying (also what the debug channel sends).
    void tapSquare(int square);
    // Both taps of a move in UCI text; false when the board takes no such move now.
    bool tryMove(const std::string& uci);
    // The engine's answer to the move tried: it slides into place on the board and is marked
    // as the last move. False when no move was tried, it was answered already, or the answer
    // is not legal there.
    bool playReply(Move reply);
    // The answer on the board; 0 before it (and outside a try).
    Move tryReply() const { return tryReply_; }

    // Lays the parts out again (after a part in a slot was shown or hidden).
    void relayout() { layoutParts(); }

    QWidget* graphSlot() const { return graphSlot_; }
    QWidget* sideSlot() const { return sideSlot_; }
    // The side panel's "Play from here" chooser is open.
    bool choosing() const { return choosing_; }
    bool deleteArmed() const { return deleteArmed_; }

    // A control of this screen carrying the action (as a press does); false when there is
    // none, or it is disabled.
    bool press(const QString& action, const QString& argument = QString());
    QStringList texts() const;
    std::vector<class style::ActionControl*> controls() const;

  signals:
    void plyChanged(int ply);

  protected:
    void keyPressEvent(QKeyEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void paintEvent(QPaintEvent* e) override;
    // Presses that no control takes stay here: the board lies behind the screen.
    void mousePressEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void wheelEvent(QWheelEvent* e) override;
    void showEvent(QShowEvent* e) override;

  private:
    void build();
    void layoutParts();
    void placeSide(const QRect& area);
    void act(const QString& action, const QString& argument);
    void wire(style::ActionControl* c, const QString& action, const QString& argument = QString());
    void refreshControls();
    void keepCurrentInView();
    void showChooser(bool on);

    style::StyleKit& kit_;
    games::GameRecord record_;
    ReplayHooks hooks_;
    std::vector<Position> positions_;
    std::vector<std::string> san_;
    std::vector<Move> moves_;
    std::vector<MoveMark> marks_;
    int ply_ = 0;
    int tryPly_ = -1;
    Position tryPos_;
    bool tryPicked_ = false;
    Move tryReply_ = 0;
    std::function<void(Move)> onTryMove_;
    BoardView view_;
    std::unique_ptr<BoardPainter> painter_;
    int level_ = 1;
    int colour_ = 0;
    bool choosing_ = false;
    bool deleteArmed_ = false;

    QWidget* top_ = nullptr;
    BoardCanvas* canvas_ = nullptr;
    QScrollArea* sideScroll_ = nullptr;
    QWidget* side_ = nullptr;
    style::StyledText* title_ = nullptr;
    style::StyledText* opening_ = nullptr;
    style::StyledText* outcome_ = nullptr;
    QWidget* graphSlot_ = nullptr;
    QScrollArea* movesScroll_ = nullptr;
    MoveListView* moveList_ = nullptr;
    QWidget* sideSlot_ = nullptr;
    QWidget* nav_ = nullptr;
    QWidget* actions_ = nullptr;
    QWidget* chooser_ = nullptr;
    style::Button* deleteButton_ = nullptr;
    style::StyledText* status_ = nullptr;
    std::vector<style::Button*> navButtons_;
    style::Button* playButton_ = nullptr;
};

// "Checkmate", "You resigned", "Stalemate" ... of a record's termination; "" when unknown.
std::string endingText(const games::GameRecord& record);

}  // namespace hollmar::gamesui
