/*
 * Serves HTTP/1.1, over TLS or plain TCP, on a loopback port from a thread of its own. The test's
 * thread registers handlers by path and reads the recorded requests, while Core, on the server
 * thread, accepts connections, cuts the incoming bytes into requests and writes the answers. Both
 * sides meet in ServerState, whose mutex guards the routes and the record. Besides whole answers,
 * a response can ask for a faulty delivery: silence, a missing length, a trickle or a cut body.
 */
#include "https_test_server.h"

#include <QHostAddress>
#include <QPointer>
#include <QSslKey>
#include <QSslSocket>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <mutex>
#include <stdexcept>

#include "test_certificates.h"

namespace hollmar::test {

// The mutex covers routes and requests. The certificates are written once, before the server
// thread starts, and only read afterwards, so they need no lock.
struct ServerState {
    std::mutex mutex;
    std::map<std::string, TestHandler> routes;
    std::vector<TestRequest> requests;
    TestCertificates certs;
};

namespace {

// Without a '?' find() gives npos and substr() keeps the whole path; "/a?b=1" becomes "/a".
std::string pathWithoutQuery(const std::string& path) {
    return path.substr(0, path.find('?'));
}

// Changes ASCII letters only. Header names are stored in this form, so lookups must use lower-case
// names.
std::string lower(std::string s) {
    for (char& c : s)
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    return s;
}

std::string reason(int status) {
    switch (status) {
        case 200:
            return "OK";
        case 301:
            return "Moved Permanently";
        case 302:
            return "Found";
        case 303:
            return "See Other";
        case 307:
            return "Temporary Redirect";
        case 404:
            return "Not Found";
        case 500:
            return "Internal Server Error";
        default:
            return "Status";
    }
}

// Parses the first request in the buffer once it is complete; returns the bytes it took,
// 0 while more is needed.
qsizetype parseRequest(const QByteArray& buffer, TestRequest& out) {
    const qsizetype headEnd = buffer.indexOf("\r\n\r\n");
    if (headEnd < 0) return 0;
    // Splitting at '\n' leaves a '\r' on the lines, which trimmed() takes off; value() yields an
    // empty string where a part is missing.
    const QList<QByteArray> lines = buffer.left(headEnd).split('\n');
    const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
    out.method = first.value(0).toStdString();
    out.path = first.value(1).toStdString();
    out.headers.clear();
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const qsizetype colon = lines[i].indexOf(':');
        if (colon < 0) continue;
        out.headers[lower(lines[i].left(colon).trimmed().toStdString())] =
            lines[i].mid(colon + 1).trimmed().toStdString();
    }
    // A length that does not parse reads as 0, so the request counts as having no body.
    const std::size_t length =
        QByteArray::fromStdString(out.header("content-length")).toULongLong();
    const qsizetype bodyStart = headEnd + 4;
    if (std::size_t(buffer.size() - bodyStart) < length) return 0;
    out.body = buffer.mid(bodyStart, qsizetype(length)).toStdString();
    // For "POST /a HTTP/1.1", "Content-Length: 3" and the body "abc", the head ends at 35, the
    // body starts at 39 and 42 bytes are taken.
    return bodyStart + qsizetype(length);
}

}  // namespace

// Lives on the server thread, whose one event loop serves all connections; a handler that sleeps
// holds up the others too.
class HttpsTestServer::Core final : public QTcpServer {
  public:
    Core(std::shared_ptr<ServerState> state, bool tls) : state_(std::move(state)), tls_(tls) {}

