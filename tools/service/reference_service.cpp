#include "reference_service.h"

#include <httplib.h>
#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>
#include <sys/socket.h>

#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <ctime>
#include <deque>
#include <fstream>
#include <map>
#include <mutex>
#include <sstream>
#include <unordered_map>

#include "hollmar/json/json_io.h"

namespace hollmar::service {

namespace {

using nlohmann::json;

using Clock = std::chrono::steady_clock;
constexpr const char* JSON_TYPE = "application/json";
constexpr std::size_t KEEP_ALIVE_REQUESTS = 1000;

bool readFile(const std::filesystem::path& file, std::string& out) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return false;
    std::ostringstream text;
    text << in.rdbuf();
    out = text.str();
    return true;
}

// A certificate chain and its key, as read from the files.
struct Credentials {
    X509* cert = nullptr;
    STACK_OF(X509)* chain = nullptr;
    EVP_PKEY* key = nullptr;
    ~Credentials() {
        X509_free(cert);
        sk_X509_pop_free(chain, X509_free);
        EVP_PKEY_free(key);
    }
};

std::shared_ptr<Credentials> loadCredentials(const std::filesystem::path& certFile,
                                             const std::filesystem::path& keyFile) {
    auto c = std::make_shared<Credentials>();
    std::string certPem, keyPem;
    if (!readFile(certFile, certPem) || !readFile(keyFile, keyPem)) return nullptr;
    BIO* certs = BIO_new_mem_buf(certPem.data(), int(certPem.size()));
    BIO* key = BIO_new_mem_buf(keyPem.data(), int(keyPem.size()));
    c->cert = PEM_read_bio_X509(certs, nullptr, nullptr, nullptr);
    c->chain = sk_X509_new_null();
    while (X509* more = PEM_read_bio_X509(certs, nullptr, nullptr, nullptr))
        sk_X509_push(c->chain, more);
    c->key = PEM_read_bio_PrivateKey(key, nullptr, nullptr, nullptr);
    BIO_free(certs);
    BIO_free(key);
    ERR_clear_error();
    if (!c->cert || !c->key || X509_check_private_key(c->cert, c->key) != 1) return nullptr;
    return c;
}

// Requests per client address: a bucket of `perWindow` tokens that fills again over
// `window`. Addresses whose bucket is full are forgotten when the table grows.
class RateLimiter {
  public:
    RateLimiter(int perWindow, std::chrono::seconds window)
        : capacity_(perWindow), perSecond_(double(perWindow) / double(window.count())) {}

    // 0 when allowed (a token is taken), otherwise the seconds until one is there.
    int take(const std::string& address) {
        if (capacity_ <= 0) return 0;  // no limit
        std::lock_guard lock(mutex_);
        const auto now = Clock::now();
        if (buckets_.size() >= MAX_ADDRESSES) prune(now);
        Bucket& b = buckets_.try_emplace(address, Bucket{double(capacity_), now}).first->second;
        refill(b, now);
        if (b.tokens >= 1) {
            b.tokens -= 1;
            return 0;
        }
        return std::max(1, int(std::ceil((1 - b.tokens) / perSecond_)));
    }
    // Gives back a token taken for something that was not done after all.
    void giveBack(const std::string& address) {
        std::lock_guard lock(mutex_);
        auto it = buckets_.find(address);
        if (it != buckets_.end()) it->second.tokens = std::min(double(capacity_), it->second.tokens + 1);
    }

  private:
    static constexpr std::size_t MAX_ADDRESSES = 100'000;
    struct Bucket {
        double tokens;
        Clock::time_point at;
    };
    void refill(Bucket& b, Clock::time_point now) const {
        const double seconds = std::chrono::duration<double>(now - b.at).count();
        b.tokens = std::min(double(capacity_), b.tokens + seconds * perSecond_);
        b.at = now;
    }
    void prune(Clock::time_point now) {
        for (auto it = buckets_.begin(); it != buckets_.end();) {
            refill(it->second, now);
            it = it->second.tokens >= capacity_ ? buckets_.erase(it) : std::next(it);
        }
        // Still full of busy addresses: start over rather than grow without bound.
        if (buckets_.size() >= MAX_ADDRESSES) buckets_.clear();
    }

    const int capacity_;
    const double perSecond_;
    std::mutex mutex_;
    std::unordered_map<std::string, Bucket> buckets_;
};

// A fixed number of workers: at most that many connections are served at once; the others
// wait in the queue (the listening thread keeps accepting them).
class BoundedPool final : public httplib::TaskQueue {
  public:
    explicit BoundedPool(int n) {
        for (int i = 0; i < n; ++i) threads_.emplace_back([this] { work(); });
    }
    ~BoundedPool() override { shutdown(); }
    void enqueue(std::function<void()> fn) override {
        {
            std::lock_guard lock(mutex_);
            jobs_.push_back(std::move(fn));
        }
        wake_.notify_one();
    }
    void shutdown() override {
        {
            std::lock_guard lock(mutex_);
            if (stopping_) return;
            stopping_ = true;
        }
        wake_.notify_all();
        for (auto& t : threads_) t.join();
    }

