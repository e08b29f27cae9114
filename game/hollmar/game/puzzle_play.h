#pragma once
// Puzzle play plugs into the game controller through this interface: the controller keeps
// the play state and the moves; the puzzle side starts puzzles, judges the solver's moves,
// gives the first hint and chooses the next puzzle.
#include "hollmar/core/board.h"

namespace hollmar {

class PuzzlePlay {
  public:
    virtual ~PuzzlePlay() = default;
    virtual void startPuzzle(int set, int index) = 0;
    virtual void startDaily() = 0;
    // A move chosen by the solver in "puzzle" or "daily" mode.
    virtual void judgePuzzleMove(Move move) = 0;
    // The hint before the solver's first accepted move; answers false to leave the hint
    // to the engine, as in games.
    virtual bool puzzleHint() = 0;
    // From a solved set puzzle's result: the following puzzle, or the menu after the last.
    virtual void next() = 0;
};

}  // namespace hollmar
