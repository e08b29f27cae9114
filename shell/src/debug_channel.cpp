/*
 * Takes commands as lines of text over a local socket and answers them in JSON. Commands are kept
 * by name in one map; listen opens a named pipe on Windows and a QLocalServer elsewhere, and both
 * hand each client to accept as a QLocalSocket. From there readFrom cuts the input into lines, and
 * dispatch parses each one, looks up its handler and gives it a reply function that may be called
 * at once or later. Sockets, handlers and notifications run through the Qt event loop, so the
 * channel's thread must keep one running.
 */
#include "hollmar/shell/debug_channel.h"

#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>
#include <QPointer>
#include <exception>

#include "hollmar/json/json_io.h"

#ifdef _WIN32
#include <QWinEventNotifier>
// clang-format off
#include <windows.h>
#include <sddl.h>
// clang-format on
#include <string>
#include <vector>
#ifndef PIPE_REJECT_REMOTE_CLIENTS
#define PIPE_REJECT_REMOTE_CLIENTS 0x00000008
#endif
#else
#include <unistd.h>
#endif

namespace hollmar {

namespace {

// 1,048,576 bytes; readFrom drops a client whose unfinished line grows past this.
constexpr qsizetype MAX_LINE = 1 << 20;

// The newline marks the end of the answer for a client that reads by line, and the flush starts
// writing without waiting for the event loop.
void send(QLocalSocket* socket, const nlohmann::json& answer) {
    std::string line = dumpJson(answer);
    line += '\n';
    socket->write(line.data(), qint64(line.size()));
    socket->flush();
}

nlohmann::json errorAnswer(const std::string& message) {
    return {{"ok", false}, {"error", message}};
}

}  // namespace

#ifdef _WIN32
// The channel's named pipe, made here rather than by QLocalServer, which joins a pipe that
// already exists when its access list lets it: another account that made the name first
// would then receive this user's commands and answer them. Here the first instance must be
// new (FILE_FLAG_FIRST_PIPE_INSTANCE), only this user may open or add to it, remote clients
// are refused, and one instance always waits, so the name is never free while the channel
// runs. A connected instance is handed to a QLocalSocket.
class DebugChannel::PipeListener final : public QObject {
  public:
    using Accept = std::function<void(QLocalSocket*)>;

    // Takes a bare name or a full pipe path: "x" becomes \\.\pipe\x, while a name that already has
    // the prefix stays as it is.
    PipeListener(const QString& name, Accept accept)
        : name_(name.startsWith(QLatin1String("\\\\.\\pipe\\"))
                    ? name.toStdWString()
                    : L"\\\\.\\pipe\\" + name.toStdWString()),
          accept_(std::move(accept)) {
        // A manual-reset event: it stays signalled until next() resets it for the following
        // client.
        overlapped_.hEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    }

    // The order matters. The notifier goes before the event it watches, and a cancelled wait must
    // be finished before the pipe and overlapped_ go, because the system may write to overlapped_
    // until then.
    ~PipeListener() override {
        delete notifier_;
        if (pending_ != INVALID_HANDLE_VALUE) {
            CancelIoEx(pending_, &overlapped_);
            DWORD ignored = 0;
            GetOverlappedResult(pending_, &overlapped_, &ignored, TRUE);
            CloseHandle(pending_);
        }
        if (overlapped_.hEvent) CloseHandle(overlapped_.hEvent);
        if (security_) LocalFree(security_);
    }

    QString fullName() const { return QString::fromStdWString(name_); }

    // False, with the reason, when the pipe exists already or cannot be made.
    bool start(QString& error) {
        if (!overlapped_.hEvent || !makeSecurity()) {
            error = QStringLiteral("the pipe's access list cannot be made");
            return false;
        }
        // FILE_FLAG_FIRST_PIPE_INSTANCE below decides, without a race; this look first says
        // the same where that flag is not kept (Wine ignores it).
        if (WaitNamedPipeW(name_.c_str(), 1) || GetLastError() != ERROR_FILE_NOT_FOUND) {
            error = QStringLiteral("the pipe %1 exists already (another program made it)")
                        .arg(fullName());
            return false;
        }
        if (!next(true, error)) return false;
        notifier_ = new QWinEventNotifier(overlapped_.hEvent);
        connect(notifier_, &QWinEventNotifier::activated, this, [this] { connected(); });
        return true;
    }

