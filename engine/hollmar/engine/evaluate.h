#pragma once
// Static evaluation: material, piece-square tables, bishop pair, a middle-game/end-game
// blend by the material left, and a mop-up term for won endings.
#include <array>
#include <cstdint>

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

// The per-square terms folded into one lookup per piece code and 0x88 square, signed from
// white's point of view. Empty squares and codes that are not pieces read 0.
struct SquareTerms {
    std::array<std::int16_t, 16 * 128> mg{};
    std::array<std::int16_t, 16 * 128> eg{};
    std::array<std::int16_t, 16> material{};
    std::array<std::int8_t, 16> phase{};
};
extern const SquareTerms SQUARE_TERMS;

// The sums the evaluation takes from the board, all from white's point of view. The search
// keeps them in step move by move instead of scanning the board at every node.
struct EvalTerms {
    int mg = 0;
    int eg = 0;
    int material = 0;
    int phase = 0;  // before the cap
    int whiteBishops = 0;
    int blackBishops = 0;

    void add(int code, int square) { apply(code, square, 1); }
    void remove(int code, int square) { apply(code, square, -1); }
    friend bool operator==(const EvalTerms&, const EvalTerms&) = default;

  private:
    void apply(int code, int square, int sign) {
        code &= 15;
        mg += sign * SQUARE_TERMS.mg[code * 128 + square];
        eg += sign * SQUARE_TERMS.eg[code * 128 + square];
        material += sign * SQUARE_TERMS.material[code];
        phase += sign * SQUARE_TERMS.phase[code];
        whiteBishops += sign * (code == BISHOP);
        blackBishops += sign * (code == (BISHOP | BLACK));
    }
};

// The terms of a whole board.
EvalTerms evalTerms(const Position& pos);
// Updates terms taken before move m (from gen of pos, not yet made) to the board after it.
void updateTerms(EvalTerms& terms, const Position& pos, Move m);
// The evaluation from terms that match pos's board; kings and side come from pos.
int evaluateTerms(const EvalTerms& terms, const Position& pos);

// Centipawns from the side to move's point of view. Needs one king of each colour.
inline int evaluate(const Position& pos) {
    return evaluateTerms(evalTerms(pos), pos);
}

}  // namespace hollmar
