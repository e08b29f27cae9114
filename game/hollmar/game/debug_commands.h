#pragma once
// Debug control channel commands of the game controller:
//   state                        the play: mode, FEN, moves, ended, thinking, busy, level,
//                                humanSide, the status line and what the board shows
//   start ai <level> <colour>    a new game against the computer (level 0-7 or its name,
//                                colour white / black / random or 0 / 1 / 2)
//   start friend                 a new two-player game
//   move <uci>                   the move as the player makes it: a tap on its origin,
//                                then on its destination (a promotion letter answers the
//                                chooser)
//   undo | hint | menu | resign  as the HUD's and the pause screen's buttons do
// Handlers take the channel's request object ({"cmd": name, "arg": rest-of-line, ...})
// and answer with the fields to add, or {"error": text} to refuse.
#include <functional>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "hollmar/game/game_controller.h"

namespace hollmar {

using GameCommand = std::function<nlohmann::json(const nlohmann::json& request)>;
using AddGameCommand = std::function<void(const std::string& name, GameCommand handler)>;

void addGameCommands(const AddGameCommand& add, GameController& game);

// The words of a request's argument text ("arg"), split at white space.
std::vector<std::string> commandWords(const nlohmann::json& request);

// The answer of `state`.
nlohmann::json describePlay(const GameController& game);

}  // namespace hollmar
