// Generation order, castling, promotions, en passant, legality, status and draws.
#include <gtest/gtest.h>

#include <string>

#include "hollmar/core/position.h"
#include "test_util.h"

namespace hollmar {
namespace {

using test::play;
using test::ucis;

// Checks move generation and play by comparing whole move lists, packed move words and position
// fields with fixed answers. A test loads a FEN into a Position, takes moves from gen() or
// legal(), or plays them with make() or the play() helper, then reads back rights, clocks, hashes,
// status or material. gen() may offer a move that exposes the king; make() refuses it and legal()
// leaves it out. Lists are compared as text in order, so a change of generation order fails here
// even when the set of moves is right.
TEST(Legal, InitialPositionOrder) {
    Position pos;
    EXPECT_EQ(ucis(pos.legal()),
              "b1c3 b1a3 g1h3 g1f3 a2a3 a2a4 b2b3 b2b4 c2c3 c2c4 d2d3 d2d4 e2e3 e2e4 f2f3 f2f4 "
              "g2g3 g2g4 h2h3 h2h4");
}

TEST(Legal, CastlingListInGenerationOrder) {
    Position pos("r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1");
    // The pieces come in board order from a1. A rook's run ends with the capture on a8 or h8, and
    // the king's castles follow its single steps, king side first.
    EXPECT_EQ(ucis(pos.legal()),
              "a1b1 a1c1 a1d1 a1a2 a1a3 a1a4 a1a5 a1a6 a1a7 a1a8 e1d2 e1f2 e1f1 e1d1 e1e2 e1g1 "
              "e1c1 h1g1 h1f1 h1h2 h1h3 h1h4 h1h5 h1h6 h1h7 h1h8");
    const MoveList moves = pos.legal();
    // UCI text carries no flags, so the packed words are looked up as well: a castle and a capture
    // must be marked as such.
    EXPECT_TRUE(moves.contains(packMove(SQ_E1, SQ_G1, 0, FLAG_CASTLE)));
    EXPECT_TRUE(moves.contains(packMove(SQ_A1, SQ_A8, 0, FLAG_CAPTURE)));
}

struct CastleCase {
    const char* fen;
    bool kingSide, queenSide;
};

class Castling : public testing::TestWithParam<CastleCase> {};

// The lookup includes FLAG_CASTLE and a king step of two files, e1 to g1 or c1, so no ordinary
// king move can satisfy it. The side to move picks the home square.
TEST_P(Castling, WhichCastlesAreGenerated) {
    const CastleCase& c = GetParam();
    Position pos(c.fen);
    const int home = pos.side == WHITE ? SQ_E1 : SQ_E8;
    const MoveList moves = pos.legal();
    EXPECT_EQ(moves.contains(packMove(home, home + 2, 0, FLAG_CASTLE)), c.kingSide);
    EXPECT_EQ(moves.contains(packMove(home, home - 2, 0, FLAG_CASTLE)), c.queenSide);
}

// In the first row the rook on f2 attacks f1, which the king would cross, but not d1 or c1, so
// only the queen side remains. In the last row the rights still say KQkq, but the king stands on
// f1 and neither castle may appear.
INSTANTIATE_TEST_SUITE_P(
    Positions, Castling,
    testing::Values(
        // f1 attacked: king side gone; b1 attacked does not matter (it only has to be empty).
        CastleCase{"r3k2r/8/8/8/8/8/5r2/R3K2R w KQkq - 0 1", false, true},
        CastleCase{"r3k2r/8/8/8/8/8/1r6/R3K2R w KQkq - 0 1", true, true},
        CastleCase{"r3k2r/8/8/8/8/8/8/R3K2R b KQkq - 0 1", true, true},
        CastleCase{"r3k2r/8/8/8/8/8/8/R3K2R w kq - 0 1", false, false},
        CastleCase{"r3k2r/8/8/8/8/8/8/R3K2R w Q - 0 1", false, true},
        // In check, a blocked square, a missing rook (rights taken as written).
        CastleCase{"r3k2r/8/8/8/8/8/4r3/R3K2R w KQkq - 0 1", false, false},
        CastleCase{"r3k2r/8/8/8/8/8/8/RN2K1NR w KQkq - 0 1", false, false},
        CastleCase{"r3k2r/8/8/8/8/8/8/4K2R w KQkq - 0 1", true, false},
        CastleCase{"r3k2r/8/8/8/8/8/8/R4K1R w KQkq - 0 1", false, false}));

TEST(Gen, PromotionOrderAndCapturesOnly) {
    Position pos("4k3/1P6/8/8/8/8/8/4K3 w - - 0 1");
    EXPECT_EQ(ucis(pos.legal()), "e1d2 e1f2 e1f1 e1d1 e1e2 b7b8q b7b8r b7b8b b7b8n");

    MoveList captures;
    // Asking for captures only still yields promotions by a plain push, and these carry no capture
    // flag.
    EXPECT_EQ(ucis(pos.gen(captures, true)), "b7b8q b7b8r b7b8b b7b8n");
    EXPECT_EQ(moveFlags(captures[0]), 0);

    Position withRook("r3k3/1P6/8/8/8/8/8/4K3 w - - 0 1");
    MoveList both;
    EXPECT_EQ(ucis(withRook.gen(both, true)), "b7b8q b7b8r b7b8b b7b8n b7a8q b7a8r b7a8b b7a8n");
    // The four pushes fill places 0 to 3, so place 4 is the first capture, b7a8q.
    EXPECT_EQ(moveFlags(both[4]), FLAG_CAPTURE);
}

// gen() neither clears the list nor returns a copy: the word already there stays first and the 20
// opening moves follow it, 21 in all. Callers that reuse a list must empty it themselves.
TEST(Gen, AppendsToTheGivenList) {
    Position pos;
    MoveList list;
    list.push_back(12345);
    EXPECT_EQ(&pos.gen(list), &list);
    EXPECT_EQ(list[0], 12345u);
    EXPECT_EQ(list.size(), 21);
}

// The capture takes both b5 and c5 off the fifth rank at once, which opens the line from the rook
// on h5 to the king on a5. A refused make() has already put the position back, so the caller must
// not call undo() after it.
TEST(Gen, EnPassantThatUncoversTheKingIsDropped) {
    Position pos("8/8/8/KPp4r/8/8/8/4k3 w - c6 0 1");
    const Move ep = packMove(squareIndex("b5"), squareIndex("c6"), 0, FLAG_CAPTURE | FLAG_EP);
    MoveList pseudo;
    EXPECT_TRUE(pos.gen(pseudo).contains(ep));
    const std::string before = pos.fen();
    EXPECT_FALSE(pos.make(ep));
    EXPECT_EQ(pos.fen(), before);
    EXPECT_FALSE(pos.legal().contains(ep));
}

// Rights go by both squares of a move. h1h8 leaves h1 and captures on h8, so each side loses its
// king side; the black king's step then clears Black's remaining right.
TEST(Make, CastlingRightsFollowTheMask) {
    Position pos("r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1");
    ASSERT_TRUE(play(pos, "h1h8"));
    EXPECT_EQ(pos.castle, CASTLE_WQ | CASTLE_BQ);
    ASSERT_TRUE(play(pos, "e8d7"));
    EXPECT_EQ(pos.castle, CASTLE_WQ);
}

TEST(Make, ClocksAndUndoOnEmptyHistory) {
    Position pos;
    // With no history both calls must do nothing, not read past the start of it.
    pos.undo();
    pos.undoNull();
    EXPECT_EQ(pos, Position());

    ASSERT_TRUE(play(pos, "g1f3 g8f6 f3e5 b8c6"));
    EXPECT_EQ(pos.half, 4);
    // The move number grows after Black's moves only: two of them take it from 1 to 3.
    EXPECT_EQ(pos.full, 3);
    ASSERT_TRUE(play(pos, "e5d7"));  // a capture resets the clock
    EXPECT_EQ(pos.half, 0);
    EXPECT_EQ(pos.hist.back().cap, PAWN | BLACK);
    ASSERT_TRUE(play(pos, "c6d4"));
    EXPECT_EQ(pos.half, 1);
    EXPECT_EQ(pos.full, 4);
    ASSERT_TRUE(play(pos, "e2e4"));  // so does a pawn move
    EXPECT_EQ(pos.half, 0);
    EXPECT_EQ(Position::uci(pos.hist.back().m), "e2e4");
}

TEST(Make, NullMoveRoundTrip) {
    Position pos;
    ASSERT_TRUE(play(pos, "e2e4"));
    const Position before = pos;
    pos.makeNull();
    EXPECT_EQ(pos.side, WHITE);
    EXPECT_EQ(pos.ep, -1);
    EXPECT_EQ(pos.hist.back().m, 0u);
    EXPECT_EQ(pos.keys.back(), pos.h1);
    // rehash() overwrites both hashes, so the incrementally kept values are copied first. They
    // must match a hash built from scratch, which shows that the null move updated them for the
    // new side and the cleared en passant square.
    const auto incremental = std::pair{pos.h1, pos.h2};
    pos.rehash();
    EXPECT_EQ(std::pair(pos.h1, pos.h2), incremental);
    pos.undoNull();
    EXPECT_EQ(pos, before);
}

// An empty status means that the game goes on; repetitions counts earlier occurrences of the final
// position, not the present one.
struct StatusCase {
    const char* fen;
    const char* moves;
    const char* status;
    int repetitions;
};

class Status : public testing::TestWithParam<StatusCase> {};

TEST_P(Status, AfterMoves) {
    const StatusCase& c = GetParam();
    Position pos(c.fen);
    ASSERT_TRUE(play(pos, c.moves));
    EXPECT_EQ(pos.status(), c.status);
    EXPECT_EQ(pos.repetitions(), c.repetitions);
}

constexpr const char* START = START_FEN.data();

// The fifty-move rows start at 99 plies: unplayed they are still open, and the quiet a1a2 makes
// 100. Going out and back with the knights once gives one repetition; doing it twice gives two,
// which is the draw.
INSTANTIATE_TEST_SUITE_P(
    Games, Status,
    testing::Values(
        StatusCase{START, "", "", 0}, StatusCase{START, "f2f3 e7e5 g2g4 d8h4", "checkmate", 0},
        StatusCase{"7k/5Q2/6K1/8/8/8/8/8 b - - 0 1", "", "stalemate", 0},
        StatusCase{"8/8/8/4k3/8/8/8/R3K3 w - - 99 80", "", "", 0},
        StatusCase{"8/8/8/4k3/8/8/8/R3K3 w - - 99 80", "a1a2", "fifty", 0},
        // Mate or stalemate on the hundredth ply wins over the fifty-move rule.
        StatusCase{"7k/8/6K1/8/8/8/8/R7 w - - 99 80", "a1a8", "checkmate", 0},
        StatusCase{"7k/8/8/6K1/8/8/8/6R1 w - - 99 80", "g5h6", "stalemate", 0},
        StatusCase{START, "g1f3 g8f6 f3g1 f6g8", "", 1},
        StatusCase{START, "g1f3 g8f6 f3g1 f6g8 g1f3 g8f6 f3g1 f6g8", "repetition", 2},
        // The en passant square is part of the position: after e7e5 it is e6, later not.
        StatusCase{START, "e2e4 e7e5 g1f3 g8f6 f3g1 f6g8", "", 0},
        StatusCase{START, "e2e4 e7e5 g1f3 g8f6 f3g1 f6g8 g1f3", "", 1},
        StatusCase{"8/8/8/4k3/8/8/8/4K3 w - - 0 1", "", "material", 0},
        // Repetition is reported before material.
        StatusCase{"8/8/8/4k3/8/8/8/4K3 w - - 0 1", "e1d1 e5d5 d1e1 d5e5 e1d1 e5d5 d1e1 d5e5",
                   "repetition", 2}));

struct MaterialCase {
    const char* fen;
    bool insufficient;
};

class Material : public testing::TestWithParam<MaterialCase> {};

TEST_P(Material, Insufficient) {
    Position pos(GetParam().fen);
    EXPECT_EQ(pos.insufficient(), GetParam().insufficient) << GetParam().fen;
}

// A square is dark when file and rank, both counted from 0, add up to an even number: c1 is 2 + 0
// and f8 is 5 + 7, while c8 is 2 + 7 and so light. A single knight is insufficient, but two
// knights, or a knight with a bishop, are not.
INSTANTIATE_TEST_SUITE_P(
    Boards, Material,
    testing::Values(MaterialCase{"4k3/8/8/8/8/8/8/4K3 w - - 0 1", true},
                    MaterialCase{"4k3/8/8/8/8/8/8/2B1K3 w - - 0 1", true},
                    MaterialCase{"4k3/8/8/8/8/8/8/1N2K3 w - - 0 1", true},
                    MaterialCase{"4kb2/8/8/8/8/8/8/2B1K3 w - - 0 1", true},    // c1, f8: dark
                    MaterialCase{"2b1k3/8/8/8/8/8/8/2B1K3 w - - 0 1", false},  // c1 dark, c8 light
                    MaterialCase{"4k3/8/8/8/8/8/8/1N2KN2 w - - 0 1", false},
                    MaterialCase{"4k3/8/8/8/8/8/8/1N2KB2 w - - 0 1", false},
                    MaterialCase{"4k3/8/8/8/8/8/B7/2B1K3 w - - 0 1", false},  // a2 is light
                    MaterialCase{"4k3/8/8/8/8/8/P7/4K3 w - - 0 1", false},
                    MaterialCase{"4k3/8/8/8/8/8/8/R3K3 w - - 0 1", false},
                    MaterialCase{"4k3/q7/8/8/8/8/8/4K3 w - - 0 1", false},
                    // Any number of bishops, all on light squares.
                    MaterialCase{"2b1k3/8/8/8/8/8/B7/3BK3 w - - 0 1", true}));

}  // namespace
}  // namespace hollmar
