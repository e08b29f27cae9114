/*
 * Turns move classes, severities and scores into text, reads score text back, and maps scores to
 * Win%. A score is in hundredths of a pawn unless its size exceeds MATE_FOUND; then it is MATE
 * less the plies to mate, with the winner's sign. Text counts mates in moves, so reading one back
 * also needs the side to move.
 */
#include "hollmar/review/review.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "hollmar/engine/engine.h"
#include "hollmar/review/win_chance.h"

namespace hollmar {

std::string_view className(MoveClass cls) {
    switch (cls) {
        case MoveClass::Book:
            return "book";
        case MoveClass::Best:
            return "best";
        case MoveClass::Excellent:
            return "excellent";
        case MoveClass::Good:
            return "good";
        case MoveClass::OnlyMove:
            return "only move";
        case MoveClass::Inaccuracy:
            return "inaccuracy";
        case MoveClass::Mistake:
            return "mistake";
        case MoveClass::Blunder:
            return "blunder";
        case MoveClass::Miss:
            return "miss";
    }
    return "";
}

std::string_view severityMark(Severity s) {
    switch (s) {
        case Severity::Inaccuracy:
            return "?!";
        case Severity::Mistake:
            return "?";
        case Severity::Blunder:
            return "??";
        case Severity::None:
            break;
    }
    return "";
}

// These are the standard PGN annotation numbers for the marks severityMark gives; 0 means no
// annotation.
int severityNag(Severity s) {
    switch (s) {
        case Severity::Inaccuracy:
            return 6;
        case Severity::Mistake:
            return 2;
        case Severity::Blunder:
            return 4;
        case Severity::None:
            break;
    }
    return 0;
}

bool isMateScore(int score) {
    return std::abs(score) > MATE_FOUND;
}

int mateMoves(int score) {
    const int plies = MATE - std::abs(score);
    // Rounds up, so 5 and 6 plies are both mate in 3; a score of exactly MATE or -MATE gives 0.
    const int moves = (plies + 1) / 2;
    return score > 0 ? moves : -moves;
}

std::string evalText(int score) {
    if (isMateScore(score)) return "#" + std::to_string(mateMoves(score));
    char text[32];
    std::snprintf(text, sizeof text, "%.2f", score / 100.0);
    return text;
}

bool parseEvalText(std::string_view text, bool whiteToMove, int& score) {
    if (text.empty()) return false;
    if (text.front() == '#') {
        int moves = 0;
        const auto [end, error] =
            std::from_chars(text.data() + 1, text.data() + text.size(), moves);
        // The number must fill the rest of the text. A minus sign is read, a plus sign is refused,
        // and so is a number too large for int.
        if (error != std::errc() || end != text.data() + text.size() || moves == 0) return false;
        // Mate in n moves by the side to move is 2n - 1 plies; the other side's, 2n.
        const bool byMover = (moves > 0) == whiteToMove;
        // "#3" is 5 plies with White to move and 6 with Black to move.
        const int plies = std::abs(moves) * 2 - (byMover ? 1 : 0);
        score = moves > 0 ? MATE - plies : -(MATE - plies);
        return true;
    }
    // strtod needs a terminating zero, which a string_view does not promise.
    const std::string copy(text);
    char* end = nullptr;
    const double pawns = std::strtod(copy.c_str(), &end);
    if (end != copy.c_str() + copy.size() || !std::isfinite(pawns) || std::abs(pawns) > 200)
        return false;
    // Rounded, not cut: 0.29 * 100 comes out just under 29 in floating point and would become 28.
    score = static_cast<int>(std::lround(pawns * 100));
    return true;
}

// Every mate gets the Win% of the clamp score, whatever its length, so a slower mate costs nothing
// here. The score may be in either side's view; judging.h passes the mover's.
double whiteWinPercent(int score, double constant) {
    if (isMateScore(score))
        return score > 0 ? winPercent(WIN_CP_CLAMP, constant) : winPercent(-WIN_CP_CLAMP, constant);
    return winPercent(score, constant);
}

}  // namespace hollmar
