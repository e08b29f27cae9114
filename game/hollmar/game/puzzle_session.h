#pragma once
// Puzzle play inside the game controller: starting a set puzzle or the daily puzzle, the
// first hint, judging the solver's moves, the opponent's replies, solving (progress, daily
// streak, season points, boards opened) and the way to the next puzzle.
//
// The controller keeps the play state; this object only reads and writes it through the
// controller, so every start, the menu and a take-back raise the same `playToken` that the
// engine answers and delayed steps here are checked against.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "hollmar/game/puzzle_play.h"
#include "hollmar/game/puzzles.h"
#include "hollmar/game/board_theme.h"

namespace hollmar {

class Clock;
class GameController;

// Milliseconds of puzzle play's own delays and engine budgets.
struct PuzzleTimings {
    static constexpr double WRONG_TAKE_BACK = 650;  // a wrong move stays on the board
    static constexpr double REPLY_PAUSE = 350;      // after the engine names the reply
    static constexpr double RESULT = 900;           // result screen after the mate
    static constexpr int ENGINE_MS = 500;           // opponent's reply and move check
};

inline constexpr const char* WRONG_MOVE_TOAST = "Not quite. Look for a stronger move.";
inline constexpr int DAILY_POINTS = 10;
inline constexpr int SET_POINTS = 6;

// The first built-in board theme that `solvedBefore` solved puzzles kept closed and
// `solvedNow` opens, if any.
std::optional<BoardTheme> newlyOpenedTheme(int solvedBefore, int solvedNow);

class PuzzleSession final : public PuzzlePlay {
  public:
    // Attaches itself to the controller; the controller and the clock must outlive it.
    // `clock` gives today's date for the daily puzzle and the streak.
    PuzzleSession(GameController& game, const Clock& clock);
    ~PuzzleSession() override;
    // The controller points back at this object.
    PuzzleSession(const PuzzleSession&) = delete;
    PuzzleSession& operator=(const PuzzleSession&) = delete;

    void startPuzzle(int set, int index) override;
    void startDaily() override;
    void judgePuzzleMove(Move move) override;
    bool puzzleHint() override;
    void next() override;

    // Sets up the board and HUD for one puzzle record.
    void beginPuzzle(const Puzzle& record, const std::string& title);
    // The solver has mated: progress, points, and the result 900 ms later.
    void puzzleSolved();

  private:
    void wrongMove(Move move);
    void opponentReply(int t);
    void checkMiddleMove(Move move, int t, int n);
    // Runs fn after ms when this object still exists and the play has not changed.
    void afterInPlay(double ms, std::uint64_t token, std::function<void()> fn);

    GameController& game_;
    const Clock& clock_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace hollmar
