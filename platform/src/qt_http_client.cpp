/*
 * Runs GET and POST requests through Qt's network access manager, limited to two configured
 * origins, without cookies and with bounds on size, time and redirects. send hands a request to
 * the client's own thread, start registers a Transfer and arms its timers, and issue begins one
 * hop. The reply's signals then drive consume, follow and finish. Success and failure both end in
 * deliver, which takes the Transfer out of transfers_ and frees it before running the callback, so
 * a Transfer pointer must not be used after fail or deliver.
 */
#include "hollmar/platform/qt_http_client.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkCookie>
#include <QNetworkCookieJar>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QSslConfiguration>
#include <QThread>
#include <QTimer>
#include <utility>

namespace hollmar {

namespace {

// Neither stores nor sends anything.
class NoCookieJar final : public QNetworkCookieJar {
  public:
    using QNetworkCookieJar::QNetworkCookieJar;
    QList<QNetworkCookie> cookiesForUrl(const QUrl&) const override { return {}; }
    bool setCookiesFromUrl(const QList<QNetworkCookie>&, const QUrl&) override { return false; }
};

// Scheme, host and port must all match for two origins to be equal, so a change from https to http
// on the same host already counts as another origin.
struct Origin {
    QString scheme;
    QString host;
    int port = -1;
    bool operator==(const Origin&) const = default;
};

std::optional<Origin> originOf(const QUrl& url) {
    if (!url.isValid() || url.isRelative() || url.host().isEmpty()) return std::nullopt;
    const QString scheme = url.scheme().toLower();
    int defaultPort = -1;
    if (scheme == QLatin1String("https"))
        defaultPort = 443;
    else if (scheme == QLatin1String("http"))
        defaultPort = 80;
    else
        return std::nullopt;
    // Case and a missing port are evened out first: an https URL without a port and one with port
    // 443 on the same host give equal origins.
    return Origin{scheme, url.host(QUrl::FullyEncoded).toLower(), url.port(defaultPort)};
}

std::optional<Origin> originOf(const std::string& text) {
    return originOf(QUrl(QString::fromStdString(text), QUrl::StrictMode));
}

// Errors after which an HTTP answer (status and body) did arrive: the caller reads the
// status, so these are not transport failures.
bool isHttpStatusError(QNetworkReply::NetworkError e) {
    // Both ranges rely on the order of Qt's enum. A 404 arrives as ContentNotFoundError, inside
    // the first range, and a 500 as InternalServerError, the start of the second.
    return (e >= QNetworkReply::ContentAccessDenied && e <= QNetworkReply::UnknownContentError) ||
           (e >= QNetworkReply::InternalServerError && e <= QNetworkReply::UnknownServerError);
}

}  // namespace

// State of one request across all its redirects. transfers_ owns it under its own address, and the
// signal handlers capture that raw pointer, so it has to stay in the map for as long as they can
// fire.
struct QtHttpClient::Transfer {
    QPointer<QNetworkReply> reply;
    Callback done;
    QNetworkRequest request;  // headers and settings, reused for each redirect
    bool post = false;
    QByteArray postBody;
    // Set once from the first URL and not moved along by redirects, so every hop is measured
    // against where the request began.
    std::optional<Origin> origin;
    std::size_t limit = 0;
    bool download = false;
    int redirects = 0;
    std::string body;
    // Counted apart from body, which stays empty when the answer goes to a file.
    std::size_t received = 0;
    std::unique_ptr<QFile> file;
    QTimer timer;
    QTimer deadline;  // a download's whole time, however it keeps moving
    bool keepalive = false;
};

QtHttpClient::QtHttpClient(HttpClientConfig config, QObject* parent)
    : QObject(parent), config_(std::move(config)), manager_(new QNetworkAccessManager(this)) {
    manager_->setCookieJar(new NoCookieJar(manager_));
    // Redirects are followed here, hop by hop, so that each one is checked against the
    // request's origin; Qt's own policies would follow an https redirect to any host.
    manager_->setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);
}

