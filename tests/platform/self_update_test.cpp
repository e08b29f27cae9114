// The whole self-update against a real HTTPS server on loopback, with keys and signatures
// made by the real minisign tool and a stand-in installer that records its arguments.
#include "hollmar/update/self_update.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QTest>
#include <chrono>
#include <functional>
#include <nlohmann/json.hpp>
#include <optional>
#include <sstream>

#include "hollmar/platform/qt_http_client.h"
#include "hollmar/platform/qt_scheduler.h"
#include "hollmar/platform/qt_update_system.h"
#include "https_test_server.h"
#include "minisign_tool.h"

namespace hollmar {
namespace {

using test::HttpsTestServer;
using test::TestResponse;

// The real system parts, with the program's end recorded instead of carried out.
class RecordingSystem final : public UpdateSystem {
  public:
    // The callback given to real_ holds this object's address and fills exits. exits is declared
    // before real_, so it is there before real_ is built and outlives it.
    explicit RecordingSystem(const std::filesystem::path& parent)
        : real_(QString::fromStdString(parent.string()),
                [this](int code) { exits.push_back(code); }) {}
    std::filesystem::path makePrivateFolder() override { return real_.makePrivateFolder(); }
    std::string startInstaller(const std::filesystem::path& program,
                               const std::vector<std::string>& arguments) override {
        std::string error = real_.startInstaller(program, arguments);
        // An empty string means that the installer was started, so attempts that fail do not
        // count.
        if (error.empty()) ++started;
        return error;
    }
    // Goes through the real system, which calls the recording callback instead of ending the test
    // process.
    void exitProgram(int code) override { real_.exitProgram(code); }
    void removeLeftovers() override { real_.removeLeftovers(); }
    void removeFolder(const std::filesystem::path& folder) override { real_.removeFolder(folder); }
    void rememberStartFailure(const std::string& version) override {
        real_.rememberStartFailure(version);
    }
    bool startFailedRecently(const std::string& version) override {
        return real_.startFailedRecently(version);
    }

    int started = 0;
    std::vector<int> exits;

  private:
    QtUpdateSystem real_;
};

// What one check produced, as its caller would see it. notices and hides are counted apart, so a
// test can tell a notice that was taken down from one that never appeared.
struct Outcome {
    std::string status;
    std::vector<std::string> notices;
    int hides = 0;
    bool returnedFirst = false;  // updateCheck came back before the status
};

std::string lineOf(const std::string& text, int index) {
    std::istringstream in(text);
    std::string l;
    for (int i = 0; i <= index; ++i) std::getline(in, l);
    return l;
}

// Puts another line in place of one and leaves the rest alone, so a signature can be spoilt in a
// single spot. Each line is written with a line end, even if the last one had none.
std::string replaceLine(const std::string& text, int index, const std::string& line) {
    std::istringstream in(text);
    std::string out, l;
    for (int i = 0; std::getline(in, l); ++i) out += (i == index ? line : l) + "\n";
    return out;
}

// Each test gets a fresh fixture, with its own folder, server, keys and counters. Within a test
// the counters of system and server keep adding up over several calls of check(), which is why
// tests compare with earlier values or totals.
class SelfUpdateTest : public ::testing::Test {
  protected:
    SelfUpdateTest() {
        key = test::MinisignKey::make(scratch.path(), "maker");
        other = test::MinisignKey::make(scratch.path(), "other");
        downloads = scratch.path() / "downloads";
        record = scratch.path() / "arguments.txt";
        std::filesystem::create_directories(downloads);
        // The stand-in installer writes its arguments, one a line, and ends.
        installer = "#!/bin/sh\nprintf '%s\\n' \"$@\" > '" + record.string() + "'\n";
    }

    // The .minisig text for these bytes, with the trusted comment the release tooling
    // writes for that version.
    std::string sign(const std::string& bytes, const test::MinisignKey& by,
                     const std::string& version, bool legacy = false,
                     const std::string& product = "hollmar") {
        // The same file is used for each signature. That works because MinisignKey::sign returns
        // the text, so earlier signatures stay valid as strings when the files are overwritten.
        const auto file = scratch.path() / "to-sign";
        test::writeFile(file, bytes);
        return by.sign(file, legacy, product + " " + version + " setup timestamp:1797000000");
    }

