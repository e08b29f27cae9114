#pragma once
// Debug control channel commands of the kept games' screens:
//   games.open                  shows "Your games" (as the menu's button does)
//   games.view                  what is up: screen "games" (rows, damaged, message) or
//                               "replay" (id, ply, plies, SAN, FEN, last move, opening,
//                               flipped, texts, controls), or "none"
//   games.replay <id|last>      opens a game's replay ("last": the game just kept)
//   games.step <first|back|forward|last|ply>  moves the replay
//   games.key <left|right|home|end>  a key press on the replay, as the keyboard sends it
//   games.try <uci>             a move on the replay's board while "Try again" is on (both
//                               taps, as the player makes them)
//   games.press <action> [argument]  presses a control of the screen shown
//   games.close                 closes the screens
#include <functional>
#include <string>

#include "hollmar/game/debug_commands.h"
#include "hollmar/games_ui/games_screens.h"

namespace hollmar::gamesui {

void addGamesScreenCommands(const AddGameCommand& add, GamesScreens& screens,
                            std::function<std::string()> lastKept);

nlohmann::json describeScreens(const GamesScreens& screens);

}  // namespace hollmar::gamesui
