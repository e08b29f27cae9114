#pragma once
// Move-path counting over the rules core: the standard correctness check of move
// generation and the speed benchmark of gen/make/undo.
#include <cstdint>
#include <utility>
#include <vector>

#include "hollmar/core/position.h"

namespace hollmar {

// Number of legal move sequences of the given length. Every counted leaf is a move that
// make() accepted; nothing is allocated beyond the position's reserved history.
std::uint64_t perft(Position& pos, int depth);

// Same count, but at the last ply each pseudo-legal move is tested by moving the pieces on
// the board only (no hash, history or clocks) and asking whether the mover's king is then
// attacked: the very test make() applies, without its bookkeeping.
std::uint64_t perftBulk(Position& pos, int depth);

// Counts per legal first move, in generation order.
std::vector<std::pair<Move, std::uint64_t>> perftDivide(Position& pos, int depth, bool bulk);

}  // namespace hollmar
