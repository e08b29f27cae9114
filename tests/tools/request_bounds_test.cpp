// The bounds of a request's header block: a request past them is answered 431 and its
// connection closed, in-process on exact sizes and, against the service as a process of its
// own, under a flood of header lines on 64 connections while a player syncs, with the
// service's resident memory held under the bound its README states.
#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <httplib.h>
#include <netinet/in.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <fstream>
#include <regex>
#include <thread>

#include "hollmar/json/json_io.h"
#include "reference_service.h"
#include "service_child.h"
#include "service_fixture.h"

namespace hollmar::service {
namespace {

using Clock = std::chrono::steady_clock;

// A TLS connection to the service driven by hand, to send a request as raw bytes.
class RawTls {
  public:
    // `maxVersion`: the latest TLS version the client offers (0: any).
    RawTls(int port, const std::filesystem::path& ca, int maxVersion = 0) {
        // A write to a connection the service has closed fails instead of ending the tests.
        std::signal(SIGPIPE, SIG_IGN);
        ctx_ = SSL_CTX_new(TLS_client_method());
        if (maxVersion) {
            // Whatever the system's settings: only the service may refuse an old version.
            SSL_CTX_set_security_level(ctx_, 0);
            SSL_CTX_set_min_proto_version(ctx_, TLS1_VERSION);
            SSL_CTX_set_max_proto_version(ctx_, maxVersion);
        }
        SSL_CTX_load_verify_locations(ctx_, ca.c_str(), nullptr);
        SSL_CTX_set_verify(ctx_, SSL_VERIFY_PEER, nullptr);
        fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(std::uint16_t(port));
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (::connect(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) return;
        ssl_ = SSL_new(ctx_);
        SSL_set_fd(ssl_, fd_);
        X509_VERIFY_PARAM_set1_ip_asc(SSL_get0_param(ssl_), "127.0.0.1");
        ok_ = SSL_connect(ssl_) == 1;
    }
    ~RawTls() {
        if (ssl_) SSL_free(ssl_);
        if (fd_ >= 0) ::close(fd_);
        SSL_CTX_free(ctx_);
    }
    bool ok() const { return ok_; }

    bool send(std::string_view bytes) {
        while (!bytes.empty()) {
            const int n = SSL_write(ssl_, bytes.data(), int(bytes.size()));
            if (n <= 0) return false;
            bytes.remove_prefix(std::size_t(n));
        }
        return true;
    }
    // Sends `lines` over and over until the service answers, ends the connection or `limit`
    // bytes went out; then reads as readToEnd does. (The socket's readiness alone does not
    // tell an answer: TLS 1.3 session tickets make it readable too.)
    std::string floodUntilAnswered(const std::string& lines, std::size_t limit) {
        ::fcntl(fd_, F_SETFL, ::fcntl(fd_, F_GETFL) | O_NONBLOCK);
        SSL_set_mode(ssl_, SSL_MODE_ENABLE_PARTIAL_WRITE);
        std::string out;
        std::size_t sent = 0, at = 0;
        const auto until = Clock::now() + std::chrono::seconds(20);
        char buf[4096];
        while (Clock::now() < until) {
            const int n = SSL_read(ssl_, buf, sizeof buf);
            if (n > 0) {
                out.append(buf, std::size_t(n));
                break;
            }
            const int readError = SSL_get_error(ssl_, n);
            if (readError != SSL_ERROR_WANT_READ && readError != SSL_ERROR_WANT_WRITE) {
                closed_ = true;
                break;
            }
            if (sent < limit) {
                const int w = SSL_write(ssl_, lines.data() + at, int(lines.size() - at));
                if (w > 0) {
                    sent += std::size_t(w);
                    at = (at + std::size_t(w)) % lines.size();
                    continue;
                }
                const int writeError = SSL_get_error(ssl_, w);
                if (writeError != SSL_ERROR_WANT_READ && writeError != SSL_ERROR_WANT_WRITE) {
                    closed_ = true;
                    break;
                }
            }
            pollfd p{fd_, short(POLLIN | (sent < limit ? POLLOUT : 0)), 0};
            ::poll(&p, 1, 100);
        }
        ::fcntl(fd_, F_SETFL, ::fcntl(fd_, F_GETFL) & ~O_NONBLOCK);
        return closed_ ? out : out + readToEnd();
    }
    // What the service sends until it closes the connection (or `ms` pass).
    std::string readToEnd(int ms = 10000) {
        std::string out;
        const auto until = Clock::now() + std::chrono::milliseconds(ms);
        char buf[4096];
        while (Clock::now() < until) {
            if (SSL_pending(ssl_) == 0) {
                pollfd p{fd_, POLLIN, 0};
                if (::poll(&p, 1, 100) <= 0) continue;
            }
            const int n = SSL_read(ssl_, buf, sizeof buf);
            if (n <= 0) {
                closed_ = true;
                break;
            }
            out.append(buf, std::size_t(n));
        }
        return out;
    }
    bool closed() const { return closed_; }

  private:
    SSL_CTX* ctx_ = nullptr;
    SSL* ssl_ = nullptr;
    int fd_ = -1;
    bool ok_ = false;
    bool closed_ = false;
};

std::string statusLine(const std::string& answer) {
    return answer.substr(0, answer.find("\r\n"));
}

// A request for /healthz with `lines` header lines (Host among them) whose whole header
// block, request line and final empty line included, is `bytes` long.
std::string headRequest(int lines, std::size_t bytes) {
    std::string head = "GET /healthz HTTP/1.1\r\nHost: 127.0.0.1\r\n";
    for (int i = 1; i < lines - 1; ++i) head += "X-Line-" + std::to_string(i) + ": x\r\n";
    // The last line takes up what is left.
    const std::string name = "X-Last: ";
    const std::size_t rest = head.size() + name.size() + 2 + 2;
    head += name + std::string(bytes > rest ? bytes - rest : 1, 'x') + "\r\n";
    return head + "\r\n";
}

class RequestBounds : public ::testing::Test {
  protected:
    void SetUp() override {
        config = test::loopbackService(folder);
        service = std::make_unique<ReferenceService>(config);
        ASSERT_TRUE(service->start()) << service->error();
    }
    void TearDown() override {
        service.reset();
        std::filesystem::remove_all(folder);
    }
    std::filesystem::path folder = test::freshFolder("hollmar-request-bounds");
    ServiceConfig config;
    std::unique_ptr<ReferenceService> service;
};

TEST_F(RequestBounds, AHeaderBlockPastEitherBoundIsAnswered431AndTheConnectionCloses) {
    const std::string largest = headRequest(100, MAX_HEADER_BYTES);
    ASSERT_EQ(largest.size(), MAX_HEADER_BYTES);
    ASSERT_EQ(std::count(largest.begin(), largest.end(), '\n'), 1 + 100 + 1);
    struct Case {
        const char* name;
        std::string request;
        bool refused;
    };
    const Case cases[] = {
        {"100 lines and 64 KiB in all", largest, false},
        {"101 lines", headRequest(101, 4000), true},
        {"64 KiB and a byte", headRequest(3, MAX_HEADER_BYTES + 1), true},
        {"one line of 1 MiB", headRequest(3, 1 << 20), true},
        {"a request line of 100 KiB",
         "GET /" + std::string(100 << 10, 'a') + " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RawTls connection(service->port(), folder / "ca.pem");
        ASSERT_TRUE(connection.ok());
        // A second request follows on the same connection: after an accepted request it is
        // answered too, after a refused one nothing more is read.
        connection.send(c.request +
                        "GET /healthz HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n");
        const std::string answer = connection.readToEnd();
        EXPECT_TRUE(connection.closed());
        std::vector<std::string> statuses;
        for (std::size_t at = answer.find("HTTP/1.1 "); at != std::string::npos;
             at = answer.find("HTTP/1.1 ", at + 1))
            statuses.push_back(answer.substr(at, 12));
        if (c.refused) {
            EXPECT_EQ(statuses, std::vector<std::string>{"HTTP/1.1 431"}) << statusLine(answer);
            EXPECT_NE(answer.find("Connection: close"), std::string::npos) << statusLine(answer);
            EXPECT_NE(answer.find(R"({"error":"request headers too large"})"), std::string::npos);
        } else {
            EXPECT_EQ(statuses, (std::vector<std::string>{"HTTP/1.1 200", "HTTP/1.1 200"}))
                << statusLine(answer);
        }
    }
}

TEST_F(RequestBounds, AConnectionServesAThousandRequestsAndWaitsTheKeepAliveTimeForEach) {
    config.keepAliveSeconds = 1;
    service = std::make_unique<ReferenceService>(config);
    ASSERT_TRUE(service->start()) << service->error();
    {
        // 1,001 requests sent at once: 1,000 answers, the last saying the connection closes.
        RawTls connection(service->port(), folder / "ca.pem");
        ASSERT_TRUE(connection.ok());
        std::string requests;
        for (int i = 0; i < 1001; ++i)
            requests += "GET /healthz HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
        connection.send(requests);
        const std::string answers = connection.readToEnd();
        EXPECT_TRUE(connection.closed());
        std::size_t count = 0, last = 0;
        for (std::size_t at = answers.find("HTTP/1.1 200 OK"); at != std::string::npos;
             at = answers.find("HTTP/1.1 200 OK", at + 1), ++count)
            last = at;
        EXPECT_EQ(count, 1000u);
        EXPECT_EQ(answers.find("Connection: close"), answers.find("Connection: close", last));
        EXPECT_NE(answers.find("Connection: close", last), std::string::npos);
    }
    for (bool asks : {false, true}) {
        // A connection that says nothing after its handshake, or after an answer, is closed
        // once the keep-alive time has passed.
        SCOPED_TRACE(asks ? "after an answer" : "after the handshake");
        RawTls connection(service->port(), folder / "ca.pem");
        ASSERT_TRUE(connection.ok());
        if (asks) connection.send("GET /healthz HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
        const auto started = Clock::now();
        const std::string answer = connection.readToEnd(6000);
        EXPECT_TRUE(connection.closed());
        EXPECT_LT(Clock::now() - started, std::chrono::seconds(4));
        EXPECT_EQ(answer.find("HTTP/1.1 200 OK") == 0, asks);
    }
}

TEST_F(RequestBounds, OnlyTls12AndLaterAreSpoken) {
    for (const auto& [version, spoken] :
         {std::pair{TLS1_1_VERSION, false}, std::pair{TLS1_2_VERSION, true},
          std::pair{TLS1_3_VERSION, true}}) {
        SCOPED_TRACE(version);
        RawTls connection(service->port(), folder / "ca.pem", version);
        EXPECT_EQ(connection.ok(), spoken);
    }
}

using test::ServiceChild;

#if defined(__SANITIZE_ADDRESS__)
constexpr bool MEMORY_MEASURED = false;  // the sanitizer keeps freed memory in quarantine
#else
constexpr bool MEMORY_MEASURED = true;
#endif

TEST(RequestFlood, SixtyFourConnectionsOfHeaderLinesGet431WhileAPlayerSyncsInBoundedMemory) {
    constexpr int CONNECTIONS = 64;
    constexpr int MAX_CONNECTIONS = CONNECTIONS + 8;
    // What one flooding connection sends at most before it gives up waiting for an answer.
    constexpr std::size_t FLOOD_BYTES = 2 << 20;
    const std::filesystem::path folder = test::freshFolder("hollmar-request-flood");
    test::loopbackService(folder);
    ServiceChild service(folder, "",
                         {"--max-connections", std::to_string(MAX_CONNECTIONS), "--sync-per-minute",
                          "0", "--new-players-per-hour", "0"});
    ASSERT_GT(service.port(), 0);

    auto client = [&] {
        auto c = std::make_unique<httplib::SSLClient>("127.0.0.1", service.port());
        c->set_ca_cert_path((folder / "ca.pem").c_str());
        c->enable_server_certificate_verification(true);
        c->set_keep_alive(true);
        c->set_read_timeout(20);
        c->set_connection_timeout(20);
        return c;
    };
    const nlohmann::json sync = {{"game", "hollmar"},
                                 {"delta", 1},
                                 {"seq", 1},
                                 {"inv", nlohmann::json::array()},
                                 {"join", false},
                                 {"player", "hm_0123456789abcdefghjk"},
                                 {"device", "aaaaaaaaaaaa"}};
    // The working set: as many ordinary connections as it serves at once, each answered.
    {
        std::vector<std::unique_ptr<httplib::SSLClient>> warm;
        for (int i = 0; i < MAX_CONNECTIONS; ++i) {
            warm.push_back(client());
            auto r = warm.back()->Get("/healthz");
            ASSERT_TRUE(r && r->status == 200);
        }
    }
    const long workingSet = service.kib("VmHWM");
    ASSERT_GT(workingSet, 0);

    // Each flooding connection sends a request line, then header lines until it is answered
    // (or has sent FLOOD_BYTES); then the next connection, until the player is done.
    std::atomic<bool> done{false};
    std::atomic<int> refused{0}, unanswered{0};
    std::vector<int> refusedOn(CONNECTIONS, 0);
    std::vector<std::thread> flood;
    for (int t = 0; t < CONNECTIONS; ++t)
        flood.emplace_back([&, t] {
            std::string lines;
            for (int i = 0; lines.size() < 4000; ++i)
                lines += "X-Flood-" + std::to_string(t) + "-" + std::to_string(i) + ": " +
                         std::string(24, 'f') + "\r\n";
            do {
                RawTls c(service.port(), folder / "ca.pem");
                if (!c.ok()) {
                    ++unanswered;
                    continue;
                }
                const std::string answer = c.send("POST /api/sync HTTP/1.1\r\nHost: 127.0.0.1\r\n")
                                               ? c.floodUntilAnswered(lines, FLOOD_BYTES)
                                               : std::string();
                const bool got = statusLine(answer).rfind("HTTP/1.1 431 ", 0) == 0;
                ++(got ? refused : unanswered);
                refusedOn[std::size_t(t)] += got ? 1 : 0;
            } while (!done);
        });

    // Meanwhile a player syncs, on a connection of its own, and is answered every time.
    auto player = client();
    const auto started = Clock::now();
    int synced = 0;
    for (int i = 0; i < 20; ++i) {
        auto body = sync;
        body["seq"] = i + 1;
        auto r = player->Post("/api/sync", body.dump(), "application/json");
        EXPECT_TRUE(r && r->status == 200) << (r ? r->body : httplib::to_string(r.error()));
        synced += r && r->status == 200 ? 1 : 0;
        std::this_thread::sleep_until(started + std::chrono::milliseconds(150 * (i + 1)));
    }
    done = true;
    for (auto& t : flood) t.join();
    const long peak = service.kib("VmHWM");

    EXPECT_EQ(synced, 20);
    // Every flooding connection was refused, at least once each; one whose client was kept
    // off the processor for the whole time the service waited may miss its answer.
    EXPECT_EQ(std::count(refusedOn.begin(), refusedOn.end(), 0), 0);
    EXPECT_LE(unanswered.load() * 20, refused.load());
    // Every connection it serves at once holding a whole header block and a whole body, on
    // top of what it takes to serve that many at all.
    const long bound =
        workingSet + long(MAX_CONNECTIONS * (MAX_HEADER_BYTES + JSON_MAX_BYTES) / 1024);
    std::printf("working set %ld KiB, peak under the flood %ld KiB, bound %ld KiB; %d refused\n",
                workingSet, peak, bound, refused.load());
    if (MEMORY_MEASURED) {
        EXPECT_LT(peak, bound);
    }
    std::filesystem::remove_all(folder);
}

}  // namespace
}  // namespace hollmar::service
