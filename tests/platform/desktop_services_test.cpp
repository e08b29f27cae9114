#include "hollmar/platform/desktop_services.h"

#include <gtest/gtest.h>

#include <QClipboard>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QObject>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

#ifdef _WIN32
#include <windows.h>
#endif

namespace hollmar {
namespace {

// Stands in for the system's handlers, so nothing really opens.
class UrlRecorder : public QObject {
    Q_OBJECT
  public:
    QList<QUrl> opened;
  public slots:
    void open(const QUrl& url) { opened.append(url); }
};

TEST(OpenUrl, OpensOnlyTheFourSchemes) {
    UrlRecorder recorder;
    const char* schemes[] = {"http",       "https", "mailto",  "tel", "file",
                             "javascript", "data",  "hollmar", "ftp"};
    for (const char* scheme : schemes)
        QDesktopServices::setUrlHandler(QString::fromLatin1(scheme), &recorder, "open");

    for (const char* address :
         {"https://site.example/", "http://site.example/games/x/?a=1", "HTTPS://SITE.EXAMPLE/",
          "mailto:hello@site.example", "tel:+15551234567"}) {
        SCOPED_TRACE(address);
        recorder.opened.clear();
        EXPECT_TRUE(open_url(address));
        EXPECT_EQ(recorder.opened.size(), 1);
    }
    for (const char* address :
         {"file:///etc/passwd", "FILE:///C:/Windows/system32/calc.exe", "javascript:alert(1)",
          "data:text/html,<script>alert(1)</script>", "hollmar://debug", "ftp://site.example/",
          "ms-settings:", "//site.example/", "site.example", "", " https://site.example/",
          "https://site.example/ x", "java\tscript:alert(1)", "http:///no-host",
          "https:", "mailto:", "https://exa mple.com/"}) {
        SCOPED_TRACE(address);
        recorder.opened.clear();
        EXPECT_FALSE(open_url(address));
        EXPECT_TRUE(recorder.opened.isEmpty());
    }
    for (const char* scheme : schemes)
        QDesktopServices::unsetUrlHandler(QString::fromLatin1(scheme));
}

TEST(Clipboard, WritesText) {
    EXPECT_TRUE(writeClipboard("ORV-ABCDE-FGHJK"));
#ifdef _WIN32
    // Written with the system's calls (the formats that keep it out of the history are
    // checked in windows_system_test.cpp), so read the same way: Qt's offscreen clipboard
    // here is its own.
    ASSERT_TRUE(OpenClipboard(nullptr));
    QString text;
    if (HANDLE h = GetClipboardData(CF_UNICODETEXT)) {
        text = QString::fromWCharArray(static_cast<const wchar_t*>(GlobalLock(h)));
        GlobalUnlock(h);
    }
    CloseClipboard();
    EXPECT_EQ(text, QStringLiteral("ORV-ABCDE-FGHJK"));
#else
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("ORV-ABCDE-FGHJK"));
#endif
}

TEST(ReducedMotion, ReadsTheDesktopSettings) {
    const struct {
        const char* text;
        std::optional<bool> reduced;
    } kde[] = {
        {"[KDE]\nAnimationDurationFactor=0\n", true},
        {"[General]\nfoo=1\n\n[KDE]\nSingleClick=false\nAnimationDurationFactor = 0.5\n", false},
        {"[General]\nAnimationDurationFactor=0\n", std::nullopt},  // another group
        {"[KDE]\n# AnimationDurationFactor=0\n", std::nullopt},
        {"[KDE]\nAnimationDurationFactor=fast\n", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : kde) EXPECT_EQ(reducedMotionFromKdeGlobals(c.text), c.reduced) << c.text;
    EXPECT_EQ(reducedMotionFromGsettings("false\n"), true);
    EXPECT_EQ(reducedMotionFromGsettings("true\n"), false);
    EXPECT_EQ(reducedMotionFromGsettings("No such schema\n"), std::nullopt);
}

#ifndef _WIN32  // the Linux desktop's settings tool; Windows asks the system
                // (windows_system_test.cpp)
// The settings tool is a script on PATH here; its answer comes back through the event loop.
TEST(ReducedMotion, AskedWithoutWaiting) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QByteArray oldPath = qgetenv("PATH"), oldConfig = qgetenv("XDG_CONFIG_HOME");
    const QString bin = dir.filePath("bin"), config = dir.filePath("config");
    ASSERT_TRUE(QDir().mkpath(bin) && QDir().mkpath(config));
    qputenv("PATH", bin.toUtf8());
    qputenv("XDG_CONFIG_HOME", config.toUtf8());
    auto tool = [&](const QByteArray& script) {
        QFile f(bin + "/gsettings");
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write("#!/bin/sh\n" + script);
        f.close();
        f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    };
    QObject context;
    // A shell script starting on a loaded machine may take seconds: the tools that answer
    // get far longer than that, the one that hangs a short time against its minute.
    const struct {
        const char* what;
        QByteArray script;
        int waitMs;
        bool reduced;
    } cases[] = {
        {"animations off", "echo false\n", 30000, true},
        {"animations on", "echo true\n", 30000, false},
        {"no such schema", "echo 'No such schema' >&2; exit 1\n", 30000, false},
        {"a tool that hangs", "exec /bin/sleep 60\n", 300, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        tool(c.script);
        int answers = 0;
        bool reduced = !c.reduced;
        readReducedMotion(
            &context,
            [&](bool on) {
                ++answers;
                reduced = on;
            },
            c.waitMs);
        EXPECT_EQ(answers, 0) << "the caller does not wait for the tool";
        EXPECT_TRUE(QTest::qWaitFor([&] { return answers > 0; }, 40000));
        QTest::qWait(50);
        EXPECT_EQ(answers, 1);
        EXPECT_EQ(reduced, c.reduced);
    }

    // KDE's settings file answers at once, without the tool.
    QFile kde(config + "/kdeglobals");
    ASSERT_TRUE(kde.open(QIODevice::WriteOnly));
    kde.write("[KDE]\nAnimationDurationFactor=0\n");
    kde.close();
    int answers = 0;
    readReducedMotion(&context, [&](bool on) {
        ++answers;
        EXPECT_TRUE(on);
    });
    EXPECT_EQ(answers, 1);

    // Nothing is called once the asking object is gone.
    QFile::remove(config + "/kdeglobals");
    tool("/bin/sleep 0.2; echo false\n");
    answers = 0;
    {
        QObject gone;
        readReducedMotion(&gone, [&](bool) { ++answers; });
    }
    QTest::qWait(600);
    EXPECT_EQ(answers, 0);
    qputenv("PATH", oldPath);
    qputenv("XDG_CONFIG_HOME", oldConfig);
}
#endif

}  // namespace
}  // namespace hollmar

#include "desktop_services_test.moc"