  private:
    // Only this user's own account may open the pipe or add instances to it.
    bool makeSecurity() {
        HANDLE token = nullptr;
        if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) return false;
        DWORD size = 0;
        // The first call only asks for the size, as the user's SID varies in length; the second
        // fills the buffer.
        GetTokenInformation(token, TokenUser, nullptr, 0, &size);
        std::vector<BYTE> buffer(size);
        const bool got =
            size > 0 && GetTokenInformation(token, TokenUser, buffer.data(), size, &size);
        CloseHandle(token);
        if (!got) return false;
        wchar_t* sid = nullptr;
        if (!ConvertSidToStringSidW(reinterpret_cast<TOKEN_USER*>(buffer.data())->User.Sid, &sid))
            return false;
        // A protected list (P), so nothing is inherited, with a single entry that grants full
        // access to this SID. An account without an entry is refused.
        const std::wstring sddl = L"D:P(A;;GA;;;" + std::wstring(sid) + L")";
        LocalFree(sid);
        // The descriptor must outlive this call, since next() uses it for each instance; the
        // destructor frees it.
        return ConvertStringSecurityDescriptorToSecurityDescriptorW(sddl.c_str(), SDDL_REVISION_1,
                                                                    &security_, nullptr);
    }

    // Makes the next instance and waits for a client on it.
    bool next(bool first, QString& error) {
        SECURITY_ATTRIBUTES attributes{sizeof attributes, security_, FALSE};
        // Only the first instance may carry the flag: with it, making a further instance of the
        // existing name would fail.
        const DWORD open =
            PIPE_ACCESS_DUPLEX | FILE_FLAG_OVERLAPPED | (first ? FILE_FLAG_FIRST_PIPE_INSTANCE : 0);
        pending_ = CreateNamedPipeW(
            name_.c_str(), open,
            PIPE_TYPE_BYTE | PIPE_READMODE_BYTE | PIPE_WAIT | PIPE_REJECT_REMOTE_CLIENTS,
            PIPE_UNLIMITED_INSTANCES, 1 << 16, 1 << 16, 0, &attributes);
        if (pending_ == INVALID_HANDLE_VALUE) {
            const DWORD code = GetLastError();
            // With the first-instance flag, an existing pipe shows up as "access denied", so these
            // codes are reported as a taken name and not by number.
            error = first && (code == ERROR_ACCESS_DENIED || code == ERROR_PIPE_BUSY)
                        ? QStringLiteral("the pipe %1 exists already (another program made it)")
                              .arg(fullName())
                        : QStringLiteral("the pipe %1 cannot be made (error %2)")
                              .arg(fullName())
                              .arg(code);
            return false;
        }
        // Clears the last client's signal before waiting again. Where the client is there already,
        // the branches below set the event by hand, so connected() runs on either path.
        ResetEvent(overlapped_.hEvent);
        // On an overlapped pipe a zero return is the normal case; ERROR_IO_PENDING means that the
        // wait has begun and the event will report its end.
        if (!ConnectNamedPipe(pending_, &overlapped_)) {
            const DWORD code = GetLastError();
            if (code == ERROR_PIPE_CONNECTED) {
                SetEvent(overlapped_.hEvent);  // a client came between the two calls
            } else if (code != ERROR_IO_PENDING) {
                CloseHandle(pending_);
                pending_ = INVALID_HANDLE_VALUE;
                error = QStringLiteral("the pipe %1 takes no clients (error %2)")
                            .arg(fullName())
                            .arg(code);
                return false;
            }
        } else {
            SetEvent(overlapped_.hEvent);
        }
        return true;
    }

