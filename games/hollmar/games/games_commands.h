#pragma once
// Debug control channel commands of the kept games (no window needed):
//   games.list                  every kept game, newest first: id, date, time, opponent,
//                               colour, outcome, result, moves, eco, opening, imported;
//                               and the ids of damaged entries
//   games.pgn <id>              the game's PGN text
//   games.export <id|all> <path>  writes one game or all of them as a PGN file
//   games.import <path>         reads a PGN file and keeps the games that read cleanly;
//                               answers kept, skipped, the summary and every problem
//   games.delete <id>           removes a game
#include <functional>
#include <string>

#include "hollmar/game/debug_commands.h"
#include "hollmar/games/game_history.h"
#include "hollmar/games/pgn_reader.h"
#include "hollmar/ports/clock.h"

namespace hollmar::games {

// A game's PGN text as the program writes it (a reviewed game's with its review); empty:
// writePgn alone.
using PgnOf = std::function<std::string(const GameRecord&)>;

void addGamesCommands(const AddGameCommand& add, GameHistory& history, const Clock& clock,
                      PgnOf pgnOf = {});

// A game as the list shows it (also the list command's entries).
nlohmann::json describeGame(const GameRecord& record);

// Every kept game as one PGN text, oldest first (as collections are usually ordered).
std::string allGamesPgn(GameHistory& history, const PgnOf& pgnOf = {});

// Reads a file of at most the importer's size bound; nullopt when it cannot be read or is
// larger (then `tooLarge` is set).
std::optional<std::string> readTextFile(const std::string& path, bool* tooLarge = nullptr);
bool writeTextFile(const std::string& path, const std::string& text);

// Reads PGN text and keeps what reads cleanly: the one import path of the screens and the
// channel. Answers what the reader said and how many games were kept.
struct ImportOutcome {
    PgnRead read;
    std::size_t kept = 0;
    bool storeRefused = false;
    // The message shown to the player: the summary and, when some were not read, the
    // first problems.
    std::string message() const;
};
ImportOutcome importPgn(GameHistory& history, std::string_view text, std::int64_t nowMs);

}  // namespace hollmar::games
