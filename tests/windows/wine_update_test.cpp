// A player's whole path with the Windows program under Wine, as windows/test-update sets it
// up: the real installer (hollmar-0.3.0-setup.exe around the payload folder) installs into
// %LOCALAPPDATA%\Programs\hollmar, the installed hollmar.exe starts from there and plays,
// the uninstaller removes the program and keeps the player's store; then the installed
// 0.3.0 (the loopback build of the program as hollmar.exe, so it takes the service, its CA
// and the update key from HOLLMAR_TEST_* variables) meets the reference service on loopback
// HTTPS offering 0.4.0 signed with scripts/release: a tampered download is refused and the
// game plays on; the signed one is installed over it and the game comes back as 0.4.0 with
// the store as it was. All under a Windows user name with non-ASCII letters and a space.
//   HOLLMAR_WINDOWS_PAYLOAD   the payload folder inside the real installer
//   HOLLMAR_WINDOWS_SETUP     the real installer (0.3.0)
//   HOLLMAR_WINDOWS_SETUP_LOOPBACK, HOLLMAR_WINDOWS_SETUP_NEXT
//                             0.3.0 and 0.4.0 installers of the loopback payload
//   HOLLMAR_WINDOWS_BUILD     the windows-qt build folder (the pipe relay)
//   WINEPREFIX, WINEUSERNAME, HOLLMAR_WINE_DISPLAY  a fresh prefix made for that user
#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <cstdio>
#include <filesystem>
#include <map>
#include <nlohmann/json.hpp>

#include "hollmar/game/game_controller.h"
#include "hollmar/game/save_data.h"
#include "hollmar/platform/sqlite_key_value_store.h"
#include "service_process.h"
#include "wine_channel.h"

namespace hollmar {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

constexpr int WAIT_MS = 120000;  // a Wine start, an install of some 30 MB: slow, not stuck

using wine::env;
using wine::zPath;

QByteArray readAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QByteArray sha256(const QString& path) {
    return QCryptographicHash::hash(readAll(path), QCryptographicHash::Sha256).toHex();
}

QProcessEnvironment wineEnv() {
    QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
    e.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("windows"));
    // wine-run takes a zone-name TZ through cmd, which splits a path with a space.
    e.remove(QStringLiteral("TZ"));
    return e;
}

// Runs a Windows program to its end; its exit code (-1: did not end in time).
int runToEnd(const QStringList& args, QString* out = nullptr, int ms = WAIT_MS) {
    QProcess p;
    p.setProcessEnvironment(wineEnv());
    p.start(wine::runner(), args);
    if (!p.waitForFinished(ms)) {
        p.kill();
        p.waitForFinished(5000);
        return -1;
    }
    if (out) *out = QString::fromLocal8Bit(p.readAllStandardOutput());
    return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
}

QString registered(const char* value) {
    QString out;
    runToEnd({QStringLiteral("reg"), QStringLiteral("query"),
              QStringLiteral("HKCU\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\hollmar"),
              QStringLiteral("/v"), QString::fromLatin1(value)},
             &out);
    return out;
}

// The debug channel of the hollmar.exe running in the prefix.
class Channel : public wine::Channel {
  public:
    Channel() : wine::Channel(WAIT_MS) {}
    bool open() { return wine::Channel::open(wineEnv()); }
};

// Whether a Windows program of this prefix whose command line ends in `tail` (lower case)
// is running: one started by another program (the installer starts the game) has no
// process here to wait on.
bool runningInPrefix(const QByteArray& tail) {
    const QByteArray prefix = "WINEPREFIX=" + env("WINEPREFIX").toLocal8Bit();
    for (const QFileInfo& proc :
         QDir(QStringLiteral("/proc")).entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        bool number = false;
        proc.fileName().toInt(&number);
        if (!number || !readAll(proc.filePath() + "/cmdline").toLower().contains(tail)) continue;
        for (const QByteArray& variable : readAll(proc.filePath() + "/environ").split('\0'))
            if (variable == prefix) return true;
    }
    return false;
}

