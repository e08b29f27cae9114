#pragma once
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace hollmar {

// Per-user data protection for secrets kept in the store (the player id). protect() gives
// text fit for the store; unprotect() gives the original back, or nullopt for anything it
// cannot open (damaged, made by another user or machine, or not protected at all), which
// callers read as "absent".
//
// Windows: DPAPI, bound to the user's logon. Elsewhere: libsodium secretbox with a random
// per-user key kept in a file of the data folder that only the user may read (0600).
class DataProtector {
  public:
    explicit DataProtector(std::filesystem::path dataFolder);

    std::optional<std::string> protect(std::string_view plain);
    std::optional<std::string> unprotect(std::string_view stored);

    // The key file used on systems without DPAPI.
    std::filesystem::path keyFile() const { return folder_ / "protect.key"; }

  private:
    bool loadKey();

    std::filesystem::path folder_;
    std::mutex mutex_;
    std::vector<unsigned char> key_;
};

}  // namespace hollmar
