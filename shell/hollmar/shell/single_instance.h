#pragma once
// One copy of the program per user session. Two copies would share one store, one wallet
// and one device id (gems counted twice or lost), and an update's installer would wait for
// a program file that stays open. The first copy claims the session and listens; a later
// start finds it, asks it to bring its window to the front, and ends.
//
// The claim: on Windows a named mutex in the session's namespace; elsewhere a lock file in
// the data folder (released by the system when the process ends, however it ends). The
// request to show the window goes over a local socket: in the data folder (a named pipe of
// the user and session on Windows).
#include <QObject>
#include <QString>
#include <filesystem>
#include <functional>
#include <memory>

class QLocalServer;
class QLockFile;

namespace hollmar {

class SingleInstance final : public QObject {
  public:
    explicit SingleInstance(std::filesystem::path dataFolder, QObject* parent = nullptr);
    ~SingleInstance() override;

    enum class Claim {
        First,    // this is the only copy: it listens for later starts
        Another,  // another copy runs and was asked to show its window; end this one
        Unknown,  // no data folder or no lock could be had: run without the guard
    };
    // Within `waitMs` the running copy must take the request to show itself (it may be
    // starting up itself).
    Claim claim(int waitMs = 5000);

    // Runs when a later start asks this copy to show its window.
    void onShow(std::function<void()> show) { show_ = std::move(show); }

    // The local socket's name for this user (and session).
    static QString socketName(const std::filesystem::path& dataFolder);

  private:
    void listen();

    std::filesystem::path folder_;
    std::function<void()> show_;
    QLocalServer* server_ = nullptr;
    std::unique_ptr<QLockFile> lock_;
#ifdef _WIN32
    void* mutex_ = nullptr;
#endif
};

}  // namespace hollmar
