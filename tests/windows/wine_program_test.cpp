// The Windows program as a player on Windows meets it, run under Wine from this Linux
// build: hollmar.exe from its payload folder (the windows-qt build's runtime folder) on the
// windows platform plug-in with a real window on an X display (Xvfb), driven through its
// debug channel, the named pipe, by hollmar-pipe-relay.exe; and hollmar-loopback.exe
// syncing a player key with the reference service (this machine's own build) over
// Windows' TLS. windows/test-windows runs it with:
//   HOLLMAR_WINDOWS_PAYLOAD  the payload folder
//   HOLLMAR_WINDOWS_BUILD    the windows-qt build folder (relay, loopback program)
//   HOLLMAR_MINGW_PREFIX     the MinGW Qt prefix (DLLs for programs outside the payload)
//   WINEPREFIX, HOLLMAR_WINE_DISPLAY  the Wine prefix and the X display its windows use
//   HOLLMAR_WINDOWS_SHOTS    where the main-menu screenshot is kept
#include <gtest/gtest.h>
#include <pwd.h>
#include <unistd.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <vector>

#include "hollmar/game/save_data.h"
#include "hollmar/platform/sqlite_key_value_store.h"
#include "service_process.h"
#include "test_program.h"
#include "wine_channel.h"

namespace hollmar {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

constexpr int WAIT_MS = 60000;  // a Wine start is slower than a native one

using wine::env;

std::string windowsPath(const QString& path) {
    return wine::zPath(path).toStdString();
}

// %LOCALAPPDATA%\hollmar of the Wine prefix's user (WINEUSERNAME when set, as
// windows/test-windows does, else the login name), seen from Linux.
fs::path dataFolder() {
    const passwd* pw = getpwuid(getuid());
    const std::u16string user =
        env("WINEUSERNAME").isEmpty()
            ? QString::fromLocal8Bit(pw ? pw->pw_name : "root").toStdU16String()
            : env("WINEUSERNAME").toStdU16String();
    return fs::path(env("WINEPREFIX").toStdU16String()) / "drive_c" / "users" / fs::path(user) /
           "AppData" / "Local" / "hollmar";
}

// One Windows program under Wine and its debug channel.
class WineProgram {
  public:
    // fromPrefix: the program takes its Qt DLLs from the MinGW prefix (false: it brings its
    // own, as the payload does).
    WineProgram(QString exe, bool fromPrefix) : exe_(std::move(exe)), fromPrefix_(fromPrefix) {}
    ~WineProgram() { stop(); }

    void setEnv(const QString& name, const QString& value) { extra_.insert(name, value); }

    void start() {
        QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
        e.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("windows"));
        e.insert(extra_);
        process_.setProcessEnvironment(e);
        QStringList args;
        if (fromPrefix_) args << QStringLiteral("--qt=") + env("HOLLMAR_MINGW_PREFIX");
        args << exe_;
        started_.start();
        process_.start(wine::runner(), args);
    }

    // Opens the channel; the time from start() to the first answer is kept.
    bool openChannel() {
        const bool open = channel_.open();
        firstAnswerMs_ = started_.elapsed();
        return open;
    }

    json ask(const std::string& line) { return channel_.ask(line); }

    // Closes the window through the channel; true when the program then ends with code 0.
    bool close() {
        return channel_.close() && process_.waitForFinished(WAIT_MS) &&
               process_.exitStatus() == QProcess::NormalExit && process_.exitCode() == 0;
    }

    void stop() {
        channel_.stop();
        if (process_.state() != QProcess::NotRunning) {
            process_.kill();
            process_.waitForFinished(5000);
        }
    }

    qint64 firstAnswerMs() const { return firstAnswerMs_; }
    QString errors() { return QString::fromLocal8Bit(process_.readAllStandardError()); }

  private:
    QString exe_;
    bool fromPrefix_;
    QProcessEnvironment extra_;
    QProcess process_;
    wine::Channel channel_{WAIT_MS};
    QElapsedTimer started_;
    qint64 firstAnswerMs_ = -1;
};

class WineProgramTest : public ::testing::Test {
  protected:
    void SetUp() override {
        for (const char* name : {"HOLLMAR_WINDOWS_PAYLOAD", "HOLLMAR_WINDOWS_BUILD",
                                 "HOLLMAR_MINGW_PREFIX", "WINEPREFIX", "HOLLMAR_WINE_DISPLAY"})
            if (env(name).isEmpty()) GTEST_SKIP() << name << " is not set: run windows/test-windows";
        fs::create_directories(dataFolder());
        SqliteKeyValueStore store(dataFolder() / "store.sqlite3");
        ASSERT_TRUE(store.set("hollmar.debug", "1"));
    }
};

