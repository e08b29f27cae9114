// FEN reading and writing, the load rule for foreign text, and the position hash.
#include "hollmar/core/position.h"

#include <gtest/gtest.h>

#include <string>

#include "test_util.h"

namespace hollmar {
namespace {

TEST(Fen, StartPositionFields) {
    Position pos;
    EXPECT_EQ(pos.castle, 15);
    EXPECT_EQ(pos.ep, -1);
    EXPECT_EQ(pos.half, 0);
    EXPECT_EQ(pos.full, 1);
    EXPECT_EQ(pos.side, WHITE);
    EXPECT_EQ(pos.kings[0], 4);
    EXPECT_EQ(pos.kings[1], 116);
    EXPECT_EQ(pos.b[0], ROOK);
    EXPECT_EQ(pos.b[116], KING | BLACK);
    EXPECT_EQ(pos.fen(), START_FEN);
    EXPECT_TRUE(pos.hist.empty());
    ASSERT_EQ(pos.keys.size(), 1u);
    EXPECT_EQ(pos.keys[0], pos.h1);
}

struct FenCase {
    const char* text;
    const char* written;  // fen() after load
    int side, castle, ep, half, full, whiteKing, blackKing;
};

class FenLoad : public testing::TestWithParam<FenCase> {};

TEST_P(FenLoad, FieldsAndWrittenForm) {
    const FenCase& c = GetParam();
    Position pos(c.text);
    EXPECT_EQ(pos.fen(), c.written);
    EXPECT_EQ(pos.side, c.side);
    EXPECT_EQ(pos.castle, c.castle);
    EXPECT_EQ(pos.ep, c.ep);
    EXPECT_EQ(pos.half, c.half);
    EXPECT_EQ(pos.full, c.full);
    EXPECT_EQ(pos.kings[0], c.whiteKing);
    EXPECT_EQ(pos.kings[1], c.blackKing);
    for (int sq = 0; sq < 128; ++sq)
        if (!onBoard(sq)) {
            EXPECT_EQ(pos.b[sq], 0) << sq;
        }
}

constexpr const char* START_BOARD = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR";

INSTANTIATE_TEST_SUITE_P(
    Texts, FenLoad,
    testing::Values(
        FenCase{"8/8/8/4k3/8/8/8/4K3 w - - 0 1", "8/8/8/4k3/8/8/8/4K3 w - - 0 1", 0, 0, -1, 0, 1, 4,
                68},
        // Whitespace anywhere between fields; missing clocks take 0 and 1.
        FenCase{"  rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR \t w   KQkq  -  ", START_FEN.data(),
                0, 15, -1, 0, 1, 4, 116},
        // Castling letters in any order, written back in KQkq order.
        FenCase{"4k3/8/8/8/8/8/8/4K3 w qkQK - 0 1", "4k3/8/8/8/8/8/8/4K3 w KQkq - 0 1", 0, 15, -1,
                0, 1, 4, 116},
        FenCase{"4k3/8/8/8/8/8/8/4K3 w Kq - 0 1", "4k3/8/8/8/8/8/8/4K3 w Kq - 0 1", 0, 9, -1, 0, 1,
                4, 116},
        // Only exactly "b" means black.
        FenCase{"4k3/8/8/8/8/8/8/4K3 B - - 0 1", "4k3/8/8/8/8/8/8/4K3 w - - 0 1", 0, 0, -1, 0, 1, 4,
                116},
        FenCase{"4k3/8/8/8/4P3/8/8/4K3 b - e3 3 17 extra words",
                "4k3/8/8/8/4P3/8/8/4K3 b - e3 3 17", 8, 0, 36, 3, 17, 4, 116},
        // Foreign text: unknown characters ignored, pieces past the h-file and ranks below
        // rank 1 dropped, odd clocks replaced or clamped, bad en passant squares dropped.
        FenCase{"4k3/8/8/8/8/8/8/4K3Xx? w - - 0 1", "4k3/8/8/8/8/8/8/4K3 w - - 0 1", 0, 0, -1, 0, 1,
                4, 116},
        FenCase{"ppppppppppp/9n/8/8/8/8/8/4K2k w - - 0 1", "pppppppp/8/8/8/8/8/8/4K2k w - - 0 1", 0,
                0, -1, 0, 1, 4, 7},
        FenCase{"4k3/8/8/8/8/8/8/4K3/Q/Q/Q w - - 0 1", "4k3/8/8/8/8/8/8/4K3 w - - 0 1", 0, 0, -1, 0,
                1, 4, 116},
        FenCase{"4k3/8/8/8/8/8/8/4K3 w - z9 x -4", "4k3/8/8/8/8/8/8/4K3 w - - 0 1", 0, 0, -1, 0, 1,
                4, 116},
        // An en passant field that is no square name: "aA" would be index 256, "q3" a4.
        FenCase{"4k3/8/8/8/8/8/8/4K3 w - aA 0 1", "4k3/8/8/8/8/8/8/4K3 w - - 0 1", 0, 0, -1, 0, 1,
                4, 116},
        FenCase{"4k3/8/8/8/8/8/8/4K3 b - q3 0 1", "4k3/8/8/8/8/8/8/4K3 b - - 0 1", 8, 0, -1, 0, 1,
                4, 116},
        FenCase{"4k3/8/8/8/8/8/8/4K3 w - - 99999999999999999999999 1",
                "4k3/8/8/8/8/8/8/4K3 w - - 1000000 1", 0, 0, -1, 1000000, 1, 4, 116},
        // One king per colour: a second one reads as an empty square.
        FenCase{"4kk2/8/8/8/8/8/8/KK6 w - - 0 1", "4k3/8/8/8/8/8/8/K7 w - - 0 1", 0, 0, -1, 0, 1, 0,
                116},
        // Fewer than three fields; an empty text leaves an empty board.
        FenCase{"k7/8/8/8/8/8/8/7K", "k7/8/8/8/8/8/8/7K w - - 0 1", 0, 0, -1, 0, 1, 7, 112},
        FenCase{"", "8/8/8/8/8/8/8/8 w - - 0 1", 0, 0, -1, 0, 1, 4, 116}));

TEST(Fen, LoadReplacesEverything) {
    Position pos;
    ASSERT_TRUE(test::play(pos, "e2e4 e7e5"));
    pos.load(START_FEN);
    EXPECT_EQ(pos, Position());
}

TEST(Fen, VeryLongTextLoads) {
    std::string text = START_BOARD;
    text += std::string(200000, '8');
    text += " w KQkq - 0 1 " + std::string(100000, 'x');
    Position pos(text);
    EXPECT_EQ(pos.fen(), START_FEN);
}

TEST(Hash, InitialAndAfterDoubleStep) {
    Position pos;
    EXPECT_EQ(pos.h1, 0xD8461768u);
    EXPECT_EQ(pos.h2, 0xCCBB7291u);

    ASSERT_TRUE(test::play(pos, "e2e4"));
    EXPECT_EQ(pos.ep, 36);
    EXPECT_EQ(pos.fen(), "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 1");
    EXPECT_EQ(pos.h1, 0x8C689E3Bu);
    EXPECT_EQ(pos.h2, 0xA8EBC9A0u);

    Position loaded(pos.fen());
    EXPECT_EQ(loaded.h1, 0x8C689E3Bu);
    EXPECT_EQ(loaded.h2, 0xA8EBC9A0u);
}

TEST(Hash, WhichFieldsCount) {
    const auto hashOf = [](const char* text) {
        Position pos(text);
        return std::pair{pos.h1, pos.h2};
    };
    const char* base = "4k3/8/8/8/8/8/8/4K3 w - - 0 1";
    // The en passant key depends on the file only.
    EXPECT_EQ(hashOf("4k3/8/8/8/8/8/8/4K3 w - e3 0 1"), hashOf("4k3/8/8/8/8/8/8/4K3 w - e6 0 1"));
    EXPECT_NE(hashOf("4k3/8/8/8/8/8/8/4K3 w - e3 0 1"), hashOf("4k3/8/8/8/8/8/8/4K3 w - d3 0 1"));
    EXPECT_NE(hashOf(base), hashOf("4k3/8/8/8/8/8/8/4K3 w - e3 0 1"));
    EXPECT_NE(hashOf(base), hashOf("4k3/8/8/8/8/8/8/4K3 b - - 0 1"));
    EXPECT_NE(hashOf(base), hashOf("4k3/8/8/8/8/8/8/4K3 w K - 0 1"));
    // Clocks are not part of the position.
    EXPECT_EQ(hashOf(base), hashOf("4k3/8/8/8/8/8/8/4K3 w - - 7 30"));
}

TEST(Board, SquareNamesAndIndexes) {
    EXPECT_EQ(squareName(52), "e4");
    EXPECT_EQ(squareName(0), "a1");
    EXPECT_EQ(squareName(119), "h8");
    EXPECT_EQ(squareIndex("e4"), 52);
    EXPECT_EQ(squareIndex("h8"), 119);
    for (int sq = 0; sq < 128; ++sq)
        if (onBoard(sq)) {
            EXPECT_EQ(squareIndex(squareName(sq)), sq);
        }
    // Text that is no square name gives -1, never a square it happens to alias.
    for (const char* text : {"i1", "u1", "a0", "a9", "aA", "E4", "e", ""})
        EXPECT_EQ(squareIndex(text), -1) << text;
    EXPECT_FALSE(onBoard(7 + 1));
    EXPECT_FALSE(onBoard(0 - 17));
    EXPECT_FALSE(onBoard(119 + 16));
}

}  // namespace
}  // namespace hollmar
