#pragma once
#include <QList>
#include <QObject>
#include <QSslCertificate>
#include <QUrl>
#include <cstddef>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "build_settings.h"
#include "hollmar/json/json_io.h"
#include "hollmar/ports/http_client.h"

class QNetworkAccessManager;
class QNetworkReply;

namespace hollmar {

struct HttpClientConfig {
    // The only two destinations. The service must use HTTPS; the site is allowed with
    // the scheme it is configured with.
    std::string serviceBase = settings::SERVICE_BASE;
    std::string siteOrigin = settings::SITE_ORIGIN;
    // Without progress for this long a request ends; anything but a download must also be
    // complete in this time.
    int timeoutMs = 15000;
    // A download ends after this long even while it is still moving (5 minutes: the
    // installer at 1 Mbit/s and more), so a server dribbling bytes cannot keep the update
    // notice over the game.
    int downloadLimitMs = 300000;
    std::size_t maxBytes = JSON_MAX_BYTES;                  // answers kept in memory
    std::size_t maxDownloadBytes = std::size_t(256) << 20;  // installer downloads
    int maxRedirects = 5;
    // Extra trusted roots: the CA of a loopback test server, or of a local service for the
    // local testing program. The shipped program sets none.
    QList<QSslCertificate> extraCaCertificates;
};

// HttpClient on QNetworkAccessManager. Lives on the thread that creates it (the main
// thread) and delivers every answer there; send() may be called from any thread.
// No cookies are kept or sent, redirects are followed only within the request's origin
// (at most maxRedirects of them),
// and the size bound counts the decoded body, so a compressed answer cannot slip past it.
class QtHttpClient final : public QObject, public HttpClient {
  public:
    explicit QtHttpClient(HttpClientConfig config = {}, QObject* parent = nullptr);
    ~QtHttpClient() override;
    QtHttpClient(const QtHttpClient&) = delete;
    QtHttpClient& operator=(const QtHttpClient&) = delete;

    void send(HttpRequest request, Callback done) override;

    // Whether a request to this address may be sent at all.
    bool allows(const QUrl& url) const;

    // Requests sent with `keepalive` that have not been answered yet.
    int pendingKeepAlive() const { return keepAlive_; }
    // At exit: runs the event loop until no keep-alive request is out, or at most `ms`.
    // True when none is left.
    bool waitForKeepAlive(int ms);

  private:
    struct Transfer;
    void start(HttpRequest request, Callback done);
    void issue(Transfer* t, const QUrl& url);
    void follow(Transfer* t);
    static bool isRedirect(QNetworkReply* reply);
    void fail(Transfer* t, HttpError error, const QString& message);
    void finish(Transfer* t);
    void deliver(Transfer* t, HttpResponse response);
    bool consume(Transfer* t);

    HttpClientConfig config_;
    QNetworkAccessManager* manager_;
    std::map<Transfer*, std::unique_ptr<Transfer>> transfers_;
    int keepAlive_ = 0;
};

}  // namespace hollmar
