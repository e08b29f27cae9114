#pragma once
// The rules a move is judged by, shared by the finished review and the review so far.
#include <algorithm>

#include "hollmar/review/reviewer.h"
#include "hollmar/review/win_chance.h"

namespace hollmar::judging {

inline bool mating(int score) {
    return score > MATE_FOUND;
}
inline bool mated(int score) {
    return score < -MATE_FOUND;
}

// A score seen from the position before: a mate one ply further away, the other side's view.
inline int fromChild(int childScore) {
    const int s = -childScore;
    if (mating(s)) return s - 1;
    if (mated(s)) return s + 1;
    return s;
}

// A move that is not the engine's own but drops less than this is "excellent", else "good".
inline constexpr double EXCELLENT_DROP = 2;

// A judged move counted in its side's summary.
inline void count(SideSummary& side, Severity s) {
    side.inaccuracies += s == Severity::Inaccuracy;
    side.mistakes += s == Severity::Mistake;
    side.blunders += s == Severity::Blunder;
}

// The mover's Win% lost by a move, from the mover's scores before and after it.
inline double dropOf(int before, int after, double constant) {
    return std::max(0.0, whiteWinPercent(before, constant) - whiteWinPercent(after, constant));
}

// How bad a move is from the mover's scores before and after it. A move that lets the mover
// be mated, or throws a forced mate away, is judged by where it leaves the score; a slower
// mate or a longer defence is not judged; anything else by the drop.
inline Severity severityOf(int before, int after, const Thresholds& t, double constant) {
    const auto win = [&](int moverScore) { return whiteWinPercent(moverScore, constant); };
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
    const double drop = dropOf(before, after, constant);
    if (drop >= t.blunder) return Severity::Blunder;
    if (drop >= t.mistake) return Severity::Mistake;
    if (drop >= t.inaccuracy) return Severity::Inaccuracy;
    return Severity::None;
}

}  // namespace hollmar::judging