    // Builds a well-formed manifest with one platform entry. An empty url stands for this server's
    // /dl/setup, and an empty platformKey for the first key this build looks for. The signature
    // field is the whole .minisig text in base64, not just its signature line.
    std::string manifest(const std::string& version, const std::string& sigText,
                         const std::string& url = {}, const std::string& platformKey = {}) {
        nlohmann::json m = {
            {"version", version}, {"notes", "Faster hints."}, {"pub_date", "2026-12-16T00:20:57Z"}};
        m["platforms"][platformKey.empty() ? updatePlatformKeys().front() : platformKey] = {
            {"url", url.empty() ? server.url("/dl/setup") : url},
            {"signature", test::base64(sigText)}};
        return m.dump();
    }

    void serve(const std::string& manifestText, const std::string& installerBytes) {
        server.on("/updates/hollmar/windows.json",
                  TestResponse{200, {{"Content-Type", "application/json"}}, manifestText});
        server.on(
            "/dl/setup",
            TestResponse{200, {{"Content-Type", "application/octet-stream"}}, installerBytes});
    }

    // With the maker's key unless another public key setting is given.
    Outcome check(std::optional<std::string> publicKey = {}, HttpClientConfig clientConfig = {}) {
        SelfUpdateConfig config;
        // Only an absent value falls back to the maker's key. A setting that is given but empty is
        // kept, which is how a case asks for a build without a key.
        config.publicKey = publicKey.value_or(key.setting);
        // These four settings replace whatever the caller passed, so a case can only influence the
        // others, such as maxDownloadBytes and downloadLimitMs.
        clientConfig.serviceBase = server.origin();
        clientConfig.siteOrigin = "https://site.invalid";
        clientConfig.timeoutMs = 5000;
        // The client has to know the authority behind the test server's certificate, or the HTTPS
        // connection would be refused before any update logic ran.
        clientConfig.extraCaCertificates = server.caCertificates();
        QtHttpClient http(clientConfig);
        QtScheduler scheduler;
        const WebService web(server.origin(), "https://site.invalid");
        // A new object for each call, because one SelfUpdate checks only once. system is the
        // fixture's and is shared, so a remembered start failure carries over to the next check.
        SelfUpdate update(http, scheduler, system, web, config);

        Outcome o;
        bool done = false;
        UpdateCallbacks callbacks;
        callbacks.notice = [&](const std::string& text) { o.notices.push_back(text); };
        callbacks.hideNotice = [&] { ++o.hides; };
        update.updateCheck("hollmar", "hollmar", "0.3.0", callbacks, [&](const std::string& s) {
            o.status = s;
            done = true;
        });
        // Read before the event loop runs again. If done were already true, the status callback
        // would have been called from inside updateCheck.
        o.returnedFirst = !done;
        // The wait runs the event loop that the requests and timers depend on. The callbacks write
        // to o and done by reference, so the function must not return before the status has come.
        EXPECT_TRUE(QTest::qWaitFor([&] { return done; }, 30000)) << "no status";
        return o;
    }

    // No download folder left (the note of an installer that could not start may be there).
    bool downloadsEmpty() const {
        for (const auto& entry : std::filesystem::directory_iterator(downloads))
            if (entry.path().filename() != QtUpdateSystem::START_FAILURE_FILE) return false;
        return true;
    }

