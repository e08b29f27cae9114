#pragma once
// From an engine score to the chance of winning, and from the drop of that chance to the
// accuracy of a move and of a side's whole game.
#include <vector>

namespace hollmar {

// The logistic constant of a widely used review, fitted to another engine's centipawns.
inline constexpr double PUBLISHED_WIN_CONSTANT = 0.00368208;
// The same constant fitted to our own engine's scores and the results of games between
// our levels (tools/review: hollmar-review fit; the data and the fit are in the README).
inline constexpr double OUR_WIN_CONSTANT = 0.005157;
// Scores are clamped to this before the curve; a forced mate counts as this much.
inline constexpr int WIN_CP_CLAMP = 1000;

// Win% (0..100) of the side whose centipawns these are.
double winPercent(int centipawns, double constant);
// Accuracy of one move (0..100) from the drop of the mover's Win%; 100 when it does not drop.
double moveAccuracy(double drop);

struct SideAccuracies {
    double white = 100;
    double black = 100;
};
// Each side's accuracy over a game: the mean of a volatility-weighted mean and the harmonic
// mean of its move accuracies. `whiteWin` holds white's Win% of every position, the start
// included (one more than the plies); the first move is white's when whiteMovesFirst.
SideAccuracies gameAccuracy(const std::vector<double>& whiteWin, bool whiteMovesFirst);

}  // namespace hollmar
