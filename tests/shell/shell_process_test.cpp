// Starts the real hollmar executable.
#include <gtest/gtest.h>

#include <QImage>
#include <QLocalSocket>
#include <QProcess>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>
#include <filesystem>

#include "test_program.h"

namespace hollmar {
namespace {

namespace fs = std::filesystem;

using testing::TestProgram;

TEST(Program, StartFailureEndsWithTheMessageAndANonZeroCode) {
    const struct {
        const char* why;
        QString platform;
    } cases[] = {
        {"no such window system", QStringLiteral("no-such-platform")},
        {"no display to connect to", QStringLiteral("xcb")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        QTemporaryDir home;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("XDG_DATA_HOME"), home.path());
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), c.platform);
        env.remove(QStringLiteral("DISPLAY"));
        env.remove(QStringLiteral("WAYLAND_DISPLAY"));
        QProcess process;
        process.setProcessEnvironment(env);
        process.start(QStringLiteral(HOLLMAR_EXE), {});
        ASSERT_TRUE(process.waitForFinished(30000));
        EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);  // no crash, no abort
        EXPECT_NE(process.exitCode(), 0);
        const QString err = QString::fromUtf8(process.readAllStandardError());
        EXPECT_TRUE(err.startsWith(QStringLiteral("hollmar could not start: ")))
            << err.toStdString();
        EXPECT_GT(err.trimmed().size(), QStringLiteral("hollmar could not start: ").size());
    }
}

TEST(Program, DebugChannelAnswersWhenTheSwitchIsOn) {
    TestProgram program("1");
    ASSERT_TRUE(program.openChannel())
        << "no debug channel at " << program.socketName().toStdString();

    const nlohmann::json pong = program.ask("ping");
    EXPECT_EQ(pong["ok"], true);
    EXPECT_EQ(pong["reply"], "pong");
    EXPECT_EQ(pong["version"], "0.3.0");

    QTemporaryDir out;
    const std::string png = out.filePath(QStringLiteral("window.png")).toStdString();
    const nlohmann::json shot =
        program.ask(nlohmann::json{{"cmd", "screenshot"}, {"arg", png}, {"id", 1}}.dump());
    EXPECT_EQ(shot["ok"], true) << shot.dump();
    EXPECT_EQ(shot["id"], 1);
    const QImage image(QString::fromStdString(png));
    ASSERT_FALSE(image.isNull());
    EXPECT_EQ(image.size(), QSize(1100, 800));
    // The window as the player sees it (the main menu by now), not a blank surface.
    QSet<QRgb> colours;
    for (int y = 0; y < image.height(); y += 8)
        for (int x = 0; x < image.width(); x += 8) colours.insert(image.pixel(x, y));
    EXPECT_GT(colours.size(), 50);

    EXPECT_EQ(program.ask("screenshot")["ok"], false);
    EXPECT_EQ(program.ask("teleport")["error"], "unknown command: teleport");
    // Whether the engine answers on its worker thread.
    const nlohmann::json engine = program.ask("engine");
    EXPECT_EQ(engine["ok"], true) << engine.dump();
    EXPECT_EQ(engine["usingWorker"], true) << engine.dump();
}

TEST(Program, NoDebugChannelWithoutTheSwitch) {
    for (const std::optional<std::string>& value :
         {std::optional<std::string>(), std::optional<std::string>("0"),
          std::optional<std::string>("true")}) {
        SCOPED_TRACE(value.value_or("(absent)"));
        TestProgram program(value);
        ASSERT_TRUE(program.process().waitForStarted(10000));
        // Long enough for the window to be up and a channel to be opened.
        QTest::qWait(1500);
        ASSERT_EQ(program.process().state(), QProcess::Running)
            << program.process().readAllStandardError().toStdString();
        EXPECT_TRUE(fs::exists(program.dataFolder() / "store.sqlite3"));
        QLocalSocket socket;
        socket.connectToServer(program.socketName());
        EXPECT_FALSE(socket.waitForConnected(300));
        EXPECT_FALSE(fs::exists(program.socketName().toStdString()));
    }
}

// Another start of the program with the same data folder, as a double click would.
class AnotherStart {
  public:
    explicit AnotherStart(const fs::path& dataFolder) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("XDG_DATA_HOME"),
                   QString::fromStdString(dataFolder.parent_path().string()));
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        process.setProcessEnvironment(env);
        process.start(QStringLiteral(HOLLMAR_EXE), {});
    }
    ~AnotherStart() {
        if (process.state() != QProcess::NotRunning) {
            process.kill();
            process.waitForFinished(5000);
        }
    }
    // It ended by itself, cleanly, within `ms`.
    bool endedCleanly(int ms = 15000) {
        if (process.state() != QProcess::NotRunning && !process.waitForFinished(ms)) return false;
        return process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
    }
    QProcess process;
};

// One copy a user session: a second start brings the running window to the front and ends
// without opening the store; once the first has ended, closed or killed, the next start runs.
TEST(Program, ASecondStartShowsTheRunningWindowAndEnds) {
    TestProgram first;
    ASSERT_TRUE(first.startWithChannel());
    ASSERT_EQ(first.ask("window hide")["visible"], false);
    {
        AnotherStart second(first.dataFolder());
        EXPECT_TRUE(second.endedCleanly()) << second.process.readAllStandardError().toStdString();
    }
    EXPECT_TRUE(QTest::qWaitFor([&] { return first.ask("window")["visible"] == true; }, 5000));
    // The first copy still runs and holds its debug channel (a second copy would have taken
    // the channel's socket over).
    EXPECT_EQ(first.process().state(), QProcess::Running);
    QLocalSocket socket;
    ASSERT_TRUE(first.connect(socket, 5000));
    EXPECT_EQ(testing::ask(socket, "ping", 5000)["reply"], "pong");
    socket.abort();

    // Ended by force (a crash): the lock goes with the process; the next start runs.
    first.stop();
    first.start();
    ASSERT_TRUE(first.openChannel());
    EXPECT_EQ(first.ask("ping")["reply"], "pong");
    ASSERT_TRUE(first.close());
    first.start();
    ASSERT_TRUE(first.openChannel());
    EXPECT_EQ(first.ask("ping")["reply"], "pong");
}

// Two starts at the same moment: one runs, the other ends.
TEST(Program, TwoStartsAtOnceLeaveOneRunning) {
    TestProgram program;
    ASSERT_TRUE(program.storeDebugSwitch("1"));
    AnotherStart a(program.dataFolder()), b(program.dataFolder());
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            return a.process.state() == QProcess::NotRunning ||
                   b.process.state() == QProcess::NotRunning;
        },
        20000));
    AnotherStart& ended = a.process.state() == QProcess::NotRunning ? a : b;
    AnotherStart& running = &ended == &a ? b : a;
    EXPECT_TRUE(ended.endedCleanly(0));
    QTest::qWait(1500);
    EXPECT_EQ(running.process.state(), QProcess::Running);
    QLocalSocket socket;
    ASSERT_TRUE(program.connect(socket, 10000));
    EXPECT_EQ(testing::ask(socket, "ping", 5000)["reply"], "pong");
}

}  // namespace
}  // namespace hollmar
