#pragma once
// Tells other workers that the game's engine is thinking, so that background work (the
// review of finished games) can wait and leave both cores to the game's search.
#include <condition_variable>
#include <mutex>

namespace hollmar {

class BusySignal {
  public:
    // The thinking thread, around each search.
    void enter() {
        std::lock_guard lock(mutex_);
        ++busy_;
    }
    void leave() {
        {
            std::lock_guard lock(mutex_);
            if (busy_ > 0) --busy_;
        }
        idle_.notify_all();
    }
    bool busy() const {
        std::lock_guard lock(mutex_);
        return busy_ > 0;
    }
    // Blocks while some search is under way, or until stop() returns true (polled every
    // few milliseconds, so a shutdown is not held up by a long search).
    template <class Stop>
    void waitUntilIdle(Stop stop) {
        std::unique_lock lock(mutex_);
        while (busy_ > 0 && !stop()) idle_.wait_for(lock, std::chrono::milliseconds(5));
    }

    // Scope guard for one search.
    class Scope {
      public:
        explicit Scope(BusySignal* signal) : signal_(signal) {
            if (signal_) signal_->enter();
        }
        ~Scope() {
            if (signal_) signal_->leave();
        }
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;

      private:
        BusySignal* signal_;
    };

  private:
    mutable std::mutex mutex_;
    std::condition_variable idle_;
    int busy_ = 0;
};

}  // namespace hollmar
