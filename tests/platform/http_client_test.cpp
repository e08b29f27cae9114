/*
 * Runs QtHttpClient against a local test server and checks both the answers and the way they
 * arrive. Tests register canned responses per path, build a client from config() or a changed copy
 * of it, and mostly send through run(), which spins the event loop until the callback fires and
 * returns an Outcome. The server's own list of requests is the second witness: a refused
 * destination must leave it empty. Tests about keep-alive, other threads and destruction call
 * send() directly, since they control the waiting themselves or expect no answer at all.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <thread>

#include "hollmar/platform/qt_http_client.h"
#include "hollmar/web/web_service.h"
#include "https_test_server.h"

namespace hollmar {
namespace {

using test::HttpsTestServer;
using test::TestResponse;

struct Outcome {
    HttpResponse response;
    bool sendReturnedFirst = false;  // send() came back before the answer
    bool onMainThread = false;
    int ticksWhilePending = 0;  // timer ticks the event loop ran before the answer
};

// Sends one request and spins the event loop until its callback has run, up to 20 s. The 5 ms
// ticker only advances while the loop turns, so its count at the moment of the answer shows
// whether waiting blocked the thread. Every call also checks that the answer came after send()
// returned and on the main thread, which covers refusals as well.
Outcome run(HttpClient& client, HttpRequest request) {
    Outcome out;
    bool done = false;
    int ticks = 0;
    QTimer ticker;
    QObject::connect(&ticker, &QTimer::timeout, [&] { ++ticks; });
    ticker.start(5);
    client.send(std::move(request), [&](HttpResponse response) {
        out.response = std::move(response);
        out.onMainThread = QThread::currentThread() == QCoreApplication::instance()->thread();
        out.ticksWhilePending = ticks;
        done = true;
    });
    // Has to be read before the loop spins: here `done` can only be true if the callback ran
    // inside send().
    out.sendReturnedFirst = !done;
    EXPECT_TRUE(QTest::qWaitFor([&] { return done; }, 20000)) << "no answer at all";
    EXPECT_TRUE(out.sendReturnedFirst);
    EXPECT_TRUE(out.onMainThread);
    return out;
}

HttpRequest get(const std::string& url) {
    HttpRequest r;
    r.url = url;
    return r;
}

// The wire form of "Content-Encoding: deflate" (a zlib stream).
std::string deflate(const std::string& data) {
    const QByteArray packed = qCompress(QByteArray::fromStdString(data), 9);
    // That prefix is four bytes long; what follows it is the bare zlib stream.
    return packed.mid(4).toStdString();  // qCompress puts the length in front
}

// Googletest builds a new fixture for each test, so request records start empty. The clients are
// locals of the test bodies and so are gone before the server is.
class HttpClientTest : public ::testing::Test {
  protected:
    // Base settings that tests copy and change. The 400 ms timeout keeps the stall tests short,
    // and the site is a reserved name that never resolves, so only the service origin can answer
    // unless a test replaces it.
    HttpClientConfig config() const {
        HttpClientConfig c;
        c.serviceBase = server.origin();
        c.siteOrigin = "https://site.invalid";
        c.timeoutMs = 400;
        c.extraCaCertificates = server.caCertificates();
        return c;
    }
    HttpsTestServer server;
};

TEST_F(HttpClientTest, TalksToTheServiceOverTls) {
    server.on("/seasons.json",
              TestResponse{200,
                           {{"Content-Type", "application/json"}, {"Set-Cookie", "sid=42; Path=/"}},
                           R"({"seasons":[]})"});
    // Echoes the body, so the client's answer shows what was really sent.
    server.on("/api/sync", [](const test::TestRequest& r) {
        return TestResponse{200, {{"Content-Type", "application/json"}}, r.body};
    });
    server.on("/api/hello", TestResponse{204, {}, ""});
    QtHttpClient client(config());
    const WebService web(server.origin(), "https://site.invalid");

    const Outcome seasons = run(client, web.seasonsRequest());
    EXPECT_TRUE(seasons.response.ok()) << seasons.response.message;
    EXPECT_EQ(seasons.response.status, 200);
    EXPECT_EQ(seasons.response.body, R"({"seasons":[]})");
    EXPECT_EQ(seasons.response.contentType, "application/json");

    HttpRequest sync = web.syncRequest(R"({"id":"hm_x"})");
    sync.headers.push_back({"X-Client", "hollmar"});
    const Outcome synced = run(client, sync);
    EXPECT_TRUE(synced.response.ok());
    EXPECT_EQ(synced.response.body, R"({"id":"hm_x"})");

    EXPECT_TRUE(run(client, web.helloRequest("{}")).response.ok());

    // A 404 is still a complete HTTP answer: `error` stays None and only ok() turns false.
    const Outcome missing = run(client, get(server.url("/nothing")));
    EXPECT_EQ(missing.response.error, HttpError::None);
    EXPECT_EQ(missing.response.status, 404);
    EXPECT_FALSE(missing.response.ok());

    run(client, web.seasonsRequest());  // after the server tried to set a cookie
    const auto requests = server.requests();
    // run() waits for each answer, so the records are in sending order: 0 seasons, 1 sync, 2
    // hello, 3 the missing path, 4 seasons again. The assertion also guards the indexing below.
    ASSERT_EQ(requests.size(), 5u);
    EXPECT_EQ(requests[0].header("cache-control"), "no-cache");
    EXPECT_EQ(requests[1].method, "POST");
    EXPECT_EQ(requests[1].header("content-type"), "application/json");
    EXPECT_EQ(requests[1].header("x-client"), "hollmar");
    EXPECT_EQ(requests[2].header("content-type"), "text/plain");
    EXPECT_EQ(requests[2].body, "{}");
    for (const auto& r : requests) EXPECT_EQ(r.header("cookie"), "") << r.path;
}

TEST_F(HttpClientTest, RefusesEveryOtherDestination) {
    HttpsTestServer plain(HttpsTestServer::Mode::PlainHttp);
    plain.on("/seasons.json", TestResponse{200, {}, "{}"});
    server.on("/seasons.json", TestResponse{200, {}, "{}"});

    // Here the URL matches the configured service exactly, which leaves the plain scheme as the
    // reason to refuse.
    HttpClientConfig plainService = config();
    plainService.serviceBase = plain.origin();
    const struct {
        const char* why;
        HttpClientConfig config;
        std::string url;
    } cases[] = {
        {"another origin (same server, other host name)", config(),
         server.url("/seasons.json", "localhost")},
        {"plain http to the service's host and port", config(),
         "http://127.0.0.1:" + std::to_string(server.port()) + "/seasons.json"},
        {"a service configured with plain http", plainService, plain.url("/seasons.json")},
        {"user info hiding another host", config(),
         "https://127.0.0.1:" + std::to_string(server.port()) + "@evil.invalid/seasons.json"},
        {"file", config(), "file:///etc/passwd"},
        {"other scheme", config(), "ftp://127.0.0.1/seasons.json"},
        {"not an address", config(), "seasons.json"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        QtHttpClient client(c.config);
        EXPECT_EQ(run(client, get(c.url)).response.error, HttpError::Refused);
    }
    // The error code alone would not show that nothing was sent. Both servers have an answer ready
    // for the path, so a request that got through would be recorded here.
    EXPECT_EQ(server.requests().size(), 0u);
    EXPECT_EQ(plain.requests().size(), 0u);

    // The site is the other allowed origin.
    HttpClientConfig withSite = config();
    // The same localhost address was refused in the first case above. Only the configuration
    // differs, so origins are compared by host name, not by the machine they lead to.
    withSite.siteOrigin = server.origin("localhost");
    QtHttpClient client(withSite);
    EXPECT_TRUE(run(client, get(server.url("/seasons.json", "localhost"))).response.ok());
}

TEST_F(HttpClientTest, FollowsRedirectsOnlyWithinTheOrigin) {
    server.on("/seasons.json", TestResponse{200, {}, "fresh"});
    const auto redirect = [](const std::string& to) {
        return TestResponse{302, {{"Location", to}}, ""};
    };
    server.on("/moved", redirect("/seasons.json"));
    server.on("/away", redirect(server.url("/seasons.json", "localhost")));
    server.on("/to-site", redirect("https://site.invalid/"));
    server.on("/to-http",
              redirect("http://127.0.0.1:" + std::to_string(server.port()) + "/seasons.json"));
    // Each hop stays within the origin, so it takes a limit on the number of redirects to end this
    // one.
    server.on("/loop", redirect("/loop"));
    QtHttpClient client(config());

    const Outcome moved = run(client, get(server.url("/moved")));
    EXPECT_TRUE(moved.response.ok());
    EXPECT_EQ(moved.response.body, "fresh");
    for (const char* path : {"/away", "/to-site", "/to-http", "/loop"}) {
        SCOPED_TRACE(path);
        EXPECT_EQ(run(client, get(server.url(path))).response.error, HttpError::Redirect);
    }
    // /moved accounts for the one request; following /away as well would have made it two.
    EXPECT_EQ(server.requestCount("/seasons.json"), 1);  // only the same-origin one

    // 307 repeats a POST as it was; 303 continues with a GET.
    server.on("/echo", [](const test::TestRequest& r) {
        return TestResponse{200, {}, r.method + " " + r.body};
    });
    server.on("/keep", TestResponse{307, {{"Location", "/echo"}}, ""});
    server.on("/see-other", TestResponse{303, {{"Location", "/echo"}}, ""});
    HttpRequest post = get(server.url("/keep"));
    post.method = HttpRequest::Method::Post;
    post.body = "{}";
    post.contentType = "application/json";
    // The echo handler returns the method, a space and the body, so this shows that both survived
    // the 307.
    EXPECT_EQ(run(client, post).response.body, "POST {}");
    post.url = server.url("/see-other");
    // Nothing after the space: the 303 dropped the body along with the POST.
    EXPECT_EQ(run(client, post).response.body, "GET ");
}

TEST_F(HttpClientTest, AnswersOverTheSizeBoundEndInError) {
    // The bound is inclusive: exactly this many bytes pass and one more fails.
    const std::size_t bound = JSON_MAX_BYTES;
    const std::string big(2 * bound, 'x');
    server.on("/exact", TestResponse{200, {}, std::string(bound, 'x')});
    server.on("/one-more", TestResponse{200, {}, std::string(bound + 1, 'x')});
    // With no length announced, the client can only find the excess by counting what arrives.
    server.on("/no-length", TestResponse{200, {}, big, TestResponse::Delivery::NoLength});
    server.on(
        "/small-deflate",
        TestResponse{200, {{"Content-Encoding", "deflate"}}, deflate(std::string(1000, 'y'))});
    // Unpacks to four times the bound, though a run of one letter packs very small. The limit
    // therefore has to hold for the unpacked size.
    server.on("/bomb", TestResponse{200, {{"Content-Encoding", "deflate"}}, deflate(big + big)});

    HttpClientConfig c = config();
    // Lies between the two downloads below: /no-length has 2 * bound bytes and passes, /bomb
    // unpacks to 4 * bound and fails.
    c.maxDownloadBytes = 3 * bound;
    QtHttpClient client(c);
    const Outcome exact = run(client, get(server.url("/exact")));
    EXPECT_TRUE(exact.response.ok());
    EXPECT_EQ(exact.response.body.size(), bound);
    const Outcome small = run(client, get(server.url("/small-deflate")));
    EXPECT_TRUE(small.response.ok());
    EXPECT_EQ(small.response.body, std::string(1000, 'y'));
    for (const char* path : {"/one-more", "/no-length", "/bomb"}) {
        SCOPED_TRACE(path);
        const Outcome o = run(client, get(server.url(path)));
        EXPECT_EQ(o.response.error, HttpError::TooLarge);
        // Bytes received before the bound was hit are not handed over as a partial answer.
        EXPECT_TRUE(o.response.body.empty());
    }

    // Downloads have their own, larger bound, and can go straight to a file.
    QTemporaryDir dir;
    HttpRequest download = get(server.url("/no-length"));
    download.download = true;
    download.saveTo = dir.filePath("setup.exe").toStdString();
    EXPECT_TRUE(run(client, download).response.ok());
    QFile saved(dir.filePath("setup.exe"));
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    EXPECT_EQ(saved.readAll().toStdString(), big);
    HttpRequest bomb = get(server.url("/bomb"));
    bomb.download = true;
    EXPECT_EQ(run(client, bomb).response.error, HttpError::TooLarge);
}

TEST_F(HttpClientTest, StalledServersEndInTimeoutWithoutBlocking) {
    server.on("/silent", TestResponse{200, {}, "never", TestResponse::Delivery::Silent});
    // Keeps sending a byte now and then, so only a deadline for the whole answer ends it.
    server.on("/dribble",
              TestResponse{200, {}, std::string(1000, 'z'), TestResponse::Delivery::Dribble, 40});
    // At 40 ms a byte, /dribble would need about 40 s for its 1000 bytes, far beyond the 400 ms
    // timeout.
    QtHttpClient client(config());
    HttpRequest silentDownload = get(server.url("/silent"));
    silentDownload.download = true;
    for (const HttpRequest& request :
         {get(server.url("/silent")), get(server.url("/dribble")), silentDownload}) {
        SCOPED_TRACE(request.url);
        const Outcome o = run(client, request);
        EXPECT_EQ(o.response.error, HttpError::Timeout);
        EXPECT_GT(o.ticksWhilePending, 0);
    }
}

TEST_F(HttpClientTest, ADownloadThatKeepsMovingEndsAfterItsWholeTimeBound) {
    // A byte every 40 ms: never long without progress, and never done.
    server.on("/dribble", TestResponse{200, {}, std::string(100000, 'z'),
                                       TestResponse::Delivery::Dribble, 40});
    server.on("/setup", TestResponse{200, {}, std::string(100000, 'y')});
    HttpClientConfig c = config();
    // The gaps of 40 ms stay well under the 400 ms timeout, while all 100000 bytes would take over
    // an hour. This limit is what ends the transfer, after roughly 37 bytes.
    c.downloadLimitMs = 1500;
    QtHttpClient client(c);
    QTemporaryDir dir;
    HttpRequest download = get(server.url("/dribble"));
    download.download = true;
    download.saveTo = dir.filePath("setup.exe").toStdString();
    const Outcome o = run(client, download);
    EXPECT_EQ(o.response.error, HttpError::Timeout);
    // A stall also ends in Timeout, so the message is what tells the two apart.
    EXPECT_EQ(o.response.message, "the download took too long");
    // Some bytes had come, so the stall timer was not what ended it.
    EXPECT_GT(QFileInfo(dir.filePath("setup.exe")).size(), 10);
    // A download within the bound is untouched by it.
    download.url = server.url("/setup");
    // The target still holds the partial bytes of the failed run, and that must not hinder the
    // next download.
    EXPECT_TRUE(run(client, download).response.ok());
}

// At exit the program waits for keep-alive requests, but never longer than it says.
TEST_F(HttpClientTest, KeepAliveRequestsAreWaitedForABoundedTime) {
    server.on("/api/sync", TestResponse{200, {}, "{}"});
    server.on("/silent", TestResponse{200, {}, "never", TestResponse::Delivery::Silent});
    HttpClientConfig c = config();
    // Longer than both waits below, so the request timeout cannot settle a silent request first.
    c.timeoutMs = 20000;
    QtHttpClient client(c);
    EXPECT_TRUE(client.waitForKeepAlive(0));

    HttpRequest sync = get(server.url("/api/sync"));
    sync.keepalive = true;
    bool answered = false;
    client.send(sync, [&](HttpResponse r) { answered = r.ok(); });
    // Stays open throughout. If it counted as keep-alive, the next wait would run its full 15 s
    // and return false.
    client.send(get(server.url("/silent")), [](HttpResponse) {});  // not keep-alive
    EXPECT_EQ(client.pendingKeepAlive(), 1);
    // Nothing else spins the event loop here, so the wait itself has to let the answer through.
    EXPECT_TRUE(client.waitForKeepAlive(15000));
    EXPECT_TRUE(answered);

    HttpRequest stalled = get(server.url("/silent"));
    stalled.keepalive = true;
    bool called = false;
    client.send(stalled, [&](HttpResponse) { called = true; });
    // Running out of time does not cancel the request: it remains pending and its callback has not
    // run.
    EXPECT_FALSE(client.waitForKeepAlive(300));
    EXPECT_FALSE(called);
    EXPECT_EQ(client.pendingKeepAlive(), 1);
}

TEST_F(HttpClientTest, AnswersArriveOnTheMainThreadWhoeverAsks) {
    server.on("/seasons.json", TestResponse{200, {}, "{}"});
    QtHttpClient client(config());
    bool done = false;
    bool onMain = false;
    // The thread ends right after send() and runs no event loop, so delivery cannot depend on it.
    std::thread worker([&] {
        client.send(get(server.url("/seasons.json")), [&](HttpResponse r) {
            onMain = QThread::currentThread() == QCoreApplication::instance()->thread();
            done = r.ok();
        });
    });
    worker.join();
    EXPECT_TRUE(QTest::qWaitFor([&] { return done; }, 10000));
    EXPECT_TRUE(onMain);
}

TEST_F(HttpClientTest, ADestroyedClientCallsNoOneBack) {
    server.on("/silent", TestResponse{200, {}, "", TestResponse::Delivery::Silent});
    // Declared outside the block so that it outlives the client and can still be checked
    // afterwards.
    bool called = false;
    {
        QtHttpClient client(config());
        client.send(get(server.url("/silent")), [&](HttpResponse) { called = true; });
        QTest::qWait(50);  // in flight
        // The refusal is reported later, not inside send(), and the loop does not turn again
        // before the client is destroyed. That leaves two answers outstanding: one on the wire and
        // one refused.
        client.send(get("file:///refused"), [&](HttpResponse) { called = true; });
    }
    // Outlasts the 400 ms timeout, so a timeout answer would have shown up by now.
    QTest::qWait(600);
    EXPECT_FALSE(called);
}

}  // namespace
}  // namespace hollmar
