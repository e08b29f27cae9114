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

// The per-square terms folded into one lookup per piece code and 0x88 square, already
// signed from white's point of view. Empty squares and codes that are not pieces read 0,
// so the board scan needs no branch per square.
struct SquareTerms {
    std::array<std::int16_t, 16 * 128> mg{};
    std::array<std::int16_t, 16 * 128> eg{};
    std::array<std::int16_t, 16> material{};
    std::array<std::int8_t, 16> phase{};
};

constexpr SquareTerms makeSquareTerms() {
    SquareTerms t;
    for (int colour : {WHITE, BLACK}) {
        const int sign = colour == WHITE ? 1 : -1;
        for (int type = PAWN; type <= KING; ++type) {
            const int code = type | colour;
            t.material[code] = static_cast<std::int16_t>(sign * PIECE_VALUES[type]);
            t.phase[code] = static_cast<std::int8_t>(PHASE_WEIGHTS[type]);
            for (int sq = 0; sq < 128; ++sq) {
                if (sq & 0x88) continue;
                const int i = pstIndex(sq, colour);
                const int mg = type == KING ? PST[KING][i] : PIECE_VALUES[type] + PST[type][i];
                const int eg = type == KING ? KING_EG_PST[i] : PIECE_VALUES[type] + PST[type][i];
                t.mg[code * 128 + sq] = static_cast<std::int16_t>(sign * mg);
                t.eg[code * 128 + sq] = static_cast<std::int16_t>(sign * eg);
            }
        }
    }
    return t;
}

constexpr SquareTerms TERMS = makeSquareTerms();

// floor(n / d) for d > 0.
constexpr long long floorDiv(long long n, long long d) {
    return n >= 0 ? n / d : -((-n + d - 1) / d);
}

}  // namespace

int evaluate(const Position& pos) {
    int mg = 0, eg = 0, material = 0, phase = 0, whiteBishops = 0, blackBishops = 0;
    const std::int8_t* b = pos.b.data();
    for (int rankStart = 0; rankStart < 128; rankStart += 16) {
        for (int sq = rankStart; sq < rankStart + 8; ++sq) {
            const int code = b[sq] & 15;
            if (code == 0) continue;
            mg += TERMS.mg[code * 128 + sq];
            eg += TERMS.eg[code * 128 + sq];
            material += TERMS.material[code];
            phase += TERMS.phase[code];
            whiteBishops += code == BISHOP;
            blackBishops += code == (BISHOP | BLACK);
        }
    }
    if (whiteBishops >= 2) {
        mg += BISHOP_PAIR_MG;
        eg += BISHOP_PAIR_EG;
    }
    if (blackBishops >= 2) {
        mg -= BISHOP_PAIR_MG;
        eg -= BISHOP_PAIR_EG;
    }
    phase = std::min(phase, PHASE_MAX);

    // Work in 24ths so the blend stays exact: the score is scaled / 24.
    long long scaled =
        static_cast<long long>(mg) * phase + static_cast<long long>(eg) * (PHASE_MAX - phase);

    if (phase <= MOPUP_MAX_PHASE && std::abs(material) >= MOPUP_MIN_MATERIAL) {
        const bool whiteStronger = material > 0;
        const int weak = pos.kings[whiteStronger ? 1 : 0];
        const int strong = pos.kings[whiteStronger ? 0 : 1];
        const int wf = weak & 7, wr = weak >> 4;
        const int sf = strong & 7, sr = strong >> 4;
        const int centre = std::max(3 - wf, wf - 4) + std::max(3 - wr, wr - 4);
        const int distance = std::abs(wf - sf) + std::abs(wr - sr);
        const int bonus = MOPUP_CENTRE_WEIGHT * centre + MOPUP_APPROACH_WEIGHT * (14 - distance);
        scaled += static_cast<long long>(whiteStronger ? bonus : -bonus) * PHASE_MAX;
    }

    // Sign first, then round half up: floor(x + 1/2) = floor((2 * 24x + 24) / 48).
    if (pos.side == BLACK) scaled = -scaled;
    return static_cast<int>(floorDiv(2 * scaled + PHASE_MAX, 2 * PHASE_MAX));
}

}  // namespace hollmar
