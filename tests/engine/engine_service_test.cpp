/*
 * Checks how requests become search options and positions, and how the service carries them to a
 * worker thread or, without one, to a delayed task on the caller's own thread. Replies arrive as
 * scheduler tasks, so callbacks run while the test advances the scheduler; pumpUntil does that
 * while it waits in real time for the worker. Some tests replace the search by an answer function
 * and hold it at a Gate, so that requests pile up in a known state. Data which that function
 * shares with the test thread is atomic or locked.
 */
#include "hollmar/engine/engine_service.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <new>
#include <thread>
#include <vector>

#include "hollmar/engine/levels.h"
#include "hollmar/ports/virtual_scheduler.h"

namespace hollmar {
namespace {

// Runs the tasks that are due now (worker replies) until `done` holds or, in real time,
// the timeout passes. Virtual time does not move.
bool pumpUntil(VirtualScheduler& scheduler, const std::function<bool()>& done,
               int timeoutMs = 10000) {
    // The worker computes in real time, which the virtual clock does not measure, so the limit
    // that keeps a lost reply from hanging the test has to come from a real clock.
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!done()) {
        if (std::chrono::steady_clock::now() > end) return false;
        scheduler.waitForTask(20);
        // Advancing by zero runs what is already due but leaves a task set for 30 ms later
        // waiting, so pumping alone does not set off an in-thread answer.
        scheduler.advance(0);
    }
    return true;
}

// A gate the test opens to let a stand-in answer proceed.
struct Gate {
    std::mutex mutex;
    std::condition_variable cv;
    // Stays true once set: a thread that reaches wait() after release() passes straight through
    // instead of missing the notification, and one release serves all later calls.
    bool open = false;
    void release() {
        std::lock_guard lock(mutex);
        open = true;
        cv.notify_all();
    }
    void wait() {
        std::unique_lock lock(mutex);
        cv.wait(lock, [&] { return open; });
    }
};

TEST(EngineRequestTest, OptionsForEachKindAndLevel) {
    struct Case {
        const char* what;
        EngineRequest request;
        // An empty optional means the option must be left unset, which is not the same as zero:
        // Champion expects no depth and no noise at all, only 2500 ms.
        std::optional<int> depth, noise, timeMs;
        std::optional<double> randomMove;
        bool vary;
    };
    const auto move = [](std::optional<int> level, bool vary = false) {
        EngineRequest r;
        r.kind = "move";
        r.level = level;
        r.vary = vary;
        return r;
    };
    const auto other = [](const char* kind, std::optional<int> timeMs) {
        EngineRequest r;
        r.kind = kind;
        r.timeMs = timeMs;
        return r;
    };
    const Case cases[] = {
        {"move without level plays Club player", move(std::nullopt), 3, 35, {}, {}, false},
        {"Rookie with vary", move(0, true), 1, 260, {}, 0.3, true},
        {"Champion is time-limited only", move(7), {}, {}, 2500, {}, false},
        {"a level above the table is clamped to Champion", move(12), {}, {}, 2500, {}, false},
        {"a negative level is clamped to Rookie", move(-3), 1, 260, {}, 0.3, false},
        {"hint without timeMs searches 700 ms",
         other("hint", std::nullopt),
         {},
         {},
         700,
         {},
         false},
        {"eval with its own limit", other("eval", 500), {}, {}, 500, {}, false},
        {"a limit of 0 would be unbounded: default instead",
         other("hint", 0),
         {},
         {},
         700,
         {},
         false},
        {"an unknown kind is a timed search", other("?", 123), {}, {}, 123, {}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const ThinkOptions o = requestOptions(c.request);
        EXPECT_EQ(o.depth, c.depth);
        EXPECT_EQ(o.noise, c.noise);
        EXPECT_EQ(o.timeMs, c.timeMs);
        EXPECT_EQ(o.randomMove, c.randomMove);
        EXPECT_EQ(o.vary, c.vary);
    }
}

TEST(EngineRequestTest, ReplaySkipsMovesThatAreNotLegal) {
    EngineRequest request;
    // Only e2e4 and e7e5 are played. The second e2e4 comes when Black is to move, and g1f3q is
    // refused for its promotion letter although g1f3 itself would be legal. Two moves played give
    // two history entries, move number 2 and White to move.
    request.moves = {"e2e4", "e2e4", "e7e5", "", "zz", "g1f3q"};
    const Position pos = requestPosition(request);
    EXPECT_EQ(pos.fen(), "rnbqkbnr/pppp1ppp/8/4p3/4P3/8/PPPP1PPP/RNBQKBNR w KQkq e6 0 2");
    EXPECT_EQ(pos.hist.size(), 2u);

    request.fen = "4k3/8/8/8/8/8/8/4K2R w K - 0 1";
    // Castling is written as the king's own two-square step. The replay must also bring the rook
    // from h1 to f1 and clear the K right; the half-move clock goes to 1, and the move number
    // stays 1 because White moved.
    request.moves = {"e1g1"};
    EXPECT_EQ(requestPosition(request).fen(), "4k3/8/8/8/8/8/8/5RK1 b - - 1 1");
}

TEST(EngineServiceTest, RepliesReachTheirCallersInOrderWithIdsFromOne) {
    VirtualScheduler scheduler;
    std::mutex seenMutex;
    std::vector<int> seenIds;
    Gate gate;
    EngineService::Options options;
    options.answer = [&](Engine&, const EngineRequest& r) {
        // Holds the first answer until all three requests have been asked, so the test covers a
        // queue and not three separate round trips.
        gate.wait();
        {
            std::lock_guard lock(seenMutex);
            seenIds.push_back(r.id);
        }
        // The score carries the internal id, 10 for id 1 up to 30 for id 3, so the scores still
        // prove the delivery order after the id itself has been reset to 0.
        return EngineReply{r.id, r.moves.front(), r.id * 10, 1};
    };
    EngineService service(scheduler, options);
    ASSERT_TRUE(service.usingWorker());

    std::vector<EngineReply> delivered;
    for (const char* tag : {"a2a3", "b2b3", "c2c3"}) {
        EngineRequest request;
        request.moves = {tag};
        // The tag is captured by value because the loop variable is gone by the time the reply is
        // delivered; delivered outlives the loop and can be captured by reference.
        service.ask(request, [&, tag](const EngineReply& reply) {
            EXPECT_EQ(reply.move, tag) << "reply went to the wrong caller";
            delivered.push_back(reply);
        });
    }
    gate.release();
    ASSERT_TRUE(pumpUntil(scheduler, [&] { return delivered.size() == 3; }));
    EXPECT_EQ(seenIds, (std::vector<int>{1, 2, 3}));
    ASSERT_EQ(delivered.size(), 3u);
    EXPECT_EQ(delivered[0].score, 10);
    EXPECT_EQ(delivered[1].score, 20);
    EXPECT_EQ(delivered[2].score, 30);
    for (const EngineReply& reply : delivered) EXPECT_EQ(reply.id, 0) << "ids stay internal";
}

TEST(EngineServiceTest, WorkerFailureAnswersEveryWaitingCallerThenFallsBackInThread) {
    VirtualScheduler scheduler;
    Gate gate;
    std::atomic<int> calls{0};
    std::atomic<std::thread::id> lastThread;
    EngineService::Options options;
    options.answer = [&](Engine&, const EngineRequest& r) {
        lastThread = std::this_thread::get_id();
        // Only the first call fails. It waits at the gate until the second request has been asked
        // too, so the failure finds two callers waiting; later calls get a normal answer, which
        // shows the fallback working.
        if (calls++ == 0) {
            gate.wait();
            throw std::runtime_error("worker broke");
        }
        return EngineReply{r.id, "e2e4", 7, 3};
    };
    EngineService service(scheduler, options);

    std::vector<EngineReply> first, second;
    service.ask(EngineRequest{}, [&](const EngineReply& r) { first.push_back(r); });
    service.ask(EngineRequest{}, [&](const EngineReply& r) { second.push_back(r); });
    gate.release();
    ASSERT_TRUE(pumpUntil(scheduler, [&] { return !first.empty(); }));
    // Both answered by the same task, at once, with the empty move.
    ASSERT_EQ(first.size(), 1u);
    ASSERT_EQ(second.size(), 1u);
    for (const EngineReply& r : {first[0], second[0]}) {
        EXPECT_EQ(r.move, "");
        EXPECT_EQ(r.score, 0);
        EXPECT_EQ(r.depth, 0);
    }
    EXPECT_FALSE(service.usingWorker());

    std::vector<EngineReply> later;
    service.ask(EngineRequest{}, [&](const EngineReply& r) { later.push_back(r); });
    // The two steps pin the delay from both sides: nothing at 29 ms, the answer at exactly 30 ms.
    scheduler.advance(29);
    EXPECT_TRUE(later.empty()) << "answered before the 30 ms delay";
    scheduler.advance(1);
    ASSERT_EQ(later.size(), 1u);
    EXPECT_EQ(later[0].move, "e2e4");
    // Each call overwrites lastThread, so the id left by the failed worker call has been replaced
    // by that of the fallback call.
    EXPECT_EQ(lastThread.load(), std::this_thread::get_id()) << "answered on the main thread";
}

TEST(EngineServiceTest, WithoutWorkerRealSearchesRunAfterThirtyMilliseconds) {
    VirtualScheduler scheduler;
    EngineService::Options options;
    options.startWorker = false;
    // A constant draw makes the noisy choice of the default level repeatable.
    options.rnd = [] { return 0.0; };
    EngineService service(scheduler, options);
    EXPECT_FALSE(service.usingWorker());

    // Default level (Club player): depth 3, and the noisy choice re-searches at depth 3.
    std::vector<EngineReply> replies;
    EngineRequest request;
    request.moves = {"e2e4", "e7e5"};
    service.ask(request, [&](const EngineReply& r) { replies.push_back(r); });
    scheduler.advance(29.9);
    EXPECT_TRUE(replies.empty());
    scheduler.advance(0.1);
    ASSERT_EQ(replies.size(), 1u);
    EXPECT_EQ(replies[0].depth, 3);
    Position pos = requestPosition(request);
    // The exact move is left open. fromUci gives 0 for text that names no playable move here, so a
    // nonzero result is enough to show that the reply fits the replayed position.
    EXPECT_NE(pos.fromUci(replies[0].move), 0u) << replies[0].move;
}

TEST(EngineServiceTest, WorkerAnswersWithTheRealEngine) {
    struct Case {
        const char* what;
        EngineRequest request;
        const char* move;
        int score;
        int depth;
    };
    const auto eval = [](const char* fen) {
        EngineRequest r;
        r.kind = "eval";
        r.fen = fen;
        r.timeMs = 500;
        return r;
    };
    EngineRequest mated;
    // These four moves end in checkmate with White to move, so the mate is reached by replay and
    // not through a FEN.
    mated.moves = {"f2f3", "e7e5", "g2g4", "d8h4"};
    const Case cases[] = {
        {"every reply allows mate: mated two plies below the root",
         eval("7k/5K2/8/8/8/8/8/6R1 b - - 0 1"), "h8h7", -29998, 2},
        {"mate in one", eval("8/6bk/1Q6/4p3/3np1P1/B1P5/4q3/RNK5 b - - 6 55"), "e2c2", 29999, 1},
        {"checkmated: empty move", mated, "", 0, 0},
        {"stalemated: empty move", eval("7k/5Q2/6K1/8/8/8/8/8 b - - 0 1"), "", 0, 0},
    };
    VirtualScheduler scheduler;
    EngineService service(scheduler);
    std::vector<EngineReply> replies;
    for (const Case& c : cases)
        service.ask(c.request, [&](const EngineReply& r) { replies.push_back(r); });
    ASSERT_TRUE(pumpUntil(scheduler, [&] { return replies.size() == std::size(cases); }));
    // Replies are matched to cases by index, which relies on the service answering in the order
    // asked. Mate scores are 30000 less the plies to the mate: 29999 for one ply, -29998 when the
    // side to move is mated after two.
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].what);
        EXPECT_EQ(replies[i].move, cases[i].move);
        EXPECT_EQ(replies[i].score, cases[i].score);
        EXPECT_EQ(replies[i].depth, cases[i].depth);
    }
}

