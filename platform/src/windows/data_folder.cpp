// The per-user data folder on Windows: the local application data folder the system
// names for this user (%LOCALAPPDATA%), followed by the program's identifier.
#include "hollmar/platform/data_folder.h"

// clang-format off
#include <windows.h>
#include <knownfolders.h>
#include <shlobj.h>
// clang-format on

#include "build_settings.h"

namespace hollmar {

std::filesystem::path userDataFolder() {
    PWSTR base = nullptr;
    std::filesystem::path folder;
    // KF_FLAG_CREATE: a fresh profile may not have the folder yet.
    if (SUCCEEDED(SHGetKnownFolderPath(FOLDERID_LocalAppData, KF_FLAG_CREATE, nullptr, &base)) &&
        base && *base)
        folder = std::filesystem::path(base) / settings::IDENTIFIER;
    CoTaskMemFree(base);
    return folder;
}

std::filesystem::path storeFile() {
    const auto folder = userDataFolder();
    return folder.empty() ? folder : folder / "store.sqlite3";
}

}  // namespace hollmar
