/*
 * Checks the static evaluation against fixed scores and checks that its running board sums agree
 * with a full rescan. Scores are seen from the side to move, so the same board with the other side
 * to move changes sign. The second half walks the move tree with updateTerms and compares with
 * evalTerms at each node.
 */
#include "hollmar/engine/evaluate.h"

#include <gtest/gtest.h>

#include <string>

#include "test_util.h"

namespace hollmar {
namespace {

struct EvalCase {
    const char* what;
    std::string fen;
    int expected;
};

// The two raw-half cases share one board worth 567.5 for White. Rounding half up after the sign is
// applied gives 568 with White to move and -567, not -568, with Black to move.
TEST(Evaluate, KnownPositions) {
    Position afterE4;
    test::play(afterE4, "e2e4");
    const std::string startAfterE4 = afterE4.fen();
    const EvalCase cases[] = {
        {"initial position", std::string(START_FEN), 0},
        {"after e2e4 the pawn's entry rises from -20 to +20", startAfterE4, -40},
        {"bare kings: end-game entries only", "8/8/8/4k3/8/8/8/4K3 w - - 0 1", -70},
        {"single pawn", "4k3/8/8/8/8/8/3P4/4K3 w - - 0 1", 80},
        {"queen with mop-up", "4k3/8/8/8/8/8/8/4K2Q w - - 0 1", 951},
        {"queen with mop-up, black to move", "4k3/8/8/8/8/8/8/4K2Q b - - 0 1", -951},
        {"bishop pair at phase 2 with mop-up", "4k3/8/8/8/8/8/8/2B1KB2 w - - 0 1", 750},
        {"raw half rounds up for white", "6k1/2r5/8/8/8/8/5P2/Q3K3 w - - 0 1", 568},
        {"raw half rounds up after the sign", "6k1/2r5/8/8/8/8/5P2/Q3K3 b - - 0 1", -567},
        {"mirror pair, white side",
         "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w - - 0 1", 105},
        {"mirror pair, black side",
         "r3k2r/pppbbppp/2n2q1P/1P2p3/3pn3/BN2PNP1/P1PPQPB1/R3K2R b - - 0 1", 105},
        // Phase 25 before the cap: uncapped it would give -249 (mg -250, eg -280).
        {"phase capped at 24", "qqq1k1n1/8/8/8/8/8/8/QQQ3K1 w - - 0 1", -250},
        // Mop-up for black: white king a1 (centre distance 6), kings 7 apart.
        {"mop-up for the stronger black side", "8/8/8/8/4k3/8/8/K6q w - - 0 1", -1050},
    };
    for (const EvalCase& c : cases) {
        SCOPED_TRACE(c.what);
        const Position pos(c.fen);
        EXPECT_EQ(evaluate(pos), c.expected) << c.fen;
    }
}

TEST(Evaluate, LeavesThePositionUnchanged) {
    const Position pos("r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1");
    const Position copy = pos;
    evaluate(pos);
    EXPECT_EQ(pos, copy);
}

// The search keeps the evaluation's board sums in step move by move; walk every line a few
// plies deep (castling, en passant, promotions, captured rooks) and compare with a rescan.
int checkTermsInStep(Position& pos, const EvalTerms& terms, int depth) {
    // Stopping at the first mismatch counts a wrong update once, not again for each position below
    // it.
    if (terms != evalTerms(pos)) return 1;
    if (depth == 0) return 0;
    int failures = 0;
    MoveList moves;
    pos.gen(moves);
    for (Move m : moves) {
        // Each move starts from a fresh copy of the parent's sums, so siblings do not add up and
        // nothing has to be taken back after undo.
        EvalTerms next = terms;
        // Must come before make: the update works from the board as it stands before the move,
        // with a captured piece still in place.
        updateTerms(next, pos, m);
        // gen also lists moves that make refuses. Those are skipped without undo, and their
        // updated sums are dropped.
        if (!pos.make(m)) continue;
        failures += checkTermsInStep(pos, next, depth - 1);
        pos.undo();
    }
    return failures;
}

TEST(Evaluate, IncrementalTermsMatchARescan) {
    for (const char* fen : {
             "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
             "r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq - 0 1",
             "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1",
             "rnbq1k1r/pp1Pbppp/2p5/8/2B5/8/PPP1NnPP/RNBQK2R w KQ - 1 8",
         }) {
        Position pos(fen);
        // Depth 3 compares the root and the positions up to three plies below it. The walk plays
        // on pos itself and undoes each move, so the next check sees the root again.
        EXPECT_EQ(checkTermsInStep(pos, evalTerms(pos), 3), 0) << fen;
        EXPECT_EQ(evaluateTerms(evalTerms(pos), pos), evaluate(pos));
    }
}

}  // namespace
}  // namespace hollmar
