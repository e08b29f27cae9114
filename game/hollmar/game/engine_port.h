#pragma once
// How the game asks the engine for moves, hints and evaluations: a request now, exactly one
// reply later on the interface thread.
#include <functional>

#include "hollmar/engine/engine_service.h"

namespace hollmar {

class EnginePort {
  public:
    using ReplyFn = std::function<void(const EngineReply&)>;
    virtual ~EnginePort() = default;
    virtual void ask(const EngineRequest& request, ReplyFn reply) = 0;
};

}  // namespace hollmar

namespace hollmar {

// The engine service as the controller's engine.
class EngineServicePort final : public EnginePort {
  public:
    explicit EngineServicePort(EngineService& service) : service_(service) {}
    void ask(const EngineRequest& request, ReplyFn reply) override {
        service_.ask(request, std::move(reply));
    }

  private:
    EngineService& service_;
};

}  // namespace hollmar
