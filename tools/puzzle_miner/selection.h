#pragma once
// Choosing the collection from the proven positions.
#include <string>

#include "hollmar/core/position.h"

namespace hollmar {

// Positions with a higher half-move clock are left out: a five-ply solution must stay far
// from any fifty-move claim, and such clocks rarely go with a sharp position anyway.
inline constexpr int MAX_HALF_MOVE_CLOCK = 40;

// "promotion", "check", "capture" or "quiet" for a legal move of pos (first match wins).
std::string moveKind(Position& pos, Move m);

// Reads the prover's output and writes the collection as C++ initialiser rows.
int selectCollection(const std::string& inPath, const std::string& outPath);

}  // namespace hollmar
