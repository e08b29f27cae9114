#pragma once
// Reviews finished games in the background: one worker thread of its own, with its own
// Reviewer (and so its own engine), at low priority. While the game's engine thinks (the
// busy signal its service raises) the review waits, so no level plays weaker for it.
// Results and progress come back on the main thread through the scheduler.
#include <functional>
#include <memory>
#include <string>

#include "hollmar/engine/busy_signal.h"
#include "hollmar/ports/scheduler.h"
#include "hollmar/review/reviewer.h"

namespace hollmar {

class ReviewWorker {
  public:
    using Done = std::function<void(const GameReview&)>;
    using Progress = std::function<void(int done, int total)>;
    // The review so far (provisional, see GameReview), while it runs.
    using SoFar = std::function<void(const GameReview&)>;

    struct Options {
        ReviewOptions review{};
        std::shared_ptr<BusySignal> busy;  // the game's engine; may be empty
        bool lowPriority = true;           // lower the thread's priority
        int soFarGapMs = 250;              // the least time between two reviews so far
    };

    // The scheduler must outlive the worker.
    ReviewWorker(Scheduler& scheduler, Options options);
    // Stops at once: a review under way is abandoned and nothing more is delivered.
    ~ReviewWorker();
    ReviewWorker(const ReviewWorker&) = delete;
    ReviewWorker& operator=(const ReviewWorker&) = delete;

    // Main thread. Reviews are done in the order asked; a key already waiting or under way
    // is not queued twice. onDone, onProgress and onSoFar run on the main thread; the review
    // so far comes at most every soFarGapMs and never while the last one is still on its
    // way, and always before the finished review.
    void enqueue(std::string key, ReviewInput input, Done onDone, Progress onProgress = {},
                 SoFar onSoFar = {});
    // Drops a waiting review, or abandons the one under way, for this key.
    void cancel(const std::string& key);
    // Keys waiting or under way.
    int pending() const;
    bool running() const;  // false when the thread could not be started
    const ReviewOptions& options() const;

  private:
    struct Shared;
    std::shared_ptr<Shared> shared_;
};

}  // namespace hollmar
