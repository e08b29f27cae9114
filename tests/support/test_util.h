#pragma once
#include <sstream>
#include <string>
#include <string_view>

#include "hollmar/core/position.h"

namespace hollmar::test {

// Space-separated UCI texts of a move list.
inline std::string ucis(const MoveList& moves) {
    std::string out;
    for (Move m : moves) {
        if (!out.empty()) out += ' ';
        out += Position::uci(m);
    }
    return out;
}

// Plays space-separated UCI moves; false as soon as one is not legal.
inline bool play(Position& pos, std::string_view moves) {
    std::istringstream in{std::string(moves)};
    std::string text;
    while (in >> text) {
        const Move m = pos.fromUci(text);
        if (m == 0 || !pos.make(m)) return false;
    }
    return true;
}

}  // namespace hollmar::test
