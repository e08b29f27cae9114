#include "hollmar/review/provisional.h"

#include <algorithm>

#include "hollmar/review/win_chance.h"

namespace hollmar {

namespace {

// A score seen from the position before: a mate one ply further away, the other side's view.
int fromChild(int childScore) {
    const int s = -childScore;
    if (s > MATE_FOUND) return s - 1;
    if (s < -MATE_FOUND) return s + 1;
    return s;
}

bool mating(int score) {
    return score > MATE_FOUND;
}
bool mated(int score) {
    return score < -MATE_FOUND;
}

// How bad a move is from the mover's scores before and after it; mates are judged by where
// the move leaves the score, a slower mate or a longer defence not at all.
Severity severityOf(int before, int after, const ReviewOptions& o) {
    const auto win = [&](int moverScore) { return whiteWinPercent(moverScore, o.winConstant); };
    if (mated(after) && !mated(before)) {
        if (!mating(before) && win(before) <= win(-WIN_CP_CLAMP) + 1e-9)
            return Severity::Inaccuracy;
        if (!mating(before) && win(before) < win(-700)) return Severity::Mistake;
        return Severity::Blunder;
    }
    if (mating(before) && !mating(after)) {
        if (win(after) >= win(WIN_CP_CLAMP) - 1e-9) return Severity::Inaccuracy;
        if (win(after) >= win(700)) return Severity::Mistake;
        return Severity::Blunder;
    }
    if ((mating(before) && mating(after)) || (mated(before) && mated(after))) return Severity::None;
    const double drop = std::max(0.0, win(before) - win(after));
    const Thresholds& t = o.thresholds;
    if (drop >= t.blunder) return Severity::Blunder;
    if (drop >= t.mistake) return Severity::Mistake;
    if (drop >= t.inaccuracy) return Severity::Inaccuracy;
    return Severity::None;
}

}  // namespace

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
        if (i < from) continue;
        r.before = whiteScore(i);
        r.after = whiteScore(i + 1);
        r.winBefore = whiteWinPercent(r.before, o.winConstant);
        r.winAfter = whiteWinPercent(r.after, o.winConstant);
        r.drop = std::max(0.0, whiteWinPercent(value[i], o.winConstant) -
                                   whiteWinPercent(-value[i + 1], o.winConstant));
        r.accuracy = moveAccuracy(r.drop);
        if (i < input.bookPlies) {
            r.cls = MoveClass::Book;
            continue;
        }
        r.severity = severityOf(value[i], -value[i + 1], o);
        r.cls = r.severity == Severity::Blunder      ? MoveClass::Blunder
                : r.severity == Severity::Mistake    ? MoveClass::Mistake
                : r.severity == Severity::Inaccuracy ? MoveClass::Inaccuracy
                : best[i] == m                       ? MoveClass::Best
                : r.drop < 2                         ? MoveClass::Excellent
                                                     : MoveClass::Good;
        SideSummary& side = r.white ? review.white : review.black;
        side.inaccuracies += r.severity == Severity::Inaccuracy;
        side.mistakes += r.severity == Severity::Mistake;
        side.blunders += r.severity == Severity::Blunder;
    }
    return review;
}

}  // namespace hollmar
