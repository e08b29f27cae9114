// The review core on small fixtures. Every search runs under a node budget, so the results
// are the same on any machine and under any load.
#include <gtest/gtest.h>

#include <sstream>

#include "hollmar/engine/engine.h"
#include "hollmar/review/provisional.h"
#include "hollmar/review/reviewer.h"

namespace hollmar {
namespace {

// Small budgets keep the suite quick (it also runs in the sanitizer build).
ReviewOptions testOptions() {
    ReviewOptions o;
    o.nodes = 20'000;
    return o;
}

std::vector<std::string> words(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string w; in >> w;) out.push_back(w);
    return out;
}

GameReview reviewOf(const std::string& fen, const std::string& moves, int bookPlies = 0,
                    ReviewOptions options = testOptions()) {
    Reviewer reviewer(options);
    const auto r = reviewer.review({fen, words(moves), bookPlies});
    EXPECT_TRUE(r.has_value());
    return r.value_or(GameReview{});
}

// The engine playing both sides, `plies` moves or to the end.
std::vector<std::string> selfPlay(const std::string& fen, int plies, ThinkOptions options) {
    Engine engine;
    Position pos(fen);
    std::vector<std::string> moves;
    for (int i = 0; i < plies && pos.hasLegal(); ++i) {
        const ThinkResult r = engine.think(pos, options);
        moves.push_back(Position::uci(r.move));
        pos.make(r.move);
    }
    return moves;
}

std::string joined(const std::vector<std::string>& moves) {
    std::string out;
    for (const std::string& m : moves) out += (out.empty() ? "" : " ") + m;
    return out;
}

TEST(Review, AHungPieceIsABlunderThatSaysWhatIsLost) {
    const GameReview r =
        reviewOf("r1bqkbnr/pppp1ppp/2n5/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R w KQkq - 2 3", "f3g5 d8g5");
    ASSERT_EQ(r.moves.size(), 2u);
    EXPECT_EQ(r.moves[0].cls, MoveClass::Blunder);
    EXPECT_EQ(r.moves[0].severity, Severity::Blunder);
    EXPECT_EQ(r.moves[0].sentence.rfind("Loses the knight on g5. ", 0), 0u) << r.moves[0].sentence;
    EXPECT_FALSE(r.moves[0].better.empty());
    EXPECT_EQ(r.moves[0].betterLine.at(0), r.moves[0].better);
    EXPECT_EQ(r.moves[1].severity, Severity::None);
    // The engine's answer to each move: the queen takes, and white has a move after it.
    EXPECT_EQ(r.moves[0].reply, "d8g5");
    Position last("r1b1kbnr/pppp1ppp/2n5/4p1q1/4P3/8/PPPP1PPP/RNBQKB1R w KQkq - 0 4");
    EXPECT_TRUE(last.fromUci(r.moves[1].reply)) << r.moves[1].reply;
    EXPECT_EQ(r.white.blunders, 1);
    EXPECT_EQ(r.black.blunders + r.black.mistakes + r.black.inaccuracies, 0);
    EXPECT_LT(r.white.accuracy, r.black.accuracy);
    EXPECT_GT(r.moves[0].winBefore - r.moves[0].winAfter, 15);
}

TEST(Review, TheFirstLookMarksTheMovesItHasReachedAsItGoes) {
    // 3. Ng5?? hangs the knight, 4... Qg4?? the queen.
    const ReviewInput input{std::string(START_FEN),
                            words("e2e4 e7e5 g1f3 b8c6 f3g5 d8g5 d2d4 g5g4"), 0};
    std::vector<FirstLook> looks;
    ReviewHooks hooks;
    hooks.onFirstLook = [&](const FirstLook& look) { looks.push_back(look); };
    Reviewer reviewer(testOptions());
    const auto finished = reviewer.review(input, hooks);
    ASSERT_TRUE(finished);
    ASSERT_EQ(looks.size(), 9u);  // every position, the last first
    EXPECT_EQ(looks.front().from, 8);
    EXPECT_EQ(looks.back().from, 0);

    // Back to position 5: the queen's blunder is marked, nothing before it is said.
    const GameReview part = provisionalReview(input, looks[3], testOptions());
    EXPECT_TRUE(part.provisional);
    EXPECT_EQ(part.knownFrom, 5);
    ASSERT_EQ(part.moves.size(), 8u);
    EXPECT_EQ(part.moves[7].severity, Severity::Blunder);
    EXPECT_EQ(part.moves[4].severity, Severity::None);
    EXPECT_EQ(part.black.blunders, 1);
    EXPECT_EQ(part.white.blunders, 0);
    for (int i = 5; i < 7; ++i) EXPECT_EQ(part.moves[i].after, part.moves[i + 1].before) << i;

    // The whole first look marks both blunders, as the finished review does.
    const GameReview whole = provisionalReview(input, looks.back(), testOptions());
    EXPECT_EQ(whole.knownFrom, 0);
    EXPECT_EQ(whole.moves[4].severity, Severity::Blunder);
    EXPECT_EQ(whole.moves[7].severity, Severity::Blunder);
    EXPECT_EQ(finished->moves[4].severity, Severity::Blunder);
    EXPECT_FALSE(finished->provisional);
}

TEST(Review, AMissedMateInOneIsJudgedAndNamed) {
    const GameReview r = reviewOf("6k1/5ppp/8/8/8/8/5PPP/R5K1 w - - 0 1", "g1f1 g8f8");
    ASSERT_EQ(r.moves.size(), 2u);
    EXPECT_NE(r.moves[0].severity, Severity::None);
    EXPECT_EQ(r.moves[0].better, "Ra8#");
    EXPECT_EQ(r.moves[0].sentence, "Misses mate in 1. Ra8# was better.");
    EXPECT_EQ(mateMoves(r.moves[0].before), 1);
    EXPECT_FALSE(isMateScore(r.moves[0].after));
}

TEST(Review, ASlowerMateAndTheLongestDefenceAreNotJudged) {
    // Qh8 and Qb7 mate at once; Qh7 mates a move later.
    const GameReview r = reviewOf("k7/8/1K6/8/8/8/8/7Q w - - 0 1", "h1h7 a8b8 h7b7");
    ASSERT_EQ(r.moves.size(), 3u);
    for (const MoveReview& m : r.moves) {
        SCOPED_TRACE(m.uci);
        EXPECT_EQ(m.severity, Severity::None);
        EXPECT_TRUE(m.sentence.empty());
    }
    EXPECT_EQ(MATE - r.moves[0].before, 1);
    EXPECT_EQ(MATE - r.moves[0].after, 2);
    EXPECT_TRUE(r.moves[0].better == "Qh8#" || r.moves[0].better == "Qb7#") << r.moves[0].better;
    EXPECT_DOUBLE_EQ(r.white.accuracy, 100);
}

TEST(Review, OnlyMovesAreTheBestMovesEveryOtherMoveSpoils) {
    struct Case {
        const char* fen;
        const char* move;
        bool only;
    } cases[] = {
        // Only the knight can take the queen.
        {"rnb1kbnr/pppp1ppp/8/8/3qP3/5N2/PPPP1PPP/RNBQKB1R w KQkq - 0 4", "f3d4", true},
        // The queen can take it too.
        {"rnb1kbnr/pppp1ppp/8/8/3qP3/5N2/PPP2PPP/RNBQKB1R w KQkq - 0 4", "f3d4", false},
        // With a pawn on e5 that takes back, only the knight wins the queen for less.
        {"rnb1kbnr/pppp1ppp/8/4p3/3qP3/5N2/PPP2PPP/RNBQKB1R w KQkq - 0 4", "f3d4", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fen);
        const GameReview r = reviewOf(c.fen, c.move);
        ASSERT_EQ(r.moves.size(), 1u);
        EXPECT_EQ(r.moves[0].cls == MoveClass::OnlyMove, c.only) << className(r.moves[0].cls);
        EXPECT_EQ(r.moves[0].severity, Severity::None);
    }
}

TEST(Review, BookMovesAreMarkedAndNotJudged) {
    // 2... f6 is poor, but it is inside the book line here; the moves after it are not.
    const GameReview r =
        reviewOf(std::string(START_FEN), "e2e4 e7e5 g1f3 f7f6 f3e5 f6e5 d1h5 e8e7", 4);
    ASSERT_EQ(r.moves.size(), 8u);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(r.moves[i].cls, MoveClass::Book);
        EXPECT_EQ(r.moves[i].severity, Severity::None);
    }
    for (int i = 4; i < 8; ++i) EXPECT_NE(r.moves[i].cls, MoveClass::Book);
    // Without the book, 2... f6 is judged.
    const GameReview unbooked =
        reviewOf(std::string(START_FEN), "e2e4 e7e5 g1f3 f7f6 f3e5 f6e5 d1h5 e8e7", 0);
    EXPECT_NE(unbooked.moves[3].severity, Severity::None);
}

