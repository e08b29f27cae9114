/*
 * Runs the service in the test process on a loopback port and checks it from outside over verified
 * HTTPS, and from inside through `service->book()`. The fixture makes a fresh folder and database
 * for each test, writes the files to be served, and starts the service from `config`. A test that
 * needs other limits, times or logging changes `config` and calls `restart()`, which replaces both
 * service and client. Request bodies are mostly variations on one shared sync request, so the
 * expected balance is 100 gems wherever it is applied once.
 */
#include "reference_service.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <httplib.h>
#include <netinet/in.h>
#include <sqlite3.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <mutex>
#include <regex>
#include <thread>

#include "back_ends.h"
#include "service_fixture.h"

namespace hollmar::service {
namespace {

using nlohmann::json;

class ReferenceServiceTest : public ::testing::TestWithParam<test::BackEnd> {
  protected:
    // The database is settled before anything starts, as `restart()` hands the whole `config` to
    // the service. `secret.txt` lies beside `root`, not in it, for the path tests to reach for.
    void SetUp() override {
        config = test::loopbackService(folder);
        config.database = test::freshDatabase(GetParam(), folder);
        HOLLMAR_SKIP_WITHOUT(config.database);
        test::writeFile(folder / "root/seasons.json", R"({"v":1,"seasons":[]})");
        test::writeFile(folder / "root/updates/hollmar/windows.json", R"({"version":"0.3.1"})");
        test::writeFile(folder / "root/updates/hollmar/setup.exe", "installer bytes");
        test::writeFile(folder / "secret.txt", "not served");
        restart();
    }
    // (Re)starts the service with `config` and makes a client for it.
    void restart() {
        client.reset();
        // The old service is destroyed before the new one is built. A plain assignment would
        // construct the new one while the old still ran on the same configuration.
        service.reset();
        service = std::make_unique<ReferenceService>(config);
        ASSERT_TRUE(service->start()) << service->error();
        client = newClient();
    }
    // Takes the port from the running service, so it is called only after a start, and a client
    // from before a restart is of no use after it. `ca` names the file in `folder` whose CA the
    // client trusts; since verification is on, a certificate from another CA gives an empty result
    // instead of a response.
    std::unique_ptr<httplib::SSLClient> newClient(const char* ca = "ca.pem") {
        auto c = std::make_unique<httplib::SSLClient>("127.0.0.1", service->port());
        c->set_ca_cert_path((folder / ca).c_str());
        c->enable_server_certificate_verification(true);
        c->set_connection_timeout(5);
        c->set_read_timeout(5);
        return c;
    }
    // Runs after a skip in `SetUp` too, when both pointers are still null and the resets do
    // nothing. The service goes before the folder that holds its files.
    void TearDown() override {
        client.reset();
        service.reset();
        std::filesystem::remove_all(folder);
    }

    // The result is empty when no response came, so callers check it before they read the status
    // or body.
    httplib::Result sync(const json& body) {
        return client->Post("/api/sync", body.dump(), "application/json");
    }

