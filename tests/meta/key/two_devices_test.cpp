// Two devices (two data folders, each with its real store, data protector and HTTP client)
// joined to one key through the reference service on loopback HTTPS; and hostile answers
// that only a real client meets (too large, redirected elsewhere).
#include <gtest/gtest.h>

#include <filesystem>
#include <set>

#include "https_test_server.h"
#include "service_fixture.h"
#include "sync_device.h"

namespace hollmar::meta {
namespace {

using test_devices::catalogue;
using test_devices::Device;
using test_devices::fileBytes;

// A device whose data folder goes with it.
struct OwnDevice : Device {
    OwnDevice(const std::string& name, const std::string& serviceBase,
              const QList<QSslCertificate>& ca)
        : Device(test::freshFolder(name), serviceBase, ca) {}
    ~OwnDevice() { std::filesystem::remove_all(folder); }
};

class TwoDevices : public ::testing::Test {
  protected:
    void SetUp() override {
        server = std::make_unique<service::ReferenceService>(test::loopbackService(folder));
        ca = QSslCertificate::fromPath(QString::fromStdString((folder / "ca.pem").string()));
        ASSERT_TRUE(server->start()) << server->error();
    }
    void TearDown() override {
        server.reset();
        std::filesystem::remove_all(folder);
    }

