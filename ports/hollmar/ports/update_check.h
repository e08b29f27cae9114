#pragma once
// The self-update check as the rewards layer starts it, once, 2,500 ms after the layer
// starts (never in the layer's debug mode). The layer keeps the status it gets back as
// `updateStatus`.
#include <functional>
#include <string>

namespace hollmar {

inline constexpr const char* UPDATE_CURRENT = "current";
inline constexpr const char* UPDATE_INSTALLING = "installing";
inline constexpr const char* UPDATE_ERROR_PREFIX = "error: ";

struct UpdateCallbacks {
    // Shows the full-window notice with this text.
    std::function<void(const std::string& text)> notice;
    // A short message. The desktop check never uses it (failures are silent).
    std::function<void(const std::string& text)> toast;
    // Takes the notice down again when the update fails after the notice was shown, so a
    // failed download does not leave the game covered. May be empty: then the notice stays.
    std::function<void()> hideNotice;
};

class UpdateCheck {
  public:
    // The status: UPDATE_CURRENT, UPDATE_INSTALLING, or UPDATE_ERROR_PREFIX + a message.
    using Done = std::function<void(const std::string& status)>;
    virtual ~UpdateCheck() = default;

    // Starts the check and returns at once; the fetch, download and verification run in
    // the background, so play goes on. `done` runs later on the main thread, exactly once,
    // unless the checker is destroyed first. With "installing" the program ends right after
    // `done` returns. On the desktop the endpoint and the version compared are the
    // program's own; `gameId` and `version` are taken for the layer's sake only.
    virtual void updateCheck(const std::string& gameId, const std::string& title,
                             const std::string& version, UpdateCallbacks callbacks, Done done) = 0;
};

}  // namespace hollmar