    std::filesystem::path folder = test::freshFolder("hollmar-service");
    ServiceConfig config;
    std::unique_ptr<ReferenceService> service;
    std::unique_ptr<httplib::SSLClient> client;
};

// Takes the request by value, so the shared `REQUEST` stays as it is.
json withPlayer(json request, const std::string& player) {
    request["player"] = player;
    return request;
}

// For a player not yet known this makes an account with 100 gems. Sent again unchanged, with the
// same `seq`, it adds nothing, so tests may repeat it to show that a player is still served.
const json REQUEST = {{"game", "hollmar"},
                      {"delta", 100},
                      {"seq", 1},
                      {"inv", {"board-a"}},
                      {"seasons", json::object()},
                      {"daily", {{"last", ""}, {"step", 0}, {"total", 0}}},
                      {"join", false},
                      {"player", "hm_0123456789abcdefghjk"},
                      {"device", "aaaaaaaaaaaa"}};

TEST_P(ReferenceServiceTest, ServesItsFilesAndNothingElse) {
    auto seasons = client->Get("/seasons.json");
    ASSERT_TRUE(seasons);
    EXPECT_EQ(seasons->status, 200);
    EXPECT_EQ(seasons->body, R"({"v":1,"seasons":[]})");
    EXPECT_EQ(seasons->get_header_value("Cache-Control"), "no-cache");
    EXPECT_EQ(seasons->get_header_value("Content-Type"), "application/json");

    auto manifest = client->Get("/updates/hollmar/windows.json");
    ASSERT_TRUE(manifest);
    EXPECT_EQ(manifest->body, R"({"version":"0.3.1"})");
    auto download = client->Get("/updates/hollmar/setup.exe");
    ASSERT_TRUE(download);
    EXPECT_EQ(download->body, "installer bytes");

    // From `root/updates`, two steps up lead to `secret.txt`, tried with plain and with
    // percent-encoded dots. `/api/sync` is there for POST, but a GET of it is answered like an
    // unknown path.
    for (const char* path : {"/updates/../../secret.txt", "/updates/%2e%2e/%2e%2e/secret.txt",
                             "/players.sqlite3", "/api/sync", "/other/"}) {
        auto r = client->Get(path);
        ASSERT_TRUE(r) << path;
        EXPECT_EQ(r->status, 404) << path;
        EXPECT_EQ(r->body.find("not served"), std::string::npos) << path;
    }
    auto page = client->Get("/hollmar/");
    ASSERT_TRUE(page);
    EXPECT_EQ(page->status, 200);
    EXPECT_NE(page->body.find("hollmar"), std::string::npos);
}

TEST_P(ReferenceServiceTest, SyncOverHttpsAndItsRefusals) {
    auto first = sync(REQUEST);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->status, 200);
    EXPECT_EQ(json::parse(first->body)["gems"], 100);
    EXPECT_EQ(json::parse(first->body)["inv"], json({"board-a"}));

    // With `join` set, an unknown player is refused; the same request without it has just made an
    // account for one.
    auto join = REQUEST;
    join["join"] = true;
    join["player"] = "hm_zzzzzzzzzzzzzzzzzzzz";
    auto unknown = sync(join);
    ASSERT_TRUE(unknown);
    EXPECT_EQ(unknown->status, 404);

    auto wrongType = client->Post("/api/sync", REQUEST.dump(), "text/plain");
    ASSERT_TRUE(wrongType);
    EXPECT_EQ(wrongType->status, 415);
    auto notJson = client->Post("/api/sync", "{", "application/json");
    ASSERT_TRUE(notJson);
    EXPECT_EQ(notJson->status, 400);
    // The brackets balance, so this is well-formed JSON nested 100,000 deep. It must get an
    // ordinary 400 rather than exhaust the parser's stack.
    auto deep = client->Post("/api/sync", std::string(100000, '[') + std::string(100000, ']'),
                             "application/json");
    ASSERT_TRUE(deep);
    EXPECT_EQ(deep->status, 400);
    // 10 << 20 is 10,485,760 bytes. The service may refuse and close while the client is still
    // sending, and then no response is seen, so an empty result passes as well as a 413.
    auto huge = client->Post("/api/sync", std::string(10 << 20, ' '), "application/json");
    EXPECT_TRUE(!huge || huge->status == 413);

