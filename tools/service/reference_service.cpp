#include "reference_service.h"

#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>
#include <poll.h>
#include <sys/socket.h>

#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/http.hpp>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <ctime>
#include <deque>
#include <fstream>
#include <map>
#include <mutex>
#include <optional>
#include <sstream>
#include <thread>
#include <unordered_map>
#include <vector>

#include "hollmar/json/json_io.h"

namespace hollmar::service {

namespace {

using nlohmann::json;
namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = asio::ip::tcp;
using ErrorCode = boost::system::error_code;

using Clock = std::chrono::steady_clock;
constexpr const char* JSON_TYPE = "application/json";
// A connection serves at most this many requests, then the client makes a new one.
constexpr int KEEP_ALIVE_REQUESTS = 1000;
// A request target longer than this is answered 414.
constexpr std::size_t MAX_TARGET_BYTES = 8192;
// After an answer that leaves part of a request unread (431, 413), what the client still
// sends is read and dropped until it has been quiet for LINGER_QUIET (at most for the request
// time) before the connection closes, so the answer is not lost to a reset.
constexpr auto LINGER_QUIET = std::chrono::seconds(2);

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
    STACK_OF(X509) * chain = nullptr;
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
        if (it != buckets_.end())
            it->second.tokens = std::min(double(capacity_), it->second.tokens + 1);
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
class BoundedPool {
  public:
    explicit BoundedPool(int n) {
        for (int i = 0; i < n; ++i) threads_.emplace_back([this] { work(); });
    }
    ~BoundedPool() { shutdown(); }
    void enqueue(std::function<void()> fn) {
        {
            std::lock_guard lock(mutex_);
            jobs_.push_back(std::move(fn));
        }
        wake_.notify_one();
    }
    // Waits until every queued job has run.
    void shutdown() {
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

// A request parser that stores at most MAX_HEADER_LINES header lines and MAX_HEADER_BYTES of
// header in all: the line past either bound is refused before it is kept. Beast's own header
// limit bounds what may wait unparsed in the read buffer (whose size is the same bound).
class BoundedParser final : public http::request_parser<http::string_body> {
  public:
    BoundedParser() {
        header_limit(std::uint32_t(MAX_HEADER_BYTES));
        body_limit(std::uint64_t(JSON_MAX_BYTES));
    }

  private:
    void on_field_impl(http::field field, beast::string_view name, beast::string_view value,
                       ErrorCode& ec) override {
        // The request line as "METHOD target HTTP/1.1\r\n", each field as "Name: value\r\n",
        // and the empty line that ends them.
        if (lines_ == 0) bytes_ = get().method_string().size() + get().target().size() + 12 + 2;
        bytes_ += name.size() + value.size() + 4;
        if (++lines_ > MAX_HEADER_LINES || bytes_ > MAX_HEADER_BYTES) {
            ec = http::error::header_limit;
            return;
        }
        get().insert(field, name, value);
    }

    int lines_ = 0;
    std::size_t bytes_ = 0;
};

using TlsStream = asio::ssl::stream<tcp::socket&>;

const char* statusText(int status) {
    switch (status) {
        case 400:
            return "bad request";
        case 403:
            return "forbidden";
        case 404:
            return "not found";
        case 405:
            return "method not allowed";
        case 408:
            return "request timeout";
        case 413:
            return "payload too large";
        case 414:
            return "uri too long";
        case 415:
            return "unsupported media type";
        case 429:
            return "too many requests";
        case 431:
            return "request headers too large";
        case 500:
            return "internal error";
        case 503:
            return "unavailable";
        default:
            return "error";
    }
}

// Fields as logged: printable ASCII only (spaces only in the quoted reason), not too long;
// "-" for a field the request never got to.
std::string printable(const std::string& s, bool spaces = false) {
    if (s.empty()) return "-";
    std::string out;
    for (char c : s.substr(0, 200))
        out += ((c > ' ' || (spaces && c == ' ')) && c < 127 && c != '"') ? c : '?';
    return s.size() > 200 ? out + "..." : out;
}

std::string utcTime() {
    const auto now = std::chrono::system_clock::now();
    const std::time_t t = std::chrono::system_clock::to_time_t(now);
    const auto ms =
        std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()) % 1000;
    std::tm tm{};
    gmtime_r(&t, &tm);
    char buf[40];
    std::strftime(buf, sizeof buf, "%Y-%m-%dT%H:%M:%S", &tm);
    char out[48];
    std::snprintf(out, sizeof out, "%s.%03dZ", buf, int(ms.count()));
    return out;
}

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// The path of a request target: without its query, %XX escapes decoded.
std::string requestPath(std::string_view target) {
    target = target.substr(0, target.find('?'));
    std::string out;
    for (std::size_t i = 0; i < target.size(); ++i) {
        if (target[i] == '%' && i + 2 < target.size() && hexValue(target[i + 1]) >= 0 &&
            hexValue(target[i + 2]) >= 0) {
            out += char(hexValue(target[i + 1]) * 16 + hexValue(target[i + 2]));
            i += 2;
        } else {
            out += target[i];
        }
    }
    return out;
}

// The file under `folder` that `rest` names ("a/b.json"), only when every step is a plain
// name (no "..", ".", empty step or backslash) and it is a regular file.
std::optional<std::filesystem::path> servedFile(const std::filesystem::path& folder,
                                                std::string_view rest) {
    std::filesystem::path file = folder;
    for (std::size_t start = 0;;) {
        const std::size_t end = std::min(rest.find('/', start), rest.size());
        const std::string_view step = rest.substr(start, end - start);
        if (step.empty() || step == "." || step == ".." ||
            step.find_first_of(std::string_view("\\\0", 2)) != std::string_view::npos)
            return std::nullopt;
        file /= std::string(step);
        if (end == rest.size()) break;
        start = end + 1;
    }
    std::error_code ec;
    if (!std::filesystem::is_regular_file(file, ec)) return std::nullopt;
    return file;
}

std::string contentTypeOf(const std::filesystem::path& file) {
    const std::string ext = file.extension().string();
    if (ext == ".json") return JSON_TYPE;
    if (ext == ".html") return "text/html; charset=utf-8";
    if (ext == ".txt" || ext == ".minisig") return "text/plain; charset=utf-8";
    return "application/octet-stream";
}

bool isParseError(const ErrorCode& ec) {
    // The client that stops sending (or whose time ran out) is not a malformed request.
    return ec.category() == http::make_error_code(http::error::bad_method).category() &&
           ec != http::error::end_of_stream && ec != http::error::partial_message;
}

}  // namespace

struct ReferenceService::Request {
    std::string address;  // the client's
    std::string method;
    std::string path;  // decoded, without the query
    std::string contentType;
    std::string body;
};

struct ReferenceService::Reply {
    int status = 404;
    std::string body;
    std::string contentType;
    std::vector<std::pair<std::string, std::string>> headers;
    std::filesystem::path file;  // sent instead of `body` when set
    std::string reason;          // for the access log, with a 4xx or 5xx
    bool dropBody = false;       // the headers only, then the connection ends
};

namespace {

ReferenceService::Reply reply(const Answer& a) {
    ReferenceService::Reply r;
    r.status = a.status;
    r.body = a.body;
    if (!a.body.empty()) r.contentType = JSON_TYPE;
    if (a.status >= 400) {
        const auto body = parseJson(a.body);
        if (body && body->is_object() && body->contains("error") && (*body)["error"].is_string())
            r.reason = (*body)["error"].get<std::string>();
    }
    if (a.status == 429)
        r.headers.emplace_back("Retry-After", std::to_string(std::max(1, a.retryAfter)));
    return r;
}

}  // namespace

struct ReferenceService::Internals {
    Internals(ReferenceService& owner, const ServiceConfig& c)
        : owner(owner),
          sync(c.limits.syncPerMinute, std::chrono::seconds(60)),
          hello(c.limits.helloPerMinute, std::chrono::seconds(60)),
          newPlayers(c.limits.newPlayersPerHour, std::chrono::seconds(3600)),
          requestTime(std::chrono::seconds(c.requestSeconds)),
          keepAlive(std::chrono::seconds(c.keepAliveSeconds)),
          keepAliveSeconds(c.keepAliveSeconds) {}
    ~Internals() { stop(); }

