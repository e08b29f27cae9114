// Move-path counts of the standard test positions, and exact make/undo over whole trees.
#include "hollmar/core/perft.h"

#include <gtest/gtest.h>

#include <cstdint>

#include "hollmar/core/position.h"

namespace hollmar {
namespace {

struct PerftCase {
    const char* name;
    const char* fen;
    int depth;
    std::uint64_t nodes;
};

// Depths chosen so the whole table runs in about a second in the optimised build; the
// deep counts are in `hollmar-perft --bench`.
const PerftCase PERFT_CASES[] = {
    {"initial", "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", 5, 4865609},
    {"kiwipete", "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1", 4,
     4085603},
    {"position3", "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1", 5, 674624},
    {"position4", "r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq - 0 1", 4, 422333},
    {"position5", "rnbq1k1r/pp1Pbppp/2p5/8/2B5/8/PPP1NnPP/RNBQK2R w KQ - 1 8", 4, 2103487},
    {"position6", "r4rk1/1pp1qppp/p1np1n2/2b1p1B1/2B1P1b1/P1NP1N2/1PP1QPPP/R4RK1 w - - 0 10", 3,
     89890},
};

class Perft : public testing::TestWithParam<PerftCase> {};

TEST_P(Perft, LeafCount) {
    const PerftCase& c = GetParam();
    Position pos(c.fen);
    const Position before = pos;
    EXPECT_EQ(perft(pos, c.depth), c.nodes);
    EXPECT_EQ(pos, before);
    EXPECT_EQ(perftBulk(pos, c.depth), c.nodes);
    EXPECT_EQ(pos, before);
}

TEST_P(Perft, DivideSumsToTheTotal) {
    const PerftCase& c = GetParam();
    Position pos(c.fen);
    std::uint64_t total = 0;
    const auto parts = perftDivide(pos, c.depth - 1, true);
    EXPECT_EQ(static_cast<int>(parts.size()), pos.legal().size());
    for (const auto& part : parts) total += part.second;
    EXPECT_EQ(total, perft(pos, c.depth - 1));
}

INSTANTIATE_TEST_SUITE_P(StandardPositions, Perft, testing::ValuesIn(PERFT_CASES),
                         [](const auto& info) { return std::string(info.param.name); });

// Walks every move path to the given depth. At each node the incremental hash must equal a
// fresh rehash, and every make (accepted or refused) followed by undo must restore the
// whole record: board, fields, kings, hist, keys and the FEN text.
void walk(Position& pos, int depth, int& nodes) {
    ++nodes;
    const auto incremental = std::pair{pos.h1, pos.h2};
    pos.rehash();
    ASSERT_EQ(std::pair(pos.h1, pos.h2), incremental) << pos.fen();
    ASSERT_EQ(pos.keys.size(), pos.hist.size() + 1);
    ASSERT_EQ(pos.keys.back(), pos.h1);
    if (depth == 0) return;

    const Position before = pos;
    const std::string fenBefore = pos.fen();
    MoveList moves;
    pos.gen(moves);
    for (Move m : moves) {
        if (pos.make(m)) {
            walk(pos, depth - 1, nodes);
            if (testing::Test::HasFatalFailure()) return;
            pos.undo();
        }
        ASSERT_EQ(pos.fen(), fenBefore) << Position::uci(m);
        ASSERT_TRUE(pos == before) << "after " << Position::uci(m) << " in " << fenBefore;
    }
}

TEST_P(Perft, MakeUndoRestoresEverything) {
    Position pos(GetParam().fen);
    int nodes = 0;
    walk(pos, 3, nodes);
    EXPECT_GT(nodes, 1000);
}

}  // namespace
}  // namespace hollmar
