#pragma once
// A real HTTPS server on loopback for tests, running on its own thread with a certificate
// from a CA made for this run (see caCertificates(); clients trust it explicitly). It
// speaks HTTP/1.1 with keep-alive and records every request it receives.
//
//   HttpsTestServer server;
//   server.on("/seasons.json", {200, {{"Content-Type", "application/json"}}, "{...}"});
//   client config: serviceBase = server.origin(), extraCaCertificates = server.caCertificates()
#include <QList>
#include <QSslCertificate>
#include <QThread>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace hollmar::test {

struct TestRequest {
    std::string method;
    std::string path;                            // with the query, as sent
    std::map<std::string, std::string> headers;  // names in lower case
    std::string body;

    std::string header(const std::string& lowerCaseName) const {
        auto it = headers.find(lowerCaseName);
        return it == headers.end() ? std::string() : it->second;
    }
};

struct TestResponse {
    enum class Delivery {
        Whole,     // status, headers with Content-Length, body, then close
        NoLength,  // no Content-Length: the body ends when the connection closes
        Silent,    // reads the request and never answers
        Dribble,   // headers announcing `body`, then one byte every dribbleMs, never done
        Cut,       // headers announcing `body`, half of it, then the connection ends
    };

    int status = 200;
    std::vector<std::pair<std::string, std::string>> headers;
    std::string body;
    Delivery delivery = Delivery::Whole;
    int dribbleMs = 50;
};

// Runs on the server's thread: touch only thread-safe state from it.
using TestHandler = std::function<TestResponse(const TestRequest&)>;

class HttpsTestServer {
  public:
    enum class Mode { Tls, PlainHttp };

    explicit HttpsTestServer(Mode mode = Mode::Tls);
    ~HttpsTestServer();
    HttpsTestServer(const HttpsTestServer&) = delete;
    HttpsTestServer& operator=(const HttpsTestServer&) = delete;

    int port() const { return port_; }
    // "https://127.0.0.1:<port>" (or http:// for a plain server). The server listens on
    // 127.0.0.1 only; host "localhost" names it under another origin.
    std::string origin(const std::string& host = "127.0.0.1") const;
    std::string url(const std::string& path, const std::string& host = "127.0.0.1") const {
        return origin(host) + path;
    }
    QList<QSslCertificate> caCertificates() const;

    // The answer for a path (query ignored). Paths without one answer 404.
    void on(const std::string& path, TestResponse response);
    void on(const std::string& path, TestHandler handler);

    std::vector<TestRequest> requests() const;
    int requestCount(const std::string& path) const;  // query ignored

    class Core;  // lives on the server thread

  private:
    Mode mode_;
    int port_ = 0;
    QThread thread_;
    Core* core_ = nullptr;
    std::shared_ptr<struct ServerState> state_;
};

}  // namespace hollmar::test