    std::filesystem::path folder = test::freshFolder("hollmar-two-devices");
    QList<QSslCertificate> ca;
    std::unique_ptr<service::ReferenceService> server;
};

TEST_F(TwoDevices, JoinedToOneKeyTheyConvergeAndARetryNeverDoublesGems) {
    const std::string boardLook = catalogue().at(0).id;
    std::string piecesLook;
    for (const auto& item : catalogue())
        if (item.slot == "pieces") piecesLook = item.id;
    ASSERT_FALSE(piecesLook.empty());

    OwnDevice a("hollmar-device-a", server->origin(), ca);
    OwnDevice b("hollmar-device-b", server->origin(), ca);

    // A makes its key with 100 gems, a board look and some progress.
    a.wallet.give(Reward::ofGems(100));
    a.wallet.give(Reward::ofItem(boardLook));
    a.wallet.season("winter-2026") = {20, {0}, {}};
    a.wallet.save();
    a.key.setKeyOn();
    ASSERT_EQ(a.run(), SyncOutcome::Ok);
    EXPECT_EQ(a.wallet.record().gems, 100);

    // B has its own things and joins A's key, typed the way a player might.
    b.wallet.give(Reward::ofGems(30));
    b.wallet.give(Reward::ofItem(piecesLook));
    b.wallet.season("winter-2026") = {50, {1}, {1}};
    b.wallet.claimDaily("2026-01-05");  // +10
    std::string typed = a.key.displayKey();
    for (char& c : typed) c = char(std::tolower(static_cast<unsigned char>(c)));
    const auto joined = parseKey(typed);
    ASSERT_EQ(joined, a.key.playerId());
    EXPECT_EQ(b.run({std::string("hm_0000000000000000000z"), false}), SyncOutcome::Unknown);
    ASSERT_EQ(b.run({*joined, false}), SyncOutcome::Ok);
    EXPECT_EQ(b.key.playerId(), a.key.playerId());
    EXPECT_TRUE(b.key.keyOn());
    EXPECT_EQ(b.wallet.record().gems, 140);

    // A earns 15; the service applies them but the answer is lost on the way back.
    a.wallet.give(Reward::ofGems(15));
    server->dropAnswers(1);
    EXPECT_EQ(a.run(), SyncOutcome::Offline);
    EXPECT_EQ(a.wallet.record().pend, 15);
    // 5 more, then the retry: the same request again, counted once; the 5 go next. The
    // account gains 20 in all, not 35.
    a.wallet.give(Reward::ofGems(5));
    ASSERT_EQ(a.run(), SyncOutcome::Ok);
    EXPECT_EQ(a.wallet.record().gems, 160);
    EXPECT_EQ(a.wallet.record().pend, 5);
    ASSERT_EQ(a.run(), SyncOutcome::Ok);
    EXPECT_EQ(a.wallet.record().gems, 160);
    EXPECT_EQ(a.wallet.record().pend, 0);
    ASSERT_EQ(b.run(), SyncOutcome::Ok);

    for (Device* d : {&a, &b}) {
        SCOPED_TRACE(d->folder.string());
        EXPECT_EQ(d->wallet.record().gems, 160);
        EXPECT_EQ(d->items(), (std::set<std::string>{boardLook, piecesLook}));
        const SeasonProgress& p = d->wallet.record().seasons.at("winter-2026");
        EXPECT_EQ(p.pts, 50);
        EXPECT_EQ(std::set<int>(p.free.begin(), p.free.end()), (std::set<int>{0, 1}));
        EXPECT_EQ(p.prem, std::vector<int>{1});
        EXPECT_EQ(d->wallet.record().daily.last, "2026-01-05");
        // The player id never lies in the store file as plain text.
        EXPECT_EQ(fileBytes(d->folder / "store.sqlite3").find(d->key.playerId().substr(3)),
                  std::string::npos);
    }
    EXPECT_EQ(a.items(), b.items());
    EXPECT_EQ(a.wallet.record().daily, b.wallet.record().daily);
    EXPECT_EQ(server->book().playerCount(), 1);
}

TEST_F(TwoDevices, AWalletThatStartsAgainLosesNoGemAndCountsNoneTwice) {
    OwnDevice a("hollmar-device-restart", server->origin(), ca);
    a.key.setKeyOn();
    // The wallet's entry is damaged; the device's player and device ids stay.
    auto damageWallet = [&a] {
        ASSERT_TRUE(a.store.set(walletKey("hollmar"), "{damaged"));
        a.wallet.load();
        ASSERT_EQ(a.wallet.record().seq, 0);
    };
    auto account = [&] {
        return nlohmann::json::parse(server->book().account(a.key.playerId()))["gems"]
            .get<std::int64_t>();
    };

    // After a single sync, where counting on from 1 would look like a repeat of it.
    a.wallet.give(Reward::ofGems(100));
    ASSERT_EQ(a.run(), SyncOutcome::Ok);
    damageWallet();
    a.wallet.give(Reward::ofGems(30));
    ASSERT_EQ(a.run(), SyncOutcome::Ok);
    EXPECT_EQ(account(), 130);
    EXPECT_EQ(a.wallet.record().gems, 130);

    // After several syncs, where counting on from 1 would be ignored as old.
    for (int i = 0; i < 3; ++i) {
        a.wallet.give(Reward::ofGems(10));
        ASSERT_EQ(a.run(), SyncOutcome::Ok);
    }
    EXPECT_EQ(account(), 160);
    damageWallet();
    a.wallet.give(Reward::ofGems(25));
    // The answer that carries them is lost; the retry counts them once.
    server->dropAnswers(1);
    EXPECT_EQ(a.run(), SyncOutcome::Offline);
    EXPECT_EQ(account(), 185);
    a.wallet.give(Reward::ofGems(4));
    ASSERT_EQ(a.run(), SyncOutcome::Ok);
    EXPECT_EQ(account(), 185);
    ASSERT_EQ(a.run(), SyncOutcome::Ok);
    EXPECT_EQ(account(), 189);
    EXPECT_EQ(a.wallet.record().gems, 189);
    EXPECT_EQ(a.wallet.record().pend, 0);

    // A wallet from an older copy (its number behind the device's last) goes on too.
    const std::int64_t seq = a.wallet.record().seq;
    a.wallet.record().seq = seq - 2;
    a.wallet.give(Reward::ofGems(6));
    ASSERT_EQ(a.run(), SyncOutcome::Ok);
    EXPECT_EQ(account(), 195);
    EXPECT_EQ(a.wallet.record().seq, seq + 1);
}

TEST(HostileService, AnswersARealClientRefusesLeaveTheWalletAsItWas) {
    test::HttpsTestServer server;
    server.on("/api/sync", [](const test::TestRequest&) {
        return test::TestResponse{200,
                                  {{"Content-Type", "application/json"}},
                                  R"({"gems":1,"inv":[)" + std::string(10 << 20, ' ') + "]}"};
    });
    OwnDevice d("hollmar-hostile", server.origin(), server.caCertificates());
    d.key.setKeyOn();
    d.wallet.give(Reward::ofGems(42));
    EXPECT_EQ(d.run(), SyncOutcome::Offline);  // 10 MB answer

    test::HttpsTestServer elsewhere;
    elsewhere.on("/api/sync", test::TestResponse{200, {}, R"({"gems":1000000,"inv":[]})"});
    server.on("/api/sync", [&](const test::TestRequest&) {
        return test::TestResponse{307, {{"Location", elsewhere.url("/api/sync")}}, ""};
    });
    EXPECT_EQ(d.run(), SyncOutcome::Offline);  // redirect to another origin
    EXPECT_EQ(elsewhere.requestCount("/api/sync"), 0);

    EXPECT_EQ(d.wallet.record().gems, 42);
    EXPECT_EQ(d.wallet.record().pend, 42);
    EXPECT_FALSE(d.wallet.record().synced);
}

}  // namespace
}  // namespace hollmar::meta
