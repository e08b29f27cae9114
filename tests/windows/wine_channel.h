#pragma once
// What the suites that drive the Windows program under Wine share: the Wine runner, Linux
// paths as the program names them, and the program's debug channel. The channel is the
// named pipe, reached through hollmar-pipe-relay.exe (a small Windows program between the
// pipe and its standard input and output), one line of JSON per command.
//   HOLLMAR_WINDOWS_BUILD  the windows-qt build folder, where the relay is
#include <QFileInfo>
#include <QProcess>
#include <QString>
#include <QTest>
#include <nlohmann/json.hpp>
#include <string>

namespace hollmar::wine {

inline QString env(const char* name) {
    return qEnvironmentVariable(name);
}

// windows/wine-run: starts a Windows program under Wine in the prefix WINEPREFIX names.
inline QString runner() {
    return QStringLiteral(SOURCE_DIR "/windows/wine-run");
}

// A Linux path as a Windows program names it (Wine's drive Z: is the root folder).
inline QString zPath(const QString& path) {
    QString p = QFileInfo(path).absoluteFilePath();
    p.replace(QLatin1Char('/'), QLatin1Char('\\'));
    return QStringLiteral("Z:") + p;
}

// The debug channel of the hollmar.exe running in the prefix.
class Channel {
  public:
    // `waitMs`: how long a start, an answer or the end may take.
    explicit Channel(int waitMs) : waitMs_(waitMs) {}
    ~Channel() { stop(); }
    Channel(const Channel&) = delete;
    Channel& operator=(const Channel&) = delete;

    // Starts a fresh relay (with `environment`, or this program's own) and asks "ping": true
    // once the program has answered it.
    bool open(const QProcessEnvironment& environment = QProcessEnvironment::systemEnvironment()) {
        stop();
        relay_.setProcessEnvironment(environment);
        relay_.start(runner(), {env("HOLLMAR_WINDOWS_BUILD") + "/tests/windows/hollmar-pipe-relay.exe",
                                QString::number(waitMs_)});
        return relay_.waitForStarted(waitMs_) && ask("ping").value("ok", false);
    }

    // One command and its answer; an empty object when none came (or not one of JSON).
    nlohmann::json ask(const std::string& line) {
        relay_.write(QByteArray::fromStdString(line + "\n"));
        if (!QTest::qWaitFor([&] { return relay_.canReadLine() || relay_.state() == QProcess::NotRunning; },
                             waitMs_) ||
            !relay_.canReadLine())
            return nlohmann::json::object();
        nlohmann::json answer = nlohmann::json::parse(relay_.readLine().toStdString(), nullptr, false);
        return answer.is_object() ? answer : nlohmann::json::object();
    }

    // Closes the window as the player's close button does; true once the program has said
    // so and its channel has gone with it.
    bool close() {
        if (ask("close").value("closing", false) != true) return false;
        relay_.closeWriteChannel();
        return relay_.waitForFinished(waitMs_);
    }

    void stop() {
        if (relay_.state() == QProcess::NotRunning) return;
        relay_.kill();
        relay_.waitForFinished(5000);
    }

  private:
    int waitMs_;
    QProcess relay_;
};

}  // namespace hollmar::wine