    // Declared first, so it is destroyed last: the folder stays until the server and the system
    // that use it are gone.
    test::ScratchFolder scratch;
    HttpsTestServer server;
    test::MinisignKey key, other;
    std::filesystem::path downloads, record;
    std::string installer;
    // Spells the path out instead of using downloads: members are initialised before the
    // constructor body runs, and downloads gets its value only there.
    RecordingSystem system{scratch.path() / "downloads"};
};

TEST_F(SelfUpdateTest, NothingNewerIsCurrentAndShowsNothing) {
    // Each offer is properly signed, so the version alone decides. In semantic versioning build
    // metadata does not count, which makes 0.3.0+build.7 equal to 0.3.0, and a pre-release such as
    // 0.3.0-rc.2 comes before its release.
    for (const char* offered : {"0.3.0", "0.2.9", "0.3.0+build.7", "0.3.0-rc.2", "0.1.0"}) {
        serve(manifest(offered, sign(installer, key, offered)), installer);
        const Outcome o = check();
        EXPECT_EQ(o.status, "current") << offered;
        EXPECT_TRUE(o.returnedFirst);
        EXPECT_TRUE(o.notices.empty()) << offered;
    }
    // Nothing newer needs no download entry at all.
    serve(R"({"version": "0.3.0"})", installer);
    EXPECT_EQ(check().status, "current");
    EXPECT_EQ(server.requestCount("/dl/setup"), 0);
    EXPECT_EQ(system.started, 0);
    EXPECT_TRUE(system.exits.empty());
    EXPECT_TRUE(downloadsEmpty());
}

TEST_F(SelfUpdateTest, NewerVersionIsVerifiedStartedAndEndsTheProgram) {
    struct Case {
        const char* version;
        std::string platformKey;
    };
    // Both keys must be found when they are the manifest's only entry. 0.3.1-beta.2 is a
    // pre-release, but of a later patch, so it is newer than the running 0.3.0.
    const std::vector<Case> cases = {
        {"0.4.0", updatePlatformKeys()[0]},
        {"0.3.1-beta.2", updatePlatformKeys()[1]},  // the shorter key alone
    };
    for (const Case& c : cases) {
        // The installer runs as a process of its own, and its record is waited for below. A record
        // left by the case before would end that wait at once.
        std::filesystem::remove(record);
        serve(manifest(c.version, sign(installer, key, c.version), {}, c.platformKey), installer);
        const int startedBefore = system.started;
        const Outcome o = check();
        EXPECT_EQ(o.status, "installing") << c.version;
        EXPECT_TRUE(o.returnedFirst);
        EXPECT_EQ(o.notices, std::vector<std::string>{std::string("Updating hollmar to version ") +
                                                      c.version + "\u2026"});
        EXPECT_EQ(o.hides, 0);
        EXPECT_EQ(system.started, startedBefore + 1);
        EXPECT_EQ(system.exits.back(), 0);
        // The stand-in ran from the private folder with the passive and update flags.
        ASSERT_TRUE(
            QTest::qWaitFor([&] { return test::readFile(record) == "/P\n/UPDATE\n"; }, 10000))
            << "recorded: " << test::readFile(record);
    }
    EXPECT_EQ(system.exits, (std::vector<int>{0, 0}));
    // The manifest is fetched from the one endpoint, the installer from its address.
    EXPECT_EQ(server.requestCount("/updates/hollmar/windows.json"), 2);
    EXPECT_EQ(server.requestCount("/dl/setup"), 2);
}

TEST_F(SelfUpdateTest, EveryBadInputIsAnErrorWithNothingStartedOrLeftBehind) {
    const std::string good = sign(installer, key, "0.4.0");
    std::string flipped = installer;
    // Turns the last letter of "arguments.txt" in the script from t into u. The length and the
    // shell syntax stay intact, so only the signature can reveal the change.
    flipped[flipped.size() - 3] ^= 0x01;
    // The extra bytes are a shell comment, so this is still a working installer, and it is signed
    // as such below. It exceeds the limit of 1000 bytes set for its case, and size is the only
    // thing wrong with it.
    const std::string big = installer + "#" + std::string(5000, 'x') + "\n";
    // The literal is in two parts because "\x7fELF" would take the E as another hex digit. The
    // bytes get a valid signature, so the update fails only when the system tries to run them.
    const std::string notAProgram =
        "\x7f"
        "ELF but not really a program\n";
    // The decoded signature line begins with a two-letter algorithm tag, "ED" or "Ed". Only the
    // tag is changed to one that minisign does not use; the key id and signature bytes stay as
    // they were.
    std::string retagged = test::unbase64(lineOf(good, 1));
    retagged.replace(0, 2, "EE");
    std::string deep = "1";
    // Well-formed JSON, 500 arrays deep, so its refusal comes from the depth limit of the reader
    // and not from its syntax.
    for (int i = 0; i < 500; ++i) deep = "[" + deep + "]";

    struct Case {
        std::string name;
        std::function<void()> setUp;  // serves what the case needs
        std::string error;            // a part of the status
        // True for cases that get as far as the download. Problems with the key, the manifest, the
        // signature's form or its trusted comment are found earlier, before the user sees
        // anything.
        bool noticeShown = false;     // failed after the notice
        std::optional<std::string> publicKey = {};
        HttpClientConfig client = {};
    };
    // The returned function runs much later, in the loop over the cases, so it holds its own
    // copies of m and bytes; the parameters are gone by then. Without bytes it serves the normal
    // installer.
    auto offer = [&](std::string m, std::string bytes = {}) {
        return [&, m, bytes] { serve(m, bytes.empty() ? installer : bytes); };
    };
    const std::string noKey;
    // Has the two lines of a .pub file, but four base64 characters with a pad hold just two bytes,
    // far too few for a key.
    const std::string badKey = test::base64("untrusted comment: nothing\nRWQ=\n");
    HttpClientConfig smallDownloads;
    smallDownloads.maxDownloadBytes = 1000;
    HttpClientConfig shortDownloads;
    // The dribbling answer keeps sending data, so it is this limit on the whole download that has
    // to end it.
    shortDownloads.downloadLimitMs = 1500;
    // Each case departs from a good offer in one respect, so that the expected part of the status
    // has a single cause. All manifests are built and signed here, before the first check runs.
    const std::vector<Case> cases = {
        {"another key", offer(manifest("0.4.0", sign(installer, other, "0.4.0"))), "another key"},
        // The maker's genuine signature of an older release, offered as a newer version.
        {"signature of another version",
         offer(manifest("9.9.9", sign(installer, key, "0.2.0")), installer),
         "of version \"0.2.0\", not of the offered 9.9.9"},
        {"signature of another build of the version",
         offer(manifest("0.4.0", sign(installer, key, "0.4.0+nightly"))), "of version"},
        {"signature of another program",
         offer(manifest("0.4.0", sign(installer, key, "0.4.0", false, "othergame"))),
         "not of a release of this program"},
        {"legacy algorithm", offer(manifest("0.4.0", sign(installer, key, "0.4.0", true))),
         "legacy algorithm"},
        {"flipped byte", offer(manifest("0.4.0", good), flipped), "does not verify", true},
        {"edited trusted comment",
         offer(manifest("9.9.9", replaceLine(good, 2, "trusted comment: hollmar 9.9.9"))),
         "trusted comment does not verify"},
        {"truncated signature", offer(manifest("0.4.0", good.substr(0, good.size() / 2))),
         "not a minisign signature"},
        {"signature not base64",
         offer(R"({"version": "0.4.0", "url": ")" + server.url("/dl/setup") +
               R"(", "signature": "%%% not base64 %%%"})"),
         "not base64"},
        {"wrong algorithm tag",
         offer(manifest("0.4.0", replaceLine(good, 1, test::base64(retagged)))),
         "unknown algorithm"},
        {"empty public key", offer(manifest("0.4.0", good)), "no update public key", false, noKey},
        {"public key not minisign", offer(manifest("0.4.0", good)), "not a minisign public key",
         false, badKey},
        {"manifest over the size bound",
         offer(R"({"version": "0.4.0", "notes": ")" + std::string(2 << 20, 'x') + "\"}"),
         "too large"},
        {"manifest nested deeply", offer(R"({"version": "0.4.0", "notes": )" + deep + "}"),
         "not readable JSON"},
        {"manifest not JSON", offer("<html>update</html>"), "not readable JSON"},
        {"version not semver", offer(manifest("0.4", good)), "not a semantic version"},
        {"version missing", offer(R"({"platforms": {}})"), "has no version"},
        {"pub_date yesterday",
         offer(R"({"version": "0.4.0", "pub_date": "yesterday", "url": ")" +
               server.url("/dl/setup") + R"(", "signature": ")" + test::base64(good) + "\"}"),
         "RFC 3339"},
        {"no entry for this target", offer(manifest("0.4.0", good, {}, "darwin-aarch64")),
         "no download for"},
        {"http: address",
         offer(manifest("0.4.0", good,
                        "http://127.0.0.1:" + std::to_string(server.port()) + "/dl/setup")),
         "not an https address"},
        {"another origin's redirect",
         [&] {
             serve(manifest("0.4.0", good, server.url("/dl/moved")), installer);
             // The target is the same server and file under the host name localhost. The host
             // differs from the one in the manifest's address, and that is enough to make it
             // another origin.
             server.on("/dl/moved",
                       TestResponse{302, {{"Location", server.url("/dl/setup", "localhost")}}, ""});
         },
         "redirect to another origin", true},
        {"address of another origin",
         offer(manifest("0.4.0", good, "https://downloads.invalid/setup.exe")), "not allowed",
         true},
        {"download larger than the bound",
         offer(manifest("0.4.0", sign(big, key, "0.4.0")), big),
         "too large",
         true,
         {},
         smallDownloads},
        {"download that keeps dribbling",
         [&] {
             serve(manifest("0.4.0", good), installer);
             // Comes after serve(), since it has to take the place of the installer answer
             // registered there for the same path.
             server.on("/dl/setup",
                       TestResponse{
                           200, {}, std::string(100000, 'z'), TestResponse::Delivery::Dribble, 50});
         },
         "took too long",
         true,
         {},
         shortDownloads},
        {"installer that cannot be started",
         offer(manifest("0.4.0", sign(notAProgram, key, "0.4.0")), notAProgram),
         "installer could not be started", true},
        {"endpoint answers 404",
         [&] { server.on("/updates/hollmar/windows.json", TestResponse{404, {}, "gone"}); },
         "HTTP status 404"},
    };
    for (const Case& c : cases) {
        std::filesystem::remove(record);
        c.setUp();
        const Outcome o = check(c.publicKey, c.client);
        EXPECT_TRUE(o.status.starts_with("error: ")) << c.name << ": " << o.status;
        EXPECT_NE(o.status.find(c.error), std::string::npos) << c.name << ": " << o.status;
        EXPECT_EQ(o.notices.size(), c.noticeShown ? 1u : 0u) << c.name;
        // A notice that was shown must be hidden exactly once after the failure, and without a
        // notice there must be no hide either.
        EXPECT_EQ(o.hides, c.noticeShown ? 1 : 0) << c.name << ": the notice stays up";
        EXPECT_TRUE(downloadsEmpty()) << c.name << ": the download was left behind";
        EXPECT_FALSE(std::filesystem::exists(record)) << c.name << ": an installer ran";
    }
    EXPECT_EQ(system.started, 0);
    EXPECT_TRUE(system.exits.empty());
    // Without a usable key nothing at all is fetched; the bad ones ask only for the manifest.
    EXPECT_EQ(server.requestCount("/updates/hollmar/windows.json"), int(cases.size()) - 2);
}

