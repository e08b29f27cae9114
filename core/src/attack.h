#pragma once
// The attack test, shared by the generator, make() and the perft counter so that it can be
// inlined into each of them.
#include <cstdint>

#include "hollmar/core/board.h"

namespace hollmar::detail {

// True when a piece of colour By attacks square s on board b. Knights first, then the eight
// lines from s: the first occupied square on each decides, and at distance one a king or a
// pawn of the right direction counts as well.
template <int By>
inline bool attackedBy(const std::int8_t* b, int s) {
    constexpr int pawn = PAWN | By, knight = KNIGHT | By, bishop = BISHOP | By, rook = ROOK | By,
                  queen = QUEEN | By, king = KING | By;
#pragma GCC unroll 8
    for (int step : KNIGHT_OFFSETS) {
        const int t = s + step;
        if (onBoard(t) && b[t] == knight) return true;
    }
    // A white pawn attacks upwards, so it stands below the square (steps -15 and -17).
#pragma GCC unroll 4
    for (int dir : DIAG_OFFSETS) {
        int t = s + dir;
        if (!onBoard(t)) continue;
        int code = b[t];
        if (code != 0) {
            if (code == bishop || code == queen || code == king) return true;
            if (code == pawn && ((By == WHITE) == (dir < 0))) return true;
            continue;
        }
        for (t += dir; onBoard(t); t += dir) {
            code = b[t];
            if (code == 0) continue;
            if (code == bishop || code == queen) return true;
            break;
        }
    }
#pragma GCC unroll 4
    for (int dir : ORTHO_OFFSETS) {
        int t = s + dir;
        if (!onBoard(t)) continue;
        int code = b[t];
        if (code != 0) {
            if (code == rook || code == queen || code == king) return true;
            continue;
        }
        for (t += dir; onBoard(t); t += dir) {
            code = b[t];
            if (code == 0) continue;
            if (code == rook || code == queen) return true;
            break;
        }
    }
    return false;
}

inline bool attacked(const std::int8_t* b, int s, int by) {
    return by == WHITE ? attackedBy<WHITE>(b, s) : attackedBy<BLACK>(b, s);
}

}  // namespace hollmar::detail
