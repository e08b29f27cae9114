#pragma once
#include <QObject>
#include <atomic>
#include <chrono>
#include <mutex>
#include <unordered_map>

#include "hollmar/ports/scheduler.h"

namespace hollmar {

// The scheduler port on Qt timers. Tasks run on the thread that owns this object (the
// main thread); after() and cancel() may be called from any thread, so an engine worker
// can post its reply. Destroy it on its own thread, after every caller has stopped.
class QtScheduler final : public QObject, public Scheduler {
  public:
    explicit QtScheduler(QObject* parent = nullptr);

    TaskId after(double ms, std::function<void()> fn) override;
    void cancel(TaskId id) override;
    double now() const override;

  private:
    void startTimer(TaskId id, double ms);
    void run(TaskId id);

    const std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
    std::atomic<TaskId> lastId_{0};
    std::mutex mutex_;
    std::unordered_map<TaskId, std::function<void()>> tasks_;
};

}  // namespace hollmar
