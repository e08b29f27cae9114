// The background worker: results arrive on the main thread (here: the thread running the
// virtual scheduler's tasks), equal to a review made directly, the review so far before the
// finished one; it waits while the game's engine thinks; closing it mid-review delivers
// nothing.
#include "hollmar/review/review_worker.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "hollmar/ports/virtual_scheduler.h"

namespace hollmar {
namespace {

const ReviewInput GAME{
    std::string(START_FEN), {"e2e4", "e7e5", "g1f3", "b8c6", "f3g5", "d8g5", "d2d4", "g5g4"}, 0};

ReviewWorker::Options options(std::shared_ptr<BusySignal> busy = nullptr) {
    ReviewWorker::Options o;
    o.review.nodes = 10'000;
    o.busy = std::move(busy);
    return o;
}

// Runs the scheduler's tasks as they come until `done` or about 60 s have passed.
template <class Done>
void pumpUntil(VirtualScheduler& scheduler, Done done) {
    for (int i = 0; i < 600 && !done(); ++i) {
        scheduler.waitForTask(100);
        scheduler.runUntilIdle();
    }
}

TEST(ReviewWorker, DeliversOnTheMainThreadWhatADirectReviewFinds) {
    VirtualScheduler scheduler;
    ReviewWorker worker(scheduler, options());
    ASSERT_TRUE(worker.running());
    std::optional<GameReview> got;
    int lastDone = 0, total = 0;
    const auto mainThread = std::this_thread::get_id();
    bool onMain = true;
    worker.enqueue(
        "game-1", GAME,
        [&](const GameReview& r) {
            onMain = onMain && std::this_thread::get_id() == mainThread;
            got = r;
        },
        [&](int done, int all) {
            onMain = onMain && std::this_thread::get_id() == mainThread;
            lastDone = done;
            total = all;
        });
    worker.enqueue("game-1", GAME, [](const GameReview&) { ADD_FAILURE() << "queued twice"; });
    pumpUntil(scheduler, [&] { return got.has_value(); });
    ASSERT_TRUE(got.has_value());
    EXPECT_TRUE(onMain);
    EXPECT_EQ(total, 9);
    EXPECT_EQ(lastDone, 9);
    EXPECT_EQ(worker.pending(), 0);

    Reviewer direct(options().review);
    const GameReview expected = *direct.review(GAME);
    ASSERT_EQ(got->moves.size(), expected.moves.size());
    for (std::size_t i = 0; i < expected.moves.size(); ++i) {
        EXPECT_EQ(got->moves[i].before, expected.moves[i].before) << i;
        EXPECT_EQ(got->moves[i].cls, expected.moves[i].cls) << i;
        EXPECT_EQ(got->moves[i].sentence, expected.moves[i].sentence) << i;
    }
    EXPECT_EQ(got->nodes, expected.nodes);
}

TEST(ReviewWorker, TheReviewSoFarComesBeforeTheFinishedOneAndNeverQueuesUp) {
    VirtualScheduler scheduler;
    ReviewWorker::Options o = options();
    o.soFarGapMs = 0;  // every position would send one, but for the one still on its way
    ReviewWorker worker(scheduler, o);
    std::vector<GameReview> soFar;
    bool done = false;
    bool late = false;
    worker.enqueue(
        "game-1", GAME, [&](const GameReview&) { done = true; }, {},
        [&](const GameReview& r) {
            late = late || done;
            soFar.push_back(r);
        });
    // The main thread runs nothing until the review is over: one review so far waits for it,
    // the first, sent as soon as the last move was scored; then the finished one.
    for (int i = 0; i < 6000 && (worker.pending() > 0 || scheduler.pending() < 2); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    scheduler.runUntilIdle();
    ASSERT_TRUE(done);
    EXPECT_FALSE(late);
    ASSERT_EQ(soFar.size(), 1u);
    EXPECT_TRUE(soFar[0].provisional);
    EXPECT_EQ(soFar[0].knownFrom, 7);
    EXPECT_EQ(soFar[0].moves.size(), GAME.moves.size());

    // Run as they come, they reach further back each time.
    soFar.clear();
    done = false;
    worker.enqueue(
        "game-2", GAME, [&](const GameReview&) { done = true; }, {},
        [&](const GameReview& r) { soFar.push_back(r); });
    pumpUntil(scheduler, [&] { return done; });
    ASSERT_FALSE(soFar.empty());
    for (std::size_t i = 1; i < soFar.size(); ++i)
        EXPECT_LT(soFar[i].knownFrom, soFar[i - 1].knownFrom);
}

TEST(ReviewWorker, WaitsWhileTheGamesEngineThinks) {
    VirtualScheduler scheduler;
    auto busy = std::make_shared<BusySignal>();
    busy->enter();
    ReviewWorker worker(scheduler, options(busy));
    bool done = false;
    int progress = 0;
    worker.enqueue(
        "game-1", GAME, [&](const GameReview&) { done = true; }, [&](int d, int) { progress = d; });
    // However long the engine thinks, the review does not move.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    scheduler.runUntilIdle();
    EXPECT_FALSE(done);
    EXPECT_EQ(progress, 0);
    EXPECT_EQ(worker.pending(), 1);
    busy->leave();
    pumpUntil(scheduler, [&] { return done; });
    EXPECT_TRUE(done);
}

TEST(ReviewWorker, ClosingOrCancellingMidReviewDeliversNothing) {
    VirtualScheduler scheduler;
    bool delivered = false;
    {
        ReviewWorker::Options o = options();
        o.review.nodes = 2'000'000;  // long enough to be under way when the worker closes
        ReviewWorker worker(scheduler, o);
        worker.enqueue("long", GAME, [&](const GameReview&) { delivered = true; });
        worker.enqueue("next", GAME, [&](const GameReview&) { delivered = true; });
        worker.cancel("next");
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    scheduler.runUntilIdle();
    EXPECT_FALSE(delivered);
}

}  // namespace
}  // namespace hollmar
