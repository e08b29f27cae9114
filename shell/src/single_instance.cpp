#include "hollmar/shell/single_instance.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QThread>

#include "build_settings.h"

#ifdef _WIN32
#ifndef NOMINMAX
#define NOMINMAX
#endif
#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#else
#include <unistd.h>
#endif

namespace hollmar {

namespace {

constexpr char SHOW[] = "show\n";
constexpr char SHOWN[] = "shown\n";

}  // namespace

SingleInstance::SingleInstance(std::filesystem::path dataFolder, QObject* parent)
    : QObject(parent), folder_(std::move(dataFolder)) {}

SingleInstance::~SingleInstance() {
    if (server_) server_->close();
#ifdef _WIN32
    if (mutex_) CloseHandle(static_cast<HANDLE>(mutex_));
#endif
}

QString SingleInstance::socketName(const std::filesystem::path& dataFolder) {
#ifdef _WIN32
    (void)dataFolder;
    DWORD session = 0;
    ProcessIdToSessionId(GetCurrentProcessId(), &session);
    return QStringLiteral("%1-running-%2-%3")
        .arg(QString::fromLatin1(settings::IDENTIFIER), qEnvironmentVariable("USERNAME"))
        .arg(session);
#else
    // sockaddr_un holds about 104 bytes of path on every Unix.
    if (!dataFolder.empty()) {
        const std::string path = (dataFolder / "running.sock").string();
        if (path.size() < 100) return QString::fromStdString(path);
    }
    return QDir::temp().filePath(QStringLiteral("%1-running-%2")
                                     .arg(QString::fromLatin1(settings::IDENTIFIER))
                                     .arg(::getuid()));
#endif
}

SingleInstance::Claim SingleInstance::claim(int waitMs) {
    if (folder_.empty()) return Claim::Unknown;
    bool first = false;
#ifdef _WIN32
    // "Local\" is the namespace of this session: another user's session runs its own copy.
    const std::wstring mutexName =
        L"Local\\" + QString::fromLatin1(settings::IDENTIFIER).toStdWString() + L"-running";
    HANDLE mutex = CreateMutexW(nullptr, FALSE, mutexName.c_str());
    if (!mutex) return Claim::Unknown;
    first = GetLastError() != ERROR_ALREADY_EXISTS;
    if (first)
        mutex_ = mutex;
    else
        CloseHandle(mutex);
#else
    std::error_code ec;
    std::filesystem::create_directories(folder_, ec);
    lock_ =
        std::make_unique<QLockFile>(QString::fromStdString((folder_ / "running.lock").string()));
    // A lock left by a copy that has ended (however it ended) is taken over; a live one is
    // never taken for stale because of its age.
    lock_->setStaleLockTime(0);
    if (lock_->tryLock(0)) {
        first = true;
    } else {
        const QLockFile::LockError error = lock_->error();
        lock_.reset();
        if (error != QLockFile::LockFailedError) return Claim::Unknown;
    }
#endif
    if (first) {
        listen();
        return Claim::First;
    }
#ifdef _WIN32
    // The running copy may bring its window to the front: this process was just started by
    // the player, so it holds the right to pass on.
    AllowSetForegroundWindow(ASFW_ANY);
#endif
    // The running copy may still be starting (its socket not yet listening): try until it
    // answers or the time is up. Either way this copy ends.
    const QDeadlineTimer deadline(waitMs);
    const QString name = socketName(folder_);
    while (!deadline.hasExpired()) {
        QLocalSocket socket;
        socket.connectToServer(name);
        if (socket.waitForConnected(200)) {
            socket.write(SHOW);
            socket.flush();
            while (!deadline.hasExpired() && !socket.canReadLine() &&
                   socket.state() == QLocalSocket::ConnectedState)
                socket.waitForReadyRead(100);
            if (socket.canReadLine()) break;
        } else {
            QThread::msleep(100);
        }
    }
    return Claim::Another;
}

void SingleInstance::listen() {
    server_ = new QLocalServer(this);
    server_->setSocketOptions(QLocalServer::UserAccessOption);
    const QString name = socketName(folder_);
    // Only the holder of the claim gets here: a socket file left by a copy that ended
    // without closing it is stale.
    QLocalServer::removeServer(name);
    if (!server_->listen(name)) return;
    connect(server_, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket* socket = server_->nextPendingConnection()) {
            connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
            connect(socket, &QLocalSocket::readyRead, socket, [this, socket] {
                if (!socket->canReadLine()) {
                    if (socket->bytesAvailable() > 64) socket->abort();
                    return;
                }
                const QByteArray line = socket->readLine(64);
                if (line == SHOW) {
                    if (show_) show_();
                    socket->write(SHOWN);
                    socket->flush();
                }
                socket->disconnectFromServer();
            });
        }
    });
}

}  // namespace hollmar
