/*
 * Scores a position for the side to move by blending a middle-game sum and an end-game sum
 * according to the material left. Per-square values are computed at compile time with White
 * positive and Black negative, so a position's terms are plain sums. The terms are built once by
 * scanning the board, or carried along a line of play by applying the changes of one move. The
 * final step adds the bishop pair and a bonus for driving a lone king back, then rounds to an
 * integer.
 */
#include "hollmar/engine/evaluate.h"

#include <algorithm>
#include <cstdlib>

namespace hollmar {

// clang-format off
constexpr std::array<std::array<int, 64>, 7> PST = {{
    {},
    {  // pawn
         0,   0,   0,   0,   0,   0,   0,   0,
        50,  50,  50,  50,  50,  50,  50,  50,
        10,  10,  20,  30,  30,  20,  10,  10,
         5,   5,  10,  25,  25,  10,   5,   5,
         0,   0,   0,  20,  20,   0,   0,   0,
         5,  -5, -10,   0,   0, -10,  -5,   5,
         5,  10,  10, -20, -20,  10,  10,   5,
         0,   0,   0,   0,   0,   0,   0,   0},
    {  // knight
       -50, -40, -30, -30, -30, -30, -40, -50,
       -40, -20,   0,   0,   0,   0, -20, -40,
       -30,   0,  10,  15,  15,  10,   0, -30,
       -30,   5,  15,  20,  20,  15,   5, -30,
       -30,   0,  15,  20,  20,  15,   0, -30,
       -30,   5,  10,  15,  15,  10,   5, -30,
       -40, -20,   0,   5,   5,   0, -20, -40,
       -50, -40, -30, -30, -30, -30, -40, -50},
    {  // bishop
       -20, -10, -10, -10, -10, -10, -10, -20,
       -10,   0,   0,   0,   0,   0,   0, -10,
       -10,   0,   5,  10,  10,   5,   0, -10,
       -10,   5,   5,  10,  10,   5,   5, -10,
       -10,   0,  10,  10,  10,  10,   0, -10,
       -10,  10,  10,  10,  10,  10,  10, -10,
       -10,   5,   0,   0,   0,   0,   5, -10,
       -20, -10, -10, -10, -10, -10, -10, -20},
    {  // rook
         0,   0,   0,   0,   0,   0,   0,   0,
         5,  10,  10,  10,  10,  10,  10,   5,
        -5,   0,   0,   0,   0,   0,   0,  -5,
        -5,   0,   0,   0,   0,   0,   0,  -5,
        -5,   0,   0,   0,   0,   0,   0,  -5,
        -5,   0,   0,   0,   0,   0,   0,  -5,
        -5,   0,   0,   0,   0,   0,   0,  -5,
         0,   0,   0,   5,   5,   0,   0,   0},
    {  // queen
       -20, -10, -10,  -5,  -5, -10, -10, -20,
       -10,   0,   0,   0,   0,   0,   0, -10,
       -10,   0,   5,   5,   5,   5,   0, -10,
        -5,   0,   5,   5,   5,   5,   0,  -5,
         0,   0,   5,   5,   5,   5,   0,  -5,
       -10,   5,   5,   5,   5,   5,   0, -10,
       -10,   0,   5,   0,   0,   0,   0, -10,
       -20, -10, -10,  -5,  -5, -10, -10, -20},
    {  // king, middle game
       -30, -40, -40, -50, -50, -40, -40, -30,
       -30, -40, -40, -50, -50, -40, -40, -30,
       -30, -40, -40, -50, -50, -40, -40, -30,
       -30, -40, -40, -50, -50, -40, -40, -30,
       -20, -30, -30, -40, -40, -30, -30, -20,
       -10, -20, -20, -20, -20, -20, -20, -10,
        20,  20,   0,   0,   0,   0,  20,  20,
        20,  30,  10,   0,   0,  10,  30,  20},
}};

// Read through the same index as PST, so the rows must keep the same order. The king's preference
// turns round here: the second square of the last row is worth 30 in the middle game and -30 in
// this table.
constexpr std::array<int, 64> KING_EG_PST = {
       -50, -40, -30, -20, -20, -30, -40, -50,
       -30, -20, -10,   0,   0, -10, -20, -30,
       -30, -10,  20,  30,  30,  20, -10, -30,
       -30, -10,  30,  40,  40,  30, -10, -30,
       -30, -10,  30,  40,  40,  30, -10, -30,
       -30, -10,  20,  30,  30,  20, -10, -30,
       -30, -30,   0,   0,   0,   0, -30, -30,
       -50, -30, -30, -30, -30, -30, -30, -50};
// clang-format on

namespace {

constexpr SquareTerms makeSquareTerms() {
    SquareTerms t;
    for (int colour : {WHITE, BLACK}) {
        const int sign = colour == WHITE ? 1 : -1;
        for (int type = PAWN; type <= KING; ++type) {
            const int code = type | colour;
            t.material[code] = static_cast<std::int16_t>(sign * PIECE_VALUES[type]);
            // Phase is not signed: pieces of both colours add to it.
            t.phase[code] = static_cast<std::int8_t>(PHASE_WEIGHTS[type]);
            for (int sq = 0; sq < 128; ++sq) {
                // The board has 16 slots per rank, of which 8 are real. Slot 0x08 has a bit of
                // 0x88 set and is skipped; 0x17 has none and is kept.
                if (sq & 0x88) continue;
                const int i = pstIndex(sq, colour);
                // Only the king has different middle-game and end-game numbers. Every other type
                // uses the same sum in both, so a change to its table moves both halves of the
                // blend.
                const int mg = type == KING ? PST[KING][i] : PIECE_VALUES[type] + PST[type][i];
                const int eg = type == KING ? KING_EG_PST[i] : PIECE_VALUES[type] + PST[type][i];
                t.mg[code * 128 + sq] = static_cast<std::int16_t>(sign * mg);
                t.eg[code * 128 + sq] = static_cast<std::int16_t>(sign * eg);
            }
        }
    }
    return t;
}

// floor(n / d) for d > 0.
constexpr long long floorDiv(long long n, long long d) {
    // Integer division truncates towards zero, so negative values need their own branch: -7 / 2
    // would give -3, while this gives -((7 + 1) / 2) = -4.
    return n >= 0 ? n / d : -((-n + d - 1) / d);
}

}  // namespace

constexpr SquareTerms SQUARE_TERMS = makeSquareTerms();

EvalTerms evalTerms(const Position& pos) {
    EvalTerms terms;
    for (int rankStart = 0; rankStart < 128; rankStart += 16) {
        for (int sq = rankStart; sq < rankStart + 8; ++sq) {
            if (pos.b[sq] != 0) terms.add(pos.b[sq], sq);
        }
    }
    return terms;
}

// Must run before the move is made on pos, because the mover, the captured piece and the side to
// move are all read from the old board.
void updateTerms(EvalTerms& terms, const Position& pos, Move m) {
    const int from = moveFrom(m);
    const int to = moveTo(m);
    const int flags = moveFlags(m);
    const int promo = movePromo(m);
    const int mover = pos.b[from];
    terms.remove(mover, from);
    if (flags & FLAG_EP) {
        // The captured pawn is not on the target square but one rank behind it: a white capture
        // landing on 84 removes the pawn on 68.
        const int behind = pos.side == WHITE ? to - 16 : to + 16;
        terms.remove(pos.b[behind], behind);
    } else if (pos.b[to] != 0) {
        terms.remove(pos.b[to], to);
    }
    // A promoting pawn leaves as a pawn and arrives as the new piece, so material and phase change
    // as well.
    terms.add(promo ? (promo | pos.side) : mover, to);
    if (flags & FLAG_CASTLE) {
        int corner = 0, rookTo = 0;
        // Fills in the rook's corner and its new square from the king's target square.
        castleRook(to, corner, rookTo);
        terms.remove(pos.b[corner], corner);
        terms.add(pos.b[corner], rookTo);
    }
}

int evaluateTerms(const EvalTerms& terms, const Position& pos) {
    int mg = terms.mg, eg = terms.eg;
    if (terms.whiteBishops >= 2) {
        mg += BISHOP_PAIR_MG;
        eg += BISHOP_PAIR_EG;
    }
    if (terms.blackBishops >= 2) {
        mg -= BISHOP_PAIR_MG;
        eg -= BISHOP_PAIR_EG;
    }
    // Promotions can raise the sum above the maximum, which would give the end-game part a
    // negative weight.
    const int phase = std::min(terms.phase, PHASE_MAX);

    // Work in 24ths so the blend stays exact: the score is scaled / 24.
    long long scaled =
        static_cast<long long>(mg) * phase + static_cast<long long>(eg) * (PHASE_MAX - phase);

    const int material = terms.material;
    if (phase <= MOPUP_MAX_PHASE && std::abs(material) >= MOPUP_MIN_MATERIAL) {
        const bool whiteStronger = material > 0;
        const int weak = pos.kings[whiteStronger ? 1 : 0];
        const int strong = pos.kings[whiteStronger ? 0 : 1];
        const int wf = weak & 7, wr = weak >> 4;
        const int sf = strong & 7, sr = strong >> 4;
        // Each axis gives 0 on the two middle lines and 3 at the edge, so a corner scores 6 and a
        // centre square 0.
        const int centre = std::max(3 - wf, wf - 4) + std::max(3 - wr, wr - 4);
        const int distance = std::abs(wf - sf) + std::abs(wr - sr);
        // The distance is at most 7 + 7 = 14, so the second part is never below zero and grows as
        // the stronger king comes closer.
        const int bonus = MOPUP_CENTRE_WEIGHT * centre + MOPUP_APPROACH_WEIGHT * (14 - distance);
        // Multiplied by PHASE_MAX to match the scale of the blended score.
        scaled += static_cast<long long>(whiteStronger ? bonus : -bonus) * PHASE_MAX;
    }

    // Sign first, then round half up: floor(x + 1/2) = floor((2 * 24x + 24) / 48).
    if (pos.side == BLACK) scaled = -scaled;
    // With scaled = 36, or 1.5, this gives 96 / 48 = 2; with -36 it gives -48 / 48 = -1.
    return static_cast<int>(floorDiv(2 * scaled + PHASE_MAX, 2 * PHASE_MAX));
}

}  // namespace hollmar
