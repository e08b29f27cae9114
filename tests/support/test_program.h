#pragma once
// The real hollmar program as a child process on the offscreen platform, with its per-user
// data in a temporary folder of the test's own, driven through its debug control channel.
#include <QLocalSocket>
#include <QProcess>
#include <QTemporaryDir>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

namespace hollmar::testing {

class TestProgram {
  public:
    // How long a test waits for the channel or an answer unless it says otherwise.
    static constexpr int kWaitMs = 20000;

    // Nothing stored and nothing started yet.
    TestProgram() = default;
    // Stores the debug switch when one is given, then starts the program.
    explicit TestProgram(const std::optional<std::string>& debugSwitch);
    ~TestProgram() { stop(); }
    TestProgram(const TestProgram&) = delete;
    TestProgram& operator=(const TestProgram&) = delete;

    // The temporary home could be made.
    bool valid() const { return home_.isValid(); }
    // Writes "hollmar.debug" into the program's own store, as a player would have it.
    bool storeDebugSwitch(const std::string& value);
    // Later starts run hollmar-loopback, the same program with its service base URL and an
    // extra trusted CA (a PEM file) taken from the environment instead of the build.
    void pointAt(const std::string& serviceBase, const QString& caFile);
    // An environment variable for later starts.
    void setEnv(const QString& name, const QString& value) { env_.insert(name, value); }
    void start(QProcess::ProcessChannelMode channels = QProcess::SeparateChannels);
    // Stores the debug switch, starts the program and opens its debug channel within `ms`;
    // false when any step fails.
    bool startWithChannel(int ms = kWaitMs,
                          QProcess::ProcessChannelMode channels = QProcess::SeparateChannels);
    // Closes the debug channel, kills the program and waits for it to end.
    void stop();
    // Asks the program over its own channel to close its window, as the player would, and
    // waits up to `ms` for it to end; true when it ended normally with exit code 0.
    bool close(int ms = kWaitMs);

    std::filesystem::path dataFolder() const;
    QString socketName() const;
    QProcess& process() { return process_; }
    // Retries the debug channel until it takes the connection or `ms` have passed.
    bool connect(QLocalSocket& socket, int ms);

    // The program's own debug channel: opened (again after a restart) by openChannel, then
    // used by ask.
    bool openChannel(int ms = kWaitMs);
    // One command over the own channel; null when no answer comes within `ms`.
    nlohmann::json ask(const std::string& line, int ms = kWaitMs);
    QLocalSocket& channel() { return channel_; }

  private:
    QTemporaryDir home_;
    QProcess process_;
    QLocalSocket channel_;
    QString executable_ = QStringLiteral(HOLLMAR_EXE);
    QProcessEnvironment env_;
};

// Sends one command line and returns the answer, or null when none comes within `ms`.
nlohmann::json ask(QLocalSocket& socket, const std::string& line, int ms);

}  // namespace hollmar::testing
