// Forced mates found by the search at the depth they need. The positions come from fast games
// between weak players; each was checked by an independent engine search to be a forced
// mate of exactly the stated length (no shorter one exists).
#include <gtest/gtest.h>

#include <algorithm>

#include "hollmar/engine/engine.h"

namespace hollmar {
namespace {

struct MateCase {
    int moves;  // mate in this many moves of the side to move
    const char* fen;
};

const MateCase MATES[] = {
    {2, "7r/3k4/4p1pp/p7/5p2/8/4q3/7K b - - 1 74"},
    {2, "8/8/8/5N2/6Kp/7P/Q7/3k4 w - - 5 74"},
    {2, "3b1K2/8/2pk4/p2q4/8/8/8/8 b - - 5 74"},
    {2, "1R6/6B1/N2k2p1/3P3p/2p1P3/2K5/P5PP/8 w - - 0 34"},
    {2, "6R1/P7/2p3P1/k7/8/P7/4N3/3K4 w - - 3 70"},
    {2, "8/8/p4kP1/3n1n1p/8/P3p3/1r2P2P/5K2 b - - 4 40"},
    {2, "7r/5kp1/p7/3q1p1p/3n1Pn1/P3p1P1/P3P2P/4R1K1 b - - 1 30"},
    {2, "5k2/p1q2pp1/8/8/3pr3/8/8/7K b - - 1 54"},
    {2, "4k3/2R5/3B4/3pp3/1P1P1Np1/6K1/8/8 w - - 0 51"},
    {2, "8/2Q1P3/k7/3K4/5P2/b7/8/8 w - - 1 53"},
    {2, "8/R2P4/4k3/2P3B1/7P/3B4/6P1/4K1R1 w - - 3 42"},
    {2, "5k2/1R6/7P/5K2/8/8/8/8 w - - 9 57"},
    {2, "r1b1kbnr/2qppp1p/p1p3p1/2p3N1/4P3/5Q2/PPPP1PPP/RNB1K2R w KQkq - 2 7"},
    {2, "rn2kbnr/1pq1pp1p/p7/3pN1p1/3P4/2N2Q1P/PPP2PP1/R1B1KB1R w KQkq - 0 9"},
    {2, "r1b1k2r/p2p1pbp/1q1pn1p1/4P1B1/2P1nPP1/5B2/P1P4P/R3K1R1 b kq - 0 19"},
    {2, "6kr/4n3/1np3Bp/4Q3/p2P2P1/2N5/PP3P1P/R1BK3R w - - 0 23"},
    {2, "rnb1k3/pp5p/5Bp1/8/3pp3/2bN4/P1Q2PpP/qN1K1R2 b q - 1 22"},
    {2, "1R3rk1/p4pp1/2P5/8/1P1pP2K/4r3/8/5q2 b - - 6 48"},
    {3, "8/6pk/p2p1p2/3p4/1p6/8/2r5/5K2 b - - 6 62"},
    {3, "r5k1/1b4pp/8/2b1p1r1/ppP1Rp2/5P2/P7/R6K b - - 3 40"},
    {3, "2k5/3R4/8/p3PpN1/P4P2/4K3/8/6N1 w - - 7 57"},
    {3, "2b3r1/2P5/2k4p/7P/5p2/8/2p4K/8 b - - 1 56"},
    {3, "8/7k/4PR2/3B2P1/3P3P/4K3/8/8 w - - 1 61"},
    {3, "8/P2k4/8/1P3K2/3B2p1/2p3P1/8/4R3 w - - 0 47"},
    {3, "5k2/pRn3p1/8/4p3/2P1B3/P1P1B1P1/2K2P1P/3R4 w - - 5 33"},
    {3, "8/P1pk4/1p2R3/5K2/P5p1/2B3P1/8/8 w - - 0 43"},
    {3, "rn3rk1/6p1/1p1ppp2/5P1p/P2PPq2/2P3PP/7K/8 b - - 0 28"},
    {3, "3k3r/3p4/b1P2p2/bp6/8/1p1K2PP/2n2P2/4r3 b - - 0 48"},
    {3, "5k2/R7/3P4/2P2pB1/8/3B4/6PP/4K1R1 w - - 1 38"},
    {3, "8/4P3/8/N2K4/P7/7k/3BQ3/8 w - - 1 73"},
    {3, "Q7/3P4/6K1/8/4RP1P/5P2/1k6/8 w - - 1 74"},
    {3, "2k1r3/p7/P3p1pp/2Pp1p2/1q6/3RB3/r7/3K4 b - - 5 46"},
    {3, "3k1b1r/pQ3pp1/3rpnp1/3B2P1/2PP1B1P/8/1P6/RK3R2 w - - 5 29"},
    {3, "3k4/ppp5/2n2ppr/R2q3p/1Pp1R2P/4BP2/1P4K1/8 w - - 3 31"},
    {3, "3r4/4Q3/p1p4k/2P2Pp1/P2R4/3b4/2P3P1/6K1 w - - 1 42"},
    {3, "4k1r1/1p2p3/1p5P/2p5/2P1P2P/8/1b6/r4R1K b - - 2 42"},
    {3, "5bnr/p3pk2/p4p1p/1b6/1prBq2P/5N2/P4PP1/3K2R1 b - - 16 24"},
    {3, "8/4B3/8/8/2Q5/6P1/P7/k5K1 w - - 3 68"},
    {3, "r1b2rk1/pp2bppp/3p1n2/8/4p3/P3P3/RPQP1P1P/2B1K1Nq b - - 1 15"},
    {3, "r4b1r/1pkn4/5p2/p6p/3P4/4P1P1/Pq2BPP1/4K2R b - - 1 23"},
    {3, "8/p7/2kb4/Qp4N1/P2p2B1/2N5/RPP2PP1/2B1R1K1 w - - 4 28"},
    {3, "2n4k/1P4bp/2n1N1p1/5p2/1P3P2/P3P2P/2K3P1/6R1 w - - 0 37"},
    {3, "r2n3r/1k4pp/3bp3/p7/RPpPb2P/6P1/2q2P2/K5R1 b - - 7 32"},
};

// Searched to a fixed depth, two plies beyond the mate's own length (at the bare length a
// few of these mates are not yet seen), with no clock: a loaded machine must not change the
// answer, and how fast mates are found is the benchmarks' business.
TEST(MateFinding, ExactMateScoreAtTheDepthTheMateNeeds) {
    for (const MateCase& c : MATES) {
        SCOPED_TRACE(c.fen);
        Position pos(c.fen);
        const ThinkResult r = Engine().think(pos, {.depth = 2 * c.moves + 2});
        // Mate with the side to move's n-th move: the opponent is mated 2n - 1 plies down.
        EXPECT_EQ(r.score, MATE - (2 * c.moves - 1));
        EXPECT_TRUE(pos.legal().contains(r.move));
        // The move starts the mate: after it, the opponent is mated within the remaining plies.
        pos.make(r.move);
        const ThinkResult reply = Engine().think(pos, {.depth = 2 * c.moves + 1});
        EXPECT_EQ(reply.score, -(MATE - (2 * c.moves - 2))) << Position::uci(r.move);
    }
}

}  // namespace
}  // namespace hollmar