    ReferenceService& owner;
    RateLimiter sync, hello, newPlayers;

    std::mutex credentialsMutex;
    std::shared_ptr<Credentials> credentials;

    asio::io_context io;  // never run: every operation here is synchronous
    std::unique_ptr<asio::ssl::context> tls;
    std::unique_ptr<tcp::acceptor> acceptor;
    std::unique_ptr<BoundedPool> pool;
    std::thread acceptThread;
    std::atomic<bool> accepting{false};
    bool running = false;

    // Connections and the time by which their handshake, their wait for a request or their
    // current request must be done; the watch thread shuts down the socket of any that is
    // late, which ends the worker's wait on it. Entries go before their socket closes.
    enum class Phase { Handshake, Idle, Busy };
    struct Live {
        int fd;
        Clock::time_point deadline;
        Phase phase;
    };
    std::chrono::seconds requestTime, keepAlive;
    int keepAliveSeconds;
    std::mutex liveMutex;
    std::condition_variable liveWake;
    std::unordered_map<std::uint64_t, Live> live;
    std::uint64_t lastId = 0;
    bool stopping = false;  // no new request is begun
    std::thread watch;
    bool watching = false;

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

    bool open(const std::string& host, int port, std::string& error) {
        tls = std::make_unique<asio::ssl::context>(asio::ssl::context::tls_server);
        SSL_CTX* ctx = tls->native_handle();
        SSL_CTX_set_min_proto_version(ctx, TLS1_2_VERSION);
        SSL_CTX_set_options(ctx, SSL_OP_NO_COMPRESSION | SSL_OP_NO_RENEGOTIATION);
        SSL_CTX_set_cert_cb(ctx, &Internals::useCertificate, this);

        ErrorCode ec;
        tcp::resolver resolver(io);
        const auto found =
            resolver.resolve(host, std::to_string(port),
                             tcp::resolver::passive | tcp::resolver::numeric_service, ec);
        acceptor = std::make_unique<tcp::acceptor>(io);
        if (!ec && !found.empty()) {
            const tcp::endpoint at = found.begin()->endpoint();
            acceptor->open(at.protocol(), ec);
            if (!ec) acceptor->set_option(tcp::acceptor::reuse_address(true), ec);
            if (!ec) acceptor->bind(at, ec);
            // A burst of new connections waits in the kernel's queue, not dropped and retried.
            if (!ec) acceptor->listen(SOMAXCONN, ec);
            if (!ec) acceptor->non_blocking(true, ec);
        }
        if (ec || found.empty()) {
            error = "cannot listen on " + host + ":" + std::to_string(port);
            return false;
        }
        return true;
    }

