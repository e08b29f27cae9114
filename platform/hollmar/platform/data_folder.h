#pragma once
#include <filesystem>

namespace hollmar {

// The per-user data folder: the user's local application data folder (%LOCALAPPDATA% on
// Windows, $XDG_DATA_HOME or ~/.local/share on Linux) followed by the program's
// identifier. Empty when the system names no such folder.
std::filesystem::path userDataFolder();

// The key-value store's database file inside the data folder.
std::filesystem::path storeFile();

}  // namespace hollmar