// The "hollmar" logo's ink on the main menu: the bright warm pixels of the first such block of
// rows below the top bar, from the middle out to where a gap wider than between two of its
// letters begins (so snowflakes beside it stay out).
struct Ink {
    QRect box;
    std::vector<bool> mask;  // box.width() * box.height()
};

Ink titleInk(const QImage& image) {
    // The logo is bright and warm; snowflakes of the winter season are bright and cool.
    const auto bright = [&](int x, int y) {
        const QRgb p = image.pixel(x, y);
        return qGray(p) > 160 && qRed(p) - qBlue(p) >= 15;
    };
    const int left = 300, right = 800, middle = 550;
    const auto rowInk = [&](int y) {
        int n = 0;
        for (int x = left; x < right; ++x) n += bright(x, y);
        return n;
    };
    int top = 50;
    while (top < 300 && rowInk(top) < 20) ++top;
    int bottom = top;
    while (bottom < 300 && rowInk(bottom + 1) > 0) ++bottom;
    const auto columnInk = [&](int x) {
        for (int y = top; y <= bottom; ++y)
            if (bright(x, y)) return true;
        return false;
    };
    const auto reach = [&](int step) {
        int x = middle, last = middle;
        for (; x > left && x < right && std::abs(x - last) <= 12; x += step)
            if (columnInk(x)) last = x;
        return last;
    };
    Ink ink;
    ink.box = QRect(QPoint(reach(-1), top), QPoint(reach(1), bottom));
    for (int y = ink.box.top(); y <= ink.box.bottom(); ++y)
        for (int x = ink.box.left(); x <= ink.box.right(); ++x) ink.mask.push_back(bright(x, y));
    return ink;
}

// Intersection over union of two logos' ink, laid over each other as well as a shift of up
// to three pixels allows (0 when their boxes differ by more than a few pixels: another font
// sets another width).
double titleOverlap(const Ink& a, const Ink& b) {
    if (std::abs(a.box.width() - b.box.width()) > 6 || std::abs(a.box.height() - b.box.height()) > 6)
        return 0.0;
    const auto at = [](const Ink& ink, int x, int y) {
        return x >= 0 && y >= 0 && x < ink.box.width() && y < ink.box.height() &&
               ink.mask[std::size_t(y * ink.box.width() + x)];
    };
    double best = 0.0;
    for (int dy = -3; dy <= 3; ++dy)
        for (int dx = -3; dx <= 3; ++dx) {
            int both = 0, either = 0;
            for (int y = 0; y < a.box.height(); ++y)
                for (int x = 0; x < a.box.width(); ++x) {
                    const bool inA = at(a, x, y), inB = at(b, x + dx, y + dy);
                    both += inA && inB;
                    either += inA || inB;
                }
            if (either) best = std::max(best, double(both) / either);
        }
    return best;
}

// The main menu of this machine's own build (offscreen), drawn in the packaged font: taken
// again until its title stands still (the splash has gone and nothing moves in).
QImage nativeMenu(const QString& png) {
    testing::TestProgram native("1");
    if (!native.openChannel()) return {};
    QImage last;
    QElapsedTimer waited;
    waited.start();
    while (waited.elapsed() < WAIT_MS) {
        native.ask(json{{"cmd", "screenshot"}, {"arg", png.toStdString()}}.dump());
        const QImage shot(png);
        if (!last.isNull() && titleInk(shot).box.width() > 100 &&
            titleOverlap(titleInk(shot), titleInk(last)) > 0.99)
            return shot;
        last = shot;
        QTest::qWait(200);
    }
    return last;
}

json playMoves(WineProgram& program, std::initializer_list<const char*> moves) {
    json last;
    for (const char* m : moves) {
        last = program.ask(std::string("move ") + m);
        EXPECT_EQ(last["ok"], true) << m << ": " << last.dump();
    }
    return last;
}

