// Every game against the computer or a friend that ends reaches the keeper once, after the
// results are written; puzzles and games left unfinished never do.
#include "controller_fixture.h"

namespace hollmar::testing {
namespace {

class RecordingKeeper final : public GameKeeper {
  public:
    explicit RecordingKeeper(MemoryStore& store) : store_(store) {}
    void keep(const FinishedGame& game) override {
        kept.push_back(game);
        // What the store held at that moment: the results are written first.
        savedAtKeep.push_back(store_.entries.count(SAVE_KEY) ? store_.entries[SAVE_KEY] : "");
    }
    std::vector<FinishedGame> kept;
    std::vector<std::string> savedAtKeep;

  private:
    MemoryStore& store_;
};

class GameKeeperTest : public ControllerTest {
  protected:
    void SetUp() override {
        startUp();
        game->setGameKeeper(&keeper);
    }
    RecordingKeeper keeper{store};
};

TEST_F(GameKeeperTest, AMateAgainstTheComputerIsKeptWithEverythingAboutIt) {
    engine->script = {"e7e5", "d8h4"};
    game->newAi(2, 0);
    tap("f2", "f3");
    scheduler.advance(700);
    tap("g2", "g4");
    scheduler.advance(700);
    ASSERT_TRUE(play().ended);
    ASSERT_EQ(keeper.kept.size(), 1u);
    const FinishedGame& g = keeper.kept[0];
    EXPECT_EQ(g.mode, "ai");
    EXPECT_EQ(g.level, 2);
    EXPECT_EQ(g.humanSide, WHITE);
    EXPECT_EQ(g.startFen, START_FEN);
    EXPECT_EQ(g.moves, (std::vector<std::string>{"f2f3", "e7e5", "g2g4", "d8h4"}));
    EXPECT_EQ(g.reason, "checkmate");
    EXPECT_EQ(g.sideToMove, WHITE);
    // The level's loss was already in the store when the game was kept.
    EXPECT_NE(keeper.savedAtKeep[0].find("\"2\":{\"w\":0,\"l\":1,\"d\":0}"), std::string::npos)
        << keeper.savedAtKeep[0];
    scheduler.advance(1100);
    ASSERT_EQ(screens->results.size(), 1u);
    EXPECT_TRUE(screens->results[0].replay);
}

TEST_F(GameKeeperTest, ResignationsAndTwoPlayerEndsAreKeptOnce) {
    game->newAi(5, 1);
    scheduler.advance(400);
    engine->answer("e2e4");
    scheduler.advance(500);
    game->resign();
    game->resign();  // a second press on a finished game keeps nothing more
    game->friendGame();
    tap("e2", "e4");
    game->resign();
    ASSERT_EQ(keeper.kept.size(), 2u);
    EXPECT_EQ(keeper.kept[0].reason, "resign-human");
    EXPECT_EQ(keeper.kept[0].humanSide, BLACK);
    EXPECT_EQ(keeper.kept[0].moves, std::vector<std::string>{"e2e4"});
    EXPECT_EQ(keeper.kept[1].mode, "friend");
    EXPECT_EQ(keeper.kept[1].reason, "resign-side");
    EXPECT_EQ(keeper.kept[1].sideToMove, BLACK);
}

TEST_F(GameKeeperTest, PuzzlesAndUnfinishedGamesAreNotKept) {
    game->newAi(1, 0);
    tap("e2", "e4");
    game->menu();
    game->puzzle(0, 0);
    game->resign();
    EXPECT_TRUE(keeper.kept.empty());
}

TEST_F(GameKeeperTest, WithoutAKeeperTheResultOffersNoReplay) {
    game->setGameKeeper(nullptr);
    game->newAi(1, 0);
    game->resign();
    scheduler.advance(100);
    ASSERT_EQ(screens->results.size(), 1u);
    EXPECT_FALSE(screens->results[0].replay);
}

TEST_F(GameKeeperTest, PlayFromAPositionStartsANewGameThere) {
    const std::string fen = "r1bqkbnr/pppp1ppp/2n5/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R w KQkq - 2 3";
    const int before = game->save().games;
    ASSERT_TRUE(game->playFrom(fen, 4, 1));
    EXPECT_EQ(play().mode, "ai");
    EXPECT_EQ(play().startFen, fen);
    EXPECT_TRUE(play().moves.empty());
    EXPECT_EQ(play().humanSide, BLACK);
    EXPECT_EQ(play().level, 4);
    EXPECT_EQ(game->save().games, before + 1);
    scheduler.advance(400);
    ASSERT_EQ(engine->requests.size(), 1u);  // white (the computer) is to move
    EXPECT_EQ(engine->requests[0].fen, fen);
    // A finished position starts nothing.
    EXPECT_FALSE(game->playFrom("7k/6Q1/6K1/8/8/8/8/8 b - - 0 1", 1, 0));
    EXPECT_EQ(play().startFen, fen);
}

}  // namespace
}  // namespace hollmar::testing
