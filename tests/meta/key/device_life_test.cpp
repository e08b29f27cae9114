// A player's devices through their whole life against a service that gives only the
// published answers (no `seq`, only success and 404), and against the reference service on
// each of its databases: a key made on the device, gems earned and synced, restarts,
// answers lost on the way back (with the program ending before the retry), a second device
// with a key of its own that joins the first one's key while the join's answers are lost,
// and syncs from both. After every step the accounts together hold exactly the gems earned.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <nlohmann/json.hpp>

#include "back_ends.h"
#include "published_service.h"
#include "service_fixture.h"
#include "sync_device.h"

namespace hollmar::meta {
namespace {

using test_devices::Device;

enum class Kind { Published, ReferenceSqlite, ReferencePostgres };

std::string kindName(const ::testing::TestParamInfo<Kind>& info) {
    switch (info.param) {
        case Kind::Published:
            return "Published";
        case Kind::ReferenceSqlite:
            return "ReferenceSqlite";
        case Kind::ReferencePostgres:
            return "ReferencePostgres";
    }
    return "?";
}

class DeviceLife : public ::testing::TestWithParam<Kind> {
  protected:
    void SetUp() override {
        if (GetParam() == Kind::Published) {
            published = std::make_unique<test::PublishedSyncService>();
            ca = published->caCertificates();
            origin = published->origin();
            return;
        }
        service::ServiceConfig config = test::loopbackService(folder / "service");
        config.limits = {0, 0, 0};
        if (GetParam() == Kind::ReferencePostgres) {
            config.database = test::freshDatabase(test::BackEnd::Postgres, folder);
            HOLLMAR_SKIP_WITHOUT(config.database);
        }
        reference = std::make_unique<service::ReferenceService>(config);
        ASSERT_TRUE(reference->start()) << reference->error();
        ca = QSslCertificate::fromPath(
            QString::fromStdString((folder / "service" / "ca.pem").string()));
        origin = reference->origin();
    }
    void TearDown() override {
        reference.reset();
        published.reset();
        std::filesystem::remove_all(folder);
    }

    std::unique_ptr<Device> device(const std::string& name) {
        std::filesystem::create_directories(folder / name);
        return std::make_unique<Device>(folder / name, origin, ca);
    }
    void loseAnswers(int n) {
        if (published)
            published->loseAnswers(n);
        else
            reference->dropAnswers(n);
    }
    // The account's balance; -1 when the service holds no such player.
    std::int64_t account(const std::string& player) {
        if (published) return published->book().gems(player);
        const std::string a = reference->book().account(player);
        return a.empty() ? -1 : nlohmann::json::parse(a)["gems"].get<std::int64_t>();
    }
    std::int64_t players() {
        return published ? std::int64_t(published->book().players())
                         : reference->book().playerCount();
    }

    std::filesystem::path folder = test::freshFolder("hollmar-device-life");
    std::unique_ptr<test::PublishedSyncService> published;
    std::unique_ptr<service::ReferenceService> reference;
    std::string origin;
    QList<QSslCertificate> ca;
};

TEST_P(DeviceLife, EveryGemIsCountedOnce) {
    std::int64_t earned = 0;
    auto earn = [&earned](Device& d, std::int64_t gems) {
        d.wallet.give(Reward::ofGems(gems));
        earned += gems;
    };
    // The accounts the devices made, together: exactly what was earned.
    std::string keyA, keyB;
    auto accountsHoldWhatWasEarned = [&] {
        std::int64_t sum = 0;
        for (const std::string& k : {keyA, keyB})
            if (!k.empty() && account(k) > 0) sum += account(k);
        EXPECT_EQ(sum, earned);
        EXPECT_LE(players(), 2);
    };

    // Device A earns before it has a key, then makes one.
    auto a = device("a");
    earn(*a, 100);
    a->key.setKeyOn();
    ASSERT_EQ(a->run(), SyncOutcome::Ok);
    keyA = a->key.playerId();
    EXPECT_EQ(account(keyA), 100);
    EXPECT_EQ(a->wallet.record().gems, 100);
    accountsHoldWhatWasEarned();

    earn(*a, 30);
    ASSERT_EQ(a->run(), SyncOutcome::Ok);
    a.reset();  // a restart: nothing new, nothing counted again
    a = device("a");
    ASSERT_EQ(a->run(), SyncOutcome::Ok);
    EXPECT_EQ(a->wallet.record().gems, 130);
    accountsHoldWhatWasEarned();

    // An answer lost; more earned; the program ends and starts again before the retry.
    earn(*a, 20);
    loseAnswers(1);
    EXPECT_EQ(a->run(), SyncOutcome::Offline);
    accountsHoldWhatWasEarned();  // the service counted them
    earn(*a, 5);
    a.reset();
    a = device("a");
    ASSERT_EQ(a->run(), SyncOutcome::Ok);
    EXPECT_EQ(a->wallet.record().pend, 5);  // went again unchanged; these go next
    ASSERT_EQ(a->run(), SyncOutcome::Ok);
    EXPECT_EQ(a->wallet.record().gems, 155);
    EXPECT_EQ(a->wallet.record().pend, 0);
    EXPECT_EQ(account(keyA), 155);
    accountsHoldWhatWasEarned();

    // Device B makes a key of its own and syncs to it, earns more, then joins A's key. The
    // join's answer is lost, and so is that of the sync when the window hides; the player
    // types the key again.
    auto b = device("b");
    earn(*b, 40);
    b->key.setKeyOn();
    ASSERT_EQ(b->run(), SyncOutcome::Ok);
    keyB = b->key.playerId();
    earn(*b, 10);
    loseAnswers(2);
    EXPECT_EQ(b->run({keyA, false}), SyncOutcome::Offline);
    accountsHoldWhatWasEarned();
    EXPECT_EQ(b->run({std::nullopt, true}), SyncOutcome::Offline);
    accountsHoldWhatWasEarned();
    ASSERT_EQ(b->run({*parseKey(displayKey(keyA)), false}), SyncOutcome::Ok);
    EXPECT_EQ(b->key.playerId(), keyA);
    EXPECT_EQ(account(keyB), 40);  // synced there before the join: they stay
    EXPECT_EQ(account(keyA), 165);
    EXPECT_EQ(b->wallet.record().gems, 165);
    accountsHoldWhatWasEarned();

    // Both go on under A's key, B after a restart.
    b.reset();
    b = device("b");
    earn(*b, 7);
    ASSERT_EQ(b->run(), SyncOutcome::Ok);
    earn(*a, 3);
    ASSERT_EQ(a->run(), SyncOutcome::Ok);
    ASSERT_EQ(b->run(), SyncOutcome::Ok);
    for (Device* d : {a.get(), b.get()}) {
        EXPECT_EQ(d->wallet.record().gems, 175);
        EXPECT_EQ(d->wallet.record().pend, 0);
    }
    EXPECT_EQ(account(keyA), 175);
    accountsHoldWhatWasEarned();
}

INSTANTIATE_TEST_SUITE_P(, DeviceLife,
                         ::testing::Values(Kind::Published, Kind::ReferenceSqlite,
                                           Kind::ReferencePostgres),
                         kindName);

}  // namespace
}  // namespace hollmar::meta
