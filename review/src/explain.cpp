/*
 * Puts into words why a move was worse than the engine's choice. explainMove builds two lines from
 * the same position, one opening with the move played and one with the better move, and walk
 * replays each on a copy of the board to collect LineFacts. Both are seen from the mover's side,
 * so their nets compare directly. The first reason that fits is used, in the order mate,
 * promotion, material, and the better move is added when known.
 */
#include "hollmar/review/explain.h"

#include <array>
#include <cstdlib>

#include "hollmar/engine/engine.h"
#include "hollmar/review/review.h"

namespace hollmar {

namespace {

// Material lines are judged by at least this much (a little less than a pawn).
constexpr int MATERIAL_MARGIN = 80;

constexpr std::array<const char*, 7> PIECE_NAMES = {"",     "pawn",  "knight", "bishop",
                                                    "rook", "queen", "king"};

// What happened to the material along one line, from the side to move's point of view.
struct LineFacts {
    int net = 0;  // material won minus material lost
    // Pieces captured per type: [0] the side's own, [1] the other side's; and the square
    // of the last capture of each.
    std::array<std::array<int, 7>, 2> captured{};
    // Read a square only where the matching count in captured is above zero; 0 is just the
    // starting value.
    std::array<std::array<int, 7>, 2> capturedOn{};
    int otherPromotesFrom = -1;  // square (at the line's start) of a pawn the other side promotes
    int sidePromotesFrom = -1;
};

LineFacts walk(const Position& start, const std::vector<Move>& line) {
    LineFacts facts;
    Position pos = start;
    const int side = pos.side;
    // Where each piece stood when the line began, followed move by move.
    std::array<int, 128> origin{};
    for (int sq = 0; sq < 128; ++sq) origin[sq] = sq;
    for (const Move m : line) {
        // Stops at the first move that is not legal here, so make never sees it; what was counted
        // up to then stays.
        if (!pos.legal().contains(m)) break;
        const int mover = pos.side;
        const int own = mover == side ? 0 : 1;
        const int sign = mover == side ? 1 : -1;
        const int from = moveFrom(m);
        int to = moveTo(m);
        if (moveFlags(m) & FLAG_CAPTURE) {
            // In en passant the captured pawn is not on the target square but one rank (16) behind
            // it: when white takes on d6, it stands on d5.
            const int victimSquare =
                (moveFlags(m) & FLAG_EP) ? (mover == WHITE ? to - 16 : to + 16) : to;
            const int victim = pieceType(pos.b[victimSquare]);
            facts.net += sign * PIECE_VALUES[victim];
            facts.captured[1 - own][victim] += 1;
            facts.capturedOn[1 - own][victim] = victimSquare;
        }
        if (const int promo = movePromo(m)) {
            // The pawn is given up for the new piece, so only the difference counts. If that piece
            // is captured later, the net comes down to the lost pawn.
            facts.net += sign * (PIECE_VALUES[promo] - PIECE_VALUES[PAWN]);
            (mover == side ? facts.sidePromotesFrom : facts.otherPromotesFrom) = origin[from];
        }
        origin[to] = origin[from];
        if (moveFlags(m) & FLAG_CASTLE) {
            int corner = 0, rookTo = 0;
            castleRook(to, corner, rookTo);
            origin[rookTo] = origin[corner];
        }
        pos.make(m);
    }
    return facts;
}

// The most valuable type of which `who` (0 the side to move, 1 the other side) lost more
// than the other; 0 when none.
int netLostType(const LineFacts& facts, int who) {
    // Even trades cancel out: with a rook and a pawn lost for a rook, the answer is the pawn.
    for (int type = QUEEN; type >= PAWN; --type)
        if (facts.captured[who][type] > facts.captured[1 - who][type]) return type;
    return 0;
}

int materialBalance(const Position& pos) {
    int balance = 0;
    for (int sq = 0; sq < 128; ++sq) {
        if (!onBoard(sq) || pos.b[sq] == 0) continue;
        const int value = PIECE_VALUES[pieceType(pos.b[sq])];
        // Each side has one king, so its value cancels out.
        balance += pieceColor(pos.b[sq]) == pos.side ? value : -value;
    }
    return balance;
}

std::string extraName(int lead) {
    // The bounds are centipawns and expect a lead of at least MATERIAL_MARGIN, which explainMove
    // checks first; a lead of 320 gives "the extra piece".
    if (lead < 180) return "the extra pawn";
    if (lead < 280) return "the two extra pawns";
    if (lead < 450) return "the extra piece";
    if (lead < 800) return "the extra rook";
    return "the extra queen";
}

}  // namespace

int materialSwing(const Position& start, const std::vector<Move>& line) {
    return walk(start, line).net;
}

std::string explainMove(const Position& before, const MoveStory& story) {
    const bool betterKnown = story.best != 0 && story.best != story.played;
    std::string betterText;
    if (betterKnown) {
        Position pos = before;
        if (pos.legal().contains(story.best)) betterText = pos.san(story.best) + " was better.";
    }

    std::vector<Move> playedLine{story.played};
    playedLine.insert(playedLine.end(), story.reply.begin(), story.reply.end());
    std::vector<Move> bestLine;
    if (betterKnown) {
        bestLine.push_back(story.best);
        bestLine.insert(bestLine.end(), story.bestReply.begin(), story.bestReply.end());
    }
    const LineFacts played = walk(before, playedLine);
    const LineFacts best = betterKnown ? walk(before, bestLine) : LineFacts{};

    std::string reason;
    const bool matedAfter = isMateScore(story.moverAfter) && story.moverAfter < 0;
    const bool matedBefore = isMateScore(story.moverBefore) && story.moverBefore < 0;
    const bool matingBefore = isMateScore(story.moverBefore) && story.moverBefore > 0;
    const bool matingAfter = isMateScore(story.moverAfter) && story.moverAfter > 0;
    if (matedAfter && !matedBefore) {
        reason = "Allows mate in " + std::to_string(std::abs(mateMoves(story.moverAfter))) + ".";
    } else if (matingBefore && !matingAfter) {
        reason = "Misses mate in " + std::to_string(mateMoves(story.moverBefore)) + ".";
    } else if (played.otherPromotesFrom >= 0 && best.otherPromotesFrom < 0) {
        // A pawn that promotes in the better line too is not blamed on the move.
        reason = "Lets the pawn on " + squareName(played.otherPromotesFrom) + " promote.";
    } else {
        const int lead = materialBalance(before);
        const int ahead = betterKnown ? best.net : 0;
        // Against a better line that wins 300, a move that nets 220 or less counts as worse; with
        // no better move known, it must lose at least 80.
        const bool worse = played.net <= ahead - MATERIAL_MARGIN;
        const int lost = netLostType(played, 0);
        const int won = betterKnown ? netLostType(best, 1) : 0;
        if (worse && played.net <= -MATERIAL_MARGIN && lost >= KNIGHT) {
            // A rook gone for a knight at a net of -180 is the exchange; at -250 or below the rook
            // itself is named.
            if (lost == ROOK && played.net > -250 &&
                played.captured[1][KNIGHT] + played.captured[1][BISHOP] >
                    played.captured[0][KNIGHT] + played.captured[0][BISHOP])
                reason = "Loses the exchange.";
            else
                reason = std::string("Loses the ") + PIECE_NAMES[lost] + " on " +
                         squareName(played.capturedOn[0][lost]) + ".";
        } else if (worse && lead >= MATERIAL_MARGIN && lead + played.net <= MATERIAL_MARGIN / 2) {
            // Ahead by 100, a net of -100 leaves 0, within the limit of 40, so the lead is gone.
            // This must come before the plain pawn loss, which would otherwise claim that case.
            reason = "Gives back " + extraName(lead) + ".";
        } else if (worse && played.net <= -MATERIAL_MARGIN && lost == PAWN) {
            reason = "Loses the pawn on " + squareName(played.capturedOn[0][PAWN]) + ".";
        } else if (worse && best.net >= MATERIAL_MARGIN && won > 0) {
            reason = std::string("Misses winning the ") + PIECE_NAMES[won] + " on " +
                     squareName(best.capturedOn[1][won]) + ".";
        }
    }
    if (reason.empty()) return betterText;
    if (betterText.empty()) return reason;
    return reason + " " + betterText;
}

}  // namespace hollmar
