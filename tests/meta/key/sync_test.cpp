#include "hollmar/meta/sync.h"

#include <gtest/gtest.h>

#include <set>

#include "fakes.h"
#include "hollmar/ports/virtual_scheduler.h"
#include "memory_store.h"

namespace hollmar::meta {
namespace {

using nlohmann::json;
using testing::CountingBytes;
using testing::FakeHttp;
using testing::FakeProtector;
using testing::MemoryStore;

const std::set<std::string> CATALOGUE = {"board-a", "board-b", "pieces-a", "fx-a"};
const std::string OTHER = "hm_zzzzzzzzzzzzzzzzzzzz";

struct SyncRig {
    MemoryStore store;
    FakeProtector protector;
    PlayerKey key{store, protector, CountingBytes{}};
    FakeHttp http;
    Wallet wallet{store, "hollmar"};
    bool haveWallet = true;
    int merges = 0;
    CloudSync sync{SyncDeps{key, &http, WebService("https://service.test", "https://site.test"),
                            "hollmar", [this] { return haveWallet ? &wallet : nullptr; },
                            [](const std::string& id) { return CATALOGUE.count(id) > 0; },
                            [this] { ++merges; }}};
    std::vector<SyncOutcome> outcomes;

    // With `makeId`, this device's id exists before a test sets up the wallet (a new id
    // would make the wallet count as never synced).
    explicit SyncRig(bool keyOn = true, bool makeId = true) {
        if (makeId) key.playerId();
        if (keyOn) key.setKeyOn();
    }
    // A wallet without its sequence number asks for the device's last one first; unless
    // `answerAsks` is off, that question is answered here as a service that has no number
    // for this device (and dropped from `sent`), so the cases below see the request that
    // carries the gems.
    bool answerAsks = true;
    void start(SyncOptions options = {}) {
        sync.sync(std::move(options), [this](SyncOutcome o) { outcomes.push_back(o); });
        if (answerAsks && !http.pending.empty() && sent(http.sent.size() - 1)["seq"] == 0) {
            http.sent.pop_back();
            http.answer(200, R"({"seq":1})");
        }
    }
    json sent(std::size_t i = 0) const { return json::parse(http.sent.at(i).body); }
    // Answers the request that is out with the account in `body`.
    void answer(const json& body) { http.answer(200, body.dump()); }
    const WalletRecord& r() const { return wallet.record(); }
};

TEST(Sync, RequestCarriesTheWalletInItsFieldOrder) {
    SyncRig rig;
    rig.wallet.give(Reward::ofGems(100));
    rig.wallet.give(Reward::ofItem("board-a"));
    rig.wallet.addPoints("winter-2026", 12);
    rig.wallet.claimDaily("2027-01-05");  // +10 gems
    rig.start();
    ASSERT_EQ(rig.http.sent.size(), 1u);
    const HttpRequest& req = rig.http.sent[0];
    EXPECT_EQ(req.url, "https://service.test/api/sync");
    EXPECT_EQ(req.contentType, "application/json");
    EXPECT_EQ(req.body, R"({"game":"hollmar","delta":110,"seq":2,"inv":["board-a"],)"
                        R"("seasons":{"winter-2026":{"pts":12,"free":[],"prem":[]}},)"
                        R"("daily":{"last":"2027-01-05","step":1,"total":1},"join":false,)"
                        R"("player":"hm_0123456789abcdefghjk","device":"mnpqrstvwxyz"})");
    EXPECT_TRUE(rig.sync.syncing());
}

TEST(Sync, GemArithmetic) {
    struct Case {
        const char* what;
        bool synced;
        bool join;
        std::int64_t gems, pend;  // before sending
        std::int64_t sentDelta, sentSeq;
        std::int64_t earnedMeanwhile;  // given (+) or spent (-) while the request is out
        std::int64_t answerGems;
        std::int64_t gemsAfter, pendAfter;
    };
    const Case cases[] = {
        {"fresh device: the whole balance, after the number it was given", false, false, 100, 100,
         100, 2, 0, 100, 100, 0},
        {"synced: only the pending gems", true, false, 300, 40, 40, 4, 0, 500, 500, 0},
        {"gems earned while out stay on top", true, false, 300, 40, 40, 4, 15, 500, 515, 15},
        {"the balance never goes below 0", true, false, 50, 0, 0, 4, -20, 5, 0, -20},
        // A balance kept from before any pending count: all of it goes, none is taken back.
        {"never synced, nothing pending", false, false, 100, 0, 100, 2, 0, 100, 100, 0},
        // A device that synced its own key joins another: its 100 synced gems stay on its
        // own account, the 20 not yet synced go to the joined one (400 + 20).
        {"join after own syncs", true, true, 120, 20, 20, 1, 0, 420, 420, 0},
        {"join, gems earned while out", true, true, 120, 20, 20, 1, 7, 420, 427, 7},
        {"join from a wallet that never synced: all of it", false, true, 120, 20, 120, 1, 0, 520,
         520, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        SyncRig rig(!c.join);
        WalletRecord& r = rig.wallet.record();
        r.gems = c.gems;
        r.pend = c.pend;
        r.synced = c.synced;
        r.seq = c.synced ? 3 : 0;
        rig.start(c.join ? SyncOptions{OTHER, false} : SyncOptions{});
        EXPECT_EQ(rig.sent()["delta"], c.sentDelta);
        EXPECT_EQ(rig.sent()["seq"], c.sentSeq);
        if (c.earnedMeanwhile > 0) rig.wallet.give(Reward::ofGems(c.earnedMeanwhile));
        if (c.earnedMeanwhile < 0) {
            ASSERT_TRUE(rig.wallet.spend(-c.earnedMeanwhile));
        }
        rig.answer({{"gems", c.answerGems}, {"inv", json::array()}});
        EXPECT_EQ(rig.outcomes, std::vector<SyncOutcome>{SyncOutcome::Ok});
        EXPECT_EQ(rig.r().gems, c.gemsAfter);
        EXPECT_EQ(rig.r().pend, c.pendAfter);
        EXPECT_TRUE(rig.r().synced);
        EXPECT_EQ(rig.r().seq, c.sentSeq);
        // Saved: a new wallet on the same store reads the merge back.
        Wallet reread(rig.store, "hollmar");
        EXPECT_EQ(reread.record().gems, c.gemsAfter);
        EXPECT_EQ(reread.record().seq, c.sentSeq);
        // The next sync carries only what changed since: nothing is taken back.
        rig.start();
        EXPECT_EQ(rig.sent(1)["delta"], c.pendAfter);
    }
    // And the next sync of a fresh device that got 100 back sends nothing new, as seq 3.
    SyncRig rig;
    rig.wallet.give(Reward::ofGems(100));
    rig.start();
    rig.answer({{"gems", 100}, {"inv", json::array()}});
    rig.start();
    EXPECT_EQ(rig.sent(1)["delta"], 0);
    EXPECT_EQ(rig.sent(1)["seq"], 3);
}

TEST(Sync, ItemsSeasonsAndDailyMerge) {
    SyncRig rig;
    rig.wallet.give(Reward::ofItem("board-a"));
    SeasonProgress& w = rig.wallet.season("winter-2026");
    w.pts = 40;
    w.free = {0, 1};
    w.prem = {1};
    rig.wallet.season("spring-2027").pts = 30;
    rig.wallet.record().daily = {"2027-01-04", 3, 10};
    rig.start();
    rig.answer({{"gems", 0},
                {"inv", {"fx-a", "board-a", "other-game-look", "pieces-a", "fx-a"}},
                {"seasons",
                 {{"winter-2026", {{"pts", 25}, {"free", {2, 0}}, {"prem", {3}}}},
                  {"spring-2027", {{"pts", 45}}},
                  {"autumn-2026", {{"free", {0}}}}}},
                {"daily", {{"last", "2027-01-05"}, {"step", 4}, {"total", 11}}}});
    ASSERT_EQ(rig.outcomes, std::vector<SyncOutcome>{SyncOutcome::Ok});
    EXPECT_EQ(rig.r().inv, (std::vector<std::string>{"board-a", "fx-a", "pieces-a"}));
    EXPECT_EQ(rig.r().seasons.at("winter-2026"), (SeasonProgress{40, {0, 1, 2}, {1, 3}}));
    EXPECT_EQ(rig.r().seasons.at("spring-2027").pts, 45);
    EXPECT_EQ(rig.r().seasons.at("autumn-2026"), (SeasonProgress{0, {0}, {}}));
    EXPECT_EQ(rig.r().daily, (DailyState{"2027-01-05", 4, 11}));
    EXPECT_EQ(rig.merges, 1);

    // An equal or earlier daily date leaves the local state.
    for (const char* last : {"2027-01-05", "2027-01-01"}) {
        rig.start();
        rig.answer({{"gems", 0},
                    {"inv", json::array()},
                    {"daily", {{"last", last}, {"step", 0}, {"total", 99}}}});
        EXPECT_EQ(rig.r().daily, (DailyState{"2027-01-05", 4, 11})) << last;
    }
    // A later one without step and total reads them as 0.
    rig.start();
    rig.answer({{"gems", 0}, {"inv", json::array()}, {"daily", {{"last", "2027-01-06"}}}});
    EXPECT_EQ(rig.r().daily, (DailyState{"2027-01-06", 0, 0}));
}

TEST(Sync, NothingIsSentWithoutWalletKeyOrWhileOneRuns) {
    {
        SyncRig rig(false);  // key off, no join
        rig.start();
        EXPECT_EQ(rig.outcomes, std::vector<SyncOutcome>{SyncOutcome::Offline});
        EXPECT_TRUE(rig.http.sent.empty());
    }
    {
        SyncRig rig;
        rig.haveWallet = false;
        rig.start();
        EXPECT_EQ(rig.outcomes, std::vector<SyncOutcome>{SyncOutcome::Offline});
        EXPECT_TRUE(rig.http.sent.empty());
    }
    {
        SyncRig rig(true, false);
        rig.store.refuse = true;  // no player id can be kept: offline
        rig.start();
        EXPECT_EQ(rig.outcomes, std::vector<SyncOutcome>{SyncOutcome::Offline});
        EXPECT_TRUE(rig.http.sent.empty());
    }
    SyncRig rig;
    rig.start();
    rig.start();
    EXPECT_EQ(rig.outcomes, std::vector<SyncOutcome>{SyncOutcome::Offline});
    EXPECT_EQ(rig.http.sent.size(), 1u);
    rig.answer({{"gems", 0}, {"inv", json::array()}});
    EXPECT_FALSE(rig.sync.syncing());
    EXPECT_EQ(rig.outcomes.back(), SyncOutcome::Ok);
}

TEST(Sync, AJoinSendsWhatIsPendingAndAdoptsTheKey) {
    SyncRig rig(false);
    rig.wallet.record() = {};
    rig.wallet.give(Reward::ofGems(70));
    rig.wallet.record().synced = true;  // 65 of them synced to this device's own key
    rig.wallet.record().seq = 9;
    rig.wallet.record().pend = 5;
    rig.start({OTHER, false});
    EXPECT_EQ(rig.sent()["join"], true);
    EXPECT_EQ(rig.sent()["player"], OTHER);
    EXPECT_EQ(rig.sent()["delta"], 5);
    EXPECT_EQ(rig.sent()["seq"], 1);
    rig.http.answer(404, R"({"error":"unknown"})");
    EXPECT_EQ(rig.outcomes.back(), SyncOutcome::Unknown);
    EXPECT_FALSE(rig.key.keyOn());
    EXPECT_EQ(rig.r().seq, 9);
    EXPECT_EQ(rig.r().gems, 70);
    EXPECT_FALSE(rig.r().out);  // answered: nothing waits to go again

    rig.start({OTHER, false});
    rig.answer({{"gems", 105}, {"inv", json::array()}});
    EXPECT_EQ(rig.outcomes.back(), SyncOutcome::Ok);
    EXPECT_TRUE(rig.key.keyOn());
    EXPECT_EQ(rig.key.playerId(), OTHER);
    EXPECT_EQ(PlayerKey(rig.store, rig.protector, CountingBytes{}).playerId(), OTHER);
    EXPECT_EQ(rig.r().gems, 105);  // the 5 sent are in the answer's balance
    EXPECT_EQ(rig.r().pend, 0);
    EXPECT_EQ(rig.r().seq, 1);
    rig.start();
    EXPECT_EQ(rig.sent(2)["player"], OTHER);
    EXPECT_EQ(rig.sent(2)["seq"], 2);
}

// A request whose answer never came (no connection on the way back, a program that ended
// first) goes again unchanged, in this run or the next: a service that counts a number
// once counts it once, and what was earned meanwhile goes with the next number.
TEST(Sync, ARequestWithoutAnswerGoesAgainUnchanged) {
    SyncRig rig;
    rig.wallet.record().seq = 4;
    rig.wallet.record().synced = true;
    rig.wallet.give(Reward::ofGems(20));
    rig.start();
    rig.http.fail(HttpError::Network);
    EXPECT_EQ(rig.outcomes.back(), SyncOutcome::Offline);
    EXPECT_TRUE(rig.sync.dirty());
    rig.wallet.give(Reward::ofGems(5));
    rig.start();
    EXPECT_EQ(rig.sent(1)["seq"], 5);
    EXPECT_EQ(rig.sent(1)["delta"], 20);
    rig.http.answer(500, "{}");  // might have been counted too: still out

    // The next run sends it once more, then goes on after it.
    SyncRig next(true, false);
    next.store.entries = rig.store.entries;
    next.wallet.load();
    next.start();
    EXPECT_EQ(next.sent(0)["seq"], 5);
    EXPECT_EQ(next.sent(0)["delta"], 20);
    EXPECT_EQ(next.sent(0)["player"], rig.key.playerId());
    next.answer({{"gems", 320}, {"inv", json::array()}});
    EXPECT_EQ(next.outcomes.back(), SyncOutcome::Ok);
    EXPECT_EQ(next.r().gems, 325);
    EXPECT_EQ(next.r().pend, 5);
    EXPECT_FALSE(next.r().out);
    next.start();
    EXPECT_EQ(next.sent(1)["seq"], 6);
    EXPECT_EQ(next.sent(1)["delta"], 5);
}

// A join whose answer never came: whatever sync comes next sends that join again instead of
// syncing as the old key, until the join is answered; a different key typed meanwhile is
// joined after it.
TEST(Sync, AJoinWithoutAnswerGoesAgainBeforeAnythingElse) {
    const std::string third = "hm_" + std::string(20, 'y');
    SyncRig rig;  // key on, its own id
    const std::string own = rig.key.playerId();
    rig.wallet.record().seq = 4;
    rig.wallet.record().synced = true;
    rig.wallet.give(Reward::ofGems(30));
    rig.start({OTHER, false});
    rig.http.fail(HttpError::Timeout);
    EXPECT_EQ(rig.outcomes.back(), SyncOutcome::Offline);
    // The sealed join is kept with the wallet, never the id in plain text.
    EXPECT_EQ(rig.store.entries.at(walletKey("hollmar")).find(OTHER), std::string::npos);

    rig.wallet.give(Reward::ofGems(2));
    rig.sync.windowHidden();  // the window hides: the join goes, not a sync of the old key
    EXPECT_EQ(rig.sent(1)["join"], true);
    EXPECT_EQ(rig.sent(1)["player"], OTHER);
    EXPECT_EQ(rig.sent(1)["delta"], 30);
    EXPECT_EQ(rig.sent(1)["seq"], 1);
    EXPECT_TRUE(rig.http.sent[1].keepalive);
    rig.http.fail(HttpError::Network);

    // The player types another key: the first join is answered first, then that one goes.
    rig.start({third, false});
    EXPECT_EQ(rig.sent(2)["player"], OTHER);
    rig.answer({{"gems", 130}, {"inv", json::array()}});
    EXPECT_EQ(rig.key.playerId(), OTHER);
    ASSERT_EQ(rig.http.sent.size(), 4u);
    EXPECT_EQ(rig.sent(3)["player"], third);
    EXPECT_EQ(rig.sent(3)["join"], true);
    EXPECT_EQ(rig.sent(3)["delta"], 2);  // synced now: what is pending
    rig.http.answer(404, "");
    EXPECT_EQ(rig.outcomes.back(), SyncOutcome::Unknown);
    EXPECT_EQ(rig.key.playerId(), OTHER);
    EXPECT_EQ(rig.r().gems, 132);

    // A join still out that turns out unknown: the old key's sync follows at once.
    SyncRig other;
    other.wallet.record().seq = 4;
    other.wallet.record().synced = true;
    other.start({OTHER, false});
    other.http.fail(HttpError::Network);
    other.start();
    EXPECT_EQ(other.sent(1)["player"], OTHER);
    other.http.answer(404, "");
    ASSERT_EQ(other.http.sent.size(), 3u);
    EXPECT_EQ(other.sent(2)["player"], own);
    EXPECT_EQ(other.sent(2)["seq"], 5);
    other.answer({{"gems", 0}, {"inv", json::array()}});
    EXPECT_EQ(other.outcomes.back(), SyncOutcome::Ok);
}

// A new id made on this device starts a new account: the wallet then counts as never
// synced, so its whole balance goes there. A stored id that opens keeps the wallet synced.
TEST(Sync, ANewPlayerIdTakesTheWholeBalanceAlong) {
    MemoryStore store;
    FakeProtector protector;
    FakeHttp http;
    {
        Wallet w(store, "hollmar");
        w.record().gems = 500;
        w.record().pend = 0;
        w.record().synced = true;
        w.record().seq = 3;
        w.save();
    }
    struct Run {
        const char* what;
        std::string storedId;  // what "orvane.player" holds at start
        std::int64_t sentDelta;
    };
    const std::string good = *protector.protect("hm_0123456789abcdefghjk");
    const Run runs[] = {
        {"the stored id opens: only what is pending", good, 0},
        // Sealed by a protection key this device no longer has; its own protection works.
        {"the stored id cannot be opened", "sealed-by-a-lost-key", 500},
        {"no stored id at all", "", 500},
    };
    for (const Run& run : runs) {
        SCOPED_TRACE(run.what);
        if (run.storedId.empty())
            store.remove(PLAYER_ENTRY);
        else
            store.set(PLAYER_ENTRY, run.storedId);
        Wallet wallet(store, "hollmar");
        wallet.record().synced = true;
        wallet.record().pend = 0;
        wallet.save();
        CountingBytes bytes;
        bytes.next = 5;  // a new id differs from the first one
        PlayerKey key(store, protector, bytes);
        key.setKeyOn();
        CloudSync sync(SyncDeps{key,
                                &http,
                                WebService("https://service.test", "https://site.test"),
                                "hollmar",
                                [&] { return &wallet; },
                                [](const std::string&) { return false; },
                                {}});
        std::optional<SyncOutcome> outcome;
        sync.sync({}, [&](SyncOutcome o) { outcome = o; });
        const json sent = json::parse(http.sent.back().body);
        EXPECT_EQ(sent["delta"], run.sentDelta);
        if (run.sentDelta != 0) {
            EXPECT_NE(sent["player"], "hm_0123456789abcdefghjk");
        }
        http.answer(200, json{{"gems", 500}, {"inv", json::array()}}.dump());
        EXPECT_EQ(outcome, SyncOutcome::Ok);
        EXPECT_EQ(wallet.record().gems, 500);
        EXPECT_EQ(wallet.record().pend, 0);
        EXPECT_EQ(Wallet(store, "hollmar").record().gems, 500);
    }
}

TEST(Sync, AWalletWithoutItsNumberAsksForItAndGoesOnAfterIt) {
    // Synced with this device's id before; the wallet's entry then started again.
    SyncRig rig;
    rig.answerAsks = false;
    rig.wallet.give(Reward::ofGems(20));
    rig.start();
    ASSERT_EQ(rig.http.sent.size(), 1u);
    EXPECT_EQ(rig.sent(0)["seq"], 0);
    EXPECT_EQ(rig.sent(0)["delta"], 0);
    rig.http.answer(200, R"({"gems":500,"inv":[],"seq":57})");
    ASSERT_EQ(rig.http.sent.size(), 2u);  // at once, with the gems
    EXPECT_EQ(rig.sent(1)["seq"], 58);
    EXPECT_EQ(rig.sent(1)["delta"], 20);
    EXPECT_TRUE(rig.outcomes.empty());
    EXPECT_EQ(Wallet(rig.store, "hollmar").record().seq, 57);  // kept: a retry repeats 58
    rig.answer({{"gems", 520}, {"inv", json::array()}, {"seq", 58}});
    EXPECT_EQ(rig.outcomes, std::vector<SyncOutcome>{SyncOutcome::Ok});
    EXPECT_EQ(rig.r().gems, 520);
    EXPECT_EQ(rig.r().pend, 0);
    EXPECT_EQ(rig.r().seq, 58);
    rig.start();
    EXPECT_EQ(rig.sent(2)["seq"], 59);

    // A number older than the device's last (a wallet from an older copy) counts nothing:
    // the service says so with its own, later number in a success; the request goes again
    // at once after it, and only once.
    rig.http.answer(200, R"({"gems":520,"inv":[],"seq":59})");
    rig.wallet.record().seq = 20;
    rig.wallet.give(Reward::ofGems(5));
    rig.start();
    EXPECT_EQ(rig.sent(3)["seq"], 21);
    rig.http.answer(200, R"({"gems":520,"inv":[],"seq":59})");
    ASSERT_EQ(rig.http.sent.size(), 5u);
    EXPECT_EQ(rig.sent(4)["seq"], 60);
    EXPECT_EQ(rig.sent(4)["delta"], 5);
    rig.http.answer(200, R"({"gems":520,"inv":[],"seq":80})");
    EXPECT_EQ(rig.http.sent.size(), 5u);
    EXPECT_EQ(rig.outcomes.back(), SyncOutcome::Offline);
    EXPECT_EQ(rig.r().pend, 5);
    EXPECT_EQ(rig.r().gems, 525);
    rig.start();  // still out after that number
    EXPECT_EQ(rig.sent(5)["seq"], 81);
    EXPECT_EQ(rig.sent(5)["delta"], 5);

    // A service that does not know the question answers it without a number (or with 0):
    // the whole balance goes at once as number 1, as the published protocol has it. A
    // number that is there but is no number is refused.
    struct Case {
        const char* body;
        bool followed;
    };
    const Case cases[] = {{R"({"gems":1,"inv":[]})", true},
                          {R"({"gems":1,"inv":[],"seq":0})", true},
                          {R"({"seq":-1})", false},
                          {R"({"seq":"7"})", false},
                          {R"({"seq":9007199254740991})", false},
                          {"not json", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.body);
        SyncRig fresh;
        fresh.answerAsks = false;
        fresh.wallet.give(Reward::ofGems(20));
        fresh.start();
        fresh.http.answer(200, c.body);
        if (!c.followed) {
            EXPECT_EQ(fresh.http.sent.size(), 1u);
            EXPECT_EQ(fresh.outcomes, std::vector<SyncOutcome>{SyncOutcome::Offline});
            EXPECT_EQ(fresh.r().gems, 20);
            EXPECT_FALSE(fresh.r().synced);
            continue;
        }
        ASSERT_EQ(fresh.http.sent.size(), 2u);
        EXPECT_EQ(fresh.sent(1)["seq"], 1);
        EXPECT_EQ(fresh.sent(1)["delta"], 20);
        fresh.answer({{"gems", 20}, {"inv", json::array()}});
        EXPECT_EQ(fresh.outcomes, std::vector<SyncOutcome>{SyncOutcome::Ok});
        EXPECT_EQ(fresh.r().gems, 20);
        EXPECT_EQ(fresh.r().seq, 1);
    }
}

// Whatever comes back, the wallet stays valid: whole gems never below 0, only catalogue
// items, nothing lost; and where nothing could be merged the outcome is "offline".
TEST(Sync, HostileAnswers) {
    auto manyIds = [] {
        json ids = json::array();
        for (int i = 0; i < 100000; ++i)
            ids.push_back(std::to_string(i));  // short: the whole answer stays under 1 MiB
        ids.push_back("board-b");
        return ids;
    };
    struct Case {
        const char* what;
        HttpResponse response;
        SyncOutcome outcome;
        std::int64_t gems;             // afterwards
        std::vector<std::string> inv;  // afterwards
        std::int64_t winterPts = 40;   // afterwards
        std::vector<int> winterFree = {0};
        std::string dailyLast = "2027-01-04";
    };
    auto ok = [](json body) {
        HttpResponse r;
        r.status = 200;
        r.body = body.dump();
        return r;
    };
    auto raw = [](int status, std::string body, HttpError error = HttpError::None) {
        HttpResponse r;
        r.status = status;
        r.body = std::move(body);
        r.error = error;
        return r;
    };
    const std::vector<std::string> mine = {"board-a"};
    const std::vector<std::string> mineAndB = {"board-a", "board-b"};
    const std::vector<Case> cases = {
        {"gems negative", ok({{"gems", -5}, {"inv", json::array()}}), SyncOutcome::Offline, 60,
         mine},
        {"gems huge", ok({{"gems", 1e300}, {"inv", json::array()}}), SyncOutcome::Offline, 60,
         mine},
        {"gems fractional", ok({{"gems", 2.5}, {"inv", json::array()}}), SyncOutcome::Offline, 60,
         mine},
        {"gems as text", ok({{"gems", "100"}, {"inv", json::array()}}), SyncOutcome::Offline, 60,
         mine},
        {"gems missing", ok({{"inv", {"board-b"}}}), SyncOutcome::Offline, 60, mine},
        {"inv not a list", ok({{"gems", 10}, {"inv", "board-b"}}), SyncOutcome::Offline, 60, mine},
        {"inv missing: nothing to add", ok({{"gems", 10}}), SyncOutcome::Ok, 10, mine},
        {"inv of 100,000 unknown ids", ok({{"gems", 10}, {"inv", manyIds()}}), SyncOutcome::Ok, 10,
         mineAndB},
        {"inv ids that are not text",
         ok({{"gems", 10}, {"inv", {1, nullptr, json::object(), "board-b"}}}), SyncOutcome::Ok, 10,
         mineAndB},
        {"season points negative or text, odd indexes",
         ok({{"gems", 10},
             {"inv", json::array()},
             {"seasons",
              {{"winter-2026", {{"pts", -50}, {"free", {1.5, "2", -1, 1e300, 3}}, {"prem", "x"}}},
               {"spring-2027", {{"pts", "lots"}}},
               {"", {{"pts", 5}}},
               {"bad", 7}}}}),
         SyncOutcome::Ok,
         10,
         mine,
         40,
         {0, 3}},
        {"daily.last not a date",
         ok({{"gems", 10}, {"inv", json::array()}, {"daily", {{"last", "zzzz"}, {"step", 3}}}}),
         SyncOutcome::Ok, 10, mine},
        {"daily.last of the wrong kind",
         ok({{"gems", 10}, {"inv", json::array()}, {"daily", {{"last", 20270105}}}}),
         SyncOutcome::Ok, 10, mine},
        {"not JSON", raw(200, "<html>"), SyncOutcome::Offline, 60, mine},
        {"JSON but no object", raw(200, "[1,2]"), SyncOutcome::Offline, 60, mine},
        {"nested 100,000 deep", raw(200, std::string(100000, '[') + std::string(100000, ']')),
         SyncOutcome::Offline, 60, mine},
        {"server error", raw(500, R"({"gems":1000,"inv":[]})"), SyncOutcome::Offline, 60, mine},
        {"too large", raw(200, "", HttpError::TooLarge), SyncOutcome::Offline, 60, mine},
        {"redirect elsewhere", raw(302, "", HttpError::Redirect), SyncOutcome::Offline, 60, mine},
        {"no connection", raw(0, "", HttpError::Network), SyncOutcome::Offline, 60, mine},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        SyncRig rig;
        rig.wallet.give(Reward::ofGems(60));
        rig.wallet.give(Reward::ofItem("board-a"));
        rig.wallet.season("winter-2026") = {40, {0}, {}};
        rig.wallet.record().daily = {"2027-01-04", 3, 3};
        rig.wallet.save();
        rig.start();
        rig.http.answer(c.response);
        ASSERT_EQ(rig.outcomes.size(), 1u);
        EXPECT_EQ(rig.outcomes[0], c.outcome);
        EXPECT_FALSE(rig.sync.syncing());
        EXPECT_EQ(rig.r().gems, c.gems);
        EXPECT_EQ(rig.r().inv, c.inv);
        EXPECT_EQ(rig.r().seasons.at("winter-2026").pts, c.winterPts);
        EXPECT_EQ(rig.r().seasons.at("winter-2026").free, c.winterFree);
        EXPECT_EQ(rig.r().daily.last, c.dailyLast);
        if (c.outcome == SyncOutcome::Offline) {
            EXPECT_EQ(rig.r().pend, 60);
            EXPECT_FALSE(rig.r().synced);
            EXPECT_EQ(rig.merges, 0);
        }
        EXPECT_LE(rig.r().seasons.size(), 3u);
    }
}

TEST(Sync, SignatureAndDirty) {
    SyncRig rig;
    EXPECT_EQ(rig.sync.lastSig(), "");
    EXPECT_TRUE(rig.sync.dirty());  // never synced
    rig.start();
    rig.answer({{"gems", 0}, {"inv", json::array()}});
    EXPECT_EQ(rig.sync.lastSig(), walletSig(rig.r()));
    EXPECT_FALSE(rig.sync.dirty());
    struct Change {
        const char* what;
        std::function<void(Wallet&)> apply;
        bool dirty;
    };
    const Change changes[] = {
        {"gems earned", [](Wallet& w) { w.give(Reward::ofGems(5)); }, true},
        {"an item", [](Wallet& w) { w.give(Reward::ofItem("board-b")); }, true},
        {"season points", [](Wallet& w) { w.addPoints("winter-2026", 3); }, true},
        {"a daily gift", [](Wallet& w) { w.claimDaily("2027-01-09"); }, true},
        {"an equipped look", [](Wallet& w) { w.equip("board", "board-a"); }, false},
    };
    for (const auto& c : changes) {
        SyncRig fresh;
        fresh.start();
        fresh.answer({{"gems", 0}, {"inv", json::array()}});
        c.apply(fresh.wallet);
        EXPECT_EQ(fresh.sync.dirty(), c.dirty) << c.what;
    }
    // lastSig lives for one run: the next run's first check counts the wallet as changed.
    SyncRig next;
    next.wallet.record().synced = true;
    EXPECT_TRUE(next.sync.dirty());
}

TEST(Sync, AutomaticMoments) {
    VirtualScheduler scheduler;
    SyncRig rig;
    rig.wallet.record().seq = 3;  // has its number: one request per sync
    rig.sync.start(scheduler);
    scheduler.advance(1199);
    EXPECT_TRUE(rig.http.sent.empty());
    scheduler.advance(1);
    EXPECT_EQ(rig.http.sent.size(), 1u);
    rig.answer({{"gems", 0}, {"inv", json::array()}});

    rig.sync.windowHidden();  // clean: nothing
    EXPECT_EQ(rig.http.sent.size(), 1u);
    rig.wallet.give(Reward::ofGems(5));
    rig.sync.windowHidden();
    EXPECT_EQ(rig.http.sent.size(), 2u);
    EXPECT_TRUE(rig.http.sent[1].keepalive);
    EXPECT_FALSE(rig.http.sent[0].keepalive);
    rig.http.fail(HttpError::Network);

    VirtualScheduler other;
    SyncRig off(false);
    off.sync.start(other);
    other.advance(5000);
    off.wallet.give(Reward::ofGems(5));
    off.sync.windowHidden();
    EXPECT_TRUE(off.http.sent.empty());
}

TEST(Sync, AnAnswerAfterTheSyncIsGoneIsDropped) {
    MemoryStore store;
    FakeProtector protector;
    PlayerKey key(store, protector, CountingBytes{});
    key.setKeyOn();
    FakeHttp http;
    Wallet wallet(store, "hollmar");
    auto sync = std::make_unique<CloudSync>(SyncDeps{
        key, &http, WebService("https://s.test"), "hollmar", [&] { return &wallet; }, {}, {}});
    bool called = false;
    sync->sync({}, [&](SyncOutcome) { called = true; });
    sync.reset();
    http.answer(200, R"({"gems":5,"inv":[]})");
    EXPECT_FALSE(called);
    EXPECT_EQ(wallet.record().gems, 0);
}

struct ActionRig : SyncRig {
    std::vector<std::string> toasts;
    int shown = 0, selected = 0;
    bool clipboardWorks = true;
    bool keyShown = true;  // the panel shows the key to select
    std::string clipboard;
    KeyActionHost host{[this](const std::string& t) { toasts.push_back(t); }, [this] { ++shown; },
                       [this](const std::string& text) {
                           if (clipboardWorks) clipboard = text;
                           return clipboardWorks;
                       },
                       [this] {
                           if (keyShown) ++selected;
                           return keyShown;
                       }};
    ActionRig() : SyncRig(false) {}
};

TEST(KeyActions, MakeKeyTurnsTheKeyOnSyncsAndShowsTheTabTwice) {
    ActionRig rig;
    makeKey(rig.sync, rig.host);
    EXPECT_TRUE(rig.key.keyOn());
    EXPECT_EQ(rig.shown, 1);
    ASSERT_EQ(rig.http.sent.size(), 1u);
    EXPECT_EQ(rig.sent()["player"], rig.key.playerId());
    EXPECT_EQ(rig.sent()["join"], false);
    rig.http.fail(HttpError::Network);  // shown again even when the sync fails
    EXPECT_EQ(rig.shown, 2);
    EXPECT_TRUE(rig.toasts.empty());
}

TEST(KeyActions, CopyKeyOrSelectIt) {
    ActionRig rig;
    rig.key.setKeyOn();
    copyKey(rig.sync, rig.host);
    EXPECT_EQ(rig.clipboard, "ORV-01234-56789-ABCDE-FGHJK");
    EXPECT_EQ(rig.toasts, std::vector<std::string>{"Key copied. Keep it somewhere safe."});
    rig.clipboardWorks = false;
    copyKey(rig.sync, rig.host);
    EXPECT_EQ(rig.selected, 1);
    EXPECT_EQ(rig.toasts.back(), "Key selected: copy it with your device.");

    // Nothing shown to select (the panel closed, or on another tab): no claim that it was.
    rig.keyShown = false;
    copyKey(rig.sync, rig.host);
    EXPECT_EQ(rig.selected, 1);
    EXPECT_EQ(rig.toasts.back(), "The key could not be copied.");

    // No key yet: nothing goes on the clipboard and nothing is selected.
    ActionRig off;
    copyKey(off.sync, off.host);
    EXPECT_EQ(off.clipboard, "");
    EXPECT_EQ(off.selected, 0);
    EXPECT_EQ(off.toasts, std::vector<std::string>{"The key could not be copied."});
}

TEST(KeyActions, UseKeyRefusesWhatIsNoKeyAndSaysHowTheJoinWent) {
    const std::string refused = "That does not look like a orvane key. It starts with ORV-.";
    for (const std::string& typed :
         {std::string(), std::string(1000, 'A'), std::string("ORV-01234-56789-ABCDE-FGH\x07K"),
          std::string("ORV-01234-56789-ABCDE-FGH\xc3\x89K"),
          std::string("ORV-01234-56789-ABCDE-FGHJ")}) {
        ActionRig rig;
        useKey(rig.sync, rig.host, typed);
        EXPECT_EQ(rig.toasts, std::vector<std::string>{refused}) << typed.size();
        EXPECT_TRUE(rig.http.sent.empty());
    }
    {
        ActionRig rig;
        rig.key.setKeyOn();
        useKey(rig.sync, rig.host, rig.key.displayKey());
        EXPECT_EQ(rig.toasts, std::vector<std::string>{"That is already this device's key."});
        EXPECT_TRUE(rig.http.sent.empty());
    }
    struct Case {
        HttpResponse answer;
        std::string toast;
        int shown;
    };
    auto response = [](int status, std::string body, HttpError e = HttpError::None) {
        HttpResponse r;
        r.status = status;
        r.body = std::move(body);
        r.error = e;
        return r;
    };
    const Case cases[] = {
        {response(404, ""), "That key was not found. Check it and try again.", 0},
        {response(0, "", HttpError::Timeout), "No connection right now. Try again in a moment.", 0},
        {response(200, R"({"gems":10,"inv":[]})"),
         "Welcome back! Your things from that key are here.", 1},
    };
    for (const auto& c : cases) {
        ActionRig rig;
        useKey(rig.sync, rig.host, "orv zzzzz zzzzz zzzzz zzzzz");
        ASSERT_EQ(rig.http.sent.size(), 1u);
        EXPECT_EQ(rig.sent()["player"], OTHER);
        EXPECT_EQ(rig.toasts, std::vector<std::string>{"Checking your key\u2026"});
        rig.http.answer(c.answer);
        EXPECT_EQ(rig.toasts.back(), c.toast);
        EXPECT_EQ(rig.shown, c.shown);
    }
}

TEST(KeyActions, KeyFieldShowsUpperCaseAndAtMostFortyCharacters) {
    EXPECT_EQ(keyFieldText("orv-abc"), "ORV-ABC");
    EXPECT_EQ(keyFieldText(std::string(50, 'x')), std::string(40, 'X'));
    EXPECT_EQ(keyFieldText("\xc3\xa9" + std::string(45, 'a')), "\xc3\xa9" + std::string(39, 'A'));
}

}  // namespace
}  // namespace hollmar::meta
