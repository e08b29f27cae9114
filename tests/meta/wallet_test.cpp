/*
 * Checks the Wallet's rules for gems, items, season points and daily gifts, and how its record
 * survives storage. Most tests act on a Wallet over a MemoryStore and compare the record in memory
 * with the JSON stored under KEY, because changes are saved as they are made. Others plant a
 * stored text first and look at what loading makes of it. Loading takes what it can use, falls
 * back to defaults for the rest and keeps unknown fields for the next save.
 */
#include "hollmar/meta/wallet.h"

#include <gtest/gtest.h>

#include "hollmar/json/json_io.h"
#include "memory_store.h"
#include "hollmar/meta/catalogue.h"

namespace hollmar::meta {
namespace {

using nlohmann::json;
using testing::MemoryStore;

// The store entry used by a wallet made for the game "hollmar"; the constructor argument and this
// key have to match.
const std::string KEY = "orvane.om.hollmar";

// at() throws when nothing has been saved, so a missing write fails the test instead of reading as
// an empty record.
json stored(MemoryStore& store) {
    return json::parse(store.entries.at(KEY));
}

std::vector<Tier> fullTrack() {
    CurrentSeason winter;
    winter.season.id = "winter";
    winter.days = 90;
    return buildTrack(winter,
                      {{"board", "Boards", "board"}, {"pieces", "Piece colors", "piece set"}});
}

TEST(Wallet, FreshRecordIsExactlyTheDefaults) {
    MemoryStore store;
    Wallet wallet(store, "hollmar");
    EXPECT_TRUE(store.entries.empty()) << "loading writes nothing";
    wallet.save();
    // Compared as parsed JSON, so spacing and key order do not count, but a field too many fails
    // as much as one too few.
    EXPECT_EQ(stored(store), json::parse(R"({"v":1,"gems":0,"inv":[],"eq":{},"fx":"auto",
        "daily":{"last":"","step":0,"total":0},"seasons":{},"pend":0,"synced":false,"seq":0})"));
}

TEST(Wallet, DailyGiftCyclesBySevenClaimsOnePerDay) {
    MemoryStore store;
    Wallet wallet(store, "hollmar");
    // Seven gifts, which add up to 200, and then the first one again.
    const std::int64_t expected[] = {10, 15, 20, 25, 30, 40, 60, 10};
    std::int64_t sum = 0;
    for (int day = 0; day < 8; ++day) {
        const std::string today =
            "2027-01-" + std::string(day < 9 ? "0" : "") + std::to_string(day + 1);
        EXPECT_TRUE(wallet.dailyReady(today));
        const auto gift = wallet.claimDaily(today);
        ASSERT_TRUE(gift);
        EXPECT_EQ(gift->gems, expected[day]);
        sum += gift->gems;
        if (day == 6) {
            EXPECT_EQ(wallet.record().gems, 200);
        }
        // A second claim the same day pays nothing and changes nothing.
        const std::string before = store.entries.at(KEY);
        // Compared with the text stored before the second claim, so a refused claim may not even
        // alter a counter.
        EXPECT_FALSE(wallet.dailyReady(today));
        EXPECT_FALSE(wallet.claimDaily(today));
        EXPECT_EQ(store.entries.at(KEY), before);
    }
    EXPECT_EQ(wallet.record().daily.total, 8);
    // step points at the next gift in the cycle. After eight claims it is 1, which is why the
    // claim in February pays 15, the second amount.
    EXPECT_EQ(wallet.record().daily.step, 1);
    EXPECT_EQ(wallet.record().daily.last, "2027-01-08");
    EXPECT_EQ(wallet.record().gems, sum);
    EXPECT_EQ(wallet.record().pend, sum) << "before any sync pend follows gems";
    // A skipped week continues the cycle where it stopped.
    EXPECT_EQ(wallet.claimDaily("2027-02-01")->gems, 15);
}

TEST(Wallet, PointsSpendingAndGiving) {
    MemoryStore store;
    Wallet wallet(store, "hollmar");
    // Points are kept as whole numbers: 2.5 comes out as 3, a negative amount takes nothing away,
    // and 1.49 then raises the total from 3 to 4.
    EXPECT_EQ(wallet.addPoints("winter-2026", 2.5), 3);
    EXPECT_EQ(wallet.addPoints("winter-2026", -4), 3);
    EXPECT_EQ(wallet.addPoints("winter-2026", 1.49), 4);
    EXPECT_EQ(stored(store)["seasons"]["winter-2026"]["pts"], 4) << "every call saves";

    // One gem short of the price. The refused spend must leave the balance as it was, and a
    // balance equal to the price must be enough.
    wallet.give(Reward::ofGems(349));
    EXPECT_FALSE(wallet.spend(350));
    EXPECT_EQ(wallet.record().gems, 349);
    wallet.give(Reward::ofGems(1));
    EXPECT_TRUE(wallet.spend(350));
    EXPECT_EQ(wallet.record().gems, 0);
    // Spending lowers pend along with gems.
    EXPECT_EQ(wallet.record().pend, 0);
    EXPECT_FALSE(wallet.spend(-5)) << "a negative price cannot mint gems";

    wallet.give(Reward::ofItem("aurora-board"));
    // Giving an item that is already owned adds no second entry.
    wallet.give(Reward::ofItem("aurora-board"));
    EXPECT_EQ(wallet.record().inv, std::vector<std::string>{"aurora-board"});
    EXPECT_TRUE(wallet.owns("aurora-board"));

    wallet.equip("board", "aurora-board");
    EXPECT_EQ(stored(store)["eq"]["board"], "aurora-board");
    wallet.equip("board", std::nullopt);
    // Taking an item off removes the slot's key; no null stays behind.
    EXPECT_FALSE(stored(store)["eq"].contains("board"));
}

TEST(Wallet, ClaimRulesOnAFullLengthTrack) {
    MemoryStore store;
    Wallet wallet(store, "hollmar");
    const auto track = fullTrack();
    const std::string key = "winter-2026";
    wallet.addPoints(key, 44);
    // A ClaimRef is a tier and whether its gold reward is meant. 44 points reach tiers 0 and 1,
    // and tier 0 is listed once because it has no gold reward.
    EXPECT_EQ(wallet.claimable(key, track),
              (std::vector<ClaimRef>{{0, false}, {1, false}, {1, true}}));
    EXPECT_FALSE(wallet.claim(key, track, 2, false)) << "tier 2 needs 45";
    wallet.addPoints(key, 1);
    EXPECT_EQ(wallet.claimable(key, track),
              (std::vector<ClaimRef>{{0, false}, {1, false}, {1, true}, {2, false}}));

    EXPECT_EQ(wallet.claim(key, track, 1, true), Reward::ofItem("winter-board-deluxe"));
    // The same claim again returns nothing, so a reward is paid once.
    EXPECT_FALSE(wallet.claim(key, track, 1, true));
    EXPECT_FALSE(wallet.claim(key, track, 0, true)) << "tier 0 has no gold reward";
    EXPECT_FALSE(wallet.claim(key, track, 10, false));
    EXPECT_FALSE(wallet.claim(key, track, -1, false));
    EXPECT_EQ(wallet.claim(key, track, 0, false), Reward::ofGems(20));
    EXPECT_EQ(wallet.record().gems, 20);
    EXPECT_TRUE(wallet.owns("winter-board-deluxe"));
    EXPECT_EQ(wallet.claimable(key, track), (std::vector<ClaimRef>{{1, false}, {2, false}}));
    const json progress = stored(store)["seasons"][key];
    // The stored lists hold the numbers of the tiers already claimed, with free and gold kept
    // apart.
    EXPECT_EQ(progress["free"], json::array({0}));
    EXPECT_EQ(progress["prem"], json::array({1}));
    // Another year's key starts from zero.
    EXPECT_TRUE(wallet.claimable("winter-2027", track).empty());
}

TEST(Wallet, StoredRecordsAreLaidOverTheDefaults) {
    MemoryStore store;
    // daily is given in part, so the defaults have to be filled in inside nested objects too, not
    // just at the top level.
    store.entries[KEY] = R"({"v":1,"gems":120,"daily":{"last":"2027-01-04"},"future":{"a":[1,2]}})";
    Wallet wallet(store, "hollmar");
    EXPECT_EQ(wallet.record().gems, 120);
    EXPECT_EQ(wallet.record().daily.last, "2027-01-04");
    EXPECT_EQ(wallet.record().daily.step, 0);
    EXPECT_EQ(wallet.record().daily.total, 0);
    EXPECT_EQ(wallet.record().fx, "auto");
    wallet.give(Reward::ofGems(5));
    const json out = stored(store);
    EXPECT_EQ(out["future"], json::parse(R"({"a":[1,2]})")) << "unknown fields survive";
    EXPECT_EQ(out["gems"], 125);
    EXPECT_EQ(out["daily"]["step"], 0);

    // A record counts only with v equal to 1; a missing version is treated like a wrong one, so
    // the 50 gems in the last two rows are not taken over.
    for (const char* unusable :
         {"not json", "[]", "{}", R"({"v":2,"gems":50})", R"({"gems":50})"}) {
        store.entries[KEY] = unusable;
        // Loading into a wallet in use must drop the earlier state: neither the 125 gems nor the
        // future field from above may come through.
        wallet.load();
        EXPECT_EQ(wallet.record().gems, 0) << unusable;
        wallet.save();
        EXPECT_EQ(stored(store)["v"], 1) << "the next save replaces it";
        EXPECT_FALSE(stored(store).contains("future"));
    }
}

TEST(Wallet, EquippedEntriesItCannotReadAreWrittenBack) {
    MemoryStore store;
    store.entries[KEY] = R"({"v":1,"eq":{"board":"x-board","pieces":{"id":"p","tint":2},
        "fx":["fx-a"],"felt":7,"cloth":"","set":null}})";
    Wallet wallet(store, "hollmar");
    // The record shows just the slots that hold a non-empty string. The others are kept aside, so
    // saving does not lose what this code cannot read.
    EXPECT_EQ(wallet.record().eq, (std::map<std::string, std::string>{{"board", "x-board"}}));
    wallet.give(Reward::ofGems(5));
    EXPECT_EQ(stored(store)["eq"], json::parse(R"({"board":"x-board","pieces":{"id":"p","tint":2},
        "fx":["fx-a"],"felt":7,"cloth":"","set":null})"));

    // Equipping a slot here replaces what was there; taking one off removes it, whatever it
    // held; a reload starts from what was written.
    wallet.equip("pieces", "y-pieces");
    wallet.equip("fx", std::nullopt);
    wallet.equip("felt", "green-felt");
    wallet.equip("felt", std::nullopt);
    // fx and felt are gone, pieces is replaced, and the untouched cloth and set still stand as
    // they were stored.
    const json want = json::parse(R"({"board":"x-board","pieces":"y-pieces","cloth":"",
        "set":null})");
    EXPECT_EQ(stored(store)["eq"], want);
    wallet.load();
    wallet.save();
    EXPECT_EQ(stored(store)["eq"], want);
}

