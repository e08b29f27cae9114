// UCI and SAN move text.
#include <gtest/gtest.h>

#include "hollmar/core/position.h"
#include "test_util.h"

namespace hollmar {
namespace {

// Checks the translation between packed moves and their text in both directions. fromUci() looks
// the text up among the legal moves and gives the full word with its flags, or 0 when nothing
// matches; san() takes such a word and writes its short form, or an empty string when the word is
// not legal. Both must leave the position as they found it. The SAN cases use fromUci() to get
// their move, so a fault there shows up in them too.
TEST(MoveWord, DoubleStepWord) {
    constexpr Move e2e4 = packMove(20, 52, 0, FLAG_DOUBLE);
    // Squares count 16 to a rank, so e2 is 16 + 4 = 20 and e4 is 48 + 4 = 52. The word is 20 + 52
    // * 128 = 6676, plus 2097152 for the flag.
    static_assert(e2e4 == 2103828u);
    static_assert(moveFrom(e2e4) == 20 && moveTo(e2e4) == 52 && movePromo(e2e4) == 0 &&
                  moveFlags(e2e4) == FLAG_DOUBLE);
    Position pos;
    EXPECT_TRUE(pos.legal().contains(e2e4));
    EXPECT_EQ(Position::uci(e2e4), "e2e4");
    EXPECT_EQ(pos.fromUci("e2e4"), e2e4);
}

struct UciCase {
    const char* fen;
    const char* text;
    const char* found;  // uci of the move found, "" for none
};

class FromUci : public testing::TestWithParam<UciCase> {};

TEST_P(FromUci, FindsOnlyLegalMoves) {
    const UciCase& c = GetParam();
    Position pos(c.fen);
    const std::string before = pos.fen();
    const Move m = pos.fromUci(c.text);
    EXPECT_EQ(m == 0 ? std::string() : Position::uci(m), c.found) << c.text;
    EXPECT_EQ(pos.fen(), before);
}

constexpr const char* START = START_FEN.data();
// b8 is empty and the black king stands on e8, so a new queen or rook gives check along the rank,
// but a bishop or knight does not.
constexpr const char* PROMO = "4k3/1P6/8/8/8/8/8/4K3 w - - 0 1";

// Without the range check "u1" would be file 20 on rank 0, index 20, the same as e2, and "u3"
// would be 20 + 32 = 52, e4. A promotion needs its small letter, while text after the fifth
// character is ignored.
INSTANTIATE_TEST_SUITE_P(
    Texts, FromUci,
    testing::Values(UciCase{START, "g1f3", "g1f3"}, UciCase{START, "e2e5", ""},
                    UciCase{START, "e2e4q", ""}, UciCase{START, "e2e4x", ""},
                    UciCase{START, "", ""}, UciCase{START, "e2e", ""},
                    UciCase{START, "e7e5", ""},  // the other side's move
                    UciCase{START, "E2E4", ""}, UciCase{PROMO, "b7b8", ""},
                    // Letters past h name no file: "u1" and "u3" must not stand for e2 and e4.
                    UciCase{START, "u1e4", ""}, UciCase{START, "e2u3", ""},
                    UciCase{START, "g0f3", ""}, UciCase{PROMO, "b7b8Q", ""},
                    UciCase{PROMO, "b7b8q", "b7b8q"}, UciCase{PROMO, "b7b8n", "b7b8n"},
                    UciCase{PROMO, "b7b8qq", "b7b8q"},
                    UciCase{"r3k2r/8/8/8/8/8/8/R3K2R b KQkq - 0 1", "e8c8", "e8c8"},
                    UciCase{"4k3/8/8/3pP3/8/8/8/4K3 w - d6 0 1", "e5d6", "e5d6"}));

TEST(FromUci, PromotionWordsAreTheGeneratorsOwn) {
    Position pos(PROMO);
    // b7 is 6 * 16 + 1 = 97 and b8 is 113. A promotion by a push has no flag; the piece alone
    // marks it.
    EXPECT_EQ(pos.fromUci("b7b8q"), packMove(97, 113, QUEEN));
    EXPECT_EQ(pos.fromUci("b7b8n"), packMove(97, 113, KNIGHT));
    Position ep("4k3/8/8/3pP3/8/8/8/4K3 w - d6 0 1");
    EXPECT_EQ(moveFlags(ep.fromUci("e5d6")), FLAG_CAPTURE | FLAG_EP);
}

struct SanCase {
    const char* fen;
    const char* uci;
    const char* san;
};

class San : public testing::TestWithParam<SanCase> {};

TEST_P(San, Text) {
    const SanCase& c = GetParam();
    Position pos(c.fen);
    const Position before = pos;
    const Move m = pos.fromUci(c.uci);
    // Stop here if the move was not found, as san() would only give an empty text for 0.
    ASSERT_NE(m, 0u) << c.uci;
    EXPECT_EQ(pos.san(m), c.san);
    EXPECT_EQ(pos, before);
}

// Both rooks reach a3 on the same file, so the rank tells them apart; only the one on a1 reaches
// b1, which needs no addition.
constexpr const char* ROOKS = "4k3/8/8/R7/8/8/8/R3K3 w - - 0 1";
// All three queens reach e4. The one on a4 is alone on its file and the one on h1 alone on its
// rank, but h4 shares its file with one and its rank with the other, so it needs the whole square.
constexpr const char* QUEENS = "1k6/8/8/8/Q6Q/8/8/K6Q w - - 0 1";
constexpr const char* PROMO_CAPTURE = "r3k3/1P6/8/8/8/8/8/4K3 w - - 0 1";
constexpr const char* CASTLES = "r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1";
// The queen's move to h4 is mate, so the text ends in # and not +.
constexpr const char* FOOLS = "rnbqkbnr/pppp1ppp/8/4p3/6P1/5P2/PPPPP2P/RNBQKBNR b KQkq g3 0 2";
constexpr const char* KIWIPETE =
    "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1";

INSTANTIATE_TEST_SUITE_P(
    Moves, San,
    testing::Values(SanCase{START, "b1c3", "Nc3"}, SanCase{START, "e2e4", "e4"},
                    SanCase{ROOKS, "a1a3", "R1a3"}, SanCase{ROOKS, "a5a3", "R5a3"},
                    SanCase{ROOKS, "a1b1", "Rb1"}, SanCase{QUEENS, "h1e4", "Q1e4"},
                    SanCase{QUEENS, "a4e4", "Qae4"}, SanCase{QUEENS, "h4e4", "Qh4e4"},
                    SanCase{PROMO, "b7b8q", "b8=Q+"}, SanCase{PROMO, "b7b8r", "b8=R+"},
                    SanCase{PROMO, "b7b8b", "b8=B"}, SanCase{PROMO, "b7b8n", "b8=N"},
                    SanCase{PROMO_CAPTURE, "b7a8q", "bxa8=Q+"},
                    SanCase{PROMO_CAPTURE, "b7a8r", "bxa8=R+"},
                    SanCase{PROMO_CAPTURE, "b7a8b", "bxa8=B"},
                    SanCase{PROMO_CAPTURE, "b7a8n", "bxa8=N"},
                    SanCase{"4k3/8/8/3pP3/8/8/8/4K3 w - d6 0 1", "e5d6", "exd6"},
                    SanCase{CASTLES, "e1g1", "O-O"}, SanCase{CASTLES, "e1c1", "O-O-O"},
                    SanCase{CASTLES, "a1a8", "Rxa8+"}, SanCase{FOOLS, "d8h4", "Qh4#"},
                    SanCase{KIWIPETE, "e5f7", "Nxf7"}, SanCase{KIWIPETE, "e2a6", "Bxa6"},
                    SanCase{KIWIPETE, "d5e6", "dxe6"}));

TEST(San, FirstMovesOfTheGame) {
    Position pos;
    const MoveList moves = pos.legal();
    const char* expected[] = {"Nc3", "Na3", "Nh3", "Nf3", "a3", "a4"};
    // The expected texts follow generation order, so reordering the generator breaks this test as
    // well.
    for (int i = 0; i < 6; ++i) EXPECT_EQ(pos.san(moves[i]), expected[i]);
}

TEST(San, WordsThatAreNotLegalHaveNoText) {
    Position pos;
    const Position before = pos;
    // 0 is what fromUci() gives for no match, so a failed lookup passed straight on yields no
    // text.
    EXPECT_EQ(pos.san(0), "");
    EXPECT_EQ(pos.san(packMove(SQ_E1, SQ_E8)), "");  // not a move at all
    EXPECT_EQ(pos.san(packMove(12, 28)), "");        // e2e4 without its flag
    // The word is well formed and has its flag, but it is Black's move while White is to play.
    EXPECT_EQ(pos.san(packMove(squareIndex("e7"), squareIndex("e5"), 0, FLAG_DOUBLE)), "");
    EXPECT_EQ(pos, before);
}

}  // namespace
}  // namespace hollmar
