// The program, offscreen with a data folder of its own, against a loopback HTTPS server
// that offers a newer release made and signed with scripts/release: installed when the
// download is the signed one, and the notice taken down again when it is not.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <chrono>
#include <thread>

#include "hollmar/update/manifest.h"
#include "https_test_server.h"
#include "test_program.h"

namespace hollmar {
namespace {

using test::HttpsTestServer;
using test::TestResponse;

QByteArray readAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

bool writeAll(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

// Runs scripts/release; its standard output, or a failed test.
QString release(const QStringList& args) {
    QProcess p;
    p.start(QStringLiteral(RELEASE_SCRIPT), args);
    EXPECT_TRUE(p.waitForFinished(30000));
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
}

// The maker's side (a key pair, the installer signed with scripts/release and the manifest
// on the loopback server) and the program's side (a home of its own, its temporary folder
// included).
class SelfUpdateProgram : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(home.isValid());
        const QString dist = home.filePath(QStringLiteral("dist"));
        ASSERT_TRUE(QDir().mkpath(dist));
        ASSERT_TRUE(QDir().mkpath(tmp()));
        const QString installer = dist + QStringLiteral("/hollmar-0.4.0-setup");
        ASSERT_TRUE(writeAll(installer,
                             "#!/bin/sh\nprintf '%s\\n' \"$@\" > '" + record().toUtf8() + "'\n"));
        setting = release({QStringLiteral("keygen"), home.filePath(QStringLiteral("keys")),
                           QStringLiteral("--no-password")});
        ASSERT_EQ(setting.size(), 152);
        release({QStringLiteral("sign"), QStringLiteral("--key"),
                 home.filePath(QStringLiteral("keys/hollmar-update.key")),
                 QStringLiteral("--installer"), installer, QStringLiteral("--version"),
                 QStringLiteral("0.4.0"), QStringLiteral("--url"),
                 QString::fromStdString(server.url("/dl/hollmar-0.4.0-setup")),
                 QStringLiteral("--notes"), QStringLiteral("Faster hints."),
                 QStringLiteral("--platform"),
                 QString::fromStdString(updatePlatformKeys().front())});
        const QByteArray manifest = readAll(dist + QStringLiteral("/windows.json"));
        ASSERT_FALSE(manifest.isEmpty());
        server.on(
            "/updates/hollmar/windows.json",
            TestResponse{200, {{"Content-Type", "application/json"}}, manifest.toStdString()});
        installerBytes = readAll(installer).toStdString();
        QByteArray pem;
        for (const QSslCertificate& c : server.caCertificates()) pem += c.toPem();
        ASSERT_TRUE(writeAll(home.filePath(QStringLiteral("ca.pem")), pem));
    }

    // The download answers with `bytes` after a while, as a slow one does.
    void serveDownload(std::string bytes) {
        server.on("/dl/hollmar-0.4.0-setup", [bytes](const test::TestRequest&) {
            std::this_thread::sleep_for(std::chrono::milliseconds(2500));
            return TestResponse{200, {{"Content-Type", "application/octet-stream"}}, bytes};
        });
    }

    void start(const QString& shot = {}) {
        program.pointAt(server.origin(), home.filePath(QStringLiteral("ca.pem")));
        program.setEnv(QStringLiteral("TMPDIR"), tmp());
        program.setEnv(QStringLiteral("HOLLMAR_TEST_PUBKEY"), setting);
        program.setEnv(QStringLiteral("HOLLMAR_TEST_EVENTS"), events());
        if (!shot.isEmpty()) program.setEnv(QStringLiteral("HOLLMAR_TEST_SHOT"), shot);
        program.start();
        ASSERT_TRUE(program.process().waitForStarted(10000));
    }

    QString tmp() const { return home.filePath(QStringLiteral("tmp")); }
    QString record() const { return home.filePath(QStringLiteral("arguments.txt")); }
    QString events() const { return home.filePath(QStringLiteral("events.txt")); }
    // The download folders: in "update" of the player's data folder, never in the
    // temporary folder (which the program is given here too, to see that it stays empty).
    QStringList downloadFolders() const {
        return QDir(QString::fromStdU16String((program.dataFolder() / "update").u16string()))
            .entryList({QStringLiteral("hollmar-update-*")}, QDir::Dirs | QDir::NoDotAndDotDot);
    }
    QStringList inTemporaryFolder() const {
        return QDir(tmp()).entryList({QStringLiteral("hollmar-update-*")},
                                     QDir::Dirs | QDir::NoDotAndDotDot);
    }

    QTemporaryDir home;
    HttpsTestServer server;
    QString setting;
    std::string installerBytes;
    testing::TestProgram program;  // not in debug mode: the update check runs
};

TEST_F(SelfUpdateProgram, OffersANewerReleaseShowsTheNoticeRunsTheInstallerAndEnds) {
    serveDownload(installerBytes);
    // The window once the notice is up; kept in the build folder to be looked at.
    const QString shot = QStringLiteral(NOTICE_SHOT);
    QFile::remove(shot);
    start(shot);
    ASSERT_TRUE(program.process().waitForFinished(60000)) << "the program did not end";
    EXPECT_EQ(program.process().exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program.process().exitCode(), 0)
        << program.process().readAllStandardError().toStdString();

    EXPECT_EQ(server.requestCount("/updates/hollmar/windows.json"), 1);
    EXPECT_EQ(server.requestCount("/dl/hollmar-0.4.0-setup"), 1);
    ASSERT_TRUE(QTest::qWaitFor([&] { return readAll(record()) == "/P\n/UPDATE\n"; }, 10000))
        << "the installer recorded: " << readAll(record()).toStdString();
    EXPECT_EQ(readAll(events()), "notice\n");
    // The installer's folder stays for it (the next run's check deletes it later).
    EXPECT_EQ(downloadFolders().size(), 1);
    EXPECT_TRUE(inTemporaryFolder().isEmpty());

    // The notice covered the whole window, its spinner's gold quarter in the middle.
    const QImage image(shot);
    ASSERT_FALSE(image.isNull()) << "no picture of the notice";
    EXPECT_EQ(image.size(), QSize(1100, 800));
    int gold = 0;
    const QRect middle(image.width() / 2 - 40, image.height() / 2 - 120, 80, 120);
    for (int y = middle.top(); y <= middle.bottom(); ++y)
        for (int x = middle.left(); x <= middle.right(); ++x) {
            const QColor c = image.pixelColor(x, y);
            gold += std::abs(c.red() - 0xff) < 24 && std::abs(c.green() - 0xd1) < 24 &&
                    std::abs(c.blue() - 0x66) < 24;
        }
    EXPECT_GT(gold, 20);
}

TEST_F(SelfUpdateProgram, ATamperedDownloadTakesTheNoticeDownAndPlayGoesOn) {
    std::string tampered = installerBytes;
    tampered[tampered.size() / 2] ^= 0x01;
    serveDownload(tampered);
    start();
    ASSERT_TRUE(QTest::qWaitFor([&] { return readAll(events()) == "notice\ngone\n"; }, 30000))
        << "events: " << readAll(events()).toStdString();
    EXPECT_EQ(server.requestCount("/dl/hollmar-0.4.0-setup"), 1);
    // The game goes on: still running a while later, nothing started, nothing left behind.
    EXPECT_FALSE(program.process().waitForFinished(1500));
    EXPECT_EQ(program.process().state(), QProcess::Running);
    EXPECT_FALSE(QFile::exists(record()));
    EXPECT_TRUE(downloadFolders().isEmpty()) << downloadFolders().join(' ').toStdString();
}

}  // namespace
}  // namespace hollmar
