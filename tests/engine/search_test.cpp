#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "hollmar/engine/engine.h"
#include "hollmar/engine/evaluate.h"
#include "test_util.h"

namespace hollmar {
namespace {

constexpr double JUST_BELOW_ONE = 0.9999999;

std::string uciOf(Move m) {
    return m ? Position::uci(m) : std::string();
}

// A random source that replays a fixed list of draws and counts how many were taken.
struct ScriptedRandom {
    std::vector<double> values;
    std::shared_ptr<int> taken = std::make_shared<int>(0);
    RandomSource source() const {
        return [values = values, taken = taken] {
            const int i = (*taken)++;
            return values[std::min<std::size_t>(i, values.size() - 1)];
        };
    }
};

class SearchTest : public ::testing::Test {
  protected:
    // One Engine is 6 MB; reuse it within a test only where the test says so.
    std::unique_ptr<Engine> engine = std::make_unique<Engine>();
};

TEST_F(SearchTest, NoLegalMoveGivesTheEmptyResult) {
    for (const char* fen : {"rnb1kbnr/pppp1ppp/8/4p3/6Pq/5P2/PPPPP2P/RNBQKBNR w KQkq - 1 3",
                            "7k/5Q2/6K1/8/8/8/8/8 b - - 0 1"}) {
        const ThinkResult r = engine->think(Position(fen), {.depth = 4});
        EXPECT_EQ(r.move, 0u) << fen;
        EXPECT_EQ(r.score, 0);
        EXPECT_EQ(r.depth, 0);
        EXPECT_EQ(r.nodes, 0);
    }
}

TEST_F(SearchTest, MateInOneEndsTheIterationsAtDepthOne) {
    const ThinkResult r =
        engine->think(Position("8/6bk/1Q6/4p3/3np1P1/B1P5/4q3/RNK5 b - - 6 55"), {.depth = 3});
    EXPECT_EQ(uciOf(r.move), "e2c2");
    EXPECT_EQ(r.score, 29999);
    EXPECT_EQ(r.depth, 1);
}

TEST_F(SearchTest, EqualScoresKeepTheFirstMoveSearched) {
    // b1c3 and g1f3 both score 50 at depth 1; the later equal score does not replace.
    ThinkResult r = engine->think(Position(), {.depth = 1});
    EXPECT_EQ(uciOf(r.move), "b1c3");
    EXPECT_EQ(r.score, 50);
    EXPECT_EQ(r.depth, 1);

    Engine fresh;
    r = fresh.think(Position(), {.depth = 2});
    EXPECT_EQ(uciOf(r.move), "b1c3");
    EXPECT_EQ(r.score, 0);
    EXPECT_EQ(r.depth, 2);
    EXPECT_GT(r.nodes, 20);
}

TEST_F(SearchTest, SingleLegalMoveIsSearchedForARealScore) {
    // Black's only move is Kh7, after which Rh1 mates: mated two plies below the root.
    const ThinkResult r = engine->think(Position("7k/5K2/8/8/8/8/8/6R1 b - - 0 1"), {.depth = 6});
    EXPECT_EQ(uciOf(r.move), "h8h7");
    EXPECT_EQ(r.score, -29998);
    EXPECT_EQ(r.depth, 2);
}

// From the initial position at depth 1 every move is scored by the static evaluation of the
// position it leads to (no captures follow): b1c3 and g1f3 50, d2d4 and e2e4 40, d2d3 and
// e2e3 20, the rest lower. Margin 20 keeps the moves within 10 (draw 0) to 30 (draw ~1).
TEST_F(SearchTest, RandomChoicesFollowTheRandomSource) {
    struct Case {
        const char* what;
        ThinkOptions options;
        std::vector<double> draws;
        const char* move;
        int score;
        int depth;
        int drawsTaken;
    };
    const Case cases[] = {
        {"draw 0 always plays the random move L[0]", {.randomMove = 0.05}, {0.0}, "b1c3", 0, 0, 2},
        {"a draw below the chance picks by the second draw",
         {.randomMove = 0.3},
         {0.29, 0.5},
         "d2d3",
         0,
         0,
         2},
        {"draws near 1 never play the random move; the widest tolerance takes the last candidate",
         {.depth = 1, .noise = 20, .randomMove = 0.3},
         {JUST_BELOW_ONE},
         "e2e4",
         40,
         1,
         1 + 20 + 1},
        {"draw 0: the narrowest tolerance, first candidate in generation order",
         {.depth = 1, .noise = 20},
         {0.0},
         "b1c3",
         50,
         1,
         20 + 1},
        {"vary alone widens the margin by 12",
         {.depth = 1, .vary = true},
         {JUST_BELOW_ONE},
         "e2e4",
         40,
         1,
         20 + 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScriptedRandom random{c.draws};
        ThinkOptions options = c.options;
        options.rnd = random.source();
        const ThinkResult r = Engine().think(Position(), options);
        EXPECT_EQ(uciOf(r.move), c.move);
        EXPECT_EQ(r.score, c.score);
        EXPECT_EQ(r.depth, c.depth);
        EXPECT_EQ(*random.taken, c.drawsTaken);
    }
}

TEST_F(SearchTest, NoisyChoiceIsSkippedForMates) {
    ScriptedRandom random{{JUST_BELOW_ONE}};
    const ThinkResult r = engine->think(Position("8/6bk/1Q6/4p3/3np1P1/B1P5/4q3/RNK5 b - - 6 55"),
                                        {.depth = 3, .noise = 260, .rnd = random.source()});
    EXPECT_EQ(uciOf(r.move), "e2c2");
    EXPECT_EQ(r.score, 29999);
    EXPECT_EQ(*random.taken, 0);
}

TEST_F(SearchTest, DrawsBelowTheRoot) {
    struct Case {
        const char* what;
        Position pos;
        const char* move;
        int score;
    };
    Position repeated;
    EXPECT_TRUE(test::play(repeated, "b1c3 b8c6 c3b1 c6b8"));
    const Case cases[] = {
        // Without the repetition b1c3 would win the tie; it now leads back to a position
        // of the game, so g1f3 is the only move worth 50.
        {"repetition of a game position", repeated, "g1f3", 50},
        {"fifty-move rule", Position("4k3/8/8/8/8/8/8/4K2Q w - - 99 80"), nullptr, 0},
        // Taking the rook leaves bare kings: a draw rather than the +20 of the evaluation.
        {"insufficient material", Position("8/8/8/8/8/1k6/R7/7K b - - 0 1"), "b3a2", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const ThinkResult r = Engine().think(c.pos, {.depth = 1});
        if (c.move) {
            EXPECT_EQ(uciOf(r.move), c.move);
        }
        EXPECT_EQ(r.score, c.score);
    }
}

TEST_F(SearchTest, SearchFromAPositionScoresItsMaterial) {
    // White is a queen up; a one-ply search scores what think scores, far above 0.
    const Position pos("4k3/8/8/8/8/8/8/3QK3 w - - 0 1");
    const ThinkResult r = Engine().think(pos, {.depth = 1});
    EXPECT_GT(r.score, 800);
    EXPECT_EQ(engine->searchAt(pos, 1, -INF, INF, 0, true), r.score);
}

TEST_F(SearchTest, MateScoresAreStoredRelativeToTheNode) {
    // White mates with its second move: Kxb6 Kb8 Rh8#.
    const Position pos("k7/8/1pK5/8/8/8/8/7R w - - 0 1");
    EXPECT_EQ(engine->searchAt(pos, 3, -INF, INF, 3, true), 29994);
    const std::uint32_t slot = engine->slotOf();
    EXPECT_EQ(engine->ttKey[slot], pos.h2);
    EXPECT_EQ(engine->ttScore[slot], 29997);
    EXPECT_EQ(engine->ttFlag[slot], TT_EXACT);
    EXPECT_EQ(Position::uci(engine->ttMove[slot]), "c6b6");

    EXPECT_EQ(engine->searchAt(pos, 3, -INF, INF, 1, true), 29996);
    EXPECT_EQ(engine->nodes, 1) << "answered from the table";
}

TEST_F(SearchTest, CutoffUpdatesKillersAndHistory) {
    // A quiet position; killers[10] holds a move from elsewhere that matches nothing here.
    const Position pos("4k3/8/8/8/8/8/8/R3K3 w - - 0 1");
    const Move stranger = packMove(SQ_B1, SQ_C1);
    engine->killers[10] = stranger;
    // Any real score beats this beta, so the first move tried (a1b1) cuts off.
    const int alpha = -29990, beta = -29989;
    const Move first = packMove(SQ_A1, SQ_B1);
    const int historyIndex = ROOK * 128 + SQ_B1;

    EXPECT_GE(engine->searchAt(pos, 4, alpha, beta, 5, false), beta);
    EXPECT_EQ(engine->killers[10], first);
    EXPECT_EQ(engine->killers[11], stranger);
    EXPECT_EQ(engine->history[historyIndex], 16);

    engine->ttDepth[engine->slotOf()] = 0;  // keep the second visit from the table
    EXPECT_GE(engine->searchAt(pos, 4, alpha, beta, 5, false), beta);
    EXPECT_EQ(engine->killers[10], first);
    EXPECT_EQ(engine->killers[11], stranger);
    EXPECT_EQ(engine->history[historyIndex], 32);
}

TEST_F(SearchTest, TheClockBoundsTheIterations) {
    // A clock that never moves: a time limit then changes nothing.
    Engine frozen([] { return 1000.0; });
    const ThinkResult timed = frozen.think(Position(), {.depth = 4, .timeMs = 10});
    const ThinkResult untimed = Engine().think(Position(), {.depth = 4});
    EXPECT_EQ(timed.move, untimed.move);
    EXPECT_EQ(timed.score, untimed.score);
    EXPECT_EQ(timed.nodes, untimed.nodes);

    // A clock past the deadline after the first reading: the first iteration still counts,
    // and no further one starts.
    auto reads = std::make_shared<int>(0);
    Engine late([reads] { return (*reads)++ == 0 ? 0.0 : 1e9; });
    const ThinkResult r = late.think(Position(), {.timeMs = 100});
    EXPECT_EQ(r.depth, 1);
    EXPECT_EQ(uciOf(r.move), "b1c3");
}

TEST_F(SearchTest, StopSignalEndsAnUnboundedSearch) {
    std::atomic<bool> stop{false};
    int iterations = 0;
    ThinkOptions options;
    options.stopSignal = &stop;
    options.onIteration = [&](const IterationInfo& info) {
        ++iterations;
        EXPECT_EQ(info.depth, iterations);
        if (info.depth == 3) stop = true;
    };
    const ThinkResult r = engine->think(
        Position("r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1"), options);
    EXPECT_EQ(iterations, 3);
    EXPECT_EQ(r.depth, 3);
    EXPECT_NE(r.move, 0u);
}

TEST_F(SearchTest, TableSurvivesBetweenCalls) {
    const Position pos("r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1");
    const ThinkResult first = engine->think(pos, {.depth = 5});
    const ThinkResult second = engine->think(pos, {.depth = 5});
    EXPECT_EQ(second.move, first.move);
    EXPECT_LT(second.nodes, first.nodes);
}

}  // namespace
}  // namespace hollmar