class WineUpdateTest : public ::testing::Test {
  protected:
    void SetUp() override {
        for (const char* name : {"HOLLMAR_WINDOWS_PAYLOAD", "HOLLMAR_WINDOWS_SETUP", "HOLLMAR_WINDOWS_SETUP_LOOPBACK",
                                 "HOLLMAR_WINDOWS_SETUP_NEXT", "HOLLMAR_WINDOWS_BUILD", "WINEPREFIX",
                                 "WINEUSERNAME", "HOLLMAR_WINE_DISPLAY"})
            if (env(name).isEmpty()) GTEST_SKIP() << name << " is not set: run windows/test-update";
        user = env("WINEUSERNAME");
        home = env("WINEPREFIX") + "/drive_c/users/" + user;
        local = home + "/AppData/Local";
        install = local + "/Programs/hollmar";
        data = local + "/hollmar";
        winInstall = "C:\\users\\" + user + "\\AppData\\Local\\Programs\\hollmar";
    }

    // The Windows program as a Windows path in the install folder.
    QString installed(const char* file) const { return winInstall + "\\" + QString::fromLatin1(file); }

    fs::path storePath() const { return fs::path((data + "/store.sqlite3").toStdU16String()); }

    // The player's store as the game left it: its game in progress and its wallet.
    std::map<std::string, std::string> playerState() {
        SqliteKeyValueStore store(storePath());
        std::map<std::string, std::string> state;
        for (const std::string& key : store.keys())
            if (key == SAVE_KEY || key.starts_with("orvane.om.")) state[key] = store.get(key).value_or("");
        return state;
    }

    void installWith(const QString& setup) {
        QElapsedTimer t;
        t.start();
        ASSERT_EQ(runToEnd({setup, QStringLiteral("/P")}), 0) << setup.toStdString();
        std::printf("update test: %s (%lld bytes) installed with /P in %.1f s into %s\n",
                    QFileInfo(setup).fileName().toStdString().c_str(),
                    static_cast<long long>(QFileInfo(setup).size()), t.elapsed() / 1000.0,
                    winInstall.toStdString().c_str());
    }

    void uninstall() {
        ASSERT_EQ(runToEnd({installed("uninstall.exe"), QStringLiteral("/S")}), 0);
        // The uninstaller runs on from a copy of itself in the temporary folder.
        EXPECT_TRUE(QTest::qWaitFor([&] { return !QFileInfo::exists(install); }, WAIT_MS))
            << "left behind: " << QDir(install).entryList().join(' ').toStdString();
        EXPECT_FALSE(QFileInfo::exists(home + "/AppData/Roaming/Microsoft/Windows/Start Menu/Programs/hollmar.lnk"));
        EXPECT_FALSE(registered("DisplayVersion").contains(QStringLiteral("REG_SZ")));
    }

    QString user, home, local, install, data, winInstall;
};

