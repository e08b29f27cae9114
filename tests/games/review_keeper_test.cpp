// Reviews kept beside their games: a game kept at its end is reviewed in the background and
// its review kept once; a review cut short by the program's close is done at the next start.
#include "hollmar/games/review_keeper.h"

#include <gtest/gtest.h>

#include "hollmar/games/game_history.h"
#include "hollmar/ports/virtual_scheduler.h"
#include "memory_store.h"

namespace hollmar::games {
namespace {

using hollmar::testing::MemoryStore;

constexpr std::int64_t NOW = 1'797'600'000'000;

GameRecord hungKnight() {
    GameRecord r;
    r.mode = "ai";
    r.level = 3;
    r.moves = {"e2e4", "e7e5", "g1f3", "b8c6", "f3g5", "d8g5"};
    r.result = RESULT_BLACK;
    r.termination = "resign-human";
    return r;
}

ReviewWorker::Options quick() {
    ReviewWorker::Options o;
    o.review.nodes = 10'000;
    return o;
}

template <class Done>
void pumpUntil(VirtualScheduler& scheduler, Done done) {
    for (int i = 0; i < 600 && !done(); ++i) {
        scheduler.waitForTask(100);
        scheduler.runUntilIdle();
    }
}

TEST(ReviewKeeper, AGameKeptIsReviewedOnceAndItsReviewKept) {
    MemoryStore store;
    GameHistory history(store);
    VirtualScheduler scheduler;
    ReviewWorker worker(scheduler, quick());
    ReviewKeeper keeper(store, history, worker);
    keeper.follow();
    std::vector<std::string> told;
    int soFar = 0;
    bool storedSoFar = false;
    keeper.onChange([&](const std::string& id) {
        told.push_back(id);
        // The review so far is shown, never stored.
        if (const GameReview* r = keeper.soFarOf(id)) {
            ++soFar;
            storedSoFar = storedSoFar || !r->provisional || store.entries.count(reviewKey(id));
        }
    });

    const auto kept = history.keep(hungKnight(), NOW);
    ASSERT_TRUE(kept);
    EXPECT_TRUE(keeper.waiting(kept->id));
    EXPECT_EQ(store.entries.at(REVIEWS_WAITING_KEY), "[\"" + kept->id + "\"]");
    pumpUntil(scheduler, [&] { return keeper.reviewed(kept->id); });

    const auto review = keeper.reviewOf(kept->id);
    ASSERT_TRUE(review);
    ASSERT_EQ(review->moves.size(), 6u);
    EXPECT_EQ(review->moves[0].cls, MoveClass::Book);  // 1. e4 is a named opening
    EXPECT_EQ(review->moves[4].severity, Severity::Blunder);
    EXPECT_FALSE(keeper.waiting(kept->id));
    EXPECT_EQ(store.entries.at(REVIEWS_WAITING_KEY), "[]");
    EXPECT_GT(told.size(), 2u);  // progress, then the review
    // Marks came before the end, and the finished review replaced them.
    EXPECT_GT(soFar, 0);
    EXPECT_FALSE(storedSoFar);
    EXPECT_EQ(keeper.soFarOf(kept->id), nullptr);
    EXPECT_FALSE(review->provisional);

    // Asked again (an imported game's "Review" pressed twice): nothing is queued.
    keeper.request(*kept);
    EXPECT_EQ(worker.pending(), 0);
    EXPECT_FALSE(keeper.waiting(kept->id));

    // The review goes with its game.
    EXPECT_TRUE(history.remove(kept->id));
    EXPECT_FALSE(store.entries.count(reviewKey(kept->id)));
}

TEST(ReviewKeeper, AReviewCutShortIsDoneAtTheNextStart) {
    MemoryStore store;
    GameHistory history(store);
    VirtualScheduler scheduler;
    std::string id;
    {
        ReviewWorker::Options slow = quick();
        slow.review.nodes = 5'000'000;  // still under way when the program closes
        ReviewWorker worker(scheduler, slow);
        ReviewKeeper keeper(store, history, worker);
        keeper.follow();
        id = history.keep(hungKnight(), NOW)->id;
        EXPECT_TRUE(keeper.waiting(id));
    }
    scheduler.runUntilIdle();
    EXPECT_FALSE(store.entries.count(reviewKey(id)));
    // A game deleted meanwhile leaves the waiting list at the next start.
    store.entries[REVIEWS_WAITING_KEY] = "[\"" + id + "\",\"p00000000000000000007\"]";

    ReviewWorker worker(scheduler, quick());
    ReviewKeeper keeper(store, history, worker);
    keeper.resume();
    EXPECT_TRUE(keeper.waiting(id));
    pumpUntil(scheduler, [&] { return keeper.reviewed(id); });
    EXPECT_TRUE(keeper.reviewed(id));
    EXPECT_EQ(store.entries.at(REVIEWS_WAITING_KEY), "[]");
}

TEST(ReviewKeeper, BookIsThePliesUpToTheLastNamedPosition) {
    GameRecord r = hungKnight();
    // 1. e4 e5 2. Nf3 Nc6 is the King's Knight Opening; 3. Ng5 is no named line.
    EXPECT_EQ(reviewInputOf(r).bookPlies, 4);
    r.moves = {"a2a3", "h7h6", "h2h4", "a7a5", "b1a3"};
    EXPECT_LT(reviewInputOf(r).bookPlies, 5);
}

}  // namespace
}  // namespace hollmar::games
