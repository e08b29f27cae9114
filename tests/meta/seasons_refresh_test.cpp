// The remote seasons refresh over real TLS: the layer's controller with the program's HTTP
// client against a loopback HTTPS server.
#include <gtest/gtest.h>

#include <QTest>

#include "hollmar/platform/qt_http_client.h"
#include "hollmar/ports/virtual_scheduler.h"
#include "https_test_server.h"
#include "layer_fakes.h"
#include "memory_store.h"
#include "hollmar/meta/meta_controller.h"

namespace hollmar::meta {
namespace {

using hollmar::test::HttpsTestServer;
using hollmar::test::TestResponse;
using hollmar::testing::MemoryStore;

// Passes requests on and counts the answers that came back.
class CountingClient final : public HttpClient {
  public:
    // Holds a reference, so the wrapped client has to outlive this one.
    explicit CountingClient(HttpClient& inner) : inner_(inner) {}
    void send(HttpRequest request, Callback done) override {
        inner_.send(std::move(request), [this, done = std::move(done)](HttpResponse r) {
            // done runs before the count goes up, so a test that sees answered == 1 knows the
            // controller has already dealt with the answer.
            done(std::move(r));
            ++answered;
        });
    }
    int answered = 0;

  private:
    HttpClient& inner_;
};

// Just the edition date varies. The one season covers the whole of 2027 and its id is not among
// the built-in ones, so finding it active proves that this file was taken.
std::string fileText(const std::string& updated) {
    return R"({"v":1,"updated":")" + updated +
           R"(","seasons":[{"id":"festival","name":"Festival","kind":"event",
           "dates":[["2027-01-01","2027-12-31"]],"palette":{"base":"#102030"}}]})";
}

TestResponse JSON_OK(const std::string& body) {
    return TestResponse{200, {{"Content-Type", "application/json"}}, body};
}

class SeasonsRefresh : public ::testing::Test {
  protected:
    // Starts the layer against the server and waits for its one refresh to come back.
    void startLayer() {
        HttpClientConfig config;
        config.serviceBase = server.origin();
        config.siteOrigin = "https://site.invalid";
        // Far below the 20000 ms wait further down, so an answer that never completes is given up
        // and counted in time.
        config.timeoutMs = 500;
        config.extraCaCertificates = server.caCertificates();
        qt = std::make_unique<QtHttpClient>(config);
        // The counter is new at each start, so the wait below is for 1 again, while the server's
        // count runs on through the test and is compared with starts. A previous layer must be
        // reset before this point, because it sends through the objects replaced here.
        counting = std::make_unique<CountingClient>(*qt);
        layer = std::make_unique<MetaController>(
            MetaDeps{store, scheduler, clock, counting.get(),
                     WebService(server.origin(), "https://site.invalid"), surface});
        MetaOptions options;
        options.game = "hollmar";
        options.slotList = {{"board", "Boards", "board"}, {"pieces", "Piece colors", "piece set"}};
        layer->init(options);
        // qWaitFor runs the Qt event loop, which the client's network replies need in order to
        // arrive.
        ASSERT_TRUE(QTest::qWaitFor([&] { return counting->answered == 1; }, 20000));
        EXPECT_EQ(server.requestCount("/seasons.json"), ++starts) << "one refresh per start";
    }
    bool taken() const {
        return layer->file().updated == "2027-01-02" &&
               store.entries.count("orvane.seasons") == 1 &&
               layer->season()->season.id == "festival";
    }

    HttpsTestServer server;
    MemoryStore store;
    VirtualScheduler scheduler;
    testing::FixedClock clock{"2027-01-03"};
    testing::RecordingSurface surface;
    std::unique_ptr<QtHttpClient> qt;
    std::unique_ptr<CountingClient> counting;
    // Declared after the things it uses. Members are destroyed in reverse order, so the layer goes
    // before the counter, the client, the store and the server.
    std::unique_ptr<MetaController> layer;
    int starts = 0;
};

TEST_F(SeasonsRefresh, ANewerFileIsTakenAndStored) {
    server.on("/seasons.json", JSON_OK(fileText("2027-01-02")));
    startLayer();
    EXPECT_TRUE(taken());
    EXPECT_EQ(server.requests()[0].header("cache-control"), "no-cache");

    // The next start reads it from the store and the same edition again changes nothing.
    MemoryStore kept = store;
    // The old layer goes before the store is put back, so the second start sees exactly the
    // entries the first one left, whatever happened on closing.
    layer.reset();
    store = kept;
    startLayer();
    EXPECT_TRUE(taken());
    EXPECT_EQ(store.entries.at("orvane.seasons"), kept.entries.at("orvane.seasons"));
}

TEST_F(SeasonsRefresh, AnythingElseLeavesTheActiveFileAlone) {
    const std::pair<const char*, TestResponse> answers[] = {
        {"equal edition", JSON_OK(fileText("2026-11-28"))},
        {"older edition", JSON_OK(fileText("2026-01-01"))},
        {"server error",
         TestResponse{500, {{"Content-Type", "application/json"}}, fileText("2027-01-02")}},
        {"invalid file", JSON_OK(R"({"v":1,"updated":"2027-01-02","seasons":[{"id":"x"}]})")},
        {"not json", JSON_OK("<html>maintenance</html>")},
        {"slow answer",
         TestResponse{200, {}, fileText("2027-01-02"), TestResponse::Delivery::Silent}},
        {"dribbled answer",
         TestResponse{200, {}, fileText("2027-01-02"), TestResponse::Delivery::Dribble, 100}},
        {"redirect elsewhere",
         TestResponse{302, {{"Location", server.url("/seasons.json", "localhost")}}, ""}},
    };
    // The redirect row leads back to the same path under the name localhost, so following it would
    // push the request count past the one per start that startLayer() checks.
    for (const auto& [what, answer] : answers) {
        SCOPED_TRACE(what);
        server.on("/seasons.json", answer);
        // With nothing stored the layer starts from the built-in edition of 2026-11-28, which has
        // newyear running on the clock's 2027-01-03.
        store.entries.clear();
        startLayer();
        EXPECT_EQ(layer->file().updated, "2026-11-28");
        EXPECT_EQ(layer->season()->season.id, "newyear");
        EXPECT_EQ(store.entries.count("orvane.seasons"), 0u);
        EXPECT_TRUE(surface.toasts.empty());
        layer.reset();
    }
}

}  // namespace
}  // namespace hollmar::meta
