/*
 * Turns engine scores into winning chances, and the chances along a game into an accuracy for each
 * side. gameAccuracy takes one percentage per position, from White's view, so a game of n moves
 * needs n + 1 values. It scores each move through moveAccuracy and averages per side. Nothing is
 * kept between calls.
 */
#include "hollmar/review/win_chance.h"

#include <algorithm>
#include <cmath>

namespace hollmar {

// A logistic curve: 0 gives 50, and opposite scores add up to 100.
double winPercent(int centipawns, double constant) {
    const int cp = std::clamp(centipawns, -WIN_CP_CLAMP, WIN_CP_CLAMP);
    return 50 + 50 * (2 / (1 + std::exp(-constant * cp)) - 1);
}

// A drop of 10 points gives 103.1668 * 0.647 - 3.1669, about 63.6; very large drops would go below
// zero and are clamped to 0.
double moveAccuracy(double drop) {
    if (drop <= 0) return 100;
    return std::clamp(103.1668 * std::exp(-0.04354 * drop) - 3.1669, 0.0, 100.0);
}

namespace {

double standardDeviation(const double* values, int count) {
    double mean = 0;
    for (int i = 0; i < count; ++i) mean += values[i];
    mean /= count;
    double sum = 0;
    for (int i = 0; i < count; ++i) sum += (values[i] - mean) * (values[i] - mean);
    return std::sqrt(sum / count);
}

}  // namespace

SideAccuracies gameAccuracy(const std::vector<double>& whiteWin, bool whiteMovesFirst) {
    const int positions = static_cast<int>(whiteWin.size());
    const int plies = positions - 1;
    if (plies <= 0) return {};
    const int window = std::clamp(plies / 10, 2, 8);
    // One weight per move: the spread of Win% in a window around it. The first moves share
    // the first window, so every move has one.
    std::vector<double> weights;
    weights.reserve(plies);
    const int span = std::min(window, positions);
    // With 40 moves and a span of 4, two extra copies of the first window and the 38 windows
    // starting at 0 to 37 make 40 weights.
    for (int i = 0; i < std::min(span - 2, plies); ++i)
        weights.push_back(standardDeviation(whiteWin.data(), span));
    for (int start = 0; start + span <= positions && static_cast<int>(weights.size()) < plies;
         ++start)
        weights.push_back(standardDeviation(whiteWin.data() + start, span));
    while (static_cast<int>(weights.size()) < plies) weights.push_back(weights.back());
    // The floor keeps a flat stretch, whose deviation is 0, from leaving a weight sum of 0 to
    // divide by.
    for (double& w : weights) w = std::clamp(w, 0.5, 12.0);

    double weighted[2] = {0, 0}, weightSum[2] = {0, 0}, inverse[2] = {0, 0};
    int count[2] = {0, 0};
    for (int i = 0; i < plies; ++i) {
        const bool white = (i % 2 == 0) == whiteMovesFirst;
        const int side = white ? 0 : 1;
        const double before = white ? whiteWin[i] : 100 - whiteWin[i];
        const double after = white ? whiteWin[i + 1] : 100 - whiteWin[i + 1];
        const double accuracy = moveAccuracy(before - after);
        weighted[side] += accuracy * weights[i];
        weightSum[side] += weights[i];
        // A move of accuracy 0 would make the harmonic mean 0 whatever else was played.
        inverse[side] += 1 / std::max(accuracy, 1.0);
        ++count[side];
    }
    SideAccuracies result;
    double* out[2] = {&result.white, &result.black};
    for (int side = 0; side < 2; ++side) {
        if (count[side] == 0) continue;
        const double weightedMean = weighted[side] / weightSum[side];
        // Accuracies of 100 and 50 give 66.7 here against a plain mean of 75, so bad moves pull
        // harder.
        const double harmonicMean = count[side] / inverse[side];
        *out[side] = (weightedMean + harmonicMean) / 2;
    }
    return result;
}

}  // namespace hollmar
