#pragma once
// Debug control channel commands of puzzle play:
//   puzzle <set> <index>   starts a set puzzle as the puzzle browser does (set 0 "Mate in 1",
//                          1 "Mate in 2", 2 "Mate in 3"; index from 0)
//   daily                  starts today's daily puzzle
// Both answer with the play's state (as `state` does) and a "puzzle" object: n, made (the
// solver's moves accepted so far), daily, and for set puzzles set, index and id.
#include <nlohmann/json.hpp>

#include "hollmar/game/debug_commands.h"
#include "hollmar/game/game_controller.h"

namespace hollmar {

void addPuzzleCommands(const AddGameCommand& add, GameController& game);

// The "puzzle" object of the answers; null when no puzzle is being played.
nlohmann::json describePuzzle(const GameController& game);

}  // namespace hollmar
