#pragma once
// hollmar-service: a small reference implementation of the maker's web service, for local
// testing and as the model for a real deployment. HTTPS only (Boost.Beast over Asio's
// OpenSSL stream):
//   GET  /seasons.json                  <root>/seasons.json, never cached
//   GET  /updates/...                   files under <root>/updates (manifest and downloads)
//   POST /api/sync                      the sync request; players kept in the player book
//   POST /api/hello                     the daily hello ping, counted per UTC day
//   GET  /<game>/                       the page of the shared link
//   GET  /healthz                       200 when the database answers (it writes nothing)
//
// Bounded: at most `maxConnections` connections are served at once (more wait for a free
// one), each has `requestSeconds` for its TLS handshake and for each request (the time
// starts again after every answer), and requests are counted per client address. A
// request's header block is read into a buffer of its bound and no further: past
// MAX_HEADER_BYTES or MAX_HEADER_LINES it is answered 431 and the connection closed; a body
// past JSON_MAX_BYTES is answered 413. So a connection never holds more than the two bounds
// of a request, whatever a client sends.
#include <atomic>
#include <cstddef>
#include <filesystem>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <string_view>

#include "player_book.h"

namespace hollmar::service {

// The bounds of a request's header block: its bytes in all (the request line included) and
// its header lines.
inline constexpr std::size_t MAX_HEADER_BYTES = 64 * 1024;
inline constexpr int MAX_HEADER_LINES = 100;

struct RateLimits {
    int syncPerMinute = 120;     // POST /api/sync per client address
    int helloPerMinute = 10;     // POST /api/hello per client address
    int newPlayersPerHour = 20;  // first syncs of unknown player ids per client address
};

struct ServiceConfig {
    std::filesystem::path certFile;  // PEM certificate chain (read again on reloadCertificates)
    std::filesystem::path keyFile;   // PEM private key
    std::filesystem::path root;      // seasons.json and updates/
    std::string database;            // a SQLite file or a postgresql:// URI
    std::string host = "127.0.0.1";
    int port = 8443;  // 0: any free port (see port())
    std::string game = "hollmar";
    // Hello pings count only for these (empty games: just `game`).
    std::set<std::string> games;
    std::set<std::string> platforms = {"windows", "linux", "macos"};
    RateLimits limits;
    int maxConnections = 256;
    int requestSeconds = 10;
    int keepAliveSeconds = 5;
    // The access log, one line per request: time, client address, method, path, status,
    // duration and, for 4xx/5xx, the reason; never a body, a player id or a key. To stderr
    // unless `logLine` takes it; nothing when `log` is false.
    bool log = true;
    std::function<void(std::string_view)> logLine;
};

class ReferenceService {
  public:
    explicit ReferenceService(ServiceConfig config);
    ~ReferenceService();
    ReferenceService(const ReferenceService&) = delete;
    ReferenceService& operator=(const ReferenceService&) = delete;

    // Binds and serves on a thread of its own; false (see error()) when it cannot.
    bool start();
    void stop();
    int port() const { return port_; }
    std::string origin() const;
    const std::string& error() const { return error_; }
    PlayerBook& book() { return *book_; }

    // Reads the certificate and key files again; connections made from now on use them,
    // open ones go on. False (the old pair stays) when they cannot be read or do not match.
    bool reloadCertificates();

    // For tests of lost answers: the next n sync requests that carry a sequence number are
    // applied, then their answers are cut off after the headers, as when a connection drops
    // on the way back.
    void dropAnswers(int n) { drop_ = n; }

    struct Internals;
    struct Request;
    struct Reply;

  private:
    Reply route(const Request& request);
    Reply sync(const Request& request);
    void logLine(const std::string& line);

    ServiceConfig config_;
    std::unique_ptr<PlayerBook> book_;
    std::unique_ptr<Internals> in_;
    int port_ = 0;
    std::atomic<int> drop_{0};
    std::string error_;
};

}  // namespace hollmar::service
