#pragma once
// Static evaluation: material, piece-square tables, bishop pair, a middle-game/end-game
// blend by the material left, and a mop-up term for won endings.
#include <array>

#include "hollmar/core/position.h"

namespace hollmar {

// By piece type: none, pawn, knight, bishop, rook, queen, king.
inline constexpr std::array<int, 7> PIECE_VALUES = {0, 100, 320, 330, 500, 900, 0};

// Piece-square tables by type, read at row * 8 + column where the row counts from the
// piece's far side (7 - rank for white, rank for black) and the column is the file.
// PST[6] is the king's middle-game table; KING_EG_PST its end-game one.
extern const std::array<std::array<int, 64>, 7> PST;
extern const std::array<int, 64> KING_EG_PST;

// Phase weight by type, summed over both sides and capped at PHASE_MAX.
inline constexpr std::array<int, 7> PHASE_WEIGHTS = {0, 0, 1, 1, 2, 4, 0};
inline constexpr int PHASE_MAX = 24;

inline constexpr int BISHOP_PAIR_MG = 30;
inline constexpr int BISHOP_PAIR_EG = 40;
inline constexpr int MOPUP_MAX_PHASE = 8;
inline constexpr int MOPUP_MIN_MATERIAL = 400;
inline constexpr int MOPUP_CENTRE_WEIGHT = 12;
inline constexpr int MOPUP_APPROACH_WEIGHT = 5;

// Table index of a piece of the given colour on a 0x88 square.
constexpr int pstIndex(int square, int colour) {
    const int rank = square >> 4;
    const int row = colour == WHITE ? 7 - rank : rank;
    return row * 8 + (square & 7);
}

// Centipawns from the side to move's point of view. Needs one king of each colour.
int evaluate(const Position& pos);

}  // namespace hollmar
