#pragma once
// Talking to the maker's web service about the player: the daily hello ping, and (with a
// player key) the cloud sync of the wallet. Plain C++ on the ports; every request is
// optional, and a failure leaves the game as it was.
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "hollmar/ports/clock.h"
#include "hollmar/ports/http_client.h"
#include "hollmar/ports/key_value_store.h"
#include "hollmar/web/web_service.h"

namespace hollmar::meta {

// The platform name this build reports: "windows", "linux" or "macos".
std::string_view platformName();

// Whether the program is driven by an automation tool rather than played: the environment
// variable HOLLMAR_AUTOMATION is "1", or the program runs without a real screen (Qt's
// "offscreen" or "minimal" platform, as in every test and CI run). HOLLMAR_AUTOMATION "0"
// says it is played even so. `automationVariable` is the variable's value (null: unset).
bool drivenByAutomation(std::string_view qtPlatform, const char* automationVariable);

// Requests that may outlive the window. The program, when its window closes, waits for
// them a bounded time before it ends.
class KeepAlive {
  public:
    void begin() { ++pending_; }
    void end() {
        if (pending_ > 0) --pending_;
    }
    int pending() const { return pending_; }

  private:
    int pending_ = 0;
};

inline std::string helloEntry(const std::string& gameId) {
    return "orvane.hello." + gameId;
}

enum class HelloResult { Sent, AlreadyToday, Skipped };

// `helloPing`: once per UTC day, the ping {"g", "p", "n"}. The date is stored before the
// ping goes out, so a failed ping is not repeated that day; the answer is never read.
// Skipped when `suppressed` (debug mode, automation) or when the store cannot be used.
// `keepAlive`, when given, counts the request while it is out.
HelloResult helloPing(KeyValueStore& store, HttpClient& http, const WebService& web,
                      const Clock& clock, const std::string& gameId, bool suppressed,
                      std::shared_ptr<KeepAlive> keepAlive = nullptr);

}  // namespace hollmar::meta
