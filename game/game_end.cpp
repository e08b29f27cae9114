/*
 * Turns the bare facts of a play into what the player is shown: the result with its points and
 * sound, the HUD status, the names on the bars, and the resume text. The functions depend only on
 * their arguments and share no state, so they can be called in any order. Modes and reasons arrive
 * as plain strings, and unlisted ones fall through to a default branch.
 */
#include "hollmar/game/game_end.h"

namespace hollmar {
namespace {

// Sides differ in this one bit, so side ^ 8 is the opponent: 0 becomes 8 and 8 becomes 0. Callers
// must pass sides in the same encoding.
constexpr int BLACK_SIDE = 8;

const char* colourName(int side) {
    return side == BLACK_SIDE ? "Black" : "White";
}

bool isResignation(const std::string& reason) {
    return reason == "resign-human" || reason == "resign-side";
}

// Draw texts by reason; an unknown reason is a plain draw.
std::string drawSub(const std::string& reason) {
    if (reason == "stalemate") return "Stalemate";
    if (reason == "fifty") return "50 moves without a capture or pawn move";
    if (reason == "repetition") return "The same position three times";
    if (reason == "material") return "Not enough pieces to checkmate";
    return "Draw";
}

}  // namespace

// For a checkmate or a two-player resignation, sideToMove is the losing side. Any combination not
// matched by an earlier branch ends up as a draw.
GameOutcome gameOutcome(const std::string& mode, const std::string& reason, int sideToMove,
                        int humanSide, int levelIndex, const std::string& levelName) {
    GameOutcome out;
    const bool vsComputer = mode == "ai";
    if (vsComputer && reason == "checkmate") {
        // The mated side is the one to move, so the human has won when that is not the human's
        // side.
        const bool computerMated = sideToMove != humanSide;
        out.win = computerMated;
        out.title = computerMated ? "You win!" : "Checkmate";
        out.sub = computerMated ? "You beat " + levelName + "." : levelName + " wins this time.";
        out.stat = computerMated ? LevelStat::Win : LevelStat::Loss;
        // A win at level index 3 brings 6 + 3 = 9 points, a loss by mate 3 at every level.
        out.points = computerMated ? 6 + levelIndex : 3;
    } else if (vsComputer && reason == "resign-human") {
        out.title = "You resigned";
        out.sub = levelName + " wins.";
        out.stat = LevelStat::Loss;
        out.points = 2;
    } else if (!vsComputer && reason == "checkmate") {
        // The side to move is mated; a mate always counts as a win on this screen.
        out.title = std::string(colourName(sideToMove ^ BLACK_SIDE)) + " wins!";
        out.sub = "Checkmate";
        out.win = true;
    } else if (!vsComputer && reason == "resign-side") {
        out.title = std::string(colourName(sideToMove ^ BLACK_SIDE)) + " wins!";
        out.sub = std::string(colourName(sideToMove)) + " resigned.";
    } else {
        out.title = "Draw";
        out.sub = drawSub(reason);
        if (vsComputer) {
            out.stat = LevelStat::Draw;
            out.points = 4;
        }
    }
    // Replaces whatever the branches left: without a computer opponent each result is worth 3
    // points, and stat keeps its default.
    if (!vsComputer) out.points = 3;

    // The win is tested first, because "checkmate" is the reason for won and lost games alike.
    if (out.win)
        out.sound = "win";
    else if (reason == "checkmate" || isResignation(reason))
        out.sound = "lose";
    else
        out.sound = "ui";
    out.resultDelayMs = isResignation(reason) ? RESIGN_RESULT_MS : RESULT_MS;
    return out;
}

std::string hudStatus(const HudFacts& f) {
    if (f.mode == "ai") {
        // Ended outranks thinking and the turn. Between the human's move and the start of the
        // search none of the tests hold, and the status is empty.
        if (f.ended) return "Game over";
        if (f.thinking) return f.levelName + " is thinking…";
        if (f.sideToMove == f.humanSide) return f.inCheck ? "Check! Your move" : "Your move";
        return "";
    }
    if (f.mode == "friend") {
        if (f.ended) return "Game over";
        return std::string(colourName(f.sideToMove)) + " to move" + (f.inCheck ? " · check!" : "");
    }
    // puzzle, daily
    if (f.ended) return "Solved!";
    if (f.busy) return "…";
    // Names the solver's side rather than the side to move, giving for instance "White to move ·
    // mate in 2".
    return std::string(colourName(f.humanSide)) + " to move · mate in " +
           std::to_string(f.mateLeft);
}

// The top name comes first. Against the computer the names ignore the board's orientation;
// elsewhere flipped puts black at the bottom, so the top is White.
std::pair<std::string, std::string> barNames(const std::string& mode, bool flipped,
                                             const std::string& levelName) {
    if (mode == "ai") return {levelName, "You"};
    if (mode == "friend")
        return flipped ? std::pair{"White", "Black"} : std::pair{"Black", "White"};
    return {flipped ? "White" : "Black", "You"};
}

int materialOf(const std::vector<int>& types) {
    int sum = 0;
    // Types outside the table add nothing instead of reading past its end.
    for (int type : types)
        if (type >= 0 && type < static_cast<int>(MATERIAL.size())) sum += MATERIAL[type];
    return sum;
}

bool undoEnabled(const std::string& mode, bool ended, int movesMade, int humanSide) {
    if (ended) return false;
    // A human playing black needs two half-moves: the first is the computer's opening, which
    // leaves no move of their own to take back. White needs only one.
    if (mode == "ai") return movesMade > (humanSide == BLACK_SIDE ? 1 : 0);
    if (mode == "friend") return movesMade >= 1;
    return false;
}

std::string resumeText(const std::string& storedMode, const std::string& levelName,
                       int storedMoves) {
    const std::string who = storedMode == "ai" ? "vs " + levelName : "Two players";
    // Half-moves become the number of the full move in progress: 5 stored give 5 / 2 + 1 = 3, and
    // 0 give 1.
    return who + " · move " + std::to_string(storedMoves / 2 + 1);
}

}  // namespace hollmar