TEST(Wallet, FieldsOfTheWrongKindLoadIntoAUsableRecord) {
    struct Case {
        const char* stored;
        std::int64_t gems;
        std::vector<std::string> inv;
    };
    // A number outside the range is brought to the nearest limit and a fraction is cut off. The
    // inventory keeps non-empty strings, each once, in the order of their first appearance.
    const Case cases[] = {
        {R"({"v":1,"gems":"abc"})", 0, {}},
        {R"({"v":1,"gems":-5})", 0, {}},
        {R"({"v":1,"gems":1e300})", MAX_GEMS, {}},
        {R"({"v":1,"gems":12.75})", 12, {}},
        {R"({"v":1,"gems":null,"inv":"aurora-board"})", 0, {}},
        {R"({"v":1,"inv":[3,"a-board",null,"a-board",{},"b-board",""]})",
         0,
         {"a-board", "b-board"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        MemoryStore store;
        store.entries[KEY] = c.stored;
        Wallet wallet(store, "hollmar");
        EXPECT_EQ(wallet.record().gems, c.gems);
        EXPECT_EQ(wallet.record().inv, c.inv);
        // Still a working wallet.
        EXPECT_TRUE(wallet.spend(c.gems));
        wallet.give(Reward::ofGems(10));
        EXPECT_EQ(wallet.record().gems, 10);
        // Gems go back as an integer even where the stored value was a fraction or 1e300.
        EXPECT_TRUE(stored(store)["gems"].is_number_integer());
    }

    MemoryStore store;
    store.entries[KEY] = R"({"v":1,"eq":{"board":"x-board","pieces":5},"fx":7,
        "daily":{"last":3,"step":99,"total":-2},"pend":"x","synced":"yes","seq":-1,
        "seasons":{"a-2027":{"pts":-4,"free":["1",2,2,-1,1.5,0],"prem":{"x":1}},
                   "b-2027":{"pts":"ten","keep":true},"c-2027":[1,2]}})";
    Wallet wallet(store, "hollmar");
    const WalletRecord& r = wallet.record();
    EXPECT_EQ(r.eq, (std::map<std::string, std::string>{{"board", "x-board"}}));
    EXPECT_EQ(r.fx, "auto");
    // An overlarge step is wrapped into the cycle: 99 is 14 times 7 plus 1, so the next gift is
    // the second.
    EXPECT_EQ(r.daily, (DailyState{"", 99 % 7, 0}));
    EXPECT_EQ(r.pend, 0);
    EXPECT_FALSE(r.synced);
    EXPECT_EQ(r.seq, 0);
    // From the free list the string, the repeated 2, the negative and the fraction are dropped,
    // leaving 2 and 0 in their stored order. prem is not a list and reads as empty.
    EXPECT_EQ(r.seasons.at("a-2027"), (SeasonProgress{0, {2, 0}, {}}));
    EXPECT_EQ(r.seasons.at("b-2027"), SeasonProgress{});
    EXPECT_EQ(r.seasons.at("c-2027"), SeasonProgress{});
    EXPECT_EQ(wallet.claimDaily("2027-01-01")->gems, DAILY_GIFTS[99 % 7]);
    // An unknown field inside a season also survives a save, although the points beside it could
    // not be read.
    EXPECT_EQ(stored(store)["seasons"]["b-2027"]["keep"], true);
}

TEST(Wallet, ARefusedWriteKeepsPlayGoingInMemory) {
    MemoryStore store;
    Wallet wallet(store, "hollmar");
    store.refuse = true;
    wallet.give(Reward::ofGems(40));
    EXPECT_EQ(wallet.record().gems, 40);
    EXPECT_TRUE(store.entries.empty());
    store.refuse = false;
    wallet.give(Reward::ofGems(2));
    // The later save writes the whole record and not just the last change, so the 40 gems from the
    // refused write are stored as well.
    EXPECT_EQ(stored(store)["gems"], 42);
}

}  // namespace
}  // namespace hollmar::meta
