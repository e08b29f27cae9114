/*
 * Answers engine requests on a worker thread, or through a delayed scheduler callback when no
 * worker is running. Either way a request becomes a position and a set of think options, is
 * searched, and comes back as a reply. The worker does not call reply handlers itself: it posts
 * each reply through the scheduler, and the handler is then found by request id in the pending
 * map. If the worker fails, waiting callers get an empty reply and later requests take the
 * in-thread path. The queue and the quit flag are shared under the worker's mutex.
 */
#include "hollmar/engine/engine_service.h"

#include <atomic>
#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>
#include <thread>

#include "hollmar/engine/levels.h"

namespace hollmar {

// A text that fromUci turns into a zero move is skipped, and the moves after it are still tried on
// the position reached so far.
Position requestPosition(const EngineRequest& request) {
    Position pos(request.fen ? std::string_view(*request.fen) : START_FEN);
    for (const std::string& text : request.moves) {
        if (const Move m = pos.fromUci(text)) pos.make(m);
    }
    return pos;
}

ThinkOptions levelOptions(int level, bool vary) {
    // The level comes straight from the request, so it is clamped before it is used as an index.
    const Level& chosen = LEVELS[clampLevel(level)];
    ThinkOptions options;
    options.depth = chosen.depth;
    options.noise = chosen.noise;
    options.randomMove = chosen.randomMove;
    options.timeMs = chosen.timeMs;
    options.vary = vary;
    return options;
}

// Only a "move" request uses the level and vary, and it ignores the request's timeMs. Any other
// kind keeps the default options apart from the time limit: 250 stays 250, while -5 becomes
// DEFAULT_REQUEST_MS.
ThinkOptions requestOptions(const EngineRequest& request) {
    ThinkOptions options;
    if (request.kind == "move") {
        options = levelOptions(request.level.value_or(DEFAULT_LEVEL), request.vary);
    } else {
        // A limit of 0 or less would mean no limit at all, and a search that never ends.
        const int timeMs = request.timeMs.value_or(DEFAULT_REQUEST_MS);
        options.timeMs = timeMs > 0 ? timeMs : DEFAULT_REQUEST_MS;
    }
    return options;
}

EngineReply answerRequest(Engine& engine, const EngineRequest& request, RandomSource rnd,
                          const std::atomic<bool>* stopSignal) {
    const Position pos = requestPosition(request);
    ThinkOptions options = requestOptions(request);
    options.rnd = std::move(rnd);
    options.stopSignal = stopSignal;
    const ThinkResult result = engine.think(pos, options);
    EngineReply reply;
    reply.id = request.id;
    reply.move = result.move ? Position::uci(result.move) : std::string();
    reply.score = result.score;
    reply.depth = result.depth;
    return reply;
}

// Everything the main thread owns. Callbacks posted from the worker hold it weakly, so a
// reply that arrives after the service is gone is dropped.
struct EngineService::State {
    State(Scheduler& s, Options o) : scheduler(s), options(std::move(o)) {}

    // The busy scope lasts until the answer is returned, on both paths. An options.answer override
    // replaces the search entirely and is not given the stop signal, so shutdown has to wait for
    // it to return.
    EngineReply answer(Engine& engine, const EngineRequest& request,
                       const std::atomic<bool>* stopSignal = nullptr) const {
        const BusySignal::Scope thinking(options.busy.get());
        if (options.answer) return options.answer(engine, request);
        return answerRequest(engine, request, options.rnd, stopSignal);
    }

    void deliver(EngineReply reply) {
        const auto it = pending.find(reply.id);
        if (it == pending.end()) return;
        ReplyHandler handler = std::move(it->second);
        // The entry is removed before the handler runs, so a handler may call ask() again and a
        // second reply with this id finds nothing.
        pending.erase(it);
        reply.id = 0;
        handler(reply);
    }

    // The worker is gone for good: every waiting caller gets the empty answer at once.
    void fail() {
        if (!worker) return;
        // Cleared before the handlers run: one that calls ask() again is then served in-thread
        // instead of queueing for a dead worker. Swapping the map out keeps such calls away from
        // the loop below.
        worker = false;
        std::map<int, ReplyHandler> waiting;
        waiting.swap(pending);
        for (auto& entry : waiting) entry.second(EngineReply{});
    }

