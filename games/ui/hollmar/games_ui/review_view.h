#pragma once
// The review on the replay screen: an evaluation graph (white's Win% over the moves, white's
// side up, marks at the judged moves, a press jumps there), each side's accuracy and counts,
// the class marks in the move list, at a judged move the better move as an arrow on the
// board with its line and the words, the key moments, and a progress bar while the review
// runs. An imported game not reviewed yet shows the scores its file carried and offers
// "Review".
#include <QColor>
#include <QPointer>
#include <QWidget>
#include <cstdint>
#include <functional>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "hollmar/games_ui/replay_screen.h"
#include "hollmar/review/review.h"
#include "hollmar/style/frame.h"

namespace hollmar::gamesui {

// What there is to show of a game's review now.
struct ReviewShown {
    std::optional<GameReview> review;
    // An imported game's scores from its [%eval] comments: white's, after each move.
    std::vector<std::optional<int>> fileEvals;
    // And the marks its file gave the moves ($6, $2, $4, "?!", "?", "??").
    std::vector<Severity> fileMarks;
    std::optional<std::pair<int, int>> progress;  // a review queued or under way
    bool canRequest = false;                      // "Review" is offered
    bool canTry = false;                          // "Try again" is offered at judged moves
    double inaccuracy = Thresholds{}.inaccuracy;  // a try dropping less is accepted
    double winConstant = 0;                       // for the file's scores
};

// "?!", "?", "??" in their colours; the colour of a severity.
QColor severityColour(Severity s);

// Win% of white at every ply (plies + 1 values, nothing where unknown).
std::vector<std::optional<double>> graphPoints(const ReviewShown& shown, int plies);

class EvalGraph final : public QWidget {
  public:
    static constexpr int HEIGHT = 84;
    EvalGraph(ReplayScreen& screen, QWidget* parent = nullptr);
    void setPoints(std::vector<std::optional<double>> whiteWin, std::vector<Severity> marks);
    const std::vector<std::optional<double>>& points() const { return points_; }
    // The ply a press at x goes to.
    int plyAt(double x) const;
    QSize sizeHint() const override { return QSize(300, HEIGHT); }
    QSize minimumSizeHint() const override { return QSize(120, HEIGHT); }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int) const override { return HEIGHT; }

  protected:
    void paintEvent(QPaintEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;

  private:
    QRectF plot() const;
    QPointF at(int ply, double win) const;

    ReplayScreen& screen_;
    std::vector<std::optional<double>> points_;
    std::vector<Severity> marks_;
};

class ReviewView final : public QWidget {
    Q_OBJECT
  public:
    // What the view asks of the program: a review for this game.
    struct Hooks {
        std::function<void()> request;
        // Judges a move tried from a position (FEN, UCI): `done` is told, on the main thread,
        // what the review finds of it (nothing when it could not be judged).
        std::function<void(const std::string& fen, const std::string& uci,
                           std::function<void(std::optional<MoveReview>)> done)>
            judge;
    };
    // Adds its parts to the screen's slots; lives as long as the screen.
    ReviewView(style::StyleKit& kit, ReplayScreen& screen, Hooks hooks);

    void show(ReviewShown shown);
    const ReviewShown& shown() const { return shown_; }
    EvalGraph* graph() const { return graph_; }
    // For the debug channel: the review's state and what the current move shows.
    nlohmann::json describe() const;

  private:
    void plyChanged(int ply);
    void act(const QString& action, const QString& argument);
    void rebuildMoments();
    void startTry();
    void picked(Move move);
    void judged(Move move, const std::optional<MoveReview>& result);
    void refreshTry();

    style::StyleKit& kit_;
    ReplayScreen& screen_;
    Hooks hooks_;
    ReviewShown shown_;
    EvalGraph* graph_ = nullptr;
    QWidget* progress_ = nullptr;
    style::StyledText* summary_ = nullptr;
    style::Button* request_ = nullptr;
    QWidget* verdictBox_ = nullptr;
    style::StyledText* verdict_ = nullptr;
    style::StyledText* sentence_ = nullptr;
    style::StyledText* line_ = nullptr;
    style::StyledText* momentsTitle_ = nullptr;
    style::TileGrid* moments_ = nullptr;
    std::vector<int> momentsShown_{-2};  // the key moments the buttons were made for
    // "Try again": at which ply's move, and how far.
    enum class Try { None, Picking, Judging, Judged };
    Try try_ = Try::None;
    int tryAt_ = 0;
    std::uint64_t tryRound_ = 0;  // raised at every start, so a late answer finds it moved on
    bool tryAccepted_ = false;
    QWidget* tryBox_ = nullptr;
    style::StyledText* tryText_ = nullptr;
    style::Button* tryButton_ = nullptr;
    style::Button* tryEnd_ = nullptr;
};

}  // namespace hollmar::gamesui