// An installer the system would not start (on Windows: blocked as unsigned, say) is not
// downloaded again at every start: that version is left alone for a day.
TEST_F(SelfUpdateTest, AVersionWhoseInstallerCouldNotStartWaitsADay) {
    const std::string notAProgram =
        "\x7f"
        "ELF but not really a program\n";
    serve(manifest("0.4.0", sign(notAProgram, key, "0.4.0")), notAProgram);
    EXPECT_NE(check().status.find("installer could not be started"), std::string::npos);
    EXPECT_EQ(server.requestCount("/dl/setup"), 1);

    // The manifest is unchanged. The version is refused before the notice and the download, so the
    // request count for the installer stays at 1.
    Outcome again = check();
    EXPECT_NE(again.status.find("could not be started less than a day ago"), std::string::npos)
        << again.status;
    EXPECT_TRUE(again.notices.empty());
    EXPECT_EQ(server.requestCount("/dl/setup"), 1) << "downloaded again";

    // Another version is tried at once; the note of the failure dates from its time.
    serve(manifest("0.4.1", sign(installer, key, "0.4.1")), installer);
    EXPECT_EQ(check().status, "installing");
    EXPECT_EQ(server.requestCount("/dl/setup"), 2);
    const auto note = downloads / QtUpdateSystem::START_FAILURE_FILE;
    // The note holds the version and the time of the failure in seconds. Two minutes short of the
    // memory span it still counts and two minutes past it no longer does; the margin absorbs the
    // time the test takes. A time in the future is ignored, so a clock that was set back cannot
    // block a version for long.
    for (const auto& [written, waits] : std::vector<std::pair<long long, bool>>{
             {-UpdateSystem::START_FAILURE_MEMORY_S + 120, true},
             {-UpdateSystem::START_FAILURE_MEMORY_S - 120, false},
             {+3600, false},  // ahead of the clock
         }) {
        test::writeFile(note,
                        "0.4.0 " + std::to_string(QDateTime::currentSecsSinceEpoch() + written));
        EXPECT_EQ(system.startFailedRecently("0.4.0"), waits) << written;
        EXPECT_FALSE(system.startFailedRecently("0.4.1"));
    }
}

