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
    void start(QProcess::ProcessChannelMode channels = QProcess::SeparateChannels);
    // Kills the program and waits for it to end.
    void stop();

    std::filesystem::path dataFolder() const;
    QString socketName() const;
    QProcess& process() { return process_; }
    // Retries the debug channel until it takes the connection or `ms` have passed.
    bool connect(QLocalSocket& socket, int ms);

  private:
    QTemporaryDir home_;
    QProcess process_;
};

// Sends one command line and returns the answer, or null when none comes within `ms`.
nlohmann::json ask(QLocalSocket& socket, const std::string& line, int ms);

}  // namespace hollmar::testing
