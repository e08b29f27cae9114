#pragma once
#include <QString>
#include <functional>

#include "hollmar/update/self_update.h"

namespace hollmar {

// The self-update's system parts on Qt: the download folders (made by QTemporaryDir, mode
// 0700 on Linux) inside the player's own data folder, never the temporary folder (which
// other users may share: they could swap a verified installer before it starts, or plant a
// link for the clean-up to follow); the installer started as a detached process; and the
// end of the program through the event loop.
class QtUpdateSystem final : public UpdateSystem {
  public:
    using Exit = std::function<void(int code)>;
    // `parent` holds the download folders (default: "update" in the per-user data folder,
    // %LOCALAPPDATA%\hollmar\update on Windows); `exit` ends the program (tests record it).
    explicit QtUpdateSystem(QString parent = {}, Exit exit = {});

    std::filesystem::path makePrivateFolder() override;
    std::string startInstaller(const std::filesystem::path& program,
                               const std::vector<std::string>& arguments) override;
    void exitProgram(int code) override;
    // Folders "hollmar-update-XXXXXX" in `parent`, this user's own and untouched for
    // LEFTOVER_AGE_S; links are never followed.
    void removeLeftovers() override;
    void removeFolder(const std::filesystem::path& folder) override;
    // Kept in the file START_FAILURE_FILE in `parent`: the version and the time, in seconds.
    void rememberStartFailure(const std::string& version) override;
    bool startFailedRecently(const std::string& version) override;

    // Long past any installer's run: a folder younger than this may still be in use.
    static constexpr int LEFTOVER_AGE_S = 600;
    static constexpr const char* START_FAILURE_FILE = "start-failed.txt";

  private:
    QString parent_;
    Exit exit_;
};

}  // namespace hollmar
