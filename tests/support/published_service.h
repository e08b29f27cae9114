#pragma once
// The published-answers sync service (published_book.h) at /api/sync on loopback HTTPS,
// able to lose answers on the way back.
#include <mutex>
#include <string>

#include "https_test_server.h"
#include "published_book.h"

namespace hollmar::test {

class PublishedSyncService {
  public:
    PublishedSyncService() {
        server_.on("/api/sync", [this](const TestRequest& request) {
            if (request.method != "POST" ||
                request.header("content-type").rfind("application/json", 0) != 0)
                return TestResponse{400, {}, ""};
            const PublishedSyncBook::Answer a = book_.sync(request.body);
            TestResponse response{a.status, {{"Content-Type", "application/json"}}, a.body};
            std::lock_guard lock(mutex_);
            if (a.status == 200 && lose_ > 0) {
                --lose_;
                response.delivery = TestResponse::Delivery::Cut;
            }
            return response;
        });
    }
    std::string origin() const { return server_.origin(); }
    QList<QSslCertificate> caCertificates() const { return server_.caCertificates(); }
    // The next n syncs are counted, and their answers break off on the way back.
    void loseAnswers(int n) {
        std::lock_guard lock(mutex_);
        lose_ = n;
    }
    PublishedSyncBook& book() { return book_; }
    HttpsTestServer& server() { return server_; }

  private:
    PublishedSyncBook book_;
    HttpsTestServer server_;
    std::mutex mutex_;
    int lose_ = 0;
};

}  // namespace hollmar::test
