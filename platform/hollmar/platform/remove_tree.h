#pragma once
#include <filesystem>

namespace hollmar {

// Deletes a folder and everything in it without ever following a link: a symbolic link, or
// on Windows a junction or any other reparse point, is removed itself and what it points to
// stays untouched (also when `folder` is such a link). True when nothing is left.
bool removeTree(const std::filesystem::path& folder);

}  // namespace hollmar