    Scheduler& scheduler;
    Options options;
    // True while requests go to the thread. It drops to false on failure, although worker_ stays
    // set so that the destructor can still join.
    bool worker = false;
    // Ids start at 1; replies handed to callers carry 0.
    int nextId = 1;
    std::map<int, ReplyHandler> pending;
    std::unique_ptr<Engine> localEngine;
};

// The mutex guards queue and quit. The abandon flag is atomic because a running search reads it
// without the lock.
struct EngineService::Worker {
    std::mutex mutex;
    std::condition_variable wake;
    std::deque<EngineRequest> queue;
    bool quit = false;
    // Raised only when the service shuts down, to end a search nobody waits for.
    std::atomic<bool> abandon{false};
    std::thread thread;

    void run(std::weak_ptr<State> weakState, Scheduler& scheduler,
             std::shared_ptr<const State> config) {
        try {
            // Built inside the try block, so a failure here also ends in fail() and no caller is
            // left waiting.
            Engine engine(config->options.clock);
            for (;;) {
                EngineRequest request;
                {
                    std::unique_lock lock(mutex);
                    wake.wait(lock, [&] { return quit || !queue.empty(); });
                    // Quit wins over queued requests, which are dropped unanswered.
                    if (quit) return;
                    request = std::move(queue.front());
                    queue.pop_front();
                }
                // The lock is already released here, so ask() can queue more requests during a
                // long search.
                EngineReply reply = config->answer(engine, request, &abandon);
                // Set again because an options.answer override need not copy the id, and deliver()
                // depends on it.
                reply.id = request.id;
                if (abandon.load()) return;
                scheduler.after(0, [weakState, reply] {
                    if (const auto state = weakState.lock()) state->deliver(reply);
                });
            }
        } catch (...) {
            scheduler.after(0, [weakState] {
                if (const auto state = weakState.lock()) state->fail();
            });
        }
    }
};

EngineService::EngineService(Scheduler& scheduler) : EngineService(scheduler, Options{}) {}

EngineService::EngineService(Scheduler& scheduler, Options options)
    : state_(std::make_shared<State>(scheduler, std::move(options))) {
    if (!state_->options.startWorker) return;
    try {
        worker_ = std::make_unique<Worker>();
        // The worker reads the configuration only; it shares no mutable state with this
        // thread.
        auto config = std::make_shared<const State>(scheduler, state_->options);
        worker_->thread = std::thread(&Worker::run, worker_.get(), std::weak_ptr<State>(state_),
                                      std::ref(scheduler), std::move(config));
        state_->worker = true;
    } catch (...) {
        // If anything above throws, the flag stays false and ask() uses the in-thread path.
        worker_.reset();
    }
}

EngineService::~EngineService() {
    if (!worker_) return;
    {
        // Setting quit under the mutex keeps the worker from missing the wake-up between testing
        // its condition and going to sleep. The join must finish before the Worker is destroyed,
        // since the thread uses its members.
        std::lock_guard lock(worker_->mutex);
        worker_->quit = true;
        worker_->abandon = true;
    }
    worker_->wake.notify_all();
    if (worker_->thread.joinable()) worker_->thread.join();
}

void EngineService::ask(EngineRequest request, ReplyHandler onReply) {
    State& state = *state_;
    if (state.worker) {
        request.id = state.nextId++;
        // Registered before the request is queued, so the handler is in place whenever the reply
        // comes.
        state.pending.emplace(request.id, std::move(onReply));
        {
            std::lock_guard lock(worker_->mutex);
            worker_->queue.push_back(std::move(request));
        }
        worker_->wake.notify_one();
        return;
    }
    std::weak_ptr<State> weakState = state_;
    state.scheduler.after(IN_THREAD_DELAY_MS, [weakState, request = std::move(request),
                                               onReply = std::move(onReply)] {
        const auto state = weakState.lock();
        if (!state) return;
        EngineReply reply;
        try {
            // Made on first use; failing to make it (6 MB) is a failure like any other.
            if (!state->localEngine)
                state->localEngine = std::make_unique<Engine>(state->options.clock);
            reply = state->answer(*state->localEngine, request);
        } catch (...) {
            // Nothing is left to fall back on: answer as a failed worker would.
            reply = EngineReply{};
        }
        reply.id = 0;
        onReply(reply);
    });
}

bool EngineService::usingWorker() const {
    return state_->worker;
}

}  // namespace hollmar