TEST_F(WineProgramTest, PayloadProgramPlaysToMateAndResumesTheUnfinishedGameAfterARestart) {
    const QString exe = env("HOLLMAR_WINDOWS_PAYLOAD") + "/hollmar.exe";
    {
        WineProgram program(exe, false);
        program.start();
        ASSERT_TRUE(program.openChannel()) << program.errors().toStdString();
        std::printf("windows: hollmar.exe under Wine answered its first ping %lld ms after start\n",
                    static_cast<long long>(program.firstAnswerMs()));
        const json pong = program.ask("ping");
        EXPECT_EQ(pong["reply"], "pong");
        EXPECT_EQ(pong["version"], "0.3.0");

        const QString shots = env("HOLLMAR_WINDOWS_SHOTS").isEmpty() ? QDir::tempPath()
                                                                     : env("HOLLMAR_WINDOWS_SHOTS");
        const QString png = shots + "/main-menu-under-wine.png";
        QFile::remove(png);
        ASSERT_EQ(program.ask("screen")["screen"], "menu");
        // The title's glyphs are the packaged font's: they cover those of this machine's own
        // build (a fallback font's glyphs would not). The picture is taken again until they
        // do (the splash fades first) or the time is up.
        const QImage native = nativeMenu(shots + "/main-menu-native.png");
        ASSERT_EQ(native.size(), QSize(1100, 800));
        const Ink nativeTitle = titleInk(native);
        QImage image;
        Ink windowsTitle;
        double overlap = 0.0;
        int shotsTaken = 0;
        QElapsedTimer waited;
        waited.start();
        do {
            if (shotsTaken++ > 0) QTest::qWait(250);
            const json shot =
                program.ask(json{{"cmd", "screenshot"}, {"arg", windowsPath(png)}}.dump());
            ASSERT_EQ(shot["ok"], true) << shot.dump();
            image = QImage(png);
            ASSERT_FALSE(image.isNull()) << png.toStdString();
            windowsTitle = titleInk(image);
            overlap = titleOverlap(windowsTitle, nativeTitle);
        } while (overlap <= 0.7 && waited.elapsed() < 30000);
        EXPECT_EQ(image.size(), QSize(1100, 800));
        std::printf("windows: main menu under Wine in %s\n", png.toStdString().c_str());
        std::printf(
            "windows: the title (%dx%d px) covers the native build's (%dx%d px) by %.2f "
            "(picture %d, %.1f s after the first)\n",
            windowsTitle.box.width(), windowsTitle.box.height(), nativeTitle.box.width(),
            nativeTitle.box.height(), overlap, shotsTaken, waited.elapsed() / 1000.0);
        EXPECT_GT(overlap, 0.7);

        // A game with a friend to mate, as the player taps it.
        ASSERT_EQ(program.ask("start friend")["ok"], true);
        playMoves(program, {"f2f3", "e7e5", "g2g4", "d8h4"});
        const json state = program.ask("state")["state"];
        EXPECT_EQ(state["ended"], true) << state.dump();
        std::printf("windows: a game played to mate under Wine: %s\n", state["status"].dump().c_str());

        // Another, left unfinished.
        ASSERT_EQ(program.ask("start friend")["ok"], true);
        playMoves(program, {"e2e4", "e7e5", "g1f3"});
        ASSERT_TRUE(program.close()) << program.errors().toStdString();
    }
    {
        // The unfinished game is in the player's store, where the program keeps it.
        SqliteKeyValueStore store(dataFolder() / "store.sqlite3");
        const SaveRecord saved = loadSave(store);
        ASSERT_TRUE(saved.game.has_value())
            << "no game in " << (dataFolder() / "store.sqlite3").string();
        EXPECT_EQ(saved.game->mode, "friend");
        EXPECT_EQ(saved.game->moves, (std::vector<std::string>{"e2e4", "e7e5", "g1f3"}));
    }
    {
        WineProgram program(exe, false);
        program.start();
        ASSERT_TRUE(program.openChannel()) << program.errors().toStdString();
        EXPECT_EQ(program.ask("screen")["screen"], "menu");
        ASSERT_EQ(program.ask("press resume")["ok"], true);
        const json state = program.ask("state")["state"];
        EXPECT_EQ(state["moves"], json::array({"e2e4", "e7e5", "g1f3"})) << state.dump();
        EXPECT_EQ(state["ended"], false);
        std::printf("windows: the unfinished game resumed after a restart: %s\n",
                    state["fen"].dump().c_str());
        ASSERT_TRUE(program.close());
    }
}

TEST_F(WineProgramTest, PlayerKeyIsMadeAndSyncedOverWindowsTls) {
    test::ServiceProcess service;
    ASSERT_TRUE(service.start()) << service.log().toStdString();
    WineProgram program(env("HOLLMAR_WINDOWS_BUILD") + "/tests/support/hollmar-loopback.exe", true);
    program.setEnv("HOLLMAR_TEST_SERVICE", QString::fromStdString(service.origin()));
    program.setEnv("HOLLMAR_TEST_CA", wine::zPath(service.caFile()));
    program.start();
    ASSERT_TRUE(program.openChannel()) << program.errors().toStdString();

    const json made = program.ask("layer.makekey");
    ASSERT_EQ(made["keyOn"], true) << made.dump();
    json key;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            key = program.ask("layer.key");
            return key["syncing"] == false && key["outcome"] == "ok" && key["dirty"] == false;
        },
        WAIT_MS))
        << key.dump() << "\n"
        << service.log().toStdString();
    std::printf("windows: key %s synced over HTTPS (Schannel) with the service at %s\n",
                key["key"].dump().c_str(), service.origin().c_str());
    ASSERT_TRUE(program.close());
}

}  // namespace
}  // namespace hollmar