QtHttpClient::~QtHttpClient() {
    // Pending callbacks are dropped: their owners may be gone too.
    for (auto& [ptr, t] : transfers_) {
        if (t->reply) {
            // Disconnecting comes before abort, which emits finished at once; the handler would
            // otherwise run finish and erase from transfers_ during this loop.
            t->reply->disconnect(this);
            t->reply->abort();
            t->reply->deleteLater();
        }
    }
    transfers_.clear();
}

// The service base counts only if it is https, while the site origin may be http as well. A
// configured address that does not parse gives no origin and so permits nothing.
bool QtHttpClient::allows(const QUrl& url) const {
    const auto target = originOf(url);
    if (!target) return false;
    const auto service = originOf(config_.serviceBase);
    if (service && service->scheme == QLatin1String("https") && *target == *service) return true;
    const auto site = originOf(config_.siteOrigin);
    return site && *target == *site;
}

bool QtHttpClient::waitForKeepAlive(int ms) {
    if (keepAlive_ == 0) return true;
    // A nested event loop keeps the network going while this waits, so callbacks of other requests
    // can run before it returns. The count is looked at every 10 ms, and false means keepalive
    // requests were still open when the time ran out.
    QEventLoop loop;
    QTimer poll;
    QElapsedTimer clock;
    clock.start();
    connect(&poll, &QTimer::timeout, &loop, [&] {
        if (keepAlive_ == 0 || clock.elapsed() >= ms) loop.quit();
    });
    poll.start(10);
    loop.exec();
    return keepAlive_ == 0;
}

void QtHttpClient::send(HttpRequest request, Callback done) {
    if (QThread::currentThread() != thread()) {
        auto job =
            std::make_shared<std::pair<HttpRequest, Callback>>(std::move(request), std::move(done));
        // The manager, its replies and the timers belong to the client's thread, so a call from
        // elsewhere is queued there. With this as the context, a queued job is dropped if the
        // client is destroyed first.
        QMetaObject::invokeMethod(
            this, [this, job] { start(std::move(job->first), std::move(job->second)); },
            Qt::QueuedConnection);
        return;
    }
    start(std::move(request), std::move(done));
}

void QtHttpClient::start(HttpRequest request, Callback done) {
    auto owned = std::make_unique<Transfer>();
    Transfer* t = owned.get();
    // Registered before any check, so that even a refused request ends through fail and deliver,
    // which also takes back the keepalive count added below.
    transfers_.emplace(t, std::move(owned));
    t->done = std::move(done);
    t->download = request.download;
    t->keepalive = request.keepalive;
    if (t->keepalive) ++keepAlive_;
    t->limit = request.download ? config_.maxDownloadBytes : config_.maxBytes;

    const QUrl url(QString::fromStdString(request.url), QUrl::StrictMode);
    t->origin = originOf(url);
    if (!allows(url)) {
        // Answer later, never from inside send().
        QTimer::singleShot(0, this, [this, t] {
            fail(t, HttpError::Refused, QStringLiteral("destination not allowed"));
        });
        return;
    }
    // Opening truncates the file, so it happens only after the destination check: a refused
    // request leaves an existing file as it was.
    if (!request.saveTo.empty()) {
        t->file = std::make_unique<QFile>(QString::fromStdString(request.saveTo));
        if (!t->file->open(QIODevice::WriteOnly | QIODevice::Truncate)) {
            QTimer::singleShot(0, this, [this, t] {
                fail(t, HttpError::File, QStringLiteral("cannot write the download file"));
            });
            return;
        }
    }

    QNetworkRequest& req = t->request;
    req.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                     QNetworkRequest::ManualRedirectPolicy);
    req.setAttribute(QNetworkRequest::CookieLoadControlAttribute, QNetworkRequest::Manual);
    req.setAttribute(QNetworkRequest::CookieSaveControlAttribute, QNetworkRequest::Manual);
    req.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
    if (request.bypassCache) {
        req.setAttribute(QNetworkRequest::CacheLoadControlAttribute,
                         QNetworkRequest::AlwaysNetwork);
        req.setRawHeader("Cache-Control", "no-cache");
        req.setRawHeader("Pragma", "no-cache");
    }
    if (!request.contentType.empty())
        req.setHeader(QNetworkRequest::ContentTypeHeader,
                      QByteArray::fromStdString(request.contentType));
    for (const auto& [name, value] : request.headers)
        req.setRawHeader(QByteArray::fromStdString(name), QByteArray::fromStdString(value));
    if (!config_.extraCaCertificates.isEmpty()) {
        QSslConfiguration ssl = QSslConfiguration::defaultConfiguration();
        ssl.addCaCertificates(config_.extraCaCertificates);
        req.setSslConfiguration(ssl);
    }
    t->post = request.method == HttpRequest::Method::Post;
    t->postBody = QByteArray::fromStdString(request.body);

    // A download may take long but must keep moving; anything else must be done in time.
    t->timer.setSingleShot(true);
    t->timer.setInterval(config_.timeoutMs);
    connect(&t->timer, &QTimer::timeout, this,
            [this, t] { fail(t, HttpError::Timeout, QStringLiteral("timed out")); });
    t->timer.start();
    // A server that sends a byte now and then would keep a download going for hours.
    if (t->download) {
        t->deadline.setSingleShot(true);
        t->deadline.setInterval(config_.downloadLimitMs);
        connect(&t->deadline, &QTimer::timeout, this, [this, t] {
            fail(t, HttpError::Timeout, QStringLiteral("the download took too long"));
        });
        t->deadline.start();
    }
    // The timers are started once, before the first hop, and following a redirect does not restart
    // them: the hops share the time allowed.
    issue(t, url);
}

