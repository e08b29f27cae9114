/*
 * Runs reviews one at a time on a background thread and hands progress, early reviews and results
 * back through the scheduler. enqueue and cancel work on a queue shared with that thread under a
 * mutex; an atomic flag reaches into the review under way. Each delivery first checks that the
 * worker still exists. The scheduler is held by reference, so it must outlive the worker.
 */
#include "hollmar/review/review_worker.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

#include "hollmar/review/provisional.h"

#if defined(_WIN32)
#include <windows.h>
#elif defined(__linux__)
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>
#endif

namespace hollmar {

namespace {

// On other systems this does nothing. The results of the calls are ignored, so a failure just
// leaves the priority as it was.
void lowerThisThreadsPriority() {
#if defined(_WIN32)
    SetThreadPriority(GetCurrentThread(), THREAD_PRIORITY_LOWEST);
#elif defined(__linux__)
    // On Linux a nice value belongs to a thread; this one's alone is raised.
    setpriority(PRIO_PROCESS, static_cast<id_t>(syscall(SYS_gettid)), 10);
#endif
}

// The callbacks may be empty; run() tests each one before using it.
struct Job {
    std::string key;
    ReviewInput input;
    ReviewWorker::Done onDone;
    ReviewWorker::Progress onProgress;
    ReviewWorker::SoFar onSoFar;
};

}  // namespace

struct ReviewWorker::Shared {
    Shared(Scheduler& s, Options o) : scheduler(s), options(std::move(o)) {}

    Scheduler& scheduler;
    Options options;
    // Guards queue and current. The two flags are atomic because the search reads them without the
    // lock.
    mutable std::mutex mutex;
    std::condition_variable wake;
    std::deque<Job> queue;
    std::string current;  // key under way, empty when idle
    std::atomic<bool> stopCurrent{false};
    std::atomic<bool> quit{false};
    bool started = false;
    std::thread thread;
    // Lives on the main thread: delivery checks it, so nothing arrives after the end.
    std::shared_ptr<bool> alive = std::make_shared<bool>(true);
    // Const and set once, so the worker thread can copy it while the destructor resets alive. It
    // must be declared after alive, as members are initialized in that order.
    const std::weak_ptr<bool> weakAlive = alive;  // what the worker thread copies