  private:
    void work() {
        for (;;) {
            std::function<void()> job;
            {
                std::unique_lock lock(mutex_);
                wake_.wait(lock, [this] { return stopping_ || !jobs_.empty(); });
                if (jobs_.empty()) return;  // stopping, and every connection was served
                job = std::move(jobs_.front());
                jobs_.pop_front();
            }
            job();
        }
    }

    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::function<void()>> jobs_;
    std::vector<std::thread> threads_;
    bool stopping_ = false;
};

// The connection a worker thread is serving (set at its TLS handshake), and when the
// request it is reading began.
thread_local SSL* currentConnection = nullptr;
thread_local Clock::time_point requestStart;
thread_local std::string failureReason;

const char* statusText(int status) {
    switch (status) {
        case 400: return "bad request";
        case 403: return "forbidden";
        case 404: return "not found";
        case 405: return "method not allowed";
        case 408: return "request timeout";
        case 413: return "payload too large";
        case 414: return "uri too long";
        case 415: return "unsupported media type";
        case 429: return "too many requests";
        case 500: return "internal error";
        case 503: return "unavailable";
        default: return "error";
    }
}

// Fields as logged: printable ASCII only (spaces only in the quoted reason), not too long.
std::string printable(const std::string& s, bool spaces = false) {
    std::string out;
    for (char c : s.substr(0, 200))
        out += ((c > ' ' || (spaces && c == ' ')) && c < 127 && c != '"') ? c : '?';
    return s.size() > 200 ? out + "..." : out;
}

std::string utcTime() {
    const auto now = std::chrono::system_clock::now();
    const std::time_t t = std::chrono::system_clock::to_time_t(now);
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()) % 1000;
    std::tm tm{};
    gmtime_r(&t, &tm);
    char buf[40];
    std::strftime(buf, sizeof buf, "%Y-%m-%dT%H:%M:%S", &tm);
    char out[48];
    std::snprintf(out, sizeof out, "%s.%03dZ", buf, int(ms.count()));
    return out;
}

void answer(httplib::Response& res, const Answer& a) {
    res.status = a.status;
    if (!a.body.empty()) res.set_content(a.body, JSON_TYPE);
    if (a.status >= 400) {
        const auto body = parseJson(a.body);
        failureReason = body && body->is_object() && body->contains("error") &&
                                (*body)["error"].is_string()
                            ? (*body)["error"].get<std::string>()
                            : std::string();
    }
    if (a.status == 429) res.set_header("Retry-After", std::to_string(std::max(1, a.retryAfter)));
}

// The server, with its listening socket in reach.
class Listener final : public httplib::SSLServer {
  public:
    using httplib::SSLServer::SSLServer;
    int socket() const { return svr_sock_; }
};

}  // namespace

struct ReferenceService::Internals {
    explicit Internals(const ServiceConfig& c)
        : sync(c.limits.syncPerMinute, std::chrono::seconds(60)),
          hello(c.limits.helloPerMinute, std::chrono::seconds(60)),
          newPlayers(c.limits.newPlayersPerHour, std::chrono::seconds(3600)),
          requestTime(std::chrono::seconds(c.requestSeconds)),
          keepAlive(std::chrono::seconds(c.keepAliveSeconds)) {}
    ~Internals() { stopWatch(); }

    RateLimiter sync, hello, newPlayers;

    std::mutex credentialsMutex;
    std::shared_ptr<Credentials> credentials;

    // Connections and the time by which their handshake or current request must be done;
    // the watch thread shuts down the socket of any that is late, which ends the worker's
    // wait on it. Entries go when OpenSSL frees the connection, before its socket closes.
    std::chrono::seconds requestTime, keepAlive;
    std::mutex liveMutex;
    std::condition_variable liveWake;
    std::unordered_map<SSL*, std::pair<int, Clock::time_point>> live;
    std::thread watch;
    bool watching = false;