void QtHttpClient::issue(Transfer* t, const QUrl& url) {
    t->request.setUrl(url);
    QNetworkReply* reply =
        t->post ? manager_->post(t->request, t->postBody) : manager_->get(t->request);
    t->reply = reply;
    connect(reply, &QNetworkReply::metaDataChanged, this, [this, t] {
        // The body of a redirect is neither kept nor measured against the limit; finish deals with
        // it once the hop is complete.
        if (!t->reply || isRedirect(t->reply)) return;
        const QVariant length = t->reply->header(QNetworkRequest::ContentLengthHeader);
        // Ends an oversized answer before its body is read. A length equal to the limit passes,
        // and an answer that states no length is caught by the count in consume.
        if (length.isValid() && length.toULongLong() > t->limit)
            fail(t, HttpError::TooLarge, QStringLiteral("answer too large"));
    });
    connect(reply, &QNetworkReply::readyRead, this, [this, t] {
        if (!t->reply || isRedirect(t->reply)) return;
        // consume must come first: when it returns false the Transfer is already freed, and the &&
        // keeps t from being read. Only downloads restart the timer, which makes it an idle limit
        // for them and a total limit for the rest.
        if (consume(t) && t->download) t->timer.start();
    });
    connect(reply, &QNetworkReply::finished, this, [this, t] { finish(t); });
}

bool QtHttpClient::isRedirect(QNetworkReply* reply) {
    switch (reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt()) {
        case 301:
        case 302:
        case 303:
        case 307:
        case 308:
            // A redirect status without a Location header has nowhere to go and is handed to the
            // caller as an ordinary answer.
            return reply->hasRawHeader("Location");
        default:
            return false;
    }
}

void QtHttpClient::follow(Transfer* t) {
    const int status = t->reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    // A relative Location is resolved against the URL of this hop: "next" received from /a/b leads
    // to /a/next.
    const QUrl target = t->reply->url().resolved(
        QUrl::fromEncoded(t->reply->rawHeader("Location").trimmed(), QUrl::StrictMode));
    // An unusable target has no origin and is refused too. The separate test of t->origin is
    // needed because two empty optionals compare equal.
    if (!t->origin || originOf(target) != t->origin) {
        fail(t, HttpError::Redirect, QStringLiteral("redirect to another origin refused"));
        return;
    }
    // Counts before comparing, so with a maximum of 5 the fifth redirect is followed and the sixth
    // fails.
    if (++t->redirects > config_.maxRedirects) {
        fail(t, HttpError::Redirect, QStringLiteral("too many redirects"));
        return;
    }
    // 307 and 308 repeat the request as it was; the others continue with a GET.
    if (status != 307 && status != 308 && t->post) {
        t->post = false;
        t->postBody.clear();
        // The content type described the dropped body, so it goes too; the other headers are sent
        // again, which the origin check above keeps within the same origin.
        t->request.setHeader(QNetworkRequest::ContentTypeHeader, QVariant());
    }
    // The old reply must be cut off before the next hop: its handlers look at t->reply, which will
    // then be a different reply.
    t->reply->disconnect(this);
    t->reply->deleteLater();
    t->reply = nullptr;
    t->body.clear();
    t->received = 0;
    if (t->file) t->file->resize(0);
    issue(t, target);
}