TEST(Review, AGameWithoutMistakesHasAccuraciesNearAHundred) {
    ThinkOptions strong;
    strong.nodes = 200'000;
    const auto moves = selfPlay(std::string(START_FEN), 24, strong);
    const GameReview r = reviewOf(std::string(START_FEN), joined(moves));
    ASSERT_EQ(r.moves.size(), 24u);
    EXPECT_EQ(r.white.mistakes + r.white.blunders + r.black.mistakes + r.black.blunders, 0);
    EXPECT_GT(r.white.accuracy, 90);
    EXPECT_GT(r.black.accuracy, 90);
}

TEST(Review, AForcedMateAgreesFromMoveToMove) {
    // Mates in 3 from the puzzle collection, played out by the engine on both sides.
    const char* fens[] = {
        "8/2p1k3/8/4b3/2P4q/6N1/P5K1/6R1 b - - 9 63",
        "6R1/1pk5/3N4/2pKP2p/8/1P6/R7/5r2 w - - 0 48",
        "8/8/6RR/p3pp2/P3Pk2/3K1P2/3N4/7r w - - 5 46",
    };
    for (const char* fen : fens) {
        SCOPED_TRACE(fen);
        ThinkOptions deep;
        deep.depth = 7;
        const auto moves = selfPlay(fen, 12, deep);
        const int n = static_cast<int>(moves.size());
        ASSERT_EQ(n, 5);
        const GameReview r = reviewOf(fen, joined(moves));
        ASSERT_EQ(static_cast<int>(r.moves.size()), n);
        const int winnerSign = Position(fen).side == WHITE ? 1 : -1;
        for (int i = 0; i < n; ++i) {
            SCOPED_TRACE(i);
            const MoveReview& m = r.moves[i];
            ASSERT_TRUE(isMateScore(m.before));
            EXPECT_EQ(m.before > 0 ? 1 : -1, winnerSign);
            EXPECT_EQ(MATE - std::abs(m.before), n - i);  // one ply nearer each move
            EXPECT_EQ(m.severity, Severity::None);
        }
    }
}

