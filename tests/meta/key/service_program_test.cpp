// Two copies of the program (offscreen, each with a data folder of its own) and the reference
// web service as a separate process on loopback HTTPS: a key made on one device carries its
// gems, looks, season progress and daily gift to the other, syncs happen at start and on
// close, and typed keys that are wrong or a service that is down give the player's messages.
// Also the hello ping through the service, and the bounded wait at close for a service that
// never answers.
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <memory>

#include "https_test_server.h"
#include "service_process.h"
#include "test_program.h"

namespace hollmar {
namespace {

using nlohmann::json;
using test::ServiceProcess;
using testing::TestProgram;

constexpr int WAIT_MS = TestProgram::kWaitMs;

// Polls the screen: toasts live about three seconds.
bool toastShows(TestProgram& program, const std::string& text) {
    return QTest::qWaitFor(
        [&] { return program.ask("screen").dump().find(json(text).dump()) != std::string::npos; },
        WAIT_MS);
}

// The last sync of this run has ended with `outcome` and nothing is left to send.
bool settled(TestProgram& program, const std::string& outcome) {
    return QTest::qWaitFor(
        [&] {
            const json k = program.ask("layer.key");
            return k["syncing"] == false && k["outcome"] == outcome &&
                   (outcome != "ok" || k["dirty"] == false);
        },
        WAIT_MS);
}

json wallet(TestProgram& program) {
    return program.ask("layer.state")["wallet"];
}

bool owns(const json& wallet, const std::string& item) {
    const auto inv = wallet["inv"].get<std::vector<std::string>>();
    return std::find(inv.begin(), inv.end(), item) != inv.end();
}

TEST(ServiceProgram, KeyCarriesProgressToASecondDeviceBothWays) {
    ServiceProcess service;
    ASSERT_TRUE(service.start()) << service.log().toStdString();

    // Device A: a key, gems, a bought look, the daily gift; a sync, then more gems that
    // only the sync on close can carry.
    TestProgram a;
    a.pointAt(service.origin(), service.caFile());
    ASSERT_TRUE(a.startWithChannel());
    const json made = a.ask("layer.makekey");
    ASSERT_EQ(made["keyOn"], true) << made.dump();
    const std::string key = made["key"].get<std::string>();
    ASSERT_TRUE(settled(a, "ok")) << service.log().toStdString();

    std::string look;
    const json state = a.ask("layer.state");
    for (const json& id : state["items"])
        if (id.get<std::string>().rfind("aurora-", 0) == 0) look = id.get<std::string>();
    ASSERT_FALSE(look.empty()) << state.dump();
    ASSERT_EQ(a.ask("layer.gems 1000")["ok"], true);
    ASSERT_EQ(a.ask("layer.act buy " + look)["ok"], true);
    ASSERT_EQ(a.ask("layer.act take-daily")["ok"], true);
    EXPECT_EQ(a.ask("layer.key")["dirty"], true);
    ASSERT_EQ(a.ask("layer.sync")["ok"], true);
    ASSERT_TRUE(settled(a, "ok"));

    ASSERT_EQ(a.ask("layer.gems 25")["ok"], true);
    const json walletA = wallet(a);
    ASSERT_TRUE(a.close()) << "device A did not end cleanly";
    ASSERT_TRUE(owns(walletA, look));
    ASSERT_FALSE(walletA["daily"]["last"].get<std::string>().empty());

    // Device B: wrong keys first, then a key of its own, then A's key.
    TestProgram b;
    b.pointAt(service.origin(), service.caFile());
    ASSERT_TRUE(b.startWithChannel());
    ASSERT_EQ(b.ask("layer.usekey not-a-key")["ok"], true);
    EXPECT_TRUE(toastShows(b, "That does not look like a orvane key. It starts with ORV-."));
    // Well formed, but the service holds no such player.
    ASSERT_EQ(b.ask("layer.usekey ORV-ZZZZZ-ZZZZZ-ZZZZZ-ZZZZZ")["ok"], true);
    EXPECT_TRUE(toastShows(b, "That key was not found. Check it and try again."));
    EXPECT_TRUE(settled(b, "unknown"));
    EXPECT_EQ(b.ask("layer.key")["keyOn"], false);

    // B makes a key of its own and syncs 100 gems to it before it joins A's key: they stay
    // on B's own key; the 20 earned after that sync come along to A's key, and no later
    // sync takes them back.
    ASSERT_EQ(b.ask("layer.makekey")["keyOn"], true);
    ASSERT_TRUE(settled(b, "ok"));
    ASSERT_EQ(b.ask("layer.gems 100")["ok"], true);
    ASSERT_EQ(b.ask("layer.sync")["ok"], true);
    ASSERT_TRUE(settled(b, "ok"));
    ASSERT_EQ(wallet(b)["gems"], 100);
    ASSERT_EQ(b.ask("layer.gems 20")["ok"], true);
    const long long ownGemsB = 20;

    ASSERT_EQ(b.ask("layer.usekey " + key)["ok"], true);
    EXPECT_TRUE(toastShows(b, "Welcome back! Your things from that key are here."));
    ASSERT_TRUE(settled(b, "ok"));
    const json joined = b.ask("layer.key");
    EXPECT_EQ(joined["key"], key);
    EXPECT_EQ(joined["keyOn"], true);
    const json walletB = wallet(b);
    EXPECT_EQ(walletB["gems"], walletA["gems"].get<long long>() + ownGemsB)
        << "A's gems (those synced on A's close too) and those B had not synced";
    EXPECT_TRUE(owns(walletB, look));
    EXPECT_EQ(walletB["seasons"], walletA["seasons"]);
    EXPECT_EQ(walletB["daily"]["last"], walletA["daily"]["last"]);
    EXPECT_EQ(walletB["daily"]["total"], walletA["daily"]["total"]);
    ASSERT_EQ(b.ask("layer.gems 5")["ok"], true);
    ASSERT_TRUE(b.close()) << "device B did not end cleanly";

    // A's next start syncs by itself and finds what B earned.
    a.start();
    ASSERT_TRUE(a.openChannel());
    ASSERT_TRUE(settled(a, "ok"));
    EXPECT_EQ(wallet(a)["gems"], walletA["gems"].get<long long>() + ownGemsB + 5);

    // The service goes away: a typed key says so, and the program still ends at once.
    ASSERT_TRUE(service.stop()) << service.log().toStdString();
    ASSERT_EQ(a.ask("layer.usekey ORV-ZZZZZ-ZZZZZ-ZZZZZ-ZZZZZ")["ok"], true);
    EXPECT_TRUE(toastShows(a, "No connection right now. Try again in a moment."));
    EXPECT_TRUE(settled(a, "offline"));
    ASSERT_EQ(a.ask("layer.gems 5")["ok"], true);
    EXPECT_TRUE(a.close()) << "device A did not end cleanly offline";
}

// The protection key is replaced (a profile restored on another computer, a lost key file):
// the stored player id can no longer be opened, so the device makes itself a new one, and
// the gems synced under the old id go along to the new account instead of being lost.
TEST(ServiceProgram, GemsStayWhenThePlayerIdHasToBeMadeAnew) {
    ServiceProcess service;
    ASSERT_TRUE(service.start()) << service.log().toStdString();
    TestProgram program;
    program.pointAt(service.origin(), service.caFile());
    ASSERT_TRUE(program.startWithChannel());
    const std::string oldKey = program.ask("layer.makekey")["key"].get<std::string>();
    ASSERT_TRUE(settled(program, "ok"));
    ASSERT_EQ(program.ask("layer.gems 500")["ok"], true);
    ASSERT_EQ(program.ask("layer.sync")["ok"], true);
    ASSERT_TRUE(settled(program, "ok"));
    ASSERT_EQ(wallet(program)["synced"], true);
    ASSERT_EQ(wallet(program)["pend"], 0);
    ASSERT_TRUE(program.close());

    const std::filesystem::path keyFile = program.dataFolder() / "protect.key";
    ASSERT_TRUE(std::filesystem::exists(keyFile));
    std::filesystem::remove(keyFile);
    {
        std::ofstream out(keyFile, std::ios::binary);
        for (int i = 0; i < 32; ++i) out.put(char(i * 37 + 11));
    }
    std::filesystem::permissions(
        keyFile, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);

    // Two more runs: the sync at start carries the balance to the new id's account, and the
    // one after it leaves it there.
    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE(run);
        program.start();
        ASSERT_TRUE(program.openChannel());
        ASSERT_TRUE(settled(program, "ok")) << service.log().toStdString();
        const json key = program.ask("layer.key");
        EXPECT_EQ(key["keyOn"], true);
        EXPECT_NE(key["key"], oldKey);
        EXPECT_EQ(wallet(program)["gems"], 500);
        ASSERT_TRUE(program.close());
    }
}

// Hello pings the service has logged, and its requests for the seasons file (sent at the
// same moment of the start as the ping).
int logged(ServiceProcess& service, const QString& request) {
    return int(service.log().count(request));
}

TEST(ServiceProgram, HelloPingOnlyFromAPlayedProgramAndOncePerDay) {
    ServiceProcess service;
    ASSERT_TRUE(service.start()) << service.log().toStdString();
    const QString hello = QStringLiteral("POST /api/hello ");
    const QString seasons = QStringLiteral("GET /seasons.json ");
    TestProgram program;  // not in debug mode
    ASSERT_TRUE(program.valid());
    program.pointAt(service.origin(), service.caFile());

    struct Run {
        const char* automation;  // HOLLMAR_AUTOMATION; the platform is offscreen throughout
        int pingsAfter;
    };
    const Run runs[] = {{"", 0}, {"1", 0}, {"0", 1}, {"0", 1}};
    for (const Run& run : runs) {
        SCOPED_TRACE(std::string("HOLLMAR_AUTOMATION=") + run.automation);
        program.setEnv(QStringLiteral("HOLLMAR_AUTOMATION"), QString::fromLatin1(run.automation));
        const int started = logged(service, seasons);
        program.start();
        ASSERT_TRUE(QTest::qWaitFor([&] { return logged(service, seasons) > started; }, WAIT_MS))
            << service.log().toStdString();
        if (run.pingsAfter > logged(service, hello))
            EXPECT_TRUE(
                QTest::qWaitFor([&] { return logged(service, hello) == run.pingsAfter; }, WAIT_MS));
        QTest::qWait(1500);  // a ping would have come with the seasons request
        EXPECT_EQ(logged(service, hello), run.pingsAfter) << service.log().toStdString();
        program.stop();
    }
}

TEST(ServiceProgram, ClosingWaitsForAnUnansweredSyncOnlyABoundedTime) {
    // A service that answers the first sync (the new wallet's question for its number, then
    // the request with its gems) and then never again.
    test::HttpsTestServer server;
    auto syncs = std::make_shared<std::atomic<int>>(0);
    server.on("/api/sync", [syncs](const test::TestRequest&) {
        test::TestResponse answer{
            200, {{"Content-Type", "application/json"}}, R"({"gems":0,"inv":[],"seq":1})"};
        if (++*syncs > 2) answer.delivery = test::TestResponse::Delivery::Silent;
        return answer;
    });
    QTemporaryDir dir;
    QByteArray pem;
    for (const QSslCertificate& c : server.caCertificates()) pem += c.toPem();
    QFile ca(dir.filePath(QStringLiteral("ca.pem")));
    ASSERT_TRUE(ca.open(QIODevice::WriteOnly) && ca.write(pem) == pem.size());
    ca.close();

    TestProgram program;
    program.pointAt(server.origin(), ca.fileName());
    ASSERT_TRUE(program.startWithChannel());
    ASSERT_EQ(program.ask("layer.makekey")["ok"], true);
    ASSERT_TRUE(settled(program, "ok"));
    ASSERT_EQ(program.ask("layer.gems 5")["ok"], true);

    QElapsedTimer clock;
    clock.start();
    ASSERT_TRUE(program.close()) << "the program did not end cleanly";
    EXPECT_EQ(syncs->load(), 3) << "no sync on close";
    // It waited for the answer (3 s), and gave up long before the request's own 15 s
    // timeout would have ended it.
    EXPECT_GE(clock.elapsed(), 2900);
    EXPECT_LT(clock.elapsed(), 10000);
}

}  // namespace
}  // namespace hollmar
