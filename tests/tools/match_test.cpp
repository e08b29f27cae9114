#include "match.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

namespace hollmar::match {
namespace {

constexpr int LEVEL = 3;  // "Club player": depth 3, quick and sure of a mate in one
constexpr int MOVE_MS = 50;
constexpr int GRACE_MS = 3000;

// The fake engine with its script and switches, e.g. {"--moves", "e7e5", "--die-at", "2"}.
UciEngine fake(std::vector<std::string> args, int graceMs = GRACE_MS,
               std::vector<std::pair<std::string, std::string>> options = {}) {
    args.insert(args.begin(), FAKE_UCI_EXE);
    return UciEngine(std::move(args), std::move(options), graceMs);
}

struct EndCase {
    const char* name;
    const char* fen;
    bool levelWhite;
    const char* script;  // the opponent's moves
    const char* result;
    const char* reason;
    double levelScore;
    std::size_t plies;
};

// Every way the rules end a game, each reached with the level's moves forced or obvious.
TEST(MatchGame, EndsByTheGameRules) {
    const std::vector<EndCase> cases = {
        {"level mates", "6k1/5ppp/8/8/8/8/8/R5K1 w - - 0 1", true, "", "1-0", "checkmate", 1, 1},
        {"level is mated", "6k1/5ppp/8/8/8/8/8/R5K1 w - - 0 1", false, "a1a8", "1-0", "checkmate",
         0, 1},
        {"stalemate", "k7/3Q4/1K6/8/8/8/8/8 w - - 0 1", false, "d7c7", "1/2-1/2", "stalemate", 0.5,
         1},
        {"bare king and knight", "7k/8/8/3p4/8/2N5/8/K7 w - - 0 1", false, "c3d5", "1/2-1/2",
         "material", 0.5, 1},
        // The level's king can only step a1-b1-a1 while the opponent's king walks back and
        // forth: the start position comes round a third time after eight plies.
        {"threefold repetition", "2r4k/8/8/8/8/8/7r/K7 w - - 0 1", true, "h8g8 g8h8 h8g8 g8h8",
         "1/2-1/2", "repetition", 0.5, 8},
        {"fifty moves", "2r4k/8/8/8/8/8/7r/K7 w - - 96 60", true, "h8g8 g8h8", "1/2-1/2", "fifty",
         0.5, 4},
    };
    for (const EndCase& c : cases) {
        SCOPED_TRACE(c.name);
        UciEngine engine = fake({"--moves", c.script});
        UciPlayer opponent(engine, MOVE_MS);
        LevelPlayer level(LEVEL);
        const GameResult game = playGame(c.fen, "", c.levelWhite, level, opponent);
        EXPECT_EQ(game.result, c.result);
        EXPECT_EQ(game.reason, c.reason);
        EXPECT_EQ(game.levelScore, c.levelScore);
        EXPECT_EQ(game.moves.size(), c.plies);
    }
}

// An illegal move loses that game only: the same engine plays the next one. The engine
// hears the options, a new game, the opening's moves and its time per move.
TEST(MatchGame, IllegalOpponentMoveLosesTheGameOnly) {
    const std::string logPath = ::testing::TempDir() + "hollmar_fake_uci_log.txt";
    std::remove(logPath.c_str());
    UciEngine engine = fake({"--moves", "e2e4", "--log", logPath}, GRACE_MS,
                            {{"UCI_Elo", "1500"}, {"UCI_LimitStrength", "true"}});
    ASSERT_TRUE(engine.start()) << engine.error();
    UciPlayer opponent(engine, MOVE_MS);
    LevelPlayer level(LEVEL);

    const GameResult first = playGame("", "e2e4 e7e5", false, level, opponent);
    EXPECT_EQ(first.result, "0-1");
    EXPECT_EQ(first.reason, "illegal move e2e4");
    EXPECT_EQ(first.levelScore, 1);
    EXPECT_EQ(first.moves, (std::vector<std::string>{"e2e4", "e7e5"}));

    // Now the level moves first and the scripted e2e4 is black's: still illegal.
    const GameResult second = playGame("", "", true, level, opponent);
    EXPECT_EQ(second.result, "1-0");
    EXPECT_EQ(second.reason, "illegal move e2e4");
    EXPECT_EQ(second.moves.size(), 1u);
    EXPECT_TRUE(engine.running());

    std::ifstream in(logPath);
    std::stringstream text;
    text << in.rdbuf();
    const std::string log = text.str();
    for (const char* expected : {"uci\n", "setoption name UCI_Elo value 1500\n",
                                 "setoption name UCI_LimitStrength value true\n", "ucinewgame\n",
                                 "position startpos moves e2e4 e7e5\ngo movetime 50\n"}) {
        EXPECT_NE(log.find(expected), std::string::npos) << expected << "in\n" << log;
    }
}

TEST(MatchGame, MoveTextsThatNameNoMoveLose) {
    for (const char* text : {"0000", "e2e4q", "e2e4e2e4", "(none)"}) {
        SCOPED_TRACE(text);
        UciEngine engine = fake({"--moves", text});
        UciPlayer opponent(engine, MOVE_MS);
        LevelPlayer level(LEVEL);
        const GameResult game = playGame("", "", false, level, opponent);
        EXPECT_EQ(game.reason, std::string("illegal move ") + text);
        EXPECT_EQ(game.levelScore, 1);
    }
}

// An engine that exits mid-game loses it; the next game starts it afresh (and it dies
// again at its second move, so the restart is what lets it play at all).
TEST(MatchGame, OpponentDyingMidGameLosesAndIsRestarted) {
    UciEngine engine = fake({"--moves", "e7e5", "--die-at", "2"});
    UciPlayer opponent(engine, MOVE_MS);
    LevelPlayer level(LEVEL);
    for (int game = 0; game < 2; ++game) {
        SCOPED_TRACE(game);
        const GameResult result = playGame("", "", true, level, opponent);
        EXPECT_EQ(result.result, "1-0");
        EXPECT_EQ(result.reason, "engine died");
        ASSERT_EQ(result.moves.size(), 3u);
        EXPECT_EQ(result.moves[1], "e7e5");
        EXPECT_FALSE(engine.running());
    }
}

// Silence past the move time and the grace loses the game and ends that process.
TEST(MatchGame, SilentOpponentLosesAfterTheGrace) {
    UciEngine engine = fake({"--silent-at", "1"}, 300);
    UciPlayer opponent(engine, MOVE_MS);
    LevelPlayer level(LEVEL);
    const GameResult asBlack = playGame("", "", false, level, opponent);
    EXPECT_EQ(asBlack.result, "0-1");
    EXPECT_EQ(asBlack.reason, "no answer");
    EXPECT_TRUE(asBlack.moves.empty());
    EXPECT_FALSE(engine.running());

    const GameResult asWhite = playGame("", "", true, level, opponent);
    EXPECT_EQ(asWhite.result, "1-0");
    EXPECT_EQ(asWhite.reason, "no answer");
    EXPECT_EQ(asWhite.moves.size(), 1u);
}

TEST(MatchGame, EngineThatCannotRunLosesWithoutAMove) {
    UciEngine engine({"/nonexistent/engine"}, {}, GRACE_MS);
    EXPECT_FALSE(engine.start());
    EXPECT_NE(engine.error().find("cannot run /nonexistent/engine"), std::string::npos)
        << engine.error();
    UciPlayer opponent(engine, MOVE_MS);
    LevelPlayer level(LEVEL);
    const GameResult game = playGame("", "", true, level, opponent);
    EXPECT_EQ(game.result, "1-0");
    EXPECT_EQ(game.reason, "not started");
    EXPECT_TRUE(game.moves.empty());
}

// The built-in openings are legal from the start and all differ.
TEST(MatchGame, OpeningsArePlayedInFull) {
    std::vector<std::string> seen;
    for (std::string_view opening : OPENINGS) {
        SCOPED_TRACE(std::string(opening));
        UciEngine engine = fake({"--moves", "0000"});
        UciPlayer opponent(engine, MOVE_MS);
        LevelPlayer level(LEVEL);
        const GameResult game = playGame("", opening, false, level, opponent);
        std::string played;
        for (const std::string& m : game.moves) played += (played.empty() ? "" : " ") + m;
        EXPECT_EQ(played, opening);
        EXPECT_EQ(std::count(seen.begin(), seen.end(), played), 0);
        seen.push_back(played);
    }
}

TEST(EloEstimate, ScoreToEloWithInterval) {
    struct Case {
        int wins, losses, draws;
        double score, elo, low, high;
    };
    const double inf = std::numeric_limits<double>::infinity();
    const std::vector<Case> cases = {
        // 50 %: the interval is 0.5 +- 1.96 * 0.5 / sqrt(20).
        {10, 10, 0, 0.5, 0, -163.3, 163.3},
        {15, 5, 0, 0.75, 190.8, 42.1, 477.3},
        // Draws count half and narrow the interval.
        {5, 5, 10, 0.5, 0, -111.3, 111.3},
        {0, 20, 0, 0, -inf, -inf, -inf},
        {12, 0, 0, 1, inf, inf, inf},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.wins << "-" << c.losses << "-" << c.draws);
        const EloEstimate e = estimateElo(c.wins, c.losses, c.draws);
        EXPECT_DOUBLE_EQ(e.score, c.score);
        for (auto [got, want] : {std::pair{e.elo, c.elo}, {e.low, c.low}, {e.high, c.high}}) {
            if (std::isinf(want))
                EXPECT_EQ(got, want);
            else
                EXPECT_NEAR(got, want, 0.1);
        }
    }
}

}  // namespace
}  // namespace hollmar::match