TEST_F(WineUpdateTest, InstallPlayUpdateAndUninstallUnderANonAsciiUserName) {
    // The user's folders carry the name: the prefix was made for this user.
    ASSERT_TRUE(QFileInfo::exists(local)) << local.toStdString();
    std::printf("update test: Windows user \"%s\", its local folder %s\n", user.toStdString().c_str(),
                local.toStdString().c_str());

    // 1. The real installer: the payload lands, with entry, registration and uninstaller.
    installWith(env("HOLLMAR_WINDOWS_SETUP"));
    const QDir payload(env("HOLLMAR_WINDOWS_PAYLOAD"));
    int files = 0;
    QDirIterator it(payload.path(), QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString f = it.next();
        EXPECT_EQ(sha256(install + "/" + payload.relativeFilePath(f)), sha256(f)) << f.toStdString();
        ++files;
    }
    EXPECT_TRUE(QFileInfo::exists(install + "/uninstall.exe"));
    EXPECT_TRUE(QFileInfo::exists(home + "/AppData/Roaming/Microsoft/Windows/Start Menu/Programs/hollmar.lnk"));
    EXPECT_TRUE(registered("DisplayVersion").contains(QStringLiteral("0.3.0")));
    EXPECT_TRUE(registered("InstallLocation").contains(QStringLiteral("Programs\\hollmar")));
    std::printf("update test: installed %d payload files, Start menu entry and uninstall registration\n", files);

    // 2. Started from the install folder: it answers, plays, and keeps its store under the
    // user's name. Debug mode (the channel) is on in the store from the start.
    ASSERT_TRUE(QDir().mkpath(data));
    ASSERT_TRUE(SqliteKeyValueStore(storePath()).set(DEBUG_KEY, "1"));
    {
        QProcess game;
        game.setProcessEnvironment(wineEnv());
        game.start(wine::runner(), {installed("hollmar.exe")});
        Channel channel;
        ASSERT_TRUE(channel.open());
        const json pong = channel.ask("ping");
        EXPECT_EQ(pong["version"], "0.3.0") << pong.dump();
        ASSERT_EQ(channel.ask("start friend")["ok"], true);
        for (const char* m : {"e2e4", "e7e5", "g1f3"}) EXPECT_EQ(channel.ask(std::string("move ") + m)["ok"], true);
        EXPECT_EQ(channel.ask("layer.gems 300")["gems"], 300);
        ASSERT_TRUE(channel.close());
        ASSERT_TRUE(game.waitForFinished(WAIT_MS));
        EXPECT_EQ(game.exitCode(), 0);
    }
    const auto before = playerState();
    ASSERT_EQ(before.size(), 2u) << "a game in progress and the wallet";
    std::printf("update test: hollmar.exe started from %s answered as 0.3.0; a game left in progress and "
                "300 gems in the wallet of %s\n",
                winInstall.toStdString().c_str(), (data + "/store.sqlite3").toStdString().c_str());

    // 3. Uninstalled: exactly the installed files go, the store stays.
    uninstall();
    EXPECT_EQ(playerState(), before);
    std::printf("update test: uninstalled; the store in %s kept as it was\n", data.toStdString().c_str());

    // 4. The installed 0.3.0 of the update: the loopback build, not in debug mode (debug
    // mode skips the update check).
    installWith(env("HOLLMAR_WINDOWS_SETUP_LOOPBACK"));
    ASSERT_TRUE(SqliteKeyValueStore(storePath()).remove(DEBUG_KEY));
    const QByteArray oldProgram = sha256(install + "/hollmar.exe");

    // The maker's side: a key made now, 0.4.0 signed by scripts/release and served.
    QTemporaryDir maker;
    test::ServiceProcess service;
    const QString dist = service.root() + "/updates/hollmar";
    ASSERT_TRUE(QDir().mkpath(dist));
    ASSERT_TRUE(service.start()) << service.log().toStdString();
    const QString setup = dist + "/hollmar-0.4.0-setup.exe";
    ASSERT_TRUE(QFile::copy(env("HOLLMAR_WINDOWS_SETUP_NEXT"), setup));
    QProcess release;
    release.start(QStringLiteral(SOURCE_DIR "/scripts/release"),
                  {"keygen", maker.filePath("keys"), "--no-password"});
    ASSERT_TRUE(release.waitForFinished(30000));
    const QString pubkey = QString::fromUtf8(release.readAllStandardOutput()).trimmed();
    ASSERT_EQ(pubkey.size(), 152);
    release.start(QStringLiteral(SOURCE_DIR "/scripts/release"),
                  {"sign", "--key", maker.filePath("keys/hollmar-update.key"), "--installer", setup, "--version",
                   "0.4.0", "--url", QString::fromStdString(service.origin()) + "/updates/hollmar/hollmar-0.4.0-setup.exe",
                   "--out", dist + "/windows.json"});
    ASSERT_TRUE(release.waitForFinished(30000));
    ASSERT_EQ(release.exitCode(), 0) << release.readAllStandardError().toStdString();
    const QByteArray genuine = readAll(setup);

    // The player's own %LOCALAPPDATA%\hollmar\update, never the (possibly shared) %TEMP%.
    const QString updates = data + "/update";
    const auto downloads = [&] {
        return QDir(updates).entryList({QStringLiteral("hollmar-update-*")}, QDir::Dirs | QDir::NoDotAndDotDot);
    };
    const auto startGame = [&](QProcess& game, const QString& events, bool debugNext) {
        QProcessEnvironment e = wineEnv();
        e.insert("HOLLMAR_TEST_SERVICE", QString::fromStdString(service.origin()));
        e.insert("HOLLMAR_TEST_CA", zPath(service.caFile()));
        e.insert("HOLLMAR_TEST_PUBKEY", pubkey);
        e.insert("HOLLMAR_TEST_EVENTS", zPath(events));
        if (debugNext) e.insert("HOLLMAR_TEST_DEBUG_NEXT", "1");
        game.setProcessEnvironment(e);
        game.start(wine::runner(), {installed("hollmar.exe")});
    };

    // 5. A tampered installer: refused before anything runs; the game plays on.
    {
        QByteArray tampered = genuine;
        tampered[tampered.size() / 2] = char(tampered[tampered.size() / 2] ^ 0x01);
        QFile f(setup);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        ASSERT_EQ(f.write(tampered), tampered.size());
        f.close();
        const QString events = maker.filePath("events-tampered.txt");
        QProcess game;
        startGame(game, events, false);
        EXPECT_TRUE(QTest::qWaitFor([&] { return readAll(events) == "notice\ngone\n"; }, WAIT_MS))
            << "events: " << readAll(events).toStdString() << "\n"
            << service.log().toStdString();
        EXPECT_FALSE(game.waitForFinished(3000)) << "the game ended";
        EXPECT_EQ(game.state(), QProcess::Running);
        EXPECT_EQ(sha256(install + "/hollmar.exe"), oldProgram);
        EXPECT_TRUE(registered("DisplayVersion").contains(QStringLiteral("0.3.0")));
        EXPECT_TRUE(downloads().isEmpty()) << downloads().join(' ').toStdString();
        EXPECT_TRUE(service.log().contains(QStringLiteral("hollmar-0.4.0-setup.exe")));
        std::printf("update test: tampered 0.4.0 refused: the notice came and went, no installer ran, "
                    "0.3.0 plays on\n");
        runToEnd({QStringLiteral("taskkill"), QStringLiteral("/F"), QStringLiteral("/IM"), QStringLiteral("hollmar.exe")});
        EXPECT_TRUE(game.waitForFinished(WAIT_MS));
    }
    EXPECT_EQ(playerState(), before);

    // 6. The signed one: downloaded into the player's update folder, verified, installed
    // over the running game once it has ended, and the game started again.
    {
        QFile f(setup);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        ASSERT_EQ(f.write(genuine), genuine.size());
        f.close();
        const QString events = maker.filePath("events-signed.txt");
        QProcess game;
        startGame(game, events, true);
        ASSERT_TRUE(game.waitForFinished(WAIT_MS)) << "0.3.0 did not end for the update";
        EXPECT_EQ(game.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(game.exitCode(), 0);
        EXPECT_EQ(readAll(events), "notice\n");
        ASSERT_EQ(downloads().size(), 1) << "no download folder in " << updates.toStdString();
        std::printf("update test: 0.3.0 verified the download in %s/%s, started the installer with /P /UPDATE "
                    "and ended with 0\n",
                    updates.toStdString().c_str(), downloads().front().toStdString().c_str());

        // The installer starts the new game itself; it finds debug mode on (set by 0.3.0).
        Channel channel;
        ASSERT_TRUE(channel.open()) << "the updated game did not come back";
        const json pong = channel.ask("ping");
        ASSERT_EQ(pong["version"], "0.4.0") << pong.dump();
        EXPECT_TRUE(registered("DisplayVersion").contains(QStringLiteral("0.4.0")));
        EXPECT_NE(sha256(install + "/hollmar.exe"), oldProgram);
        const QByteArray updated = "\\programs\\hollmar\\hollmar.exe";
        ASSERT_TRUE(runningInPrefix(updated)) << "its process is not found to wait for";
        ASSERT_TRUE(channel.close());
        // The game ends once the window is closed; then its store can be read here.
        EXPECT_TRUE(QTest::qWaitFor([&] { return !runningInPrefix(updated); }, WAIT_MS))
            << "the updated game did not end";
        EXPECT_EQ(playerState(), before);
        std::printf("update test: updated from 0.3.0 to 0.4.0: the game answers as %s, its game in "
                    "progress and wallet unchanged\n",
                    pong["version"].dump().c_str());
    }

    // 7. The updated game resumes the game in progress.
    {
        QProcess game;
        game.setProcessEnvironment(wineEnv());
        game.start(wine::runner(), {installed("hollmar.exe")});
        Channel channel;
        ASSERT_TRUE(channel.open());
        ASSERT_EQ(channel.ask("press resume")["ok"], true);
        const json state = channel.ask("state")["state"];
        EXPECT_EQ(state["moves"], json::array({"e2e4", "e7e5", "g1f3"})) << state.dump();
        ASSERT_TRUE(channel.close());
        EXPECT_TRUE(game.waitForFinished(WAIT_MS));
    }

    // 8. And uninstalled again: the store stays.
    uninstall();
    EXPECT_TRUE(fs::exists(storePath()));
    std::printf("update test: 0.4.0 uninstalled; the store kept\n");
}

}  // namespace
}  // namespace hollmar
