/*
 * Runs one update attempt as a chain of callbacks. updateCheck requests the manifest, onManifest
 * judges the offer and starts the download, onDownload verifies the file on a thread, and
 * onVerified starts the installer and asks for the program to end. What the steps share lives in
 * run_, which is kept afterwards to mark the check as used. Failures within the run go through
 * fail, which clears up and then reports through finish.
 */
#include "hollmar/update/self_update.h"

#include <utility>

namespace hollmar {

struct SelfUpdate::Run {
    std::string title;
    UpdateCallbacks callbacks;
    Done done;
    MinisignPublicKey key;
    MinisignSignature signature;
    std::string version;
    std::filesystem::path folder;  // the private download folder, once made
    std::filesystem::path installer;
    bool noticeShown = false;
};

SelfUpdate::SelfUpdate(HttpClient& http, Scheduler& scheduler, UpdateSystem& system,
                       const WebService& web, SelfUpdateConfig config)
    : http_(http),
      scheduler_(scheduler),
      system_(system),
      web_(web),
      config_(std::move(config)),
      self_(std::make_shared<SelfUpdate*>(this)) {}

SelfUpdate::~SelfUpdate() {
    // With self_ gone, callbacks that still arrive find an expired pointer and do nothing. The
    // join must follow before the members go, because the thread uses scheduler_ through this, and
    // destroying a joinable std::thread ends the program.
    self_.reset();
    if (verifier_.joinable()) verifier_.join();
}

std::string SelfUpdate::noticeText(const std::string& title, const std::string& version) {
    return "Updating " + title + " to version " + version + "\u2026";
}

// The game id and version passed in are ignored; the offer is compared with
// config_.currentVersion.
void SelfUpdate::updateCheck(const std::string&, const std::string& title, const std::string&,
                             UpdateCallbacks callbacks, Done done) {
    std::weak_ptr<SelfUpdate*> weak = self_;
    if (run_) {
        // One check per run; a second caller gets its answer without disturbing the first.
        scheduler_.after(0, [weak, done = std::move(done)] {
            if (done && weak.lock())
                done(std::string(UPDATE_ERROR_PREFIX) +
                     "the update check has already been started");
        });
        return;
    }
    // Done before this run has a download folder of its own, which onManifest makes later.
    system_.removeLeftovers();
    run_ = std::make_unique<Run>();
    run_->title = title;
    run_->callbacks = std::move(callbacks);
    run_->done = std::move(done);

    // Without a usable key no update could ever be accepted, so nothing is fetched.
    auto key = parseMinisignPublicKey(config_.publicKey);
    if (!key.ok()) {
        // run_ must be filled by now, because fail reads its folder, notice flag and done.
        scheduler_.after(0, [weak, error = key.error] {
            if (auto self = weak.lock()) (*self)->fail(error);
        });
        return;
    }
    run_->key = *key.value;
    http_.send(web_.updateManifestRequest(), [weak](HttpResponse response) {
        if (auto self = weak.lock()) (*self)->onManifest(std::move(response));
    });
}

namespace {

// A transport error takes precedence; the HTTP status is reported only when an answer arrived, as
// in "...: HTTP status 404".
std::string failureOf(const HttpResponse& r, const char* what) {
    if (r.error != HttpError::None)
        return std::string(what) + ": " + (r.message.empty() ? "network failure" : r.message);
    return std::string(what) + ": HTTP status " + std::to_string(r.status);
}

}  // namespace

void SelfUpdate::onManifest(HttpResponse response) {
    if (!response.ok())
        return fail(failureOf(response, "the update manifest could not be fetched"));
    auto manifest = parseUpdateManifest(response.body);
    if (!manifest.ok()) return fail(manifest.error);
    const auto current = parseSemVer(config_.currentVersion);
    if (!current) return fail("this program's version is not a semantic version");
    // With 1.4.0 running, an offer of 1.4.0, 1.4.0+2 or 1.4.0-rc.1 ends here. No folder or notice
    // exists yet, so finish is enough.
    if (compareSemVer(manifest.value->semver, *current) <= 0) return finish(UPDATE_CURRENT);

    // Everything that can be judged before downloading is judged now, before the notice.
    auto download = findUpdateDownload(*manifest.value, config_.platformKeys);
    if (!download.ok()) return fail(download.error);
    if (!download.value->url.starts_with("https://"))
        return fail("the update download is not an https address");
    auto signature = parseMinisignSignature(download.value->signature);
    if (!signature.ok()) return fail(signature.error);
    // The version offered must be the one the maker signed: the manifest itself is not
    // signed, so whoever serves it could otherwise offer an older signed release as new.
    if (std::string e = checkMinisignRelease(*signature.value, run_->key, config_.product,
                                             manifest.value->version);
        !e.empty())
        return fail(e);
    // onVerified records these failures under the same version text. Asking here avoids both the
    // notice and the download.
    if (system_.startFailedRecently(manifest.value->version))
        return fail("the installer of version " + manifest.value->version +
                    " could not be started less than a day ago");
    // Kept in the run because the manifest and signature locals are gone when the later callbacks
    // need them.
    run_->signature = std::move(*signature.value);
    run_->version = manifest.value->version;

    if (run_->callbacks.notice) run_->callbacks.notice(noticeText(run_->title, run_->version));
    // Set even when there is no notice callback; fail tests hideNotice separately. From here on a
    // failure must also take the notice down.
    run_->noticeShown = true;

    // Stored in the run before anything is written, so that fail can remove it after a later
    // error.
    run_->folder = system_.makePrivateFolder();
    if (run_->folder.empty()) return fail("no private folder for the update download");
    run_->installer = run_->folder / config_.installerName;
    HttpRequest request;
    request.url = download.value->url;
    request.download = true;
    // u8string yields char8_t text in C++20, which does not convert to std::string, hence the
    // element-wise copy.
    const std::u8string file = run_->installer.u8string();  // the client takes UTF-8
    request.saveTo.assign(file.begin(), file.end());
    std::weak_ptr<SelfUpdate*> weak = self_;
    http_.send(std::move(request), [weak](HttpResponse r) {
        if (auto self = weak.lock()) (*self)->onDownload(std::move(r));
    });
}

void SelfUpdate::onDownload(HttpResponse response) {
    if (!response.ok()) return fail(failureOf(response, "the update could not be downloaded"));
    // Hashing an installer of some hundred megabytes takes a while: off the main thread.
    std::weak_ptr<SelfUpdate*> weak = self_;
    // Assigning to a std::thread that is still joinable would end the program.
    if (verifier_.joinable()) verifier_.join();
    // The thread works on its own copies of the path, signature and key, so it never reads run_.
    // Its result goes back through the scheduler to onVerified.
    verifier_ = std::thread(
        [this, weak, file = run_->installer, signature = run_->signature, key = run_->key] {
            std::string error = verifyMinisignFile(file, signature, key);
            scheduler_.after(0, [weak, error = std::move(error)] {
                if (auto self = weak.lock()) (*self)->onVerified(error);
            });
        });
}

void SelfUpdate::onVerified(const std::string& error) {
    if (!error.empty()) return fail(error);
    const std::string startError = system_.startInstaller(run_->installer, INSTALLER_ARGUMENTS);
    if (!startError.empty()) {
        // Recorded before fail, so that a later run's onManifest refuses this version while the
        // memory lasts.
        system_.rememberStartFailure(run_->version);
        return fail("the installer could not be started: " + startError);
    }
    // The caller hears the status before the exit is requested. The folder is left in place here
    // because the installer runs from it.
    finish(UPDATE_INSTALLING);
    system_.exitProgram(0);
}

// Requires a run. The folder and notice are dealt with first, so the caller is told only after the
// cleanup calls.
void SelfUpdate::fail(const std::string& message) {
    if (!run_->folder.empty()) system_.removeFolder(run_->folder);
    if (run_->noticeShown && run_->callbacks.hideNotice) run_->callbacks.hideNotice();
    finish(UPDATE_ERROR_PREFIX + message);
}

void SelfUpdate::finish(const std::string& status) {
    // The run stays, so a later call is refused: the check runs at most once per run.
    Done done = std::move(run_->done);
    run_->done = nullptr;
    if (done) done(status);
}

}  // namespace hollmar