TEST_F(SelfUpdateTest, TheNextCheckRemovesOnlyLongDoneDownloadFolders) {
    namespace fs = std::filesystem;
    // An earlier run's folder whose installer is long done (with a link to a folder that is
    // not ours inside), one that may still be in use, a name we never make, and a link in
    // our name pointing elsewhere.
    const fs::path outside = scratch.path() / "outside";
    fs::create_directories(outside);
    test::writeFile(outside / "keep", "x");
    const fs::path done = downloads / "hollmar-update-Ab12Cd";
    fs::create_directories(done);
    test::writeFile(done / "hollmar-setup", installer);
    // Removing the folder must delete this link but not follow it; the file "keep" shows at the
    // end whether it did.
    fs::create_directory_symlink(outside, done / "link");
    const fs::path recent = downloads / "hollmar-update-Ef34Gh";
    const fs::path foreign = downloads / "hollmar-update-notes";
    fs::create_directories(recent);
    fs::create_directories(foreign);
    const fs::path linked = downloads / "hollmar-update-Ij56Kl";
    fs::create_directory_symlink(outside, linked);
    const auto now = fs::file_time_type::clock::now();
    const auto age = std::chrono::seconds(QtUpdateSystem::LEFTOVER_AGE_S);
    // Set only now, because creating entries in a folder renews its time. outside is aged as well:
    // seen through the link in our name it looks old enough to remove, so only being a link spares
    // it.
    for (const fs::path& p : {done, foreign, outside})
        fs::last_write_time(p, now - age - std::chrono::seconds(60));
    fs::last_write_time(recent, now - age + std::chrono::seconds(60));

    // Offers the running version, which shows that leftovers are removed even when there is
    // nothing to install.
    serve(manifest("0.3.0", sign(installer, key, "0.3.0")), installer);
    EXPECT_EQ(check().status, "current");
    EXPECT_FALSE(fs::exists(done));
    EXPECT_TRUE(fs::exists(recent));
    EXPECT_TRUE(fs::exists(foreign));
    // Looks at the link itself, while exists would follow it to outside.
    EXPECT_TRUE(fs::is_symlink(linked));
    EXPECT_TRUE(fs::exists(outside / "keep"));
}

