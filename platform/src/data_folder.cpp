/*
 * Builds the per-user data folder from Qt's generic data location and the store's path inside it;
 * when Qt reports no location, both come back empty instead of as relative paths.
 */
#include "hollmar/platform/data_folder.h"

#include <QStandardPaths>

#include "build_settings.h"

namespace hollmar {

std::filesystem::path userDataFolder() {
    const QString base = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    if (base.isEmpty()) return {};
    return std::filesystem::path(base.toStdU16String()) / settings::IDENTIFIER;
}

std::filesystem::path storeFile() {
    const auto folder = userDataFolder();
    return folder.empty() ? folder : folder / "store.sqlite3";
}

}  // namespace hollmar
