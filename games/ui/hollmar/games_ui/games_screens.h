#pragma once
// The kept games' screens over the window: the list and the replay, each filling the
// window above the other screens; closing them shows again what lay below (the main menu
// or the result screen). Keeps games through the history, exports and imports PGN.
#include <QPointer>
#include <QWidget>
#include <functional>
#include <string>

#include "hollmar/game/board_theme.h"
#include "hollmar/game/piece_colors.h"
#include "hollmar/game/sound_port.h"
#include "hollmar/games/game_history.h"
#include "hollmar/games_ui/games_list.h"
#include "hollmar/games_ui/replay_screen.h"
#include "hollmar/ports/clock.h"
#include "hollmar/style/kit.h"

namespace hollmar::gamesui {

struct GamesScreensDeps {
    style::StyleKit& kit;
    QWidget& host;  // the window's content
    games::GameHistory& history;
    SoundPort& audio;
    const Clock& clock;
    // The board as the game shows it now: theme in force, coordinates, piece colours.
    std::function<BoardTheme()> theme = {};
    std::function<bool()> coords = {};
    std::function<PieceColorSet()> pieceColors = {};
    // "Play from here": level index, colour 0 white, 1 black, 2 random; false when nothing
    // started. The last choices of the setup screen are its defaults.
    std::function<bool(const std::string& fen, int level, int colour)> playFrom = {};
    std::function<int()> lastLevel = {};
    std::function<int()> lastColour = {};
    // The system's clipboard; false when it could not be written.
    std::function<bool(const std::string& text)> copyText = {};
    std::function<std::string()> pasteText = {};
    // The system's own file dialogs (native on Windows): the chosen path, "" when cancelled.
    std::function<std::string(const std::string& suggestedName)> askSavePath = {};
    std::function<std::string()> askOpenPath = {};
    // A game's PGN as the program writes it (a reviewed game's with its review); empty:
    // writePgn alone.
    std::function<std::string(const games::GameRecord&)> pgnOf = {};
    // The review line of a row in the list (see ListHooks::rowNote).
    std::function<std::pair<QString, QColor>(const games::GameRecord&)> rowNote = {};
};

class GamesScreens final : public QObject {
    Q_OBJECT
  public:
    enum class Screen { None, List, Replay };

    explicit GamesScreens(GamesScreensDeps deps, QObject* parent = nullptr);
    ~GamesScreens() override;

    void showList();
    // False (and nothing shown) when there is no such game.
    bool showReplay(const std::string& id);
    void close();

    Screen screen() const;
    static const char* screenName(Screen s);
    GamesList* list() const { return list_; }
    ReplayScreen* replay() const { return replay_; }

    // Reads PGN text and keeps the games that read cleanly; the list (shown) tells what
    // happened. Answers the message.
    std::string importText(const std::string& text);
    std::string importFile(const std::string& path);
    // Writes PGN to a file; false when it cannot.
    bool exportTo(const std::string& path, const std::string& id);  // id "all": every game

    // Called with every replay screen made, before it shows: where a later part adds its
    // graph and words (graphSlot, sideSlot) and follows plyChanged.
    std::function<void(ReplayScreen&)> extendReplay;

  private:
    void place(QWidget* screen);
    void clearCurrent();

    GamesScreensDeps deps_;
    QPointer<GamesList> list_;
    QPointer<ReplayScreen> replay_;
    QPointer<QWidget> current_;
    std::string listMessage_;
    std::string replayFrom_;  // "list" or "" (opened from elsewhere)
};

}  // namespace hollmar::gamesui