    void startWatch() {
        watching = true;
        watch = std::thread([this] {
            std::unique_lock lock(liveMutex);
            while (watching) {
                liveWake.wait_for(lock, std::chrono::milliseconds(100));
                const auto now = Clock::now();
                for (auto& [ssl, entry] : live)
                    if (entry.second <= now) {
                        ::shutdown(entry.first, SHUT_RDWR);
                        entry.second = Clock::time_point::max();
                    }
            }
        });
    }
    void stopWatch() {
        {
            std::lock_guard lock(liveMutex);
            if (!watching) return;
            watching = false;
        }
        liveWake.notify_all();
        watch.join();
    }
    void track(SSL* ssl) {
        std::lock_guard lock(liveMutex);
        if (live.count(ssl)) return;
        live[ssl] = {SSL_get_fd(ssl), Clock::now() + requestTime};
        SSL_set_ex_data(ssl, exIndex(), this);
    }
    // After an answer: the next request may wait for the keep-alive time, then must come
    // whole within the request time.
    void answered(SSL* ssl) {
        std::lock_guard lock(liveMutex);
        auto it = live.find(ssl);
        if (it != live.end() && it->second.second != Clock::time_point::max())
            it->second.second = Clock::now() + keepAlive + requestTime;
    }
    void forget(SSL* ssl) {
        std::lock_guard lock(liveMutex);
        live.erase(ssl);
    }

    static int exIndex() {
        static const int index = SSL_get_ex_new_index(
            0, nullptr, nullptr, nullptr,
            [](void* parent, void* ptr, CRYPTO_EX_DATA*, int, long, void*) {
                if (ptr) static_cast<Internals*>(ptr)->forget(static_cast<SSL*>(parent));
            });
        return index;
    }
    static void info(const SSL* ssl, int where, int) {
        if (!(where & SSL_CB_HANDSHAKE_START)) return;
        auto* self = static_cast<Internals*>(SSL_CTX_get_app_data(SSL_get_SSL_CTX(ssl)));
        if (!self || SSL_is_init_finished(ssl)) return;  // not a renewal of a live one
        currentConnection = const_cast<SSL*>(ssl);
        self->track(currentConnection);
    }
    static int useCertificate(SSL* ssl, void* arg) {
        auto* self = static_cast<Internals*>(arg);
        std::shared_ptr<Credentials> c;
        {
            std::lock_guard lock(self->credentialsMutex);
            c = self->credentials;
        }
        if (!c || SSL_use_certificate(ssl, c->cert) != 1 || SSL_use_PrivateKey(ssl, c->key) != 1 ||
            SSL_set1_chain(ssl, c->chain) != 1)
            return 0;
        return 1;
    }
};

ReferenceService::ReferenceService(ServiceConfig config)
    : config_(std::move(config)), in_(std::make_unique<Internals>(config_)) {
    BookOptions options;
    options.games = config_.games.empty() ? std::set<std::string>{config_.game} : config_.games;
    options.platforms = config_.platforms;
    book_ = std::make_unique<PlayerBook>(config_.database, options);
}

ReferenceService::~ReferenceService() {
    stop();
}

std::string ReferenceService::origin() const {
    return "https://" + config_.host + ":" + std::to_string(port_);
}

bool ReferenceService::reloadCertificates() {
    auto c = loadCredentials(config_.certFile, config_.keyFile);
    if (!c) return false;
    std::lock_guard lock(in_->credentialsMutex);
    in_->credentials = std::move(c);
    return true;
}

void ReferenceService::logLine(const std::string& line) {
    if (!config_.log) return;
    if (config_.logLine)
        config_.logLine(line);
    else
        std::fprintf(stderr, "%s\n", line.c_str());
}

