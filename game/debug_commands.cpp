/*
 * Lets text commands drive the game and answers each one as JSON. The request's argument is split
 * into words, the handler calls the game controller, and a successful answer carries a snapshot of
 * the play state. Moves go through the same pointer calls as a player's taps, so they meet the
 * same selection and turn rules. Bad input produces an "error" answer without the state.
 */
#include "hollmar/game/debug_commands.h"

#include <algorithm>
#include <cctype>
#include <sstream>
#include <vector>

#include "hollmar/engine/levels.h"

namespace hollmar {
namespace {

using nlohmann::json;

std::string lower(std::string text) {
    // Taken as unsigned char because std::tolower is undefined for negative values other than EOF.
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

// A level by index or by name ("rookie", "club player"); -1 when none.
int parseLevel(const std::string& text) {
    // Only a single digit counts as an index; longer text is compared with the level names,
    // ignoring case.
    if (text.size() == 1 && text[0] >= '0' && text[0] <= '7') return text[0] - '0';
    for (int i = 0; i < LEVEL_COUNT; ++i)
        if (lower(std::string(LEVELS[i].name)) == lower(text)) return i;
    return -1;
}

int parseColour(const std::string& text) {
    const std::string t = lower(text);
    if (t == "white" || t == "0") return 0;
    if (t == "black" || t == "1") return 1;
    if (t == "random" || t == "2") return 2;
    return -1;
}

json withState(const GameController& game, json answer = json::object()) {
    answer["state"] = describePlay(game);
    return answer;
}

// The last word is the colour and the words between are the level: "ai club player white" gives
// the name "club player" and colour 0. Both are checked before the game is touched, so an error
// leaves the current game running.
json start(GameController& game, const std::vector<std::string>& w) {
    if (w.empty()) return {{"error", "usage: start ai <level> <colour> | start friend"}};
    if (lower(w[0]) == "friend") {
        game.friendGame();
        return withState(game);
    }
    if (lower(w[0]) != "ai" || w.size() < 3) return {{"error", "usage: start ai <level> <colour>"}};
    // A level name may have spaces: everything between "ai" and the colour.
    std::string name = w[1];
    for (std::size_t i = 2; i + 1 < w.size(); ++i) name += " " + w[i];
    const int level = parseLevel(name);
    const int colour = parseColour(w.back());
    if (level < 0) return {{"error", "unknown level: " + name}};
    if (colour < 0) return {{"error", "unknown colour: " + w.back()}};
    game.newAi(level, colour);
    return withState(game);
}

json move(GameController& game, const std::vector<std::string>& w) {
    if (w.size() != 1 || w[0].size() < 4 || w[0].size() > 5)
        return {{"error", "usage: move <uci>"}};
    const std::string& text = w[0];
    const int from = squareIndex(text.substr(0, 2));
    const int to = squareIndex(text.substr(2, 2));
    if (!isBoardSquare(from) || !isBoardSquare(to))
        return {{"error", "not a square pair: " + text}};
    // Checked before any tap: if an earlier selection had this square as a target, pressing it
    // would play that move instead of picking up a piece.
    if (!game.canPick(from)) return {{"error", "cannot pick up " + text.substr(0, 2) + " now"}};

    const std::size_t before = game.state().moves.size();
    BoardView& view = game.view();
    // A tap on the origin, then one on the destination.
    const Point a = view.center(from);
    game.pointerPress(a.x, a.y);
    // Released at the same point as the press, so it counts as a tap and not a drag, and the
    // selection with its targets stays for the check below.
    game.pointerRelease(a.x, a.y);
    if (std::find(view.targets.begin(), view.targets.end(), to) == view.targets.end()) {
        game.pointerPress(-1, -1);  // a tap beside the board clears the selection
        return {{"error", "not a legal move: " + text}};
    }
    const Point b = view.center(to);
    // The press alone plays the move. The release then does nothing, because no drag was started.
    game.pointerPress(b.x, b.y);
    game.pointerRelease(b.x, b.y);

    // Choices are waiting only when several promotion moves fit and auto-queen is off.
    if (!game.state().promoChoices.empty()) {
        if (text.size() < 5) return withState(game, {{"promotion", "waiting"}});
        const std::string letters = "nbrq";
        const auto at = letters.find(text[4]);
        if (at == std::string::npos) return {{"error", "unknown promotion letter"}};
        // The position in "nbrq" plus 2 is the piece type: n is 2 and q is 3 + 2 = 5. The letter
        // must be lower case.
        game.promote(static_cast<int>(at) + 2);
    }
    // The move list is compared with its earlier length, so a tap that had no effect is reported
    // as an error.
    if (game.state().moves.size() == before) return {{"error", "the move was not made: " + text}};
    return withState(game, {{"made", game.state().moves.back()}});
}

}  // namespace

// The HUD is asked only while a position is on the board; otherwise the status is empty and undo
// is reported as disabled. The "hint" key is present only while a hint is shown.
json describePlay(const GameController& game) {
    const PlayState& p = game.state();
    const BoardView& view = game.view();
    const bool onBoard = view.pos != nullptr;
    json state = {
        {"mode", p.mode},
        {"fen", p.pos.fen()},
        {"moves", p.moves},
        {"ended", p.ended},
        {"thinking", p.thinking},
        {"busy", p.busy},
        {"level", p.level},
        {"levelName", game.levelName()},
        {"humanSide", p.humanSide},
        {"status", onBoard ? game.hud().status : std::string()},
        {"onBoard", onBoard},
        {"flipped", view.flipped},
        {"selected", view.selected},
        {"undoEnabled", onBoard && game.hud().undoEnabled},
        {"promotionWaiting", !p.promoChoices.empty()},
        {"playToken", p.playToken},
    };
    if (onBoard && view.hint)
        state["hint"] = {squareName(view.hint->first), squareName(view.hint->second)};
    return state;
}

// The handlers keep a reference to the game, so it must outlive them.
void addGameCommands(const AddGameCommand& add, GameController& game) {
    add("state", [&game](const json&) { return withState(game); });
    add("start", [&game](const json& r) { return start(game, commandWords(r)); });
    add("move", [&game](const json& r) { return move(game, commandWords(r)); });
    add("undo", [&game](const json&) {
        game.undo();
        return withState(game);
    });
    add("hint", [&game](const json&) {
        game.hint();
        return withState(game);
    });
    add("menu", [&game](const json&) {
        game.menu();
        return withState(game);
    });
    add("resign", [&game](const json&) {
        game.resign();
        return withState(game);
    });
}

// Splits on whitespace, so repeated spaces make no empty words. A missing or non-string "arg"
// gives an empty list, which start and move answer with their usage text.
std::vector<std::string> commandWords(const json& request) {
    std::vector<std::string> out;
    if (!request.contains("arg") || !request["arg"].is_string()) return out;
    std::istringstream in(request["arg"].get<std::string>());
    for (std::string w; in >> w;) out.push_back(w);
    return out;
}

}  // namespace hollmar