TEST_F(SelfUpdateTest, WithoutNetworkTheStatusIsAnError) {
    // A port nothing listens on: the server's, after it has gone.
    std::string origin;
    {
        HttpsTestServer gone;
        origin = gone.origin();
    }
    HttpClientConfig client;
    client.serviceBase = origin;
    client.extraCaCertificates = server.caCertificates();
    QtHttpClient http(client);
    QtScheduler scheduler;
    const WebService web(origin, "https://site.invalid");
    SelfUpdateConfig config;
    config.publicKey = key.setting;
    // Built by hand instead of through check(), because the service is at a dead address and the
    // same object is needed for a second call.
    SelfUpdate update(http, scheduler, system, web, config);
    std::string status;
    update.updateCheck("hollmar", "hollmar", "0.3.0", {},
                       [&](const std::string& s) { status = s; });
    ASSERT_TRUE(QTest::qWaitFor([&] { return !status.empty(); }, 20000));
    EXPECT_TRUE(status.starts_with("error: the update manifest could not be fetched")) << status;
    // The check runs once per run.
    std::string second;
    // The second call on this object must still deliver a status, and an error one, so that a
    // caller waiting for an answer is not left hanging.
    update.updateCheck("hollmar", "hollmar", "0.3.0", {},
                       [&](const std::string& s) { second = s; });
    ASSERT_TRUE(QTest::qWaitFor([&] { return !second.empty(); }, 5000));
    EXPECT_TRUE(second.starts_with("error: ")) << second;
}

}  // namespace
}  // namespace hollmar