// Takes what has arrived; false when the transfer has ended because of it.
bool QtHttpClient::consume(Transfer* t) {
    if (!t->reply) return false;
    const QByteArray chunk = t->reply->readAll();
    t->received += std::size_t(chunk.size());
    // Checked before anything is stored: with a limit of 100 and 60 bytes received, a chunk of 50
    // makes 110 and is dropped whole.
    if (t->received > t->limit) {
        fail(t, HttpError::TooLarge, QStringLiteral("answer too large"));
        return false;
    }
    if (t->file) {
        if (t->file->write(chunk) != chunk.size()) {
            fail(t, HttpError::File, QStringLiteral("cannot write the download file"));
            return false;
        }
    } else {
        t->body.append(chunk.constData(), std::size_t(chunk.size()));
    }
    return true;
}

void QtHttpClient::finish(Transfer* t) {
    if (!t->reply) return;
    if (t->reply->error() == QNetworkReply::NoError && isRedirect(t->reply)) {
        follow(t);
        return;
    }
    // Picks up bytes that arrived since the last readyRead. On false the transfer has already been
    // delivered and t is gone.
    if (!consume(t)) return;
    HttpResponse response;
    const QVariant status = t->reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    response.status = status.isValid() ? status.toInt() : 0;
    response.contentType =
        t->reply->header(QNetworkRequest::ContentTypeHeader).toString().toStdString();
    const auto error = t->reply->error();
    // A 404 with its error page passes as a normal answer. A refused connection has status 0 and
    // fails, and so does a 200 whose connection broke midway, since that error is not an HTTP
    // status error.
    if (error != QNetworkReply::NoError && !(response.status > 0 && isHttpStatusError(error))) {
        fail(t, HttpError::Network, t->reply->errorString());
        return;
    }
    if (response.status < 200) {  // no final answer
        fail(t, HttpError::Network, QStringLiteral("no answer"));
        return;
    }
    // Written data may still sit in QFile's buffer, so a full disk can show up only here; success
    // must not be reported before this.
    if (t->file && !t->file->flush()) {
        fail(t, HttpError::File, QStringLiteral("cannot write the download file"));
        return;
    }
    response.body = std::move(t->body);
    deliver(t, std::move(response));
}

// Ends the transfer, so callers must return without touching t. A status that had already arrived
// is kept: an oversized answer can report TooLarge together with 200.
void QtHttpClient::fail(Transfer* t, HttpError error, const QString& message) {
    HttpResponse response;
    response.error = error;
    response.message = message.toStdString();
    if (t->reply) {
        const QVariant status = t->reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
        response.status = status.isValid() ? status.toInt() : 0;
    }
    deliver(t, std::move(response));
}

void QtHttpClient::deliver(Transfer* t, HttpResponse response) {
    auto it = transfers_.find(t);
    if (it == transfers_.end()) return;
    // Ownership moves to this function before the entry is erased; erasing first would destroy the
    // Transfer still needed below.
    std::unique_ptr<Transfer> owned = std::move(it->second);
    transfers_.erase(it);
    if (owned->keepalive) --keepAlive_;
    owned->timer.stop();
    owned->deadline.stop();
    if (owned->reply) {
        // abort emits finished at once, and without the disconnect that would run finish on a
        // transfer already being taken apart.
        owned->reply->disconnect(this);
        if (owned->reply->isRunning()) owned->reply->abort();
        owned->reply->deleteLater();
    }
    if (owned->file) owned->file->close();
    // Last: the callback may destroy this client.
    Callback done = std::move(owned->done);
    // Timers, file and request are released before the callback runs; what it needs, done and
    // response, lives in locals by now.
    owned.reset();
    if (done) done(std::move(response));
}

}  // namespace hollmar
