#pragma once
#include <QString>
#include <functional>

#include "hollmar/update/self_update.h"

namespace hollmar {

// The self-update's system parts on Qt: the download folder (made by QTemporaryDir: mode
// 0700 on Linux, inside the per-user temporary folder on Windows), the installer started
// as a detached process, and the end of the program through the event loop.
class QtUpdateSystem final : public UpdateSystem {
  public:
    using Exit = std::function<void(int code)>;
    // `parent` holds the download folders; `exit` ends the program (tests record it).
    explicit QtUpdateSystem(QString parent = {}, Exit exit = {});

    std::filesystem::path makePrivateFolder() override;
    std::string startInstaller(const std::filesystem::path& program,
                               const std::vector<std::string>& arguments) override;
    void exitProgram(int code) override;
    // Folders "hollmar-update-XXXXXX" in `parent`, this user's own and untouched for
    // LEFTOVER_AGE_S; links are never followed.
    void removeLeftovers() override;

    // Long past any installer's run: a folder younger than this may still be in use.
    static constexpr int LEFTOVER_AGE_S = 600;

  private:
    QString parent_;
    Exit exit_;
};

}  // namespace hollmar
