#include "hollmar/shell/debug_channel.h"

#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>
#include <QPointer>
#include <exception>

#include "hollmar/json/json_io.h"

#ifndef _WIN32
#include <unistd.h>
#endif

namespace hollmar {

namespace {

constexpr qsizetype MAX_LINE = 1 << 20;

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

DebugChannel::DebugChannel(QObject* parent) : QObject(parent), server_(new QLocalServer(this)) {
    server_->setSocketOptions(QLocalServer::UserAccessOption);
    connect(server_, &QLocalServer::newConnection, this, [this] { accept(); });
}

DebugChannel::~DebugChannel() {
    server_->close();
}

void DebugChannel::addCommand(const std::string& name, Handler handler) {
    addAsyncCommand(name,
                    // dispatch turns an exception into an error answer
                    [handler = std::move(handler)](const nlohmann::json& request, Reply reply) {
                        reply(handler(request));
                    });
}

void DebugChannel::addAsyncCommand(const std::string& name, AsyncHandler handler) {
    commands_[name] = std::move(handler);
}

bool DebugChannel::listen(const QString& name) {
    // Someone answering on the name is another live instance: leave it alone.
    QLocalSocket probe;
    probe.connectToServer(name);
    if (probe.waitForConnected(200)) {
        probe.disconnectFromServer();
        return false;
    }
    QLocalServer::removeServer(name);
    return server_->listen(name);
}

QString DebugChannel::serverPath() const {
    return server_->fullServerName();
}

std::optional<nlohmann::json> DebugChannel::parseRequest(std::string_view line) {
    while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.remove_suffix(1);
    while (!line.empty() && line.front() == ' ') line.remove_prefix(1);
    if (line.empty()) return std::nullopt;
    if (line.front() == '{') {
        auto request = parseJson(line);
        if (!request || !request->is_object() || !request->contains("cmd") ||
            !(*request)["cmd"].is_string())
            return std::nullopt;
        return request;
    }
    const auto space = line.find(' ');
    nlohmann::json request = {{"cmd", std::string(line.substr(0, space))}};
    if (space != std::string_view::npos) {
        std::string_view arg = line.substr(space + 1);
        while (!arg.empty() && arg.front() == ' ') arg.remove_prefix(1);
        request["arg"] = std::string(arg);
    }
    return request;
}

void DebugChannel::accept() {
    while (QLocalSocket* socket = server_->nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] { readFrom(socket); });
    }
}

void DebugChannel::readFrom(QLocalSocket* socket) {
    while (socket->canReadLine()) {
        const QByteArray line = socket->readLine(MAX_LINE);
        dispatch(socket, line.trimmed().toStdString());
    }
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
    auto answered = std::make_shared<bool>(false);
    nlohmann::json id = request->contains("id") ? (*request)["id"] : nlohmann::json();
    Reply reply = [target, answered, id](nlohmann::json result) {
        if (*answered) return;
        *answered = true;
        if (!target || target->state() != QLocalSocket::ConnectedState) return;
        nlohmann::json answer = {{"ok", true}};
        if (result.is_object()) {
            if (result.contains("error")) {
                answer =
                    errorAnswer(result["error"].is_string() ? result["error"].get<std::string>()
                                                            : dumpJson(result["error"]));
            } else {
                for (auto& [key, value] : result.items()) answer[key] = value;
                answer["ok"] = true;
            }
        } else if (!result.is_null()) {
            answer["result"] = std::move(result);
        }
        if (!id.is_null()) answer["id"] = id;
        send(target, answer);
    };
    const auto it = commands_.find(name);
    if (it == commands_.end()) {
        reply({{"error", "unknown command: " + name}});
        return;
    }
    try {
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
        if (path.size() < 100) return QString::fromStdString(path);
    }
    return QDir::temp().filePath(QStringLiteral("hollmar-debug-%1").arg(::getuid()));
#endif
}

}  // namespace hollmar