    // Runs when the event is signalled: takes the finished instance out of pending_, starts a new
    // wait, then wraps the client in a socket and passes it on.
    void connected() {
        if (pending_ == INVALID_HANDLE_VALUE) return;
        DWORD ignored = 0;
        // Asks without blocking; a signal that comes while the wait is still going on is ignored
        // by the next line.
        const bool ok = GetOverlappedResult(pending_, &overlapped_, &ignored, FALSE);
        if (!ok && GetLastError() == ERROR_IO_INCOMPLETE) return;
        const HANDLE client = pending_;
        pending_ = INVALID_HANDLE_VALUE;
        // The next instance before the hand-over: one always waits.
        QString error;
        next(false, error);
        if (!ok) {
            CloseHandle(client);
            return;
        }
        auto* socket = new QLocalSocket(this);
        // On success the socket owns the handle and closes it; on failure it is still ours to
        // close.
        if (!socket->setSocketDescriptor(qintptr(client))) {
            delete socket;
            CloseHandle(client);
            return;
        }
        accept_(socket);
    }

    std::wstring name_;
    Accept accept_;
    PSECURITY_DESCRIPTOR security_ = nullptr;
    HANDLE pending_ = INVALID_HANDLE_VALUE;
    OVERLAPPED overlapped_{};
    QWinEventNotifier* notifier_ = nullptr;
};

DebugChannel::DebugChannel(QObject* parent) : QObject(parent) {}

DebugChannel::~DebugChannel() = default;
#else
DebugChannel::DebugChannel(QObject* parent) : QObject(parent), server_(new QLocalServer(this)) {
    // Limits the socket to this user's account. It has to be set before listen(), which applies
    // it.
    server_->setSocketOptions(QLocalServer::UserAccessOption);
    connect(server_, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket* socket = server_->nextPendingConnection()) accept(socket);
    });
}

DebugChannel::~DebugChannel() {
    server_->close();
}
#endif

void DebugChannel::addCommand(const std::string& name, Handler handler) {
    // Wraps the handler as an asynchronous one that replies before it returns, so dispatch knows
    // only one kind.
    addAsyncCommand(name,
                    // dispatch turns an exception into an error answer
                    [handler = std::move(handler)](const nlohmann::json& request, Reply reply) {
                        reply(handler(request));
                    });
}

void DebugChannel::addAsyncCommand(const std::string& name, AsyncHandler handler) {
    // Adding a name again replaces its earlier handler.
    commands_[name] = std::move(handler);
}

bool DebugChannel::listen(const QString& name) {
#ifdef _WIN32
    // The listener is kept only once it has started; on failure it is destroyed here and error_
    // holds the reason.
    auto pipe = std::make_unique<PipeListener>(name, [this](QLocalSocket* s) { accept(s); });
    if (!pipe->start(error_)) return false;
    pipe_ = std::move(pipe);
    return true;
#else
    // Someone answering on the name is another live instance: leave it alone.
    QLocalSocket probe;
    probe.connectToServer(name);
    if (probe.waitForConnected(200)) {
        probe.disconnectFromServer();
        error_ = QStringLiteral("another program answers on %1").arg(name);
        return false;
    }
    // Nobody answered within 200 ms, so a socket file still there is a leftover, and listening
    // would fail while it exists. Removing it before the probe would cut off a running instance.
    QLocalServer::removeServer(name);
    if (!server_->listen(name)) {
        error_ = QStringLiteral("%1: %2").arg(name, server_->errorString());
        return false;
    }
    return true;
#endif
}

QString DebugChannel::serverPath() const {
#ifdef _WIN32
    return pipe_ ? pipe_->fullName() : QString();
#else
    return server_->fullServerName();
#endif
}

std::optional<nlohmann::json> DebugChannel::parseRequest(std::string_view line) {
    while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.remove_suffix(1);
    while (!line.empty() && line.front() == ' ') line.remove_prefix(1);
    // A blank line is no request; dispatch passes over it without an answer.
    if (line.empty()) return std::nullopt;
    if (line.front() == '{') {
        auto request = parseJson(line);
        if (!request || !request->is_object() || !request->contains("cmd") ||
            !(*request)["cmd"].is_string())
            return std::nullopt;
        return request;
    }
    const auto space = line.find(' ');
    // "window hide" becomes {"cmd": "window", "arg": "hide"}. Without a space, substr takes the
    // whole line and there is no "arg", so a handler must allow for its absence. Spaces inside the
    // argument are kept.
    nlohmann::json request = {{"cmd", std::string(line.substr(0, space))}};
    if (space != std::string_view::npos) {
        std::string_view arg = line.substr(space + 1);
        while (!arg.empty() && arg.front() == ' ') arg.remove_prefix(1);
        request["arg"] = std::string(arg);
    }
    return request;
}