    // Read from the book itself: none of the refused requests changed the balance.
    EXPECT_EQ(json::parse(service->book().account("hm_0123456789abcdefghjk"))["gems"], 100);
}

TEST_P(ReferenceServiceTest, ALostAnswerIsAppliedOnceAndTheRetryAddsNothing) {
    service->dropAnswers(1);
    auto lost = sync(REQUEST);
    // A lost answer may show as no response, another status or an empty body; the test accepts
    // each of them.
    EXPECT_TRUE(!lost || lost->status != 200 || lost->body.empty());
    EXPECT_EQ(json::parse(service->book().account("hm_0123456789abcdefghjk"))["gems"], 100);
    // The same body, `seq` 1 included. Applied a second time it would give 200 gems.
    auto retry = sync(REQUEST);
    ASSERT_TRUE(retry);
    EXPECT_EQ(json::parse(retry->body)["gems"], 100);
}

TEST_P(ReferenceServiceTest, HelloPingsAreCountedAndPlainHttpIsNotServed) {
    // Each ping counts once and `n` marks an install, so 1, 0, 0 gives three pings and one
    // install.
    for (int n : {1, 0, 0}) {
        auto r =
            client->Post("/api/hello", json({{"g", "hollmar"}, {"p", "windows"}, {"n", n}}).dump(),
                         "text/plain");
        ASSERT_TRUE(r);
        EXPECT_EQ(r->status, 204);
    }
    EXPECT_EQ(service->book().helloCount(utcDay()).pings, 3);
    EXPECT_EQ(service->book().helloCount(utcDay()).installs, 1);

    httplib::Client plain("127.0.0.1", service->port());
    // A TLS port may leave a plain request without an answer, so the wait is kept short.
    plain.set_read_timeout(2);
    auto r = plain.Get("/seasons.json");
    EXPECT_TRUE(!r || r->status != 200);
}

}  // namespace
}  // namespace hollmar::service

namespace hollmar::service {
namespace {

TEST_P(ReferenceServiceTest, RateLimitsPerAddressAnswer429WithRetryAfter) {
    // In order: syncs a minute, hellos a minute, new players an hour. A zero, as in later tests,
    // means no limit.
    config.limits = {4, 2, 2};
    restart();
    // Gives 0 for anything but a 429, so a lower bound of 1 on the result checks the status and
    // the header together.
    auto retryAfter = [](const httplib::Result& r) {
        return r && r->status == 429 ? std::atoi(r->get_header_value("Retry-After").c_str()) : 0;
    };
    // New players: two, then refused without an account made; known players go on.
    for (const char* p : {"hm_0000000000000000000a", "hm_0000000000000000000b"}) {
        auto r = sync(withPlayer(REQUEST, p));
        ASSERT_TRUE(r);
        EXPECT_EQ(r->status, 200);
    }
    auto third = sync(withPlayer(REQUEST, "hm_0000000000000000000c"));
    // Two new players an hour means one place every 3600 / 2 = 1800 seconds; one second is allowed
    // for the time already gone.
    EXPECT_GE(retryAfter(third), 60 * 60 / 2 - 1);
    EXPECT_EQ(service->book().playerCount(), 2);
    auto known = sync(withPlayer(REQUEST, "hm_0000000000000000000a"));
    ASSERT_TRUE(known);
    EXPECT_EQ(known->status, 200);
    // Syncs: four a minute in all (four were taken above, the refused new player's too),
    // then 429.
    auto fifth = sync(withPlayer(REQUEST, "hm_0000000000000000000a"));
    EXPECT_GE(retryAfter(fifth), 1);
    EXPECT_LE(retryAfter(fifth), 60);

    // Hello: two a minute; a platform not on the list counts nothing.
    auto hello = [&](const char* platform) {
        return client->Post("/api/hello", json({{"g", "hollmar"}, {"p", platform}}).dump(),
                            "text/plain");
    };
    // The refused platform still uses up one of the two hellos. The first `windows` takes the
    // other, the second gets 429, and one ping is counted.
    auto unknown = hello("amiga");
    ASSERT_TRUE(unknown);
    EXPECT_EQ(unknown->status, 400);
    auto windows = hello("windows");
    ASSERT_TRUE(windows);
    EXPECT_EQ(windows->status, 204);
    EXPECT_GE(retryAfter(hello("windows")), 1);
    EXPECT_EQ(service->book().helloCount().pings, 1);
}

// A new player whose account the database did not make (here a trigger refuses every new
// row) does not count against the address's new players.
TEST_P(ReferenceServiceTest, ANewPlayerTheDatabaseRefusedCostsNoNewPlayerToken) {
    if (GetParam() == test::BackEnd::Postgres)
        GTEST_SKIP() << "the limit is the same on both databases; SQLite's trigger refuses here";
    config.limits = {0, 0, 2};
    restart();
    // Works on the database file through a connection of its own while the service runs. A failed
    // `ASSERT_` leaves only the lambda, which is why the calls are wrapped in
    // `ASSERT_NO_FATAL_FAILURE`.
    auto exec = [&](const char* sql) {
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(config.database.c_str(), &db), SQLITE_OK);
        char* message = nullptr;
        EXPECT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, &message), SQLITE_OK)
            << (message ? message : "");
        sqlite3_free(message);
        sqlite3_close(db);
    };
    ASSERT_EQ(sync(withPlayer(REQUEST, "hm_0000000000000000000a"))->status, 200);
    ASSERT_NO_FATAL_FAILURE(
        exec("CREATE TRIGGER refuse BEFORE INSERT ON players "
             "BEGIN SELECT RAISE(ABORT, 'refused'); END"));
    // Player `a` has used one of the two places. Had either refusal here used the other, `d` below
    // would get 429; instead `a` and `d` are the two accounts and `e` is the one turned away.
    for (const char* p : {"hm_0000000000000000000b", "hm_0000000000000000000c"}) {
        auto r = sync(withPlayer(REQUEST, p));
        ASSERT_TRUE(r);
        EXPECT_EQ(r->status, 500) << p;
    }
    ASSERT_NO_FATAL_FAILURE(exec("DROP TRIGGER refuse"));
    auto second = sync(withPlayer(REQUEST, "hm_0000000000000000000d"));
    ASSERT_TRUE(second);
    EXPECT_EQ(second->status, 200) << "the refused ones took the second new player's place";
    auto third = sync(withPlayer(REQUEST, "hm_0000000000000000000e"));
    ASSERT_TRUE(third);
    EXPECT_EQ(third->status, 429);
    EXPECT_EQ(service->book().playerCount(), 2);
}

