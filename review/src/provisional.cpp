/*
 * Turns a first look, in which only the later positions of a game may have been searched, into a
 * GameReview that can be shown early. The moves are replayed, the scores reconciled from the end
 * backwards, and the moves from look.from on judged by the rules in judging.h. Earlier moves get
 * only their side and notation. No search is run here.
 */
#include "hollmar/review/provisional.h"

#include <algorithm>

#include "hollmar/review/win_chance.h"
#include "judging.h"

namespace hollmar {

using judging::fromChild;

GameReview provisionalReview(const ReviewInput& input, const FirstLook& look,
                             const ReviewOptions& o) {
    GameReview review;
    review.startFen = input.startFen;
    review.provisional = true;
    const Position start(input.startFen);
    std::vector<Move> moves;
    {
        Position pos = start;
        for (const std::string& text : input.moves) {
            const Move m = pos.fromUci(text);
            if (!m || !pos.make(m)) break;
            moves.push_back(m);
        }
    }
    const int n = static_cast<int>(moves.size());
    // There must be one score and one best move per position, one more than the moves that could
    // be replayed: 40 moves need 41 entries. Otherwise the review goes back without moves.
    if (look.from < 0 || look.from > n || static_cast<int>(look.scores.size()) != n + 1 ||
        static_cast<int>(look.best.size()) != n + 1)
        return review;
    const int from = look.from;
    review.knownFrom = from;

    // As the finished review does: a position is worth at least what its move played leads
    // to, and when that move was the engine's own, the position after it speaks for it.
    std::vector<int> value = look.scores;
    std::vector<Move> best = look.best;
    if (o.carryScores) {
        // Backwards, so that a carried score can travel on to earlier positions. With value[i] 20
        // and value[i + 1] -50, carried is 50 and replaces the 20.
        for (int i = n - 1; i >= from; --i) {
            const int carried = fromChild(value[i + 1]);
            if (carried > value[i] || (best[i] == moves[i] && !isMateScore(value[i]))) {
                value[i] = carried;
                best[i] = moves[i];
            }
        }
    }
    const auto whiteScore = [&](int i) {
        const bool whiteToMove = (start.side == WHITE) == (i % 2 == 0);
        return whiteToMove ? value[i] : -value[i];
    };

    review.moves.resize(n);
    Position pos = start;
    for (int i = 0; i < n; ++i) {
        MoveReview& r = review.moves[i];
        const Move m = moves[i];
        r.white = pos.side == WHITE;
        r.uci = Position::uci(m);
        r.san = pos.san(m);
        pos.make(m);
        // Skipped only after the move is made, since later moves need the advanced position.
        if (i < from) continue;
        r.before = whiteScore(i);
        r.after = whiteScore(i + 1);
        r.winBefore = whiteWinPercent(r.before, o.winConstant);
        r.winAfter = whiteWinPercent(r.after, o.winConstant);
        // The minus puts the second score in the mover's view too: value[i] 50 and value[i + 1] 30
        // count as a fall from 50 to -30.
        r.drop = judging::dropOf(value[i], -value[i + 1], o.winConstant);
        r.accuracy = moveAccuracy(r.drop);
        // Book moves keep their scores and drop but are neither judged nor counted.
        if (i < input.bookPlies) {
            r.cls = MoveClass::Book;
            continue;
        }
        r.severity = judging::severityOf(value[i], -value[i + 1], o.thresholds, o.winConstant);
        r.cls = r.severity == Severity::Blunder      ? MoveClass::Blunder
                : r.severity == Severity::Mistake    ? MoveClass::Mistake
                : r.severity == Severity::Inaccuracy ? MoveClass::Inaccuracy
                : best[i] == m                       ? MoveClass::Best
                : r.drop < judging::EXCELLENT_DROP   ? MoveClass::Excellent
                                                     : MoveClass::Good;
        judging::count(r.white ? review.white : review.black, r.severity);
    }
    return review;
}

}  // namespace hollmar