void DebugChannel::accept(QLocalSocket* socket) {
    // The socket deletes itself after the client leaves, which is why dispatch holds it only
    // through a QPointer.
    connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
    connect(socket, &QLocalSocket::readyRead, this, [this, socket] { readFrom(socket); });
    // Lines sent before the socket was handed over are waiting already.
    if (socket->bytesAvailable() > 0) readFrom(socket);
}

void DebugChannel::readFrom(QLocalSocket* socket) {
    // One signal may bring several lines, or part of one; the part stays buffered until its
    // newline arrives.
    while (socket->canReadLine()) {
        const QByteArray line = socket->readLine(MAX_LINE);
        dispatch(socket, line.trimmed().toStdString());
    }
    // What remains here has no newline yet. Without this limit a client that never ends its line
    // would make the buffer grow on and on.
    if (socket->bytesAvailable() > MAX_LINE) {
        send(socket, errorAnswer("line too long"));
        socket->disconnectFromServer();
    }
}

void DebugChannel::dispatch(QLocalSocket* socket, const std::string& line) {
    const auto request = parseRequest(line);
    if (!request) {
        if (!line.empty()) send(socket, errorAnswer("not a command"));
        return;
    }
    const std::string name = (*request)["cmd"].get<std::string>();
    QPointer<QLocalSocket> target(socket);
    // Shared, because copies of the reply function must agree on whether the answer has gone out.
    auto answered = std::make_shared<bool>(false);
    // Copied, since the request is gone by the time a late answer is sent.
    nlohmann::json id = request->contains("id") ? (*request)["id"] : nlohmann::json();
    Reply reply = [target, answered, id](nlohmann::json result) {
        // Keeps to one answer per request, also when a handler replies and then throws: the error
        // answer from the catch below is dropped.
        if (*answered) return;
        *answered = true;
        if (!target || target->state() != QLocalSocket::ConnectedState) return;
        // A null result gives {"ok": true}, {"path": "a"} gives {"ok": true, "path": "a"}, and a
        // bare 5 gives {"ok": true, "result": 5}.
        nlohmann::json answer = {{"ok", true}};
        if (result.is_object()) {
            if (result.contains("error")) {
                answer =
                    errorAnswer(result["error"].is_string() ? result["error"].get<std::string>()
                                                            : dumpJson(result["error"]));
            } else {
                for (auto& [key, value] : result.items()) answer[key] = value;
                // Set again after the merge, so a handler's own "ok" cannot change it.
                answer["ok"] = true;
            }
        } else if (!result.is_null()) {
            answer["result"] = std::move(result);
        }
        // Added last, so the request's id wins over an "id" in the result; error answers carry it
        // too.
        if (!id.is_null()) answer["id"] = id;
        send(target, answer);
    };
    const auto it = commands_.find(name);
    if (it == commands_.end()) {
        reply({{"error", "unknown command: " + name}});
        return;
    }
    try {
        // The catch covers only what is thrown before the handler returns; an asynchronous handler
        // must report later failures through reply itself.
        it->second(*request, reply);
    } catch (const std::exception& e) {
        reply({{"error", e.what()}});
    }
}

QString debugSocketName(const std::filesystem::path& dataFolder) {
#ifdef _WIN32
    (void)dataFolder;
    return QStringLiteral("hollmar-debug-") + qEnvironmentVariable("USERNAME");
#else
    // sockaddr_un holds about 104 bytes of path on every Unix.
    if (!dataFolder.empty()) {
        const std::string path = (dataFolder / "debug.sock").string();
        // A path of 99 bytes is still used, one of 100 is not; the margin leaves room for the
        // terminating zero.
        if (path.size() < 100) return QString::fromStdString(path);
    }
    // The user id keeps the names of different users apart in a temporary folder they may share.
    return QDir::temp().filePath(QStringLiteral("hollmar-debug-%1").arg(::getuid()));
#endif
}

}  // namespace hollmar