  protected:
    void incomingConnection(qintptr descriptor) override {
        QTcpSocket* socket = nullptr;
        if (tls_) {
            auto* ssl = new QSslSocket(this);
            if (!ssl->setSocketDescriptor(descriptor)) {
                delete ssl;
                return;
            }
            ssl->setLocalCertificate(QSslCertificate(state_->certs.serverCertPem));
            ssl->setPrivateKey(QSslKey(state_->certs.serverKeyPem, QSsl::Ec));
            ssl->setProtocol(QSsl::TlsV1_2OrLater);
            ssl->setPeerVerifyMode(QSslSocket::VerifyNone);
            ssl->startServerEncryption();
            socket = ssl;
        } else {
            socket = new QTcpSocket(this);
            if (!socket->setSocketDescriptor(descriptor)) {
                delete socket;
                return;
            }
        }
        // Requests are answered in turn on one connection (HTTP/1.1 keep-alive) until an
        // answer closes it or leaves it hanging.
        auto buffer = std::make_shared<QByteArray>();
        auto busy = std::make_shared<bool>(false);
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QTcpSocket::readyRead, socket, [this, socket, buffer, busy] {
            buffer->append(socket->readAll());
            TestRequest request;
            qsizetype consumed = 0;
            // One signal may bring part of a request or several at once, so the loop runs until
            // the parser needs more. Once busy is set, later requests on this connection are
            // neither answered nor recorded.
            while (!*busy && (consumed = parseRequest(*buffer, request)) > 0) {
                buffer->remove(0, consumed);
                *busy = !answer(socket, request);
            }
        });
    }

  private:
    // Writes the answer; false when the connection takes no further requests.
    bool answer(QTcpSocket* socket, const TestRequest& request) {
        TestHandler handler;
        {
            // The lock ends with this block and the handler runs on a copy, so it may be slow or
            // call the server's own methods without deadlock. Recording comes first, so requests
            // that end in 404 or silence count too.
            std::lock_guard lock(state_->mutex);
            state_->requests.push_back(request);
            auto it = state_->routes.find(pathWithoutQuery(request.path));
            if (it != state_->routes.end()) handler = it->second;
        }
        TestResponse response;
        if (handler)
            response = handler(request);
        else
            response = {404, {{"Content-Type", "text/plain"}}, "not found"};
        // Nothing is sent and the socket stays open, leaving the client to its own timeout.
        if (response.delivery == TestResponse::Delivery::Silent) return false;

        QByteArray head = "HTTP/1.1 " + QByteArray::number(response.status) + " " +
                          QByteArray::fromStdString(reason(response.status)) + "\r\n";
        for (const auto& [name, value] : response.headers)
            head +=
                QByteArray::fromStdString(name) + ": " + QByteArray::fromStdString(value) + "\r\n";
        // Without a length, only the closing of the connection marks the end of the body.
        if (response.delivery != TestResponse::Delivery::NoLength)
            head +=
                "Content-Length: " + QByteArray::number(qulonglong(response.body.size())) + "\r\n";
        const bool closes = response.delivery != TestResponse::Delivery::Whole ||
                            lower(request.header("connection")) == "close";
        head += closes ? "Connection: close\r\n\r\n" : "\r\n";
        socket->write(head);

        if (response.delivery == TestResponse::Delivery::Dribble) {
            auto* timer = new QTimer(socket);
            auto next = std::make_shared<std::size_t>(0);
            const std::string body = response.body;
            // Sends one byte per tick but holds back the last: of "abc" only "a" and "b" go out,
            // so the promised length is never reached. The timer is the socket's child and ends
            // with it.
            connect(timer, &QTimer::timeout, socket, [socket, next, body] {
                if (*next + 1 < body.size()) socket->write(body.data() + (*next)++, 1);
            });
            timer->start(response.dribbleMs);
            return false;
        }
        // Half the body follows a header that promised all of it: 50 bytes of 101.
        // disconnectFromHost() still flushes what is waiting to be written.
        if (response.delivery == TestResponse::Delivery::Cut) {
            socket->write(response.body.data(), qint64(response.body.size() / 2));
            socket->disconnectFromHost();
            return false;
        }
        socket->write(response.body.data(), qint64(response.body.size()));
        if (closes) socket->disconnectFromHost();
        return !closes;
    }

    std::shared_ptr<ServerState> state_;
    bool tls_;
};

HttpsTestServer::HttpsTestServer(Mode mode) : mode_(mode), state_(std::make_shared<ServerState>()) {
    if (mode_ == Mode::Tls) state_->certs = makeTestCertificates();
    core_ = new Core(state_, mode_ == Mode::Tls);
    // The move comes before the start, and deletion hangs on finished, so the core is destroyed on
    // its own thread.
    core_->moveToThread(&thread_);
    QObject::connect(&thread_, &QThread::finished, core_, &QObject::deleteLater);
    thread_.start();
    bool listening = false;
    // listen() has to run on the core's thread, where its socket events are handled. The blocking
    // call also keeps the captured local alive and has port_ set before the constructor goes on.
    QMetaObject::invokeMethod(
        core_,
        [this, &listening] {
            // Port 0 lets the system choose a free one, so servers can run side by side.
            listening = core_->listen(QHostAddress::LocalHost, 0);
            port_ = core_->serverPort();
        },
        Qt::BlockingQueuedConnection);
    if (!listening) throw std::runtime_error("test server: cannot listen on loopback");
}

HttpsTestServer::~HttpsTestServer() {
    // Waiting here ensures that no handler still runs when the members go.
    thread_.quit();
    thread_.wait();
}

std::string HttpsTestServer::origin(const std::string& host) const {
    return std::string(mode_ == Mode::Tls ? "https://" : "http://") + host + ":" +
           std::to_string(port_);
}

QList<QSslCertificate> HttpsTestServer::caCertificates() const {
    return QSslCertificate::fromData(state_->certs.caPem, QSsl::Pem);
}

void HttpsTestServer::on(const std::string& path, TestResponse response) {
    on(path, [response](const TestRequest&) { return response; });
}

// Replaces an earlier handler for the path, also while the server runs. Give the path without a
// query, since lookups strip it.
void HttpsTestServer::on(const std::string& path, TestHandler handler) {
    std::lock_guard lock(state_->mutex);
    state_->routes[path] = std::move(handler);
}

// Returns a copy, which later requests do not change.
std::vector<TestRequest> HttpsTestServer::requests() const {
    std::lock_guard lock(state_->mutex);
    return state_->requests;
}

// Counts requests whatever their query: "/a?x=1" and "/a" both count for "/a".
int HttpsTestServer::requestCount(const std::string& path) const {
    std::lock_guard lock(state_->mutex);
    int n = 0;
    for (const TestRequest& r : state_->requests)
        if (pathWithoutQuery(r.path) == path) ++n;
    return n;
}

}  // namespace hollmar::test
