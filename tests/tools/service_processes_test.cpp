// The service as a process of its own. Several on one PostgreSQL database, as behind a load
// balancer: two devices of one player sync at the same time, each through another process,
// with retries of lost answers; every delta counts exactly once. And the load tool's short
// run against one, on each database.
#include <gtest/gtest.h>
#include <httplib.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <random>
#include <regex>
#include <thread>

#include "back_ends.h"
#include "player_book.h"
#include "service_child.h"
#include "service_fixture.h"

namespace hollmar::service {
namespace {

using nlohmann::json;

// Each with no cap on syncs a minute: the devices here sync as fast as they can.
struct Child : test::ServiceChild {
    Child(const std::filesystem::path& folder, const std::string& database)
        : ServiceChild(folder, database, {"--sync-per-minute", "0"}) {}
};

TEST(ServiceProcesses, TwoProcessesOnOneDatabaseCountEveryDeltaOnce) {
    const std::filesystem::path folder = test::freshFolder("hollmar-two-processes");
    const ServiceConfig config = test::loopbackService(folder);
    const std::string database = test::PostgresServer::shared().freshDatabase();
    HOLLMAR_SKIP_WITHOUT(database);
    Child one(folder, database), two(folder, database);
    ASSERT_GT(one.port(), 0);
    ASSERT_GT(two.port(), 0);

    const std::string player = "hm_0123456789abcdefghjk";
    std::atomic<std::int64_t> expected{0};
    auto device = [&](int port, const std::string& id, unsigned seed) {
        httplib::SSLClient c("127.0.0.1", port);
        c.set_ca_cert_path((folder / "ca.pem").c_str());
        c.enable_server_certificate_verification(true);
        std::mt19937 random(seed);
        std::int64_t seq = 0;
        for (int i = 0; i < 60; ++i) {
            // A device's delta: what it gained since its last answered sync. Some answers
            // are "lost": the device sends the same number again with more gained since.
            std::int64_t delta = std::int64_t(random() % 50);
            ++seq;
            const int tries = random() % 4 == 0 ? 2 : 1;
            for (int t = 0; t < tries; ++t) {
                if (t > 0) delta += std::int64_t(random() % 10);
                const json body = {{"game", "hollmar"},    {"delta", delta}, {"seq", seq},
                                   {"inv", json::array()}, {"join", false},  {"player", player},
                                   {"device", id}};
                auto r = c.Post("/api/sync", body.dump(), "application/json");
                ASSERT_TRUE(r && r->status == 200) << (r ? r->body : "no answer");
            }
            expected += delta;
        }
    };
    std::thread a(device, one.port(), "aaaaaaaaaaaa", 1u);
    std::thread b(device, two.port(), "bbbbbbbbbbbb", 2u);
    a.join();
    b.join();

    PlayerBook book(database, BookOptions{true, {}, {}});
    ASSERT_TRUE(book.isOpen()) << book.error();
    EXPECT_EQ(json::parse(book.account(player))["gems"].get<std::int64_t>(), expected.load());
    std::filesystem::remove_all(folder);
}

class LoadTool : public ::testing::TestWithParam<test::BackEnd> {};

// A short run of the load tool, as fast as answered and at a set rate: it exits 0 only when
// no sync failed and every account equals the sum of its devices' deltas.
TEST_P(LoadTool, EveryAccountEqualsItsDevicesDeltas) {
    const std::filesystem::path folder = test::freshFolder("hollmar-load-tool");
    test::loopbackService(folder);  // the CA and the service's certificate
    for (const char* rate : {"0", "150"}) {
        SCOPED_TRACE(std::string("rate ") + rate);
        const std::string database =
            test::freshDatabase(GetParam(), folder, std::string("load-") + rate + ".sqlite3");
        HOLLMAR_SKIP_WITHOUT(database);
        Child service(folder, database);
        ASSERT_GT(service.port(), 0);
        const std::string command =
            std::string(HOLLMAR_SERVICE_LOAD_EXE) + " --port " + std::to_string(service.port()) +
            " --ca " + (folder / "ca.pem").string() +
            " --devices 12 --players 4 --seconds 2 --lose 0.2 --rate " + rate + " 2>&1";
        FILE* out = ::popen(command.c_str(), "r");
        ASSERT_NE(out, nullptr);
        std::string text;
        char buffer[512];
        while (std::fgets(buffer, sizeof buffer, out)) text += buffer;
        const int status = ::pclose(out);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << text;
        EXPECT_NE(text.find("failed 0, accounts wrong 0/4"), std::string::npos) << text;
        // The devices did sync: "0 wrong" of no syncs at all would say nothing.
        std::smatch m;
        ASSERT_TRUE(std::regex_search(text, m, std::regex(R"(s: (\d+) syncs,)"))) << text;
        EXPECT_GT(std::stol(m[1]), 0) << text;
    }
    std::filesystem::remove_all(folder);
}

HOLLMAR_ON_BOTH_BACK_ENDS(LoadTool);

}  // namespace
}  // namespace hollmar::service
