#pragma once
#include <QObject>
#include <QString>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

class QLocalServer;
class QLocalSocket;

namespace hollmar {

// The debug control channel: a per-user local socket taking one command per line and
// answering each with one line of JSON. It exists only while the store's debug switch is
// on; the shell decides that and never creates it otherwise.
//
// A request is a JSON object {"cmd": name, ...} with an optional "id" that the answer
// repeats, or the short form `name rest-of-line`, read as {"cmd": name, "arg": rest}.
// Answers are {"ok": true, ...} or {"ok": false, "error": text}.
class DebugChannel final : public QObject {
  public:
    using Reply = std::function<void(nlohmann::json)>;
    // Answers later through `reply` (at most once).
    using AsyncHandler = std::function<void(const nlohmann::json& request, Reply reply)>;
    // Answers at once. Return {"error": text} to refuse; any other object is merged into
    // the answer. An exception thrown by the handler becomes an error answer.
    using Handler = std::function<nlohmann::json(const nlohmann::json& request)>;

    explicit DebugChannel(QObject* parent = nullptr);
    ~DebugChannel() override;

    void addCommand(const std::string& name, Handler handler);
    void addAsyncCommand(const std::string& name, AsyncHandler handler);

    // Starts listening; false when another running instance holds the name or the socket
    // cannot be made (why: error()). A socket left behind by a crashed run is replaced. On
    // Windows the named pipe must not exist yet: whoever made it first (another account
    // too) would otherwise share its name with this channel; it takes local clients only.
    bool listen(const QString& name);
    QString serverPath() const;
    QString error() const { return error_; }

    static std::optional<nlohmann::json> parseRequest(std::string_view line);

  private:
    void accept(QLocalSocket* socket);
    void readFrom(QLocalSocket* socket);
    void dispatch(QLocalSocket* socket, const std::string& line);

#ifdef _WIN32
    class PipeListener;
    std::unique_ptr<PipeListener> pipe_;
#else
    QLocalServer* server_;
#endif
    QString error_;
    std::map<std::string, AsyncHandler, std::less<>> commands_;
};

// The channel's name for this user: a socket file in the data folder where the system
// allows paths of that length, else a name in the temporary folder; a named pipe on
// Windows.
QString debugSocketName(const std::filesystem::path& dataFolder);

}  // namespace hollmar
