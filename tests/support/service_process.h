#pragma once
// The reference web service (hollmar-service) as a child process on loopback HTTPS, with a
// certificate from a CA made for this run and a content folder and player database of its
// own, so a test talks to the very program a maker would deploy.
//
//   ServiceProcess service;
//   ASSERT_TRUE(service.start());
//   program.pointAt(service.origin(), service.caFile());
#include <QProcess>
#include <QString>
#include <QTemporaryDir>
#include <string>

namespace hollmar::test {

class ServiceProcess {
  public:
    ServiceProcess();
    ~ServiceProcess();
    ServiceProcess(const ServiceProcess&) = delete;
    ServiceProcess& operator=(const ServiceProcess&) = delete;

    // Starts it on a free port of 127.0.0.1 and waits until it serves; false (see log())
    // when it did not come up within `ms`.
    bool start(int ms = 15000);
    // Sends the end signal and waits; true when it ended by itself with exit code 0.
    bool stop(int ms = 10000);
    bool running() const { return process_.state() != QProcess::NotRunning; }

    // "https://127.0.0.1:<port>" once started.
    const std::string& origin() const { return origin_; }
    // The CA that signed its certificate (PEM), for the client to trust.
    QString caFile() const { return dir_.filePath(QStringLiteral("ca.pem")); }
    // Its content folder: seasons.json and updates/.
    QString root() const { return dir_.filePath(QStringLiteral("root")); }
    // What it wrote to its standard error stream so far (one line per request).
    QString log();

  private:
    QTemporaryDir dir_;
    QProcess process_;
    QByteArray err_;
    std::string origin_;
};

}  // namespace hollmar::test