    void run() {
        if (options.lowPriority) lowerThisThreadsPriority();
        // One Reviewer serves all jobs; review() clears the engine's table entries each time, so
        // no job influences the next.
        Reviewer reviewer(options.review);
        ReviewHooks hooks;
        hooks.stop = &stopCurrent;
        hooks.onPoll = [this] {
            if (options.busy) options.busy->waitUntilIdle([this] { return stopCurrent.load(); });
        };
        for (;;) {
            Job job;
            {
                std::unique_lock lock(mutex);
                // The condition is tested before sleeping, so a job queued earlier is not missed.
                // On quit the jobs still queued are dropped.
                wake.wait(lock, [&] { return quit.load() || !queue.empty(); });
                if (quit) return;
                job = std::move(queue.front());
                queue.pop_front();
                // Done under the same lock as the pop, so cancel finds the job either in the queue
                // or as current. Clearing the flag after unlocking could wipe out a cancel that
                // had just arrived.
                current = job.key;
                stopCurrent = false;
            }
            if (options.busy) options.busy->waitUntilIdle([this] { return stopCurrent.load(); });
            ReviewHooks jobHooks = hooks;
            if (job.onProgress) {
                jobHooks.onProgress = [this, progress = job.onProgress](int done, int total) {
                    scheduler.after(0, [alive = weakAlive, progress, done, total] {
                        if (alive.lock()) progress(done, total);
                    });
                };
            }
            if (job.onSoFar) {
                // Throttled, and one on its way at most: the main thread never finds a queue
                // of them. The finished review is posted after any of them, so it comes last.
                auto onItsWay = std::make_shared<std::atomic<bool>>(false);
                // The raw pointer to job.input is good because job outlives the review() call that
                // uses this hook. The provisional review is built here on the worker thread, and
                // only the finished copy travels to the scheduler.
                jobHooks.onFirstLook = [this, onItsWay, input = &job.input, deliver = job.onSoFar,
                                        last =
                                            std::optional<std::chrono::steady_clock::time_point>()](
                                           const FirstLook& look) mutable {
                    if (look.from + 1 >= static_cast<int>(look.scores.size()))
                        return;  // no move yet
                    const auto now = std::chrono::steady_clock::now();
                    // A look skipped here is not kept for later; the next one holds its scores
                    // too. The first goes out at once, as last is still empty.
                    if (onItsWay->load() ||
                        (last && now - *last < std::chrono::milliseconds(options.soFarGapMs)))
                        return;
                    last = now;
                    onItsWay->store(true);
                    scheduler.after(0, [alive = weakAlive, onItsWay, deliver,
                                        soFar = provisionalReview(*input, look, options.review)] {
                        onItsWay->store(false);
                        if (alive.lock()) deliver(soFar);
                    });
                };
            }
            std::optional<GameReview> result;
            try {
                result = reviewer.review(job.input, jobHooks);
            } catch (...) {
                // A throwing review is treated like a stopped one: no onDone call, and the thread
                // goes on to the next job. An exception leaving the thread would end the program.
                result.reset();
            }
            {
                std::lock_guard lock(mutex);
                // Cleared before onDone is posted, so that callback sees pending() without this
                // job and may enqueue the same key again.
                current.clear();
            }
            if (quit) return;
            if (result && job.onDone) {
                scheduler.after(0, [alive = weakAlive, done = std::move(job.onDone),
                                    review = std::move(*result)] {
                    if (alive.lock()) done(review);
                });
            }
        }
    }
};

ReviewWorker::ReviewWorker(Scheduler& scheduler, Options options)
    : shared_(std::make_shared<Shared>(scheduler, std::move(options))) {
    try {
        // The thread holds a plain pointer to Shared, which is enough because the destructor joins
        // before letting go of it.
        shared_->thread = std::thread([shared = shared_.get()] { shared->run(); });
        shared_->started = true;
    } catch (...) {
        // Without a thread, jobs can still be queued but none will run; running() tells the
        // caller.
        shared_->started = false;
    }
}

ReviewWorker::~ReviewWorker() {
    // Order matters: deliveries already posted are disarmed first, then the flags are set under
    // the lock so the worker can't miss them on its way to sleep, and last the thread is joined.
    // The join waits until the review under way notices the stop.
    shared_->alive.reset();
    {
        std::lock_guard lock(shared_->mutex);
        shared_->quit = true;
        shared_->stopCurrent = true;
    }
    shared_->wake.notify_all();
    if (shared_->thread.joinable()) shared_->thread.join();
}

void ReviewWorker::enqueue(std::string key, ReviewInput input, Done onDone, Progress onProgress,
                           SoFar onSoFar) {
    {
        std::lock_guard lock(shared_->mutex);
        // A key already queued or under way keeps its first job; the new input and callbacks are
        // dropped. An empty key is not compared with current, where empty means idle.
        if (shared_->current == key && !key.empty()) return;
        for (const Job& job : shared_->queue)
            if (job.key == key) return;
        shared_->queue.push_back(Job{std::move(key), std::move(input), std::move(onDone),
                                     std::move(onProgress), std::move(onSoFar)});
    }
    shared_->wake.notify_one();
}

void ReviewWorker::cancel(const std::string& key) {
    std::lock_guard lock(shared_->mutex);
    auto& q = shared_->queue;
    q.erase(std::remove_if(q.begin(), q.end(), [&](const Job& job) { return job.key == key; }),
            q.end());
    // Only asks: the review ends at its next check of the flag, and cancel does not wait for it. A
    // result already posted still arrives.
    if (shared_->current == key) shared_->stopCurrent = true;
}

int ReviewWorker::pending() const {
    std::lock_guard lock(shared_->mutex);
    return static_cast<int>(shared_->queue.size()) + (shared_->current.empty() ? 0 : 1);
}

const ReviewOptions& ReviewWorker::options() const {
    return shared_->options.review;
}

bool ReviewWorker::running() const {
    return shared_->started;
}

}  // namespace hollmar