TEST(Review, KeyMomentsAreTheBiggestSwingsInGameOrder) {
    const GameReview r =
        reviewOf(std::string(START_FEN), "e2e4 e7e5 g1f3 b8c6 f3g5 d8g5 d2d4 g5g4 d1g4 d7d6");
    ASSERT_FALSE(r.keyMoments.empty());
    EXPECT_LE(r.keyMoments.size(), 3u);
    EXPECT_TRUE(std::is_sorted(r.keyMoments.begin(), r.keyMoments.end()));
    // The hung knight and the queen lost for nothing are among them.
    EXPECT_NE(std::find(r.keyMoments.begin(), r.keyMoments.end(), 4), r.keyMoments.end());
    EXPECT_NE(std::find(r.keyMoments.begin(), r.keyMoments.end(), 7), r.keyMoments.end());
}

TEST(Review, EvalTextsReadBackToTheSameScores) {
    struct Case {
        int score;
        bool whiteToMove;
        const char* text;
    } cases[] = {
        {35, true, "0.35"},         {-120, false, "-1.20"},  {0, true, "0.00"},
        {MATE - 5, true, "#3"},     {MATE - 6, false, "#3"}, {-(MATE - 3), false, "#-2"},
        {-(MATE - 4), true, "#-2"}, {MATE - 1, true, "#1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(evalText(c.score), c.text);
        int back = 0;
        ASSERT_TRUE(parseEvalText(c.text, c.whiteToMove, back));
        EXPECT_EQ(back, c.score);
    }
    int ignored = 0;
    for (const char* bad : {"", "#", "#0", "pawn", "1.5x", "#+-2", "nan", "1e9"})
        EXPECT_FALSE(parseEvalText(bad, true, ignored)) << bad;
}

TEST(Review, AccuracyFallsWithTheDropsOfTheSideThatMadeThem) {
    // White's Win% per position.
    const std::vector<double> steady = {50, 50, 50, 50, 50, 50, 50, 50, 50};
    const SideAccuracies even = gameAccuracy(steady, true);
    EXPECT_DOUBLE_EQ(even.white, 100);
    EXPECT_DOUBLE_EQ(even.black, 100);
    // The second move throws 30 points away: black's when white moves first...
    const SideAccuracies a = gameAccuracy({50, 50, 80, 80, 80, 80, 80, 80, 80}, true);
    EXPECT_DOUBLE_EQ(a.white, 100);
    EXPECT_LT(a.black, 80);
    // ...and white's when black does.
    const SideAccuracies b = gameAccuracy({50, 50, 20, 20, 20, 20, 20, 20, 20}, false);
    EXPECT_LT(b.white, 80);
    EXPECT_DOUBLE_EQ(b.black, 100);
}

}  // namespace
}  // namespace hollmar
