// Every record of the puzzle collection: the collection's make-up, positions that can
// occur in a game, and an exact proof that the stored first move is the one and only way
// to force mate in n, with no shorter mate.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>

#include "hollmar/game/puzzles.h"
#include "hollmar/core/position.h"
#include "mate_prover.h"

namespace hollmar {
namespace {

std::string text(std::string_view view) {
    return std::string(view);
}

bool gives(Position& pos, Move m, bool& check) {
    if (!pos.make(m)) return false;
    check = pos.inCheck();
    pos.undo();
    return true;
}

TEST(PuzzleCollection, MakeUp) {
    std::map<int, int> byN;
    int white = 0;
    int black = 0;
    std::set<std::string_view> fens;
    std::map<int, int> byPieces;
    std::vector<std::string_view> promotions;
    for (const Puzzle& p : PUZZLES) {
        ++byN[p.n];
        (p.fen.find(" w ") != std::string_view::npos ? white : black)++;
        EXPECT_TRUE(fens.insert(p.fen).second) << "twice: " << p.fen;
        ++byPieces[pieceCount(p.fen)];
        if (p.move.size() == 5) promotions.push_back(p.move);
        EXPECT_TRUE(p.move.size() == 4 || p.move.size() == 5) << p.fen;
    }
    EXPECT_EQ(byN[1], 180);
    EXPECT_EQ(byN[2], 193);
    EXPECT_EQ(byN[3], 150);
    EXPECT_EQ(static_cast<int>(byN.size()), 3);
    EXPECT_EQ(white, 292);
    EXPECT_EQ(black, 231);
    EXPECT_EQ(byPieces.begin()->first, 9);
    EXPECT_EQ(byPieces.begin()->second, 1) << "only one record has nine pieces";
    EXPECT_EQ(byPieces.rbegin()->first, 32);
    EXPECT_EQ(promotions, std::vector<std::string_view>{"e2e1q"});
}

// Openings, middlegames and endings in every set, and in the longer sets plenty of keys
// that neither check nor capture.
TEST(PuzzleCollection, Variety) {
    for (int set = 0; set < 3; ++set) {
        int opening = 0;
        int middlegame = 0;
        int ending = 0;
        int quiet = 0;
        for (const Puzzle& p : SETS[set]) {
            const int pieces = pieceCount(p.fen);
            (pieces >= 26 ? opening : pieces >= 16 ? middlegame : ending)++;
            Position pos(p.fen);
            const Move m = pos.fromUci(p.move);
            bool check = false;
            ASSERT_TRUE(gives(pos, m, check)) << p.fen;
            if (!check && !(moveFlags(m) & FLAG_CAPTURE)) ++quiet;
        }
        const int size = static_cast<int>(SETS[set].size());
        EXPECT_GE(opening, 1) << SET_NAMES[set];
        EXPECT_GE(middlegame, size / 4) << SET_NAMES[set];
        EXPECT_GE(ending, size / 4) << SET_NAMES[set];
        if (set > 0) {
            EXPECT_GE(quiet, size / 10) << SET_NAMES[set];
        }
    }
}

// What a position reached in a game must satisfy, beyond the text reading back unchanged.
std::string gameProblem(const Puzzle& p) {
    Position pos(p.fen);
    if (pos.fen() != p.fen) return "reads back as " + pos.fen();
    int kings[2] = {0, 0};
    int counts[2][7] = {};
    for (int sq = 0; sq < 128; ++sq) {
        if (!onBoard(sq) || pos.b[sq] == 0) continue;
        const int type = pieceType(pos.b[sq]);
        const int colour = pieceColor(pos.b[sq]) ? 1 : 0;
        ++counts[colour][type];
        if (type == KING) ++kings[colour];
        if (type == PAWN && (rankOf(sq) == 0 || rankOf(sq) == 7)) return "pawn on a back rank";
    }
    if (kings[0] != 1 || kings[1] != 1) return "not one king a side";
    for (const auto& c : counts) {
        const int promoted = std::max(0, c[KNIGHT] - 2) + std::max(0, c[BISHOP] - 2) +
                             std::max(0, c[ROOK] - 2) + std::max(0, c[QUEEN] - 1);
        if (c[PAWN] + promoted > 8) return "more pieces than promotions allow";
    }
    if (pos.inCheck(pos.side ^ 8)) return "the side not to move is in check";
    const int rights[4][3] = {{CASTLE_WK, SQ_E1, SQ_H1},
                              {CASTLE_WQ, SQ_E1, SQ_A1},
                              {CASTLE_BK, SQ_E8, SQ_H8},
                              {CASTLE_BQ, SQ_E8, SQ_A8}};
    for (const auto& [bit, king, rook] : rights) {
        const int colour = king == SQ_E1 ? WHITE : BLACK;
        if ((pos.castle & bit) &&
            (pos.b[king] != makePiece(KING, colour) || pos.b[rook] != makePiece(ROOK, colour)))
            return "castling right without king and rook at home";
    }
    if (pos.ep >= 0) {
        const int forward = pos.side == WHITE ? -16 : 16;  // towards the pawn that just moved
        if (pos.b[pos.ep] != 0 || pos.b[pos.ep + forward] != makePiece(PAWN, pos.side ^ 8))
            return "en passant square without the pawn that passed it";
    }
    const int pliesPlayed = 2 * (pos.full - 1) + (pos.side == BLACK ? 1 : 0);
    if (pos.full < 1 || pos.half > pliesPlayed) return "clock ahead of the move number";
    if (32 - pieceCount(p.fen) > pliesPlayed) return "more captures than moves played";
    // Far from any fifty-move claim while the solution is played.
    if (pos.half > 40) return "half-move clock above 40";
    return {};
}

TEST(PuzzleCollection, EveryPositionCanOccurInAGame) {
    for (const Puzzle& p : PUZZLES) EXPECT_EQ(gameProblem(p), "") << p.fen;
}

TEST(PuzzleCollection, EveryRecordIsProvenUniqueAndShortest) {
    MateProver prover;
    for (const Puzzle& p : PUZZLES) {
        prover.clear();
        EXPECT_EQ(prover.verify(text(p.fen), p.n, text(p.move)), "") << p.fen;
    }
}

// The proof must catch a second key, a shorter mate, a key that does not mate and an
// illegal key.
TEST(MateProver, RejectsFlawedRecords) {
    struct Row {
        const char* fen;
        int n;
        const char* move;
        const char* problem;
    };
    const Row rows[] = {
        // A back-rank mate: sound as it stands, then each fault in turn.
        {"6k1/5ppp/8/8/8/8/8/R5K1 w - - 0 1", 1, "a1a8", ""},
        {"6k1/5ppp/8/8/8/8/1R6/R5K1 w - - 0 1", 1, "a1a8", "b2b8 also forces mate in 1"},
        {"6k1/5ppp/8/8/8/8/8/R5K1 w - - 0 1", 2, "a1a8", "a shorter mate exists"},
        {"6k1/5ppp/8/8/8/8/8/R5K1 w - - 0 1", 1, "a1a7", "a1a7 does not force mate in 1"},
        {"6k1/5ppp/8/8/8/8/8/R5K1 w - - 0 1", 1, "a1a9", "move a1a9 is not legal"},
        // Mate in 3 with a second key, a quiet king move whose proof runs through every
        // line to the last ply (Kb5 Ka2 Qc1 Kb3 Qb1#).
        {"8/3n4/8/8/1pk5/2q5/8/1K6 b - - 1 70", 3, "c3d2", "c4b5 also forces mate in 3"},
    };
    MateProver prover;
    for (const Row& row : rows) {
        prover.clear();
        EXPECT_EQ(prover.verify(row.fen, row.n, row.move), row.problem)
            << row.fen << " " << row.move;
    }
}

}  // namespace
}  // namespace hollmar
