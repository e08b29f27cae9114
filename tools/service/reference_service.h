#pragma once
// hollmar-service: a small reference implementation of the maker's web service, for local
// testing and as the model for a real deployment. HTTPS only (cpp-httplib on OpenSSL):
//   GET  /seasons.json                  <root>/seasons.json, never cached
//   GET  /updates/...                   files under <root>/updates (manifest and downloads)
//   POST /api/sync                      the sync request; players kept in SQLite
//   POST /api/hello                     the daily hello ping, counted per UTC day
//   GET  /<game>/                       the page of the shared link
#include <atomic>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>

#include "player_book.h"

namespace httplib {
class SSLServer;
}

namespace hollmar::service {

struct ServiceConfig {
    std::filesystem::path certFile;  // PEM certificate chain
    std::filesystem::path keyFile;   // PEM private key
    std::filesystem::path root;      // seasons.json and updates/
    std::filesystem::path database;  // the SQLite file of players and pings
    std::string host = "127.0.0.1";
    int port = 8443;  // 0: any free port (see port())
    std::string game = "hollmar";
    bool log = true;  // one line per request on stderr (method, path, status; never a body)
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

    // For tests of lost answers: the next n sync requests are applied, then their answers
    // are cut off after the headers, as when a connection drops on the way back.
    void dropAnswers(int n) { drop_ = n; }

  private:
    void routes();

    ServiceConfig config_;
    std::unique_ptr<PlayerBook> book_;
    std::unique_ptr<httplib::SSLServer> server_;
    std::thread thread_;
    int port_ = 0;
    std::atomic<int> drop_{0};
    std::string error_;
};

}  // namespace hollmar::service
