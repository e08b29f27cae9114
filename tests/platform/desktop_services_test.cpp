#include "hollmar/platform/desktop_services.h"

#include <gtest/gtest.h>

#include <QClipboard>
#include <QDesktopServices>
#include <QGuiApplication>
#include <QObject>
#include <QUrl>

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
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("ORV-ABCDE-FGHJK"));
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

}  // namespace
}  // namespace hollmar

#include "desktop_services_test.moc"
