#pragma once
// The game controller: owns the play (a game against the computer, a two-player game or a
// puzzle), brings the program up in its fixed order, runs the frame loop, and turns the
// player's actions into moves, computer replies, hints, take-backs and stored games.
// Plain C++: everything outside goes through the ports it is given. Runs on the interface
// thread only.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "hollmar/game/engine_port.h"
#include "hollmar/game/game_host.h"
#include "hollmar/game/game_keeper.h"
#include "hollmar/game/meta_layer.h"
#include "hollmar/game/puzzle_play.h"
#include "hollmar/game/puzzles.h"
#include "hollmar/game/save_data.h"
#include "hollmar/game/screens.h"
#include "hollmar/game/sound_port.h"
#include "hollmar/game/piece_colors.h"
#include "hollmar/game/board_view.h"
#include "hollmar/core/position.h"
#include "hollmar/ports/key_value_store.h"
#include "hollmar/ports/random.h"
#include "hollmar/ports/scheduler.h"

namespace hollmar {

// The store key of the debug switch: "1" turns on the control channel and the quick splash.
inline constexpr const char* DEBUG_KEY = "hollmar.debug";

// Milliseconds of the controller's own delays.
struct GameTimings {
    static constexpr double FIRST_MOVE = 400;    // computer opens a new or resumed game
    static constexpr double REPLY = 250;         // computer answers a player's move
    static constexpr double AFTER_UNDO = 300;    // computer to move after a take-back
    static constexpr double MIN_THINK = 450;     // computer's move shown at the earliest
    static constexpr double BOARD_TURN = 450;    // two players: board turns to the mover
    static constexpr int HINT_BUDGET = 700;      // engine time of a hint
    static constexpr double AUTO_DAILY = 1900;   // daily gift offered when no play is up
    static constexpr double SPLASH_FADE = 1300;  // splash starts fading
    static constexpr double SPLASH_GONE = 1800;  // splash removed
    static constexpr double DEBUG_SPLASH_FADE = 0;
    static constexpr double DEBUG_SPLASH_GONE = 50;
};

// The play state. `pos` is what the board view draws, so the record never moves.
struct PlayState {
    std::string mode = "ai";  // "ai", "friend", "puzzle" or "daily"
    Position pos{START_FEN};
    std::string startFen{START_FEN};
    std::vector<std::string> moves;  // UCI texts since startFen
    bool ended = true;
    int level = 1;  // index into LEVELS
    int humanSide = WHITE;
    std::uint64_t playToken = 0;
    bool thinking = false;  // the computer's move is being computed
    bool busy = false;      // a hint, puzzle check or reply, or wrong-move take-back
    std::optional<Puzzle> currentPuzzle;
    int puzzleSet = 0;
    int puzzleIndex = 0;
    int puzMade = 0;
    std::vector<Move> promoChoices;
    std::optional<BoardTheme> lookTheme;
    PieceColorSet currentPieceColors = PIECE_COLORS;
};

// An engine request about the play on the board: its start position and the moves since.
EngineRequest playRequest(const PlayState& play, std::string kind);

// What the controller is given. It keeps references; all of them outlive it.
struct GameDeps {
    Scheduler& scheduler;
    KeyValueStore& store;
    SoundPort& audio;
    EnginePort& engine;
    MetaLayer& meta;
    GameHost& host;
    // Makes the screens object with the saved record and the callbacks (start-up step 4).
    std::function<std::unique_ptr<Screens>(SaveRecord& save, Act& act)> makeScreens;
    RandomSource random;
};

class GameController final : public Act {
  public:
    explicit GameController(GameDeps deps);
    ~GameController() override;
    // Holds the position the board view points at and callbacks that point back here.
    GameController(const GameController&) = delete;
    GameController& operator=(const GameController&) = delete;

    // Brings the program up (screens, theme, rewards layer, layout, menu, piece images,
    // splash, hello ping). Call once.
    void start();

    // ---- window events ----
    void relayout();
    // A display frame at time t (milliseconds on the scheduler's clock).
    void frame(double t);
    // The window's content was hidden (minimised) or is being unloaded (closing).
    void hidden();

