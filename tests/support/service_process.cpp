/*
 * Runs the service program as a child process out of a temporary folder. The constructor writes
 * the certificates and key there, start() launches the program and learns its origin from its
 * standard error stream, and stop() ends it. Text read from that stream gathers in one buffer,
 * which start() searches and log() returns.
 */
#include "service_process.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <algorithm>

#include "test_certificates.h"

namespace hollmar::test {

namespace {

bool writeFile(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

}  // namespace

ServiceProcess::ServiceProcess() {
    const TestCertificates certs = makeTestCertificates();
    writeFile(caFile(), certs.caPem);
    // The whole chain, as a deployed service sends it: Windows' TLS (Schannel) builds the
    // chain only from what the server sends, then checks its root against the trusted CA.
    writeFile(dir_.filePath(QStringLiteral("cert.pem")), certs.serverCertPem + certs.caPem);
    writeFile(dir_.filePath(QStringLiteral("key.pem")), certs.serverKeyPem);
    QDir().mkpath(root());
}

// The child must be gone before the members are destroyed, because dir_ holds the files it uses.
ServiceProcess::~ServiceProcess() {
    if (!running()) return;
    process_.kill();
    process_.waitForFinished(5000);
}

// A timeout while waiting for the origin leaves the child running, for stop() or the destructor to
// end. Each start empties the log of the one before.
bool ServiceProcess::start(int ms) {
    if (running()) return false;
    err_.clear();
    origin_.clear();
    process_.setProcessChannelMode(QProcess::SeparateChannels);
    process_.start(QStringLiteral(HOLLMAR_SERVICE_EXE),
                   {QStringLiteral("--cert"), dir_.filePath(QStringLiteral("cert.pem")),
                    QStringLiteral("--key"), dir_.filePath(QStringLiteral("key.pem")),
                    QStringLiteral("--root"), root(), QStringLiteral("--db"),
                    dir_.filePath(QStringLiteral("players.sqlite3")), QStringLiteral("--port"),
                    QStringLiteral("0")});
    if (!process_.waitForStarted(ms)) return false;
    // waitForReadyRead() reacts only to the current read channel, which is standard output by
    // default.
    process_.setReadChannel(QProcess::StandardError);
    // It names its origin once it listens: "hollmar-service: serving <root> on <origin>".
    static const QRegularExpression serving(QStringLiteral(" on (https://[^\\s]+)\\n"));
    QDeadlineTimer deadline(ms);
    while (!deadline.hasExpired() && running()) {
        process_.waitForReadyRead(int(std::max<qint64>(1, deadline.remainingTime())));
        err_ += process_.readAllStandardError();
        const QRegularExpressionMatch m = serving.match(QString::fromUtf8(err_));
        if (m.hasMatch()) {
            origin_ = m.captured(1).toStdString();
            return true;
        }
    }
    return false;
}

// False also when it was not running, or when it outlasts `ms`, in which case it keeps running.
bool ServiceProcess::stop(int ms) {
    if (!running()) return false;
    process_.terminate();  // SIGTERM
    if (!process_.waitForFinished(ms)) return false;
    err_ += process_.readAllStandardError();
    return process_.exitStatus() == QProcess::NormalExit && process_.exitCode() == 0;
}

QString ServiceProcess::log() {
    err_ += process_.readAllStandardError();
    return QString::fromUtf8(err_);
}

}  // namespace hollmar::test
