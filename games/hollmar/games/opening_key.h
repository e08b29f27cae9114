#pragma once
// The key under which the opening table files a position: the pieces, the side to move,
// the castling rights and an en passant square only where a capture there is legal. Two
// move orders that reach the same position meet under one key (a double pawn step that
// allows no capture leaves no trace). Shared by the build-time table maker and the lookup,
// so both always agree.
#include <cstdint>

#include "hollmar/core/position.h"

namespace hollmar::games {

inline std::uint64_t openingKey(Position& pos) {
    bool epCapture = false;
    if (pos.ep != -1) {
        for (Move m : pos.legal()) {
            if (moveFlags(m) & FLAG_EP) {
                epCapture = true;
                break;
            }
        }
    }
    // FNV-1a over a fixed layout; the same on every platform and in every build.
    std::uint64_t h = 1469598103934665603ULL;
    auto mix = [&h](unsigned value) {
        h ^= value & 0xFFu;
        h *= 1099511628211ULL;
    };
    for (int rank = 0; rank < 8; ++rank)
        for (int file = 0; file < 8; ++file)
            mix(static_cast<unsigned>(pos.b[makeSquare(rank, file)]));
    mix(static_cast<unsigned>(pos.side));
    mix(static_cast<unsigned>(pos.castle));
    mix(epCapture ? static_cast<unsigned>(pos.ep) : 0xFFu);
    return h;
}

}  // namespace hollmar::games
