// The controller against the real engine service and its worker thread. Virtual time still
// decides every delay; the tests wait in real time only for the worker's replies.
#include "controller_fixture.h"

namespace hollmar::testing {
namespace {

class RealEngineTest : public ControllerTest {
  protected:
    void SetUp() override {
        useRealEngine();
        startUp();
    }
};

TEST_F(RealEngineTest, BlackAgainstRookieMovesNoSoonerThan450Ms) {
    ASSERT_TRUE(service->usingWorker());
    game->newAi(0, 1);
    scheduler.advance(400);
    ASSERT_EQ(counting->asked, 1);
    EXPECT_TRUE(play().thinking);
    ASSERT_TRUE(waitForReplies(1));
    scheduler.advance(449);
    EXPECT_TRUE(play().moves.empty());
    scheduler.advance(1);
    ASSERT_EQ(play().moves.size(), 1u);
    EXPECT_EQ(play().pos.side, BLACK);
    EXPECT_EQ(screens->hud.status, "Your move");
}

TEST_F(RealEngineTest, MenuWhileTheWorkerThinksDropsItsAnswer) {
    game->newAi(7, 1);  // Champion thinks for a while
    scheduler.advance(400);
    game->menu();
    game->friendGame();
    ASSERT_TRUE(waitForReplies(1));
    scheduler.advance(1000);
    EXPECT_TRUE(play().moves.empty());
    EXPECT_EQ(play().pos.fen(), std::string(START_FEN));
}

TEST_F(RealEngineTest, AWholeGameAgainstRookieIsCountedInTheSavedRecord) {
    game->newAi(0, 0);
    int replies = 0;
    // The player takes whatever it can, else its first legal move.
    for (int ply = 0; ply < 600 && !play().ended; ++ply) {
        if (play().pos.side == WHITE) {
            Position& pos = game->state().pos;
            Move choice = 0;
            for (Move m : pos.legal()) {
                if (!choice) choice = m;
                if (moveFlags(m) & FLAG_CAPTURE) {
                    choice = m;
                    break;
                }
            }
            ASSERT_TRUE(game->canPick(moveFrom(choice)));
            game->selectSquare(moveFrom(choice));
            if (!game->tryMove(moveFrom(choice), moveTo(choice))) FAIL();
            if (!play().promoChoices.empty()) game->promote(QUEEN);
        } else {
            scheduler.advance(250);
            ASSERT_TRUE(waitForReplies(++replies));
            scheduler.advance(450);
        }
    }
    ASSERT_TRUE(play().ended);
    const SaveRecord record = saved();
    ASSERT_EQ(record.levels.count(0), 1u);
    const LevelRecord& r = record.levels.at(0);
    EXPECT_EQ(r.w + r.l + r.d, 1);
    EXPECT_FALSE(record.game);
    EXPECT_EQ(record.games, 1);
    scheduler.advance(1100);
    EXPECT_EQ(screens->results.size(), 1u);
}

}  // namespace
}  // namespace hollmar::testing
