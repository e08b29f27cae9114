#pragma once
// Reading a move written in standard algebraic notation, leniently: check and mate signs
// and "!"/"?" marks are ignored, "0-0" stands for "O-O", a capture sign may be missing,
// "=Q" and "Q" both promote, and a move written as squares ("e2e4", "e7e8q") is taken too.
#include <string_view>

#include "hollmar/core/position.h"

namespace hollmar::games {

enum class SanError {
    None,
    Unreadable,  // not written as a move at all
    Illegal,     // no legal move fits
    Ambiguous,   // more than one legal move fits
};

struct SanMove {
    Move move = 0;
    SanError error = SanError::None;
};

SanMove readSan(Position& pos, std::string_view text);

}  // namespace hollmar::games
