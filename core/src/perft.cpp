/*
 * Counts move sequences by depth-first recursion on one shared position: moves are generated,
 * tried with make(), counted below and taken back before the next. At the last ply the bulk
 * variant replaces make() and undo() with a board-only test. The position is back in its original
 * state on return.
 */
#include "hollmar/core/perft.h"

#include "attack.h"

namespace hollmar {

namespace {

// make()'s legality test without its bookkeeping: place the pieces, look at the king,
// put everything back.
bool leavesKingSafe(Position& pos, Move m) {
    auto& b = pos.b;
    const int from = moveFrom(m);
    const int to = moveTo(m);
    const int flags = moveFlags(m);
    const int us = pos.side;
    if (flags & FLAG_CASTLE) return true;  // generated only when none of its squares is attacked
    const std::int8_t moved = b[from];
    const int capSquare = (flags & FLAG_EP) ? (us == WHITE ? to - 16 : to + 16) : to;
    const std::int8_t captured = b[capSquare];
    b[capSquare] = 0;
    b[from] = 0;
    b[to] = moved;
    // A promoting pawn stays a pawn here, since the mover's own piece matters only as a blocker.
    const int king = pieceType(moved) == KING ? to : pos.kings[us >> 3];
    const bool safe = !detail::attacked(b.data(), king, us ^ 8);
    b[to] = 0;
    b[capSquare] = captured;
    b[from] = moved;
    return safe;
}

template <bool Bulk>
std::uint64_t count(Position& pos, int depth) {
    MoveList moves;
    pos.gen(moves);
    std::uint64_t nodes = 0;
    // Recursion ends at 1, so callers must pass a depth of at least 1.
    if (depth == 1) {
        for (Move m : moves) {
            if constexpr (Bulk) {
                nodes += leavesKingSafe(pos, m);
            } else if (pos.make(m)) {
                ++nodes;
                pos.undo();
            }
        }
        return nodes;
    }
    for (Move m : moves) {
        if (!pos.make(m)) continue;
        nodes += count<Bulk>(pos, depth - 1);
        pos.undo();
    }
    return nodes;
}

}  // namespace

std::uint64_t perft(Position& pos, int depth) {
    return depth <= 0 ? 1 : count<false>(pos, depth);
}

std::uint64_t perftBulk(Position& pos, int depth) {
    return depth <= 0 ? 1 : count<true>(pos, depth);
}

std::vector<std::pair<Move, std::uint64_t>> perftDivide(Position& pos, int depth, bool bulk) {
    std::vector<std::pair<Move, std::uint64_t>> out;
    if (depth <= 0) return out;
    for (Move m : pos.legal()) {
        pos.make(m);
        // At depth 1 the remaining depth is 0, which counts 1 for each move.
        out.emplace_back(m, bulk ? perftBulk(pos, depth - 1) : perft(pos, depth - 1));
        pos.undo();
    }
    return out;
}

}  // namespace hollmar
