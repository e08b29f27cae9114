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

}  // namespace
}  // namespace hollmar
