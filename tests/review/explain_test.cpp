// The plain words come from the lines the engine found: each case gives the position, the
// move, the reply line after it and the better line, and expects the sentence they make.
#include "hollmar/review/explain.h"

#include <gtest/gtest.h>

#include <sstream>

#include "hollmar/engine/engine.h"
#include "hollmar/review/review.h"

namespace hollmar {
namespace {

// Each word is read in the position reached by the moves before it, so `pos` is taken by value and
// advanced. An unreadable word fails the test and ends the list early; empty text gives an empty
// list.
std::vector<Move> movesOf(Position pos, const std::string& text) {
    std::vector<Move> moves;
    std::istringstream words(text);
    for (std::string word; words >> word;) {
        const Move m = pos.fromUci(word);
        EXPECT_NE(m, 0u) << word << " in " << pos.fen();
        if (!m) break;
        pos.make(m);
        moves.push_back(m);
    }
    return moves;
}

// Lines are space-separated UCI moves. Both scores are from the side of the player who moved:
// losing the knight takes 30 to -290. Mate scores count plies from MATE, so MATE - 1 is mate in 1,
// and -(MATE - 3) means the opponent mates in 2, on the third ply.
struct Case {
    const char* what;
    const char* fen;
    const char* played;
    const char* reply;  // after the move played
    const char* best;   // "" when the move played was the best
    const char* bestReply;
    int moverBefore;
    int moverAfter;
    const char* sentence;
};

TEST(Explain, SentencesFollowTheLinesFound) {
    const Case cases[] = {
        {"a knight left where the queen takes it",
         "r1bqkbnr/pppp1ppp/2n5/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R w KQkq - 2 3", "f3g5", "d8g5", "f1c4",
         "g8f6", 30, -290, "Loses the knight on g5. Bc4 was better."},
        {"the back rank left open", "6k1/5ppp/8/8/8/8/r4PPP/1R4K1 w - - 0 1", "b1b7",
         "a2a1 b7b1 a1b1", "g2g3", "", 0, -(MATE - 3), "Allows mate in 2. g3 was better."},
        {"a mate in one not played", "6k1/5ppp/8/8/8/8/5PPP/R5K1 w - - 0 1", "g1f1", "g8f8", "a1a8",
         "", MATE - 1, 480, "Misses mate in 1. Ra8# was better."},
        {"a passed pawn let through", "8/8/8/4p3/8/8/5k2/K2R4 w - - 0 1", "d1d8",
         "e5e4 d8d4 e4e3 d4d3 e3e2 d3d8 e2e1q", "d1e1", "", 0, -600,
         "Lets the pawn on e5 promote. Re1 was better."},
        {"a rook that could have been won", "r3k3/8/8/8/8/8/6B1/4K3 w - - 0 1", "e1d2", "a8a2",
         "g2b7", "e8d7 b7a8", 0, -40, "Misses winning the rook on a8. Bb7 was better."},
        {"the extra pawn handed back", "2r3k1/5ppp/8/8/8/8/P4PPP/3R2K1 w - - 0 1", "a2a4",
         "c8a8 d1d7 a8a4", "g1f1", "c8c2 a2a4", 100, 0,
         "Gives back the extra pawn. Kf1 was better."},
        {"nothing to say but the better move", "4k3/8/8/8/8/8/4P3/4K3 w - - 0 1", "e1d1", "e8d7",
         "e1d2", "", 300, 150, "Kd2 was better."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Position before(c.fen);
        // `before` must stay untouched, as explainMove gets it along with the story; moves are
        // made on copies.
        Position after = before;
        MoveStory story;
        // at(0) throws if the move could not be read, instead of passing on a bad one.
        story.played = movesOf(before, c.played).at(0);
        after.make(story.played);
        // The reply starts after the played move, so it is read from `after`; bestReply likewise
        // starts from `afterBest`.
        story.reply = movesOf(after, c.reply);
        if (*c.best) {
            story.best = movesOf(before, c.best).at(0);
            Position afterBest = before;
            afterBest.make(story.best);
            story.bestReply = movesOf(afterBest, c.bestReply);
        }
        story.moverBefore = c.moverBefore;
        story.moverAfter = c.moverAfter;
        EXPECT_EQ(explainMove(before, story), c.sentence);
    }
}

TEST(Explain, MaterialSwingCountsCapturesAndPromotions) {
    const Position pos("4k3/1P6/8/3q4/8/8/3R4/4K3 w - - 0 1");
    EXPECT_EQ(materialSwing(pos, movesOf(pos, "d2d5")), 900);
    // Moves alternate sides, so the opponent's captures subtract. Promotion gains 800, a queen
    // less the pawn; losing the rook on d2 costs 500; recapturing the queen adds 900, making 1200.
    EXPECT_EQ(materialSwing(pos, movesOf(pos, "b7b8q e8d7 b8b1 d5d2 e1d2")), 800 - 500 + 900);
}

}  // namespace
}  // namespace hollmar
