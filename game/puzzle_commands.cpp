/*
 * Adds the "puzzle" and "daily" commands, which start play through the controller and answer with
 * a JSON snapshot of the game and its puzzle.
 */
#include "hollmar/game/puzzle_commands.h"

#include <charconv>
#include <string>
#include <vector>

namespace hollmar {
namespace {

using nlohmann::json;

// The whole text must be a number: "3x" fails because parsing stops before the end. A minus sign
// is accepted, so "-1" passes here and is refused by puzzleExists.
bool parseIndex(const std::string& text, int& out) {
    const char* end = text.data() + text.size();
    auto [at, ec] = std::from_chars(text.data(), end, out);
    return ec == std::errc() && at == end;
}

json answer(const GameController& game) {
    return {{"state", describePlay(game)}, {"puzzle", describePuzzle(game)}};
}

json startPuzzle(GameController& game, const std::vector<std::string>& w) {
    int set = -1;
    int index = -1;
    if (w.size() != 2 || !parseIndex(w[0], set) || !parseIndex(w[1], index))
        return {{"error", "usage: puzzle <set 0-2> <index>"}};
    // The browser never offers a puzzle outside the sets; refuse rather than leave for
    // the menu as the screens' callback would.
    if (!puzzleExists(set, index))
        return {{"error", "no puzzle " + w[0] + " " + w[1]}};
    game.puzzle(set, index);
    return answer(game);
}

}  // namespace

json describePuzzle(const GameController& game) {
    const PlayState& p = game.state();
    // A null answer tells the caller that no puzzle is being played.
    if ((p.mode != "puzzle" && p.mode != "daily") || !p.currentPuzzle) return nullptr;
    json out = {{"n", p.currentPuzzle->n}, {"made", p.puzMade}, {"daily", p.mode == "daily"}};
    // The daily start does not set puzzleSet or puzzleIndex, so they are reported for set puzzles
    // only.
    if (p.mode == "puzzle") {
        out["set"] = p.puzzleSet;
        out["index"] = p.puzzleIndex;
        out["id"] = puzzleId(p.puzzleSet, p.puzzleIndex);
    }
    return out;
}

// Both handlers keep a reference to the game, so it must outlive them.
void addPuzzleCommands(const AddGameCommand& add, GameController& game) {
    add("puzzle", [&game](const json& r) { return startPuzzle(game, commandWords(r)); });
    add("daily", [&game](const json&) {
        game.daily();
        return answer(game);
    });
}

}  // namespace hollmar
