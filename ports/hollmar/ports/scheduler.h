#pragma once
#include <cstdint>
#include <functional>

namespace hollmar {

// Runs callbacks later on the interface (main) thread. The Qt adapter uses timers and
// queued invocations; tests use a virtual clock so every delay runs without sleeping.
class Scheduler {
public:
    using TaskId = std::uint64_t;
    virtual ~Scheduler() = default;

    // Runs fn on the main thread after ms milliseconds (0: as soon as possible).
    // Safe to call from any thread. Returns an id for cancel (never 0).
    virtual TaskId after(double ms, std::function<void()> fn) = 0;
    // Cancels a task that has not run yet; unknown or finished ids are ignored.
    virtual void cancel(TaskId id) = 0;
    // Milliseconds on a monotonic clock (virtual in tests).
    virtual double now() const = 0;
};

}  // namespace hollmar