bool ReferenceService::start() {
    if (!book_->isOpen()) {
        error_ = "cannot open the database: " + book_->error();
        return false;
    }
    if (!reloadCertificates()) {
        error_ = "cannot load the certificate or key";
        return false;
    }
    Internals* in = in_.get();
    server_ = std::make_unique<Listener>([in](SSL_CTX& ctx) {
        SSL_CTX_set_min_proto_version(&ctx, TLS1_2_VERSION);
        SSL_CTX_set_app_data(&ctx, in);
        SSL_CTX_set_cert_cb(&ctx, &Internals::useCertificate, in);
        SSL_CTX_set_info_callback(&ctx, &Internals::info);
        return true;
    });
    if (!server_->is_valid()) {
        error_ = "cannot set up TLS";
        return false;
    }
    const int workers = std::max(1, config_.maxConnections);
    server_->new_task_queue = [workers] { return new BoundedPool(workers); };
    routes();
    port_ = config_.port == 0
                ? server_->bind_to_any_port(config_.host)
                : (server_->bind_to_port(config_.host, config_.port) ? config_.port : -1);
    if (port_ <= 0) {
        error_ = "cannot listen on " + config_.host + ":" + std::to_string(config_.port);
        return false;
    }
    // The library listens with a backlog of 5: a burst of new connections would have most
    // of theirs dropped and retried a second or more later.
    ::listen(static_cast<Listener&>(*server_).socket(), SOMAXCONN);
    in_->startWatch();
    thread_ = std::thread([this] { server_->listen_after_bind(); });
    // Until it runs, the library's stop() would not reach its accepting thread.
    while (!server_->is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return true;
}

void ReferenceService::stop() {
    if (server_) server_->stop();
    if (thread_.joinable()) thread_.join();
    in_->stopWatch();
}

void ReferenceService::routes() {
    httplib::SSLServer& s = *server_;
    s.set_payload_max_length(JSON_MAX_BYTES);
    s.set_read_timeout(config_.requestSeconds);
    s.set_write_timeout(config_.requestSeconds);
    s.set_keep_alive_timeout(config_.keepAliveSeconds);
    // The library's default closes a connection after 5 requests, and every new one costs
    // both sides a TLS handshake: far more than the requests themselves.
    s.set_keep_alive_max_count(KEEP_ALIVE_REQUESTS);
    // An answer goes out as soon as it is written, not held back for the client's ack.
    s.set_tcp_nodelay(true);
    s.set_pre_routing_handler([](const httplib::Request&, httplib::Response&) {
        requestStart = Clock::now();
        failureReason.clear();
        return httplib::Server::HandlerResponse::Unhandled;
    });
    s.set_logger([this](const httplib::Request& req, const httplib::Response& res) {
        if (currentConnection) in_->answered(currentConnection);
        if (!config_.log) return;
        const double ms =
            requestStart == Clock::time_point{}
                ? 0.0
                : std::chrono::duration<double, std::milli>(Clock::now() - requestStart).count();
        char duration[32];
        std::snprintf(duration, sizeof duration, "%.1fms", ms);
        std::string line = utcTime() + " " + printable(req.remote_addr) + " " +
                           printable(req.method) + " " + printable(req.path) + " " +
                           std::to_string(res.status) + " " + duration;
        if (res.status >= 400)
            line += " \"" + printable(failureReason.empty() ? statusText(res.status)
                                                            : failureReason, true) + "\"";
        requestStart = {};
        logLine(line);
    });

    s.Get("/healthz", [this](const httplib::Request&, httplib::Response& res) {
        res.set_header("Cache-Control", "no-store");
        answer(res, book_->healthy() ? Answer{200, R"({"ok":true})"}
                                     : Answer{503, R"({"error":"database"})"});
    });

    s.Get("/seasons.json", [this](const httplib::Request&, httplib::Response& res) {
        std::string text;
        if (!readFile(config_.root / "seasons.json", text)) {
            res.status = 404;
            return;
        }
        res.set_header("Cache-Control", "no-cache");
        res.set_content(text, JSON_TYPE);
    });
    // The manifest and the installers it names (with their signatures); the library keeps
    // requests inside the folder.
    if (std::filesystem::is_directory(config_.root / "updates"))
        s.set_mount_point("/updates", (config_.root / "updates").string());

    s.Post("/api/sync", [this](const httplib::Request& req, httplib::Response& res) {
        if (const int wait = in_->sync.take(req.remote_addr)) {
            answer(res, {429, R"({"error":"too many syncs"})", wait});
            return;
        }
        if (req.get_header_value("Content-Type").rfind(JSON_TYPE, 0) != 0) {
            answer(res, {415, R"({"error":"application/json expected"})"});
            return;
        }
        const auto body = parseJson(req.body);
        if (!body) {
            answer(res, {400, R"({"error":"not JSON"})"});
            return;
        }
        int newPlayerWait = 0;
        const Answer a = book_->sync(*body, [&] {
            newPlayerWait = in_->newPlayers.take(req.remote_addr);
            return newPlayerWait == 0;
        });
        if (a.status == 429) {
            answer(res, {429, a.body, newPlayerWait});
            return;
        }
        if (a.status == 200 && drop_ > 0 && body->value("seq", json()) != json(0)) {
            --drop_;
            // Headers go out announcing the body, then the connection ends.
            res.status = 200;
            res.set_content_provider(
                a.body.size(), JSON_TYPE,
                [](std::size_t, std::size_t, httplib::DataSink&) { return false; });
            return;
        }
        answer(res, a);
    });

    // The ping comes as text/plain (a simple request for browsers); its body is JSON.
    s.Post("/api/hello", [this](const httplib::Request& req, httplib::Response& res) {
        if (const int wait = in_->hello.take(req.remote_addr)) {
            answer(res, {429, R"({"error":"too many pings"})", wait});
            return;
        }
        const auto body = parseJson(req.body);
        answer(res, body ? book_->hello(*body, utcDay()) : Answer{400, R"({"error":"not JSON"})"});
    });

    s.Get("/" + config_.game + "/", [this](const httplib::Request&, httplib::Response& res) {
        res.set_content("<!doctype html><meta charset=\"utf-8\"><title>" + config_.game +
                            "</title><h1>" + config_.game +
                            "</h1><p>A orvane game. Get it for Windows from the maker.</p>",
                        "text/html; charset=utf-8");
    });
}

}  // namespace hollmar::service