    // ---- pointer input (window coordinates in logical pixels) ----
    void pointerPress(double x, double y);
    void pointerMove(double x, double y);
    void pointerRelease(double x, double y);
    void pointerCancel();
    bool canPick(int square);
    void selectSquare(int square);
    bool tryMove(int from, int to);

    // ---- callbacks of the screens ----
    void newAi(int level, int colour) override;
    void friendGame() override;
    void puzzle(int set, int index) override;
    void daily() override;
    void resume() override;
    void persist() override;
    void menu() override;
    void undo() override;
    void hint() override;
    void flip() override;
    void resign() override;
    void again() override;
    void next() override;
    void promote(int type) override;
    void setTheme() override;

    // ---- operations shared with puzzle play ----
    void startAi(int level, bool black, const std::optional<StoredGame>& stored);
    void startFriend(const std::optional<StoredGame>& stored);
    void startPuzzle(int set, int index);
    void startDaily();
    void resetPlay(const std::string& fen);
    void storeGame();
    void makeMove(Move move);
    void commitMove(Move move);
    void computerMove();
    void applyTheme();
    bool checkEnd();
    void endGame(const std::string& reason);
    void refreshHud();
    std::string resumeLabel() const;
    // Puts the rewards layer's look for a slot into effect, or removes it.
    void applyLook(const std::string& slot, const std::optional<LookItem>& item);
    // Marks the board as changed so the next display frame paints it.
    void invalidate();

    void setPuzzlePlay(PuzzlePlay* puzzles) { puzzles_ = puzzles; }
    // Where finished games go; none: they are not kept.
    void setGameKeeper(GameKeeper* keeper) { keeper_ = keeper; }
    // A new game against the computer from a position (a replayed game's "Play from
    // here"): level index, colour 0 white, 1 black, 2 random. Counted as a new game.
    // False (nothing started) for a position where the game is already over or that the
    // rules cannot play.
    bool playFrom(const std::string& fen, int level, int colour);

    const PlayState& state() const { return play_; }
    PlayState& state() { return play_; }
    const BoardView& view() const { return view_; }
    BoardView& view() { return view_; }
    SaveRecord& save() { return save_; }
    Screens& screens() { return *screens_; }
    bool debugMode() const { return debugMode_; }
    bool framesRunning() const { return framesRunning_; }
    // What the last refreshHud handed to the screens.
    const HudInfo& hud() const { return lastHud_; }
    // Name of the current level, as shown in the HUD and the results.
    std::string levelName() const;
    // Shows the hint arrow for a move and sounds the hint; the caller repaints.
    void showHint(Move m);

    Scheduler& scheduler() { return deps_.scheduler; }
    SoundPort& audio() { return deps_.audio; }
    EnginePort& engine() { return deps_.engine; }
    MetaLayer& meta() { return deps_.meta; }
    void writeSaved();

  private:
    // Runs fn after ms unless the play has changed in between (playToken moved on).
    void afterInPlay(double ms, std::function<void()> fn);
    // Runs fn after ms unless the controller is gone.
    void later(double ms, std::function<void()> fn);
    void replay(const std::vector<std::string>& storedMoves);
    void clearSelection();
    void loadPieces();
    bool animating() const;
    // Ends the slide, drag, hint arrow and wrong-move flash. The painter moves them on only
    // while a position is shown: left running behind the menu they would keep the frame
    // loop going, and a new board would show what belonged to the old one.
    void stopBoardMotion();
    MetaOptions metaOptions();

    GameDeps deps_;
    BoardView view_;
    SaveRecord save_;
    PlayState play_;
    std::unique_ptr<Screens> screens_;
    PuzzlePlay* puzzles_ = nullptr;
    GameKeeper* keeper_ = nullptr;
    bool debugMode_ = false;
    HudInfo lastHud_;

    // Which hint request owns `busy`, so a late answer never clears a later request's.
    std::uint64_t hintSerial_ = 0;
    std::uint64_t busyHint_ = 0;

    // Pointer state.
    double pressX_ = 0;
    double pressY_ = 0;
    bool moved_ = false;

    // Frame loop.
    bool framesRunning_ = false;
    bool frameRequested_ = false;
    bool dirty_ = true;
    double previousFrame_ = 0;

    // Set false on destruction; scheduled steps check it before touching the controller.
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace hollmar
