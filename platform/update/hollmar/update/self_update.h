#pragma once
// The self-update: fetch the manifest, compare versions, show the notice, download the
// installer into a private folder, verify its minisign signature, start it and end the
// program. Plain C++ over the ports; the system parts (folders, processes, exit) come
// through UpdateSystem.
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "build_settings.h"
#include "hollmar/ports/http_client.h"
#include "hollmar/ports/scheduler.h"
#include "hollmar/ports/update_check.h"
#include "hollmar/update/manifest.h"
#include "hollmar/update/minisign.h"
#include "hollmar/web/web_service.h"

namespace hollmar {

// What the update needs from the operating system.
class UpdateSystem {
  public:
    virtual ~UpdateSystem() = default;
    // A new, empty folder only this user can read, for the download; empty on failure.
    virtual std::filesystem::path makePrivateFolder() = 0;
    // Starts the installer on its own (it outlives the program); on failure returns the
    // reason, on success an empty text.
    virtual std::string startInstaller(const std::filesystem::path& program,
                                       const std::vector<std::string>& arguments) = 0;
    // Ends the program with this exit code once control returns to the event loop.
    virtual void exitProgram(int code) = 0;
    // Deletes the download folders of earlier runs whose installers are long done (a started
    // installer keeps its folder: the program ends before the installer does).
    virtual void removeLeftovers() = 0;
    // Deletes a download folder of this run and what it holds; a link or junction inside is
    // removed itself, never followed.
    virtual void removeFolder(const std::filesystem::path& folder) = 0;
    // Remembers for START_FAILURE_MEMORY_S that this version's installer could not be
    // started (a blocked or unsigned program, say), and answers whether that is so now.
    virtual void rememberStartFailure(const std::string& version) = 0;
    virtual bool startFailedRecently(const std::string& version) = 0;

    // A day: downloading the same installer at every start, only to have it refused again,
    // helps no one; a new version or the next day tries again.
    static constexpr long long START_FAILURE_MEMORY_S = 24 * 60 * 60;
};

// The installer runs without questions ("passive") in update mode.
inline const std::vector<std::string> INSTALLER_ARGUMENTS = {"/P", "/UPDATE"};

struct SelfUpdateConfig {
    std::string currentVersion = settings::VERSION;
    std::string publicKey = settings::UPDATE_PUBKEY;  // base64 of the minisign .pub file
    std::vector<std::string> platformKeys = updatePlatformKeys();
    // The first word of the trusted comment of every release signature (scripts/release).
    std::string product = "hollmar";
#ifdef _WIN32
    std::string installerName = "hollmar-setup.exe";
#else
    std::string installerName = "hollmar-setup";
#endif
};

class SelfUpdate final : public UpdateCheck {
  public:
    // The references must outlive this object.
    SelfUpdate(HttpClient& http, Scheduler& scheduler, UpdateSystem& system, const WebService& web,
               SelfUpdateConfig config = {});
    // Waits for a verification in progress; no callback runs afterwards.
    ~SelfUpdate() override;
    SelfUpdate(const SelfUpdate&) = delete;
    SelfUpdate& operator=(const SelfUpdate&) = delete;

    void updateCheck(const std::string& gameId, const std::string& title,
                     const std::string& version, UpdateCallbacks callbacks, Done done) override;

    // The text of the notice for an offered version.
    static std::string noticeText(const std::string& title, const std::string& version);

  private:
    struct Run;
    void onManifest(HttpResponse response);
    void onDownload(HttpResponse response);
    void onVerified(const std::string& error);
    void finish(const std::string& status);
    void fail(const std::string& message);

    HttpClient& http_;
    Scheduler& scheduler_;
    UpdateSystem& system_;
    const WebService& web_;
    SelfUpdateConfig config_;
    std::unique_ptr<Run> run_;
    std::thread verifier_;
    // Callbacks of the client, the verifier and the scheduler hold this weakly, so none of
    // them reaches a destroyed object.
    std::shared_ptr<SelfUpdate*> self_;
};

}  // namespace hollmar
