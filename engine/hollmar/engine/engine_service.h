#pragma once
// The engine service: answers the game's search requests on one worker thread with its
// own Engine, and delivers each reply later on the main thread through the scheduler.
// When the worker cannot be started, or fails, requests are answered on the main thread
// after a short delay instead.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "hollmar/core/position.h"
#include "hollmar/engine/busy_signal.h"
#include "hollmar/engine/engine.h"
#include "hollmar/ports/random.h"
#include "hollmar/ports/scheduler.h"

namespace hollmar {

struct EngineRequest {
    int id = 0;                      // set by the service on the worker path
    std::string kind = "move";       // "move", or any other kind for a timed best-move search
    std::optional<std::string> fen;  // position the moves start from; START_FEN when absent
    std::vector<std::string> moves;  // UCI texts of the moves played since `fen`
    std::optional<int> level;        // "move": index into LEVELS, DEFAULT_LEVEL when absent
    bool vary = false;               // "move": widen the level's choice
    std::optional<int> timeMs;       // other kinds: time limit, DEFAULT_REQUEST_MS when absent
};

struct EngineReply {
    int id = 0;        // the request's id on the way back; 0 once delivered to the caller
    std::string move;  // UCI text; empty when there is no legal move or the service failed
    int score = 0;
    int depth = 0;
};

inline constexpr int DEFAULT_REQUEST_MS = 700;
// Delay of answers computed on the main thread when there is no worker.
inline constexpr double IN_THREAD_DELAY_MS = 30;

// The position a request describes: its start position with every move text that names a
// legal move made in turn; texts that do not are skipped.
Position requestPosition(const EngineRequest& request);
// How a level plays: its depth or time, noise and random moves (level clamped into range).
ThinkOptions levelOptions(int level, bool vary);
// The think options a request asks for. A level outside LEVELS is clamped into range.
ThinkOptions requestOptions(const EngineRequest& request);
// Answers one request with the given engine (the same steps on every path).
EngineReply answerRequest(Engine& engine, const EngineRequest& request, RandomSource rnd = {},
                          const std::atomic<bool>* stopSignal = nullptr);

class EngineService {
  public:
    using ReplyHandler = std::function<void(const EngineReply&)>;
    // How a request is answered; the default is answerRequest. Tests and stand-ins may
    // replace it; an exception escaping it counts as a failure of the worker.
    using Answerer = std::function<EngineReply(Engine&, const EngineRequest&)>;

    struct Options {
        bool startWorker = true;  // false: behave as if the thread could not be started
        Answerer answer;          // empty: answerRequest with `rnd`
        MsClock clock;            // the engines' millisecond clock; empty: steady clock
        RandomSource rnd;         // the engines' random source; empty: each engine's own
        // Raised while a request is being answered (on either path), for background work
        // that gives way to the game's engine; may be empty.
        std::shared_ptr<BusySignal> busy;
    };

    // The scheduler must outlive the service.
    explicit EngineService(Scheduler& scheduler);
    EngineService(Scheduler& scheduler, Options options);
    // Stops the worker: a search in progress is abandoned and its reply dropped.
    ~EngineService();
    EngineService(const EngineService&) = delete;
    EngineService& operator=(const EngineService&) = delete;

    // Main thread only. The request is copied now; onReply runs later on the main thread,
    // exactly once.
    void ask(EngineRequest request, ReplyHandler onReply);
    bool usingWorker() const;

  private:
    struct State;
    struct Worker;
    std::shared_ptr<State> state_;
    std::unique_ptr<Worker> worker_;
};

}  // namespace hollmar