// A plain TCP connection that sends one byte of a TLS handshake at a time.
struct Dribbler {
    explicit Dribbler(int port) {
        fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(std::uint16_t(port));
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        connected = ::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
    }
    ~Dribbler() { ::close(fd); }
    // Goes round the bytes for as long as it is called; `sizeof HELLO - 1` leaves out the
    // literal's closing zero. The flags keep a full buffer from blocking the thread, and a closed
    // connection from raising SIGPIPE and ending the tests.
    void dribble() {
        static const char HELLO[] = "\x16\x03\x01\x02\x00\x01\x00\x01\xfc\x03\x03";
        ::send(fd, &HELLO[sent++ % (sizeof HELLO - 1)], 1, MSG_NOSIGNAL | MSG_DONTWAIT);
    }
    // Whether the service has closed it (reading gives the end or an error, not "wait").
    bool closedByPeer() {
        char buf[256];
        for (;;) {
            const ssize_t n = ::recv(fd, buf, sizeof buf, MSG_DONTWAIT);
            // Data that arrived before the close is read away first, as the end shows only after
            // it.
            if (n > 0) continue;
            return n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK);
        }
    }
    int fd = -1;
    bool connected = false;
    std::size_t sent = 0;
};

TEST_P(ReferenceServiceTest, SlowClientsNeitherStopOthersNorHoldOnPastTheirTime) {
    config.requestSeconds = 3;
    restart();
    std::vector<std::unique_ptr<Dribbler>> slow;
    for (int i = 0; i < 200; ++i) {
        slow.push_back(std::make_unique<Dribbler>(service->port()));
        ASSERT_TRUE(slow.back()->connected);
    }
    // Long enough for a loaded machine; the slow ones keep dribbling until then, so only
    // the service's own time limit closes them.
    const auto started = std::chrono::steady_clock::now();
    const auto deadline = started + std::chrono::seconds(60);
    std::atomic<bool> done{false};
    // Only this thread sends, while the test's own thread reads from the same sockets. It uses
    // locals by reference, so it is joined before they go.
    std::thread drip([&] {
        // A byte from each every second.
        while (!done && std::chrono::steady_clock::now() < deadline) {
            for (auto& d : slow) d->dribble();
            // The second is slept in tenths so that `done` is noticed soon.
            for (int k = 0; k < 10 && !done; ++k)
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
    });
    // A normal client is answered meanwhile, before the slow ones' time is up (before the
    // bound, the pool's few workers stayed with the slow ones until they were closed).
    auto r = sync(REQUEST);
    const auto answered = std::chrono::steady_clock::now() - started;
    EXPECT_TRUE(r && r->status == 200);
    EXPECT_LT(answered, std::chrono::seconds(config.requestSeconds));
    // Each slow one has its time for the handshake, however it keeps sending.
    int open = int(slow.size());
    while (open > 0 && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        // Counted afresh each round; a connection once closed goes on reporting closed.
        open = 0;
        for (auto& d : slow) open += d->closedByPeer() ? 0 : 1;
    }
    const auto closed = std::chrono::steady_clock::now() - started;
    // Set before the join, or the thread would drip on until the deadline.
    done = true;
    drip.join();
    EXPECT_EQ(open, 0) << "still open after 60 s of dribbling";
    std::printf(
        "slow clients: a normal sync answered after %.2f s, all 200 closed after %.1f s "
        "(their time: %d s)\n",
        std::chrono::duration<double>(answered).count(),
        std::chrono::duration<double>(closed).count(), config.requestSeconds);
}

TEST_P(ReferenceServiceTest, AccessLogHasALinePerRequestAndNoSecrets) {
    std::mutex mutex;
    std::vector<std::string> lines;
    config.log = true;
    config.logLine = [&](std::string_view line) {
        // Lines come from the service's threads, and the view is copied into a string before the
        // call returns.
        std::lock_guard lock(mutex);
        lines.emplace_back(line);
    };
    restart();
    ASSERT_TRUE(sync(REQUEST));
    auto spoilt = REQUEST;
    spoilt["seq"] = "one";
    ASSERT_TRUE(sync(spoilt));
    ASSERT_TRUE(client->Get("/nothing/here"));
    auto health = client->Get("/healthz");
    ASSERT_TRUE(health);
    EXPECT_EQ(health->status, 200);
    EXPECT_EQ(health->body, R"({"ok":true})");
    client.reset();
    // Stopped before the lines are counted, so that none is still on its way from a worker.
    service->stop();

    std::lock_guard lock(mutex);
    // Has to hold before the loop, which uses the same index for the four expected patterns. The
    // requests went out one after another, so the order is known.
    ASSERT_EQ(lines.size(), 4u);
    const std::string stamp = R"(^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}Z 127\.0\.0\.1 )";
    const char* const expected[] = {
        R"(POST /api/sync 200 \d+\.\dms$)",
        R"(POST /api/sync 400 \d+\.\dms "malformed sync request"$)",
        R"(GET /nothing/here 404 \d+\.\dms "not found"$)",
        R"(GET /healthz 200 \d+\.\dms$)",
    };
    for (std::size_t i = 0; i < lines.size(); ++i) {
        EXPECT_TRUE(std::regex_search(lines[i], std::regex(stamp + expected[i]))) << lines[i];
        // The player's id without its prefix, the device, a field name and an item: all were in
        // the bodies sent, the malformed one included.
        for (const char* secret : {"0123456789abcdefghjk", "aaaaaaaaaaaa", "delta", "board-a"})
            EXPECT_EQ(lines[i].find(secret), std::string::npos) << lines[i];
    }
}

TEST_P(ReferenceServiceTest, NewCertificatesServeNewConnectionsAndOpenOnesGoOn) {
    // Without keep-alive each request would make a new handshake, and the check on an open
    // connection would test nothing.
    client->set_keep_alive(true);
    ASSERT_TRUE(client->Get("/healthz"));

    // A certificate from another CA, written over the files.
    const test::TestCertificates other = test::makeTestCertificates();
    // Under a new name, since `ca.pem` is still needed to show that the old CA no longer fits new
    // connections.
    test::writeFile(folder / "ca2.pem", other.caPem.toStdString());
    test::writeFile(folder / "cert.pem", other.serverCertPem.toStdString());
    test::writeFile(folder / "key.pem", other.serverKeyPem.toStdString());
    ASSERT_TRUE(service->reloadCertificates());

    auto open = client->Get("/healthz");  // the same connection
    ASSERT_TRUE(open);
    EXPECT_EQ(open->status, 200);
    auto fresh = newClient("ca2.pem")->Get("/healthz");
    ASSERT_TRUE(fresh);
    EXPECT_EQ(fresh->status, 200);
    EXPECT_FALSE(newClient("ca.pem")->Get("/healthz"));

    // A key that does not match is refused and the pair in use stays.
    test::writeFile(folder / "key.pem", test::makeTestCertificates().serverKeyPem.toStdString());
    EXPECT_FALSE(service->reloadCertificates());
    EXPECT_TRUE(newClient("ca2.pem")->Get("/healthz"));
}

TEST_P(ReferenceServiceTest, ABackupTakenWhileSyncsRunIsAWholeDatabase) {
    if (GetParam() == test::BackEnd::Postgres)
        GTEST_SKIP() << "the service copies SQLite files only; PostgreSQL has pg_dump";
    // Without limits: the writers make new players all through the copy.
    config.limits = {0, 0, 0};
    restart();
    std::atomic<bool> stop{false};
    // Steps of two from 0 and from 1 keep the writers apart: one makes the even players, the other
    // the odd, so each sync adds a new account. Each thread has its own client.
    auto writer = [&](int first) {
        auto c = newClient();
        for (int i = first; !stop; i += 2) {
            char player[32];
            std::snprintf(player, sizeof player, "hm_%020d", i);
            c->Post("/api/sync", withPlayer(REQUEST, player).dump(), "application/json");
        }
    };
    std::thread even(writer, 0), odd(writer, 1);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (service->book().playerCount() < 20 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    const std::int64_t before = service->book().playerCount();
    PlayerBook live(config.database, BookOptions{true, {}, {}});
    std::string error;
    const bool copied = live.backup(folder / "copy.sqlite3", error);
    // Read before the writers stop. The copy must hold at least the players counted before it
    // began and at most those counted here.
    const std::int64_t during = service->book().playerCount();
    // The writers are joined before any `ASSERT_` can return, as destroying a thread that is still
    // joinable ends the whole program.
    stop = true;
    even.join();
    odd.join();
    ASSERT_GE(before, 20) << "the writers made too few players in 60 s";
    ASSERT_TRUE(copied) << error;

    PlayerBook copy(folder / "copy.sqlite3", BookOptions{true, {}, {}});
    ASSERT_TRUE(copy.isOpen()) << copy.error();
    EXPECT_GE(copy.playerCount(), before);
    EXPECT_LE(copy.playerCount(), during);
    EXPECT_GT(service->book().playerCount(), copy.playerCount())
        << "no write went on while the copy was taken";
    EXPECT_TRUE(copy.healthy());
    // The even writer's first player: `%020d` of 0 is twenty zeros.
    EXPECT_EQ(json::parse(copy.account("hm_00000000000000000000"))["gems"], 100);
    EXPECT_FALSE(std::filesystem::exists(folder / "copy.sqlite3-wal"));
}

// Supplies the values `GetParam()` returns; without it the `TEST_P` bodies would not run.
HOLLMAR_ON_BOTH_BACK_ENDS(ReferenceServiceTest);

}  // namespace
}  // namespace hollmar::service