    void run(int workers) {
        running = true;
        startWatch();
        pool = std::make_unique<BoundedPool>(workers);
        accepting = true;
        acceptThread = std::thread([this] {
            while (accepting) {
                pollfd p{acceptor->native_handle(), POLLIN, 0};
                if (::poll(&p, 1, 100) <= 0) continue;
                auto socket = std::make_shared<tcp::socket>(io);
                ErrorCode ec;
                acceptor->accept(*socket, ec);
                if (!ec) pool->enqueue([this, socket] { serve(*socket); });
            }
        });
    }

    void stop() {
        if (!running) return;
        running = false;
        accepting = false;
        acceptThread.join();
        // Connections between requests end now, those in a request after its answer, and
        // those still queued as soon as a worker takes them.
        {
            std::lock_guard lock(liveMutex);
            stopping = true;
            for (auto& [id, entry] : live)
                if (entry.phase != Phase::Busy && entry.deadline != Clock::time_point::max()) {
                    ::shutdown(entry.fd, SHUT_RDWR);
                    entry.deadline = Clock::time_point::max();
                }
        }
        pool.reset();
        stopWatch();
        ErrorCode ec;
        acceptor->close(ec);
    }

    void startWatch() {
        watching = true;
        watch = std::thread([this] {
            std::unique_lock lock(liveMutex);
            while (watching) {
                liveWake.wait_for(lock, std::chrono::milliseconds(100));
                const auto now = Clock::now();
                for (auto& [id, entry] : live)
                    if (entry.deadline <= now) {
                        ::shutdown(entry.fd, SHUT_RDWR);
                        entry.deadline = Clock::time_point::max();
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

    // Enters `phase` with `allowed` time for it; false when the connection should end (the
    // service stops, or its time already ran out).
    bool enter(std::uint64_t id, Phase phase, Clock::duration allowed) {
        std::lock_guard lock(liveMutex);
        Live& entry = live.at(id);
        entry.phase = phase;
        if (entry.deadline == Clock::time_point::max()) return false;
        entry.deadline = Clock::now() + allowed;
        return !(stopping && phase != Phase::Busy);
    }

    void serve(tcp::socket& socket) {
        std::uint64_t id;
        {
            std::lock_guard lock(liveMutex);
            id = ++lastId;
            live[id] = {socket.native_handle(), Clock::now() + requestTime, Phase::Handshake};
        }
        serveTracked(socket, id);
        {
            // Before the socket closes: the watch must never shut a reused descriptor.
            std::lock_guard lock(liveMutex);
            live.erase(id);
        }
        ErrorCode ec;
        socket.close(ec);
    }

    enum class Outcome { KeepOpen, Close, Linger };

    void serveTracked(tcp::socket& socket, std::uint64_t id) {
        ErrorCode ec;
        if (!enter(id, Phase::Handshake, requestTime)) return;
        // An answer goes out as soon as it is written, not held back for the client's ack.
        socket.set_option(tcp::no_delay(true), ec);
        const tcp::endpoint peer = socket.remote_endpoint(ec);
        const std::string address = ec ? std::string() : peer.address().to_string();
        TlsStream stream(socket, *tls);
        stream.handshake(asio::ssl::stream_base::server, ec);
        if (ec) return;
        // The read buffer holds at most one header block; a body passes through it.
        beast::flat_buffer buffer(MAX_HEADER_BYTES);
        Outcome outcome = Outcome::Close;
        for (int served = 0; served < KEEP_ALIVE_REQUESTS; ++served) {
            if (buffer.size() == 0) {
                // Waiting for the next request, at most the keep-alive time.
                if (!enter(id, Phase::Idle, keepAlive)) break;
                const std::size_t n = stream.read_some(buffer.prepare(4096), ec);
                if (ec) return;
                buffer.commit(n);
            }
            if (!enter(id, Phase::Busy, requestTime)) break;
            outcome = serveRequest(stream, buffer, address, KEEP_ALIVE_REQUESTS - served - 1);
            if (outcome != Outcome::KeepOpen) break;
        }
        if (outcome == Outcome::Linger) {
            // Part of the request is still coming: what arrives is dropped until the client
            // closes or stops sending, then the connection closes with the answer delivered.
            const auto until = Clock::now() + requestTime;
            ::shutdown(socket.native_handle(), SHUT_WR);
            char sink[16384];
            ec = {};
            while (!ec && Clock::now() < until && enter(id, Phase::Busy, LINGER_QUIET))
                socket.read_some(asio::buffer(sink), ec);
            return;
        }
        // The TLS close: ours is sent, the client's is not waited for.
        ::shutdown(socket.native_handle(), SHUT_RD);
        stream.shutdown(ec);
    }

    Outcome serveRequest(TlsStream& stream, beast::flat_buffer& buffer, const std::string& address,
                         int left) {
        auto started = Clock::now();
        BoundedParser parser;
        auto& message = parser.get();
        Request request;
        request.address = address;
        ErrorCode ec;
        // Answers a request that is refused before it was read whole; the connection ends.
        auto refuse = [&](int status) {
            request.method = std::string(message.method_string());
            request.path =
                requestPath(std::string_view(message.target().data(), message.target().size()));
            Reply r;
            r.status = status;
            r.body = json{{"error", statusText(status)}}.dump();
            r.contentType = JSON_TYPE;
            send(stream, message.version() ? message.version() : 11, r, false, false, 0);
            logRequest(request, r, started);
            return Outcome::Linger;
        };
        http::read_header(stream, buffer, parser, ec);
        if (ec == http::error::header_limit || ec == http::error::buffer_overflow)
            return refuse(431);
        if (ec == http::error::body_limit) return refuse(413);
        if (ec) return isParseError(ec) ? refuse(400) : Outcome::Close;
        if (message.target().size() > MAX_TARGET_BYTES) return refuse(414);
        if (!parser.is_done()) {
            if (beast::iequals(message[http::field::expect], "100-continue")) {
                http::response<http::empty_body> more{http::status::continue_, message.version()};
                http::write(stream, more, ec);
                if (ec) return Outcome::Close;
            }
            http::read(stream, buffer, parser, ec);
            if (ec == http::error::body_limit) return refuse(413);
            if (ec) return isParseError(ec) ? refuse(400) : Outcome::Close;
        }
        started = Clock::now();
        const bool head = message.method() == http::verb::head;
        request.method = std::string(message.method_string());
        request.path =
            requestPath(std::string_view(message.target().data(), message.target().size()));
        request.contentType = std::string(message[http::field::content_type]);
        request.body = std::move(message.body());
        const Reply r = owner.route(request);
        const bool keep = message.keep_alive() && left > 0;
        const bool sent = send(stream, message.version(), r, keep, head, left);
        logRequest(request, r, started);
        return sent && keep && !r.dropBody ? Outcome::KeepOpen : Outcome::Close;
    }

    bool send(TlsStream& stream, unsigned version, const Reply& r, bool keep, bool head, int left) {
        ErrorCode ec;
        auto start = [&](auto& res) {
            res.version(version);
            res.result(unsigned(r.status));
            if (!r.contentType.empty()) res.set(http::field::content_type, r.contentType);
            for (const auto& [name, value] : r.headers) res.set(name, value);
            res.keep_alive(keep);
            if (keep)
                res.set("Keep-Alive", "timeout=" + std::to_string(keepAliveSeconds) +
                                          ", max=" + std::to_string(left));
        };
        if (!r.file.empty()) {
            http::response<http::file_body> res;
            start(res);
            res.body().open(r.file.c_str(), beast::file_mode::scan, ec);
            if (ec) {
                Reply missing;
                return send(stream, version, missing, keep, head, left);
            }
            res.prepare_payload();
            if (head) {
                http::response_serializer<http::file_body> headers{res};
                http::write_header(stream, headers, ec);
            } else {
                http::write(stream, res, ec);
            }
            return !ec;
        }
        http::response<http::string_body> res;
        start(res);
        res.body() = r.body;
        res.prepare_payload();
        if (head || r.dropBody) {
            http::response_serializer<http::string_body> headers{res};
            http::write_header(stream, headers, ec);
        } else {
            http::write(stream, res, ec);
        }
        return !ec;
    }

    void logRequest(const Request& request, const Reply& r, Clock::time_point started) {
        if (!owner.config_.log) return;
        const double ms = std::chrono::duration<double, std::milli>(Clock::now() - started).count();
        char duration[32];
        std::snprintf(duration, sizeof duration, "%.1fms", ms);
        std::string line = utcTime() + " " + printable(request.address) + " " +
                           printable(request.method) + " " + printable(request.path) + " " +
                           std::to_string(r.status) + " " + duration;
        if (r.status >= 400)
            line +=
                " \"" + printable(r.reason.empty() ? statusText(r.status) : r.reason, true) + "\"";
        owner.logLine(line);
    }
};

ReferenceService::ReferenceService(ServiceConfig config)
    : config_(std::move(config)), in_(std::make_unique<Internals>(*this, config_)) {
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
    if (!in_->open(config_.host, config_.port, error_)) return false;
    port_ = in_->acceptor->local_endpoint().port();
    in_->run(std::max(1, config_.maxConnections));
    return true;
}

void ReferenceService::stop() {
    in_->stop();
}

ReferenceService::Reply ReferenceService::route(const Request& request) {
    const bool get = request.method == "GET" || request.method == "HEAD";
    const bool post = request.method == "POST";
    const std::string& path = request.path;

    if (get && path == "/healthz") {
        Reply r = reply(book_->healthy() ? Answer{200, R"({"ok":true})"}
                                         : Answer{503, R"({"error":"database"})"});
        r.headers.emplace_back("Cache-Control", "no-store");
        return r;
    }
    if (get && path == "/seasons.json") {
        Reply r;
        if (!readFile(config_.root / "seasons.json", r.body)) return r;
        r.status = 200;
        r.contentType = JSON_TYPE;
        r.headers.emplace_back("Cache-Control", "no-cache");
        return r;
    }
    // The manifest and the installers it names (with their signatures), only from inside
    // the folder.
    if (get && path.rfind("/updates/", 0) == 0) {
        Reply r;
        if (const auto file =
                servedFile(config_.root / "updates", std::string_view(path).substr(9))) {
            r.status = 200;
            r.file = *file;
            r.contentType = contentTypeOf(*file);
        }
        return r;
    }
    if (post && path == "/api/sync") return sync(request);
    // The ping comes as text/plain (a simple request for browsers); its body is JSON.
    if (post && path == "/api/hello") {
        if (const int wait = in_->hello.take(request.address))
            return reply({429, R"({"error":"too many pings"})", wait});
        const auto body = parseJson(request.body);
        return reply(body ? book_->hello(*body, utcDay()) : Answer{400, R"({"error":"not JSON"})"});
    }
    if (get && path == "/" + config_.game + "/") {
        Reply r;
        r.status = 200;
        r.contentType = "text/html; charset=utf-8";
        r.body = "<!doctype html><meta charset=\"utf-8\"><title>" + config_.game + "</title><h1>" +
                 config_.game + "</h1><p>A orvane game. Get it for Windows from the maker.</p>";
        return r;
    }
    return Reply{};
}

ReferenceService::Reply ReferenceService::sync(const Request& request) {
    if (const int wait = in_->sync.take(request.address))
        return reply({429, R"({"error":"too many syncs"})", wait});
    if (request.contentType.rfind(JSON_TYPE, 0) != 0)
        return reply({415, R"({"error":"application/json expected"})"});
    const auto body = parseJson(request.body);
    if (!body) return reply({400, R"({"error":"not JSON"})"});
    int newPlayerWait = 0;
    const Answer a = book_->sync(*body, [&] {
        newPlayerWait = in_->newPlayers.take(request.address);
        return newPlayerWait == 0;
    });
    if (a.status == 429) return reply({429, a.body, newPlayerWait});
    Reply r = reply(a);
    if (a.status == 200 && drop_ > 0 && body->value("seq", json()) != json(0)) {
        --drop_;
        // Headers go out announcing the body, then the connection ends.
        r.dropBody = true;
    }
    return r;
}

}  // namespace hollmar::service
