// The controller against the real engine service and its worker thread. Virtual time still
// decides every delay; the tests wait in real time only for the worker's replies.
#include <chrono>
#include <thread>

#include "controller_fixture.h"

namespace hollmar::testing {
namespace {

// Forwards to the real service and counts the replies delivered back.
class CountingEngine final : public EnginePort {
  public:
    explicit CountingEngine(EngineService& service) : port_(service) {}
    void ask(const EngineRequest& request, ReplyFn reply) override {
        ++asked;
        port_.ask(request, [this, reply = std::move(reply)](const EngineReply& r) {
            ++replied;
            reply(r);
        });
    }
    int asked = 0;
    int replied = 0;

  private:
    EngineServicePort port_;
};

class RealEngineTest : public ControllerTest {
  protected:
    void SetUp() override {
        service = std::make_unique<EngineService>(scheduler);
        counting = std::make_unique<CountingEngine>(*service);
        engineOverride = counting.get();
        startUp();
    }
    void TearDown() override {
        game = nullptr;
        service = nullptr;
    }
    // Runs replies posted by the worker until `n` have come back, without moving time.
    bool waitForReplies(int n) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (counting->replied < n) {
            if (std::chrono::steady_clock::now() > deadline) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            scheduler.advance(0);
        }
        return true;
    }

    std::unique_ptr<EngineService> service;
    std::unique_ptr<CountingEngine> counting;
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