// A clock whose copy fails as an allocation would: making an Engine with it throws.
struct UncopyableClock {
    UncopyableClock() = default;
    UncopyableClock(const UncopyableClock&) { throw std::bad_alloc(); }
    // Declaring the copy constructor suppresses the implicit move constructor. Without this line a
    // move would fall back to the throwing copy, and the test would fail while setting up its
    // options.
    UncopyableClock(UncopyableClock&&) noexcept = default;
    double operator()() const { return 0; }
};

TEST(EngineServiceTest, AnEngineThatCannotBeMadeGivesTheEmptyReply) {
    for (const bool worker : {true, false}) {
        SCOPED_TRACE(worker ? "worker" : "in thread");
        VirtualScheduler scheduler;
        EngineService::Options options;
        options.startWorker = worker;
        options.clock = MsClock(UncopyableClock());
        // The options are moved in, since copying them would copy the clock and throw here, in the
        // test, instead of where the engine is made.
        EngineService service(scheduler, std::move(options));
        std::vector<EngineReply> replies;
        service.ask(EngineRequest{}, [&](const EngineReply& r) { replies.push_back(r); });
        ASSERT_TRUE(pumpUntil(scheduler, [&] {
            // Moving virtual time by the full delay on each check lets one loop serve both runs:
            // the in-thread answer needs the delay to pass, and the worker's reply is simply due.
            scheduler.advance(IN_THREAD_DELAY_MS);
            return !replies.empty();
        }));
        ASSERT_EQ(replies.size(), 1u);
        EXPECT_EQ(replies[0].move, "");
        // False for both runs: one never started a worker, and in the other the failed engine
        // ended its use.
        EXPECT_FALSE(service.usingWorker());
    }
}

TEST(EngineServiceTest, ShutdownDropsTheReplyOfAnAbandonedSearch) {
    VirtualScheduler scheduler;
    bool answered = false;
    {
        EngineService service(scheduler);
        EngineRequest request;
        request.kind = "hint";
        // Far longer than the test may take, so the search cannot finish by itself before the
        // service is destroyed at the end of the block.
        request.timeMs = 60000;
        service.ask(request, [&](const EngineReply&) { answered = true; });
        // Gives the worker real time to take up the request, so that destruction normally meets a
        // running search.
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    // Runs whatever the service may have left in the scheduler, so a late reply would show up
    // here. The flag is declared outside the block and is still valid for such a callback.
    scheduler.runUntilIdle();
    EXPECT_FALSE(answered);
}

}  // namespace
}  // namespace hollmar
