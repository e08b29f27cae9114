#pragma once
#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <utility>

#include "hollmar/ports/scheduler.h"

namespace hollmar {

// A scheduler on virtual time, for tests: nothing runs until the test advances the clock.
// after() may be called from any thread (an engine worker posting its reply); the tasks
// run on the thread that calls advance()/runUntilIdle().
class VirtualScheduler final : public Scheduler {
public:
    TaskId after(double ms, std::function<void()> fn) override {
        std::lock_guard lock(mutex_);
        TaskId id = ++lastId_;
        tasks_.emplace(Key{now_ + (ms > 0 ? ms : 0), id}, std::move(fn));
        posted_.notify_all();
        return id;
    }
    void cancel(TaskId id) override {
        std::lock_guard lock(mutex_);
        for (auto it = tasks_.begin(); it != tasks_.end(); ++it)
            if (it->first.second == id) {
                tasks_.erase(it);
                return;
            }
    }
    double now() const override {
        std::lock_guard lock(mutex_);
        return now_;
    }

    // Moves time forward by ms, running every task that falls due on the way, in order.
    void advance(double ms) {
        double end;
        {
            std::lock_guard lock(mutex_);
            end = now_ + ms;
        }
        while (runNext(end)) {
        }
        std::lock_guard lock(mutex_);
        now_ = end;
    }
    // Runs every due task, following time forward until nothing is left (bounded).
    void runUntilIdle(int maxTasks = 100000) {
        while (maxTasks-- > 0 && runNext(1e300)) {
        }
    }
    // Blocks (real time) until some task is queued or timeoutMs passes; for replies that
    // arrive from worker threads.
    bool waitForTask(int timeoutMs) {
        std::unique_lock lock(mutex_);
        return posted_.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                                [&] { return !tasks_.empty(); });
    }
    std::size_t pending() const {
        std::lock_guard lock(mutex_);
        return tasks_.size();
    }

private:
    using Key = std::pair<double, TaskId>;
    bool runNext(double limit) {
        std::function<void()> fn;
        {
            std::lock_guard lock(mutex_);
            if (tasks_.empty() || tasks_.begin()->first.first > limit) return false;
            auto it = tasks_.begin();
            if (it->first.first > now_) now_ = it->first.first;
            fn = std::move(it->second);
            tasks_.erase(it);
        }
        fn();
        return true;
    }

    mutable std::mutex mutex_;
    std::condition_variable posted_;
    std::map<Key, std::function<void()>> tasks_;
    double now_ = 0;
    TaskId lastId_ = 0;
};

}  // namespace hollmar
