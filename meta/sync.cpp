#include "meta/sync.h"

#include <memory>
#include <nlohmann/json.hpp>

#include "hollmar/json/json_io.h"

namespace hollmar::meta {

std::string_view platformName() {
#if defined(_WIN32)
    return "windows";
#elif defined(__APPLE__)
    return "macos";
#else
    return "linux";
#endif
}

bool drivenByAutomation(std::string_view qtPlatform, const char* automationVariable) {
    if (automationVariable && std::string_view(automationVariable) == "1") return true;
    if (automationVariable && std::string_view(automationVariable) == "0") return false;
    return qtPlatform == "offscreen" || qtPlatform == "minimal";
}

HelloResult helloPing(KeyValueStore& store, HttpClient& http, const WebService& web,
                      const Clock& clock, const std::string& gameId, bool suppressed,
                      std::shared_ptr<KeepAlive> keepAlive) {
    if (suppressed) return HelloResult::Skipped;
    const std::string today = clock.utcDateKey();
    const std::string entry = helloEntry(gameId);
    const std::optional<std::string> last = store.get(entry);
    if (last == today) return HelloResult::AlreadyToday;
    // A missing entry that the store still lists was not readable: the store is failing.
    const bool first = !last || last->empty();
    if (!last) {
        for (const auto& key : store.keys())
            if (key == entry) return HelloResult::Skipped;
    }
    if (!store.set(entry, today)) return HelloResult::Skipped;

    nlohmann::ordered_json ping;
    ping["g"] = gameId;
    ping["p"] = platformName();
    ping["n"] = first ? 1 : 0;
    if (keepAlive) keepAlive->begin();
    http.send(web.helloRequest(dumpJson(ping)), [keepAlive](HttpResponse) {
        if (keepAlive) keepAlive->end();
    });
    return HelloResult::Sent;
}

}  // namespace hollmar::meta
