#include "hollmar/platform/qt_scheduler.h"

#include <QThread>
#include <QTimer>
#include <algorithm>
#include <cmath>

namespace hollmar {

QtScheduler::QtScheduler(QObject* parent) : QObject(parent) {}

Scheduler::TaskId QtScheduler::after(double ms, std::function<void()> fn) {
    const TaskId id = ++lastId_;
    {
        std::lock_guard lock(mutex_);
        tasks_.emplace(id, std::move(fn));
    }
    if (QThread::currentThread() == thread())
        startTimer(id, ms);
    else
        QMetaObject::invokeMethod(
            this, [this, id, ms] { startTimer(id, ms); }, Qt::QueuedConnection);
    return id;
}

void QtScheduler::cancel(TaskId id) {
    std::lock_guard lock(mutex_);
    tasks_.erase(id);
}

double QtScheduler::now() const {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start_)
        .count();
}

void QtScheduler::startTimer(TaskId id, double ms) {
    // Round up: a task never runs before its time. Precise timers keep short game delays
    // (a 60 ms music tick, a 250 ms reply) from drifting by the coarse timers' 5 %.
    const int delay = ms > 0 ? int(std::min(std::ceil(ms), 2147483647.0)) : 0;
    QTimer::singleShot(delay, Qt::PreciseTimer, this, [this, id] { run(id); });
}

void QtScheduler::run(TaskId id) {
    std::function<void()> fn;
    {
        std::lock_guard lock(mutex_);
        auto it = tasks_.find(id);
        if (it == tasks_.end()) return;  // cancelled
        fn = std::move(it->second);
        tasks_.erase(it);
    }
    fn();
}

}  // namespace hollmar
