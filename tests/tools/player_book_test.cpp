/*
 * Tests the service's account book by sending it JSON requests and comparing the balance and
 * possessions it then reports. SetUp gives each test a new database, and the suite runs once on
 * SQLite and once on PostgreSQL. Sync requests start from one valid template that a test alters,
 * so a refusal points at the altered field. Gems are counted by per-device sequence numbers, so
 * the order of requests within a test matters.
 */
#include "player_book.h"

#include <gtest/gtest.h>

#include "hollmar/json/json_io.h"
#include "back_ends.h"
#include "service_fixture.h"

namespace hollmar::service {
namespace {

using nlohmann::json;

// P and Q are player keys, A and B device ids, all of a form the book accepts. A key need not be
// registered beforehand: a first sync without a join creates its account.
const std::string P = "hm_0123456789abcdefghjk";
const std::string Q = "hm_zzzzzzzzzzzzzzzzzzzz";
const std::string A = "aaaaaaaaaaaa";
const std::string B = "bbbbbbbbbbbb";

// Builds a request that is valid as it stands and carries nothing but gems. Tests overwrite single
// fields of the result.
json request(const std::string& player, const std::string& device, std::int64_t seq,
             std::int64_t delta, bool join = false) {
    // The empty list and object are spelled out because bare braces would give JSON null.
    return {{"game", "hollmar"},
            {"delta", delta},
            {"seq", seq},
            {"inv", json::array()},
            {"seasons", json::object()},
            {"daily", {{"last", ""}, {"step", 0}, {"total", 0}}},
            {"join", join},
            {"player", player},
            {"device", device}};
}

class PlayerBookTest : public ::testing::TestWithParam<test::BackEnd> {
  protected:
    void SetUp() override {
        database = test::freshDatabase(GetParam(), folder);
        // The macro must stand in SetUp itself, as its skip or failure returns from the function
        // it is written in. `book` is then still null.
        HOLLMAR_SKIP_WITHOUT(database);
        book = std::make_unique<PlayerBook>(database);
        ASSERT_TRUE(book->isOpen()) << book->error();
    }
    // Also runs after a skipped SetUp, where resetting the null pointer does nothing. The book is
    // released before the folder that may hold its database is removed.
    void TearDown() override {
        book.reset();
        std::filesystem::remove_all(folder);
    }
    std::string fresh(const std::string& file) { return test::freshDatabase(GetParam(), folder, file); }

    std::filesystem::path folder = test::freshFolder("hollmar-book");
    std::string database;
    std::unique_ptr<PlayerBook> book;

    // Reads the stored account instead of a sync answer. No account gives -1, which cannot be
    // mistaken for a balance because balances stop at zero.
    std::int64_t gems(const std::string& player) {
        const std::string a = book->account(player);
        return a.empty() ? -1 : json::parse(a)["gems"].get<std::int64_t>();
    }
};

// For a repeated sequence number only the difference from the delta already counted is added: 100
// and then 130 under number 1 give 130, not 230. A higher number adds its delta in full, so 5
// under number 2 makes 135. Number 0 with no gems is a question, answered with the device's last
// number.
TEST_P(PlayerBookTest, EachDevicesGemsCountOncePerSequenceNumber) {
    struct Step {
        std::string player, device;
        std::int64_t seq, delta;
        bool join;
        int status;
        std::int64_t gemsAfter;  // of `player`
        std::int64_t seqAnswered = -1;  // the device's last number in the answer (-1: not checked)
    };
    struct Case {
        const char* what;
        std::vector<Step> steps;
    };
    // Steps within a case build on each other. In the case of the device that joins back, P holds
    // 100 + 20 = 120 before B moves to Q. When B returns with the same number 1 and 20 gems, they
    // count in full again and make 140, since its earlier count no longer applies.
    const Case cases[] = {
        {"a repeat after a lost answer adds only what changed since",
         {{P, A, 1, 100, false, 200, 100},
          {P, A, 1, 100, false, 200, 100},  // the same request again
          {P, A, 1, 130, false, 200, 130},  // 30 more earned before the retry
          {P, A, 2, 5, false, 200, 135, 2},
          // A late duplicate of an old request adds nothing: a success whose `seq`, above
          // the one sent, says that nothing was counted.
          {P, A, 1, 100, false, 200, 135, 2},
          {P, A, 3, 9, false, 200, 144, 3}}},
        {"a wallet that starts again without its number asks for it, then goes on after it",
         {{P, A, 1, 100, false, 200, 100},
          {P, A, 2, 20, false, 200, 120},
          {P, A, 0, 0, false, 200, 120, 2},
          {P, A, 0, 0, false, 200, 120, 2},  // the question again: still nothing added
          {P, A, 3, 15, false, 200, 135, 3},
          {P, A, 3, 15, false, 200, 135, 3}}},  // its retry counts once
        {"after a single sync too (where its first number would look like a retry)",
         {{P, A, 1, 100, false, 200, 100},
          {P, A, 0, 0, false, 200, 100, 1},
          {P, A, 2, 30, false, 200, 130, 2}}},
        {"a new device's question registers its id with nothing counted",
         {{P, A, 0, 0, false, 200, 0, 1},
          {P, A, 0, 0, false, 200, 0, 1},
          {P, A, 2, 40, false, 200, 40, 2},
          {P, A, 2, 40, false, 200, 40, 2}}},
        {"two devices add up; spending lowers the account",
         {{P, A, 1, 100, false, 200, 100},
          {P, B, 1, 50, false, 200, 150},
          {P, A, 2, -30, false, 200, 120}}},
        {"the balance never goes below zero",
         {{P, A, 1, 10, false, 200, 10}, {P, A, 2, -50, false, 200, 0}}},
        {"joins: unknown 404, a repeated join counts once",
         {{Q, B, 1, 40, true, 404, -1},
          {P, A, 1, 100, false, 200, 100},
          {P, B, 1, 40, true, 200, 140},
          {P, B, 1, 40, true, 200, 140},
          {P, B, 2, 10, false, 200, 150}}},
        {"a device that went to another key and joins back starts afresh",
         {{P, A, 1, 100, false, 200, 100},
          {P, B, 1, 20, true, 200, 120},
          {Q, B, 1, 7, false, 200, 7},  // this device made and used another key
          {P, B, 1, 20, true, 200, 140}}},
        {"service ids must exist even without a join",
         {{"op_abcdefghijklmnopqrstuvwx", A, 1, 10, false, 404, -1}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A database for each case lets the same ids start from nothing every time.
        const auto caseFolder = test::freshFolder("hollmar-book-case");
        PlayerBook fresh(test::freshDatabase(GetParam(), caseFolder));
        int n = 0;
        for (const auto& s : c.steps) {
            SCOPED_TRACE(++n);
            const Answer a = fresh.sync(request(s.player, s.device, s.seq, s.delta, s.join));
            EXPECT_EQ(a.status, s.status);
            const std::string acc = fresh.account(s.player);
            // The balance is checked in the stored account after every step, refused ones
            // included. A 404 for an unknown id must leave no account behind, hence the expected
            // -1.
            EXPECT_EQ(acc.empty() ? -1 : json::parse(acc)["gems"].get<std::int64_t>(), s.gemsAfter);
            if (s.status == 200) {
                EXPECT_EQ(json::parse(a.body)["gems"], s.gemsAfter);
            }
            if (s.seqAnswered >= 0) {
                EXPECT_EQ(json::parse(a.body)["seq"], s.seqAnswered);
            }
        }
        std::filesystem::remove_all(caseFolder);
    }
}

// Two devices sync into one account, the second with partly older and smaller data. Items and
// claims are united, points keep the higher value and the daily record keeps the later date.
TEST_P(PlayerBookTest, ThingsOnlyGrow) {
    json first = request(P, A, 1, 0);
    first["inv"] = {"board-a", "pieces-b"};
    first["seasons"] = {{"winter-2026", {{"pts", 40}, {"free", {0, 1}}, {"prem", {1}}}}};
    first["daily"] = {{"last", "2026-01-05"}, {"step", 3}, {"total", 10}};
    ASSERT_EQ(book->sync(first).status, 200);

    json second = request(P, B, 1, 0);
    second["inv"] = {"pieces-b", "fx-c"};
    // Points of 25 lose to the stored 40. The claims {2, 0} join {0, 1} as {0, 1, 2}, sorted and
    // without the double 0. The spring season sends only points, and its missing claim lists must
    // come back as empty arrays.
    second["seasons"] = {{"winter-2026", {{"pts", 25}, {"free", {2, 0}}, {"prem", json::array()}}},
                         {"spring-2027", {{"pts", 5}}}};
    // One day older than the stored record, so its step and total must be ignored along with the
    // date.
    second["daily"] = {{"last", "2026-01-04"}, {"step", 1}, {"total", 2}};
    const Answer a = book->sync(second);
    ASSERT_EQ(a.status, 200);
    const json account = json::parse(a.body);
    EXPECT_EQ(account["inv"], json({"board-a", "pieces-b", "fx-c"}));
    EXPECT_EQ(account["seasons"]["winter-2026"],
              json({{"pts", 40}, {"free", {0, 1, 2}}, {"prem", {1}}}));
    EXPECT_EQ(account["seasons"]["spring-2027"],
              json({{"pts", 5}, {"free", json::array()}, {"prem", json::array()}}));
    EXPECT_EQ(account["daily"], json({{"last", "2026-01-05"}, {"step", 3}, {"total", 10}}));

    // A later day does replace the record, which shows that the first one was not simply frozen.
    json newer = request(P, B, 2, 0);
    newer["daily"] = {{"last", "2026-01-06"}, {"step", 4}, {"total", 11}};
    EXPECT_EQ(json::parse(book->sync(newer).body)["daily"]["last"], "2026-01-06");
}

// Each request would be valid as number 2 with 50 gems if one field were not spoiled. An accepted
// one that still carries its 50 would lift the balance above 100.
TEST_P(PlayerBookTest, MalformedRequestsChangeNothing) {
    ASSERT_EQ(book->sync(request(P, A, 1, 100)).status, 200);
    struct Case {
        const char* what;
        std::function<void(json&)> spoil;
    };
    const std::vector<Case> cases = {
        {"delta as text", [](json& r) { r["delta"] = "5"; }},
        {"delta huge", [](json& r) { r["delta"] = 1e300; }},
        {"delta fractional", [](json& r) { r["delta"] = 2.5; }},
        {"seq zero with gems", [](json& r) { r["seq"] = 0; }},
        {"seq zero joining",
         [](json& r) {
             // Number 0 without gems is a valid question on its own, so the join is what gets this
             // refused.
             r["seq"] = 0;
             r["delta"] = 0;
             r["join"] = true;
         }},
        {"seq missing", [](json& r) { r.erase("seq"); }},
        {"inv of numbers",
         [](json& r) {
             r["inv"] = {1, 2};
         }},
        {"inv too long", [](json& r) { r["inv"] = json(std::vector<std::string>(20000, "x")); }},
        {"inv with a control character", [](json& r) { r["inv"] = {"a\nb"}; }},
        {"negative points",
         [](json& r) {
             r["seasons"] = {{"w", {{"pts", -1}}}};
         }},
        {"claims as text",
         [](json& r) {
             r["seasons"] = {{"w", {{"free", {"x"}}}}};
         }},
        {"delta far below zero", [](json& r) { r["delta"] = -1'000'000'000'000; }},
        {"delta just past the bound", [](json& r) { r["delta"] = -(MAX_DELTA + 1); }},
        {"claim past the track",
         [](json& r) {
             // Tiers count from 0, so TRACK_TIERS is the first number past the end.
             r["seasons"] = {{"w", {{"free", {TRACK_TIERS}}}}};
         }},
        {"points past the bound",
         [](json& r) {
             // MAX_POINTS itself is accepted, as the test of the largest account shows.
             r["seasons"] = {{"w", {{"pts", MAX_POINTS + 1}}}};
         }},
        {"daily.last not a date", [](json& r) { r["daily"]["last"] = "yesterday"; }},
        {"daily.last not a real day", [](json& r) { r["daily"]["last"] = "2026-02-29"; }},
        {"daily step past the cycle", [](json& r) { r["daily"]["step"] = 7; }},
        {"player of no form", [](json& r) { r["player"] = "hm_x"; }},
        {"player missing", [](json& r) { r.erase("player"); }},
        {"device of no form", [](json& r) { r["device"] = "../../etc"; }},
        {"join as text", [](json& r) { r["join"] = "yes"; }},
        {"not an object", [](json& r) { r = json::array(); }},
    };
    for (const auto& c : cases) {
        // A new copy for each case keeps one spoiled field from leaking into the next.
        json r = request(P, A, 2, 50);
        c.spoil(r);
        EXPECT_EQ(book->sync(r).status, 400) << c.what;
    }
    // Checked once after the loop, since a single accepted delta would still show here.
    EXPECT_EQ(gems(P), 100);
}

TEST_P(PlayerBookTest, AnAccountAtItsBoundsStillFitsTheGamesAnswerLimit) {
    // The largest account: every bound reached with the longest names.
    auto name = [](const char* kind, std::size_t i) {
        // Pads kind and index with x to the longest allowed length. The names stay distinct: after
        // "item1" comes an x, after "item10" the digit 0 stands in that place. The unpadded text
        // must not exceed MAX_NAME_LENGTH, or the subtraction would wrap around.
        std::string s = kind + std::to_string(i);
        return s + std::string(MAX_NAME_LENGTH - s.size(), 'x');
    };
    // Stays 1000 below the bound so that the 50 gems added at the end still fit.
    json full = request(P, A, 1, MAX_DELTA - 1000);
    full["inv"] = json::array();
    for (std::size_t i = 0; i < MAX_ITEMS; ++i) full["inv"].push_back(name("item", i));
    std::vector<std::int64_t> all;
    // Claims every tier, from 0 to TRACK_TIERS - 1, for both lists of each season.
    for (std::int64_t t = 0; t < TRACK_TIERS; ++t) all.push_back(t);
    full["seasons"] = json::object();
    for (std::size_t i = 0; i < MAX_SEASONS; ++i)
        full["seasons"][name("season", i)] = {{"pts", MAX_POINTS}, {"free", all}, {"prem", all}};
    full["daily"] = {{"last", "2026-01-05"}, {"step", 6}, {"total", MAX_POINTS}};
    const Answer a = book->sync(full);
    ASSERT_EQ(a.status, 200) << a.body.substr(0, 200);
    EXPECT_LT(a.body.size(), JSON_MAX_BYTES / 2);

    // One more item or season is refused whole, and nothing of that request is kept.
    json more = request(P, B, 1, 50);
    more["inv"] = {"one-more"};
    EXPECT_EQ(book->sync(more).status, 400);
    // The extra item is taken out again so that the extra season alone causes the second refusal.
    more["inv"] = json::array();
    more["seasons"] = {{"one-more", {{"pts", 1}}}};
    EXPECT_EQ(book->sync(more).status, 400);
    json before = json::parse(a.body);
    // The sync answer carries the device's sequence number and the stored account does not, so it
    // goes before the two are compared.
    before.erase("seq");
    EXPECT_EQ(json::parse(book->account(P)), before);
    // Items and seasons the account has already are still welcome.
    more["seasons"] = {{name("season", 3), {{"pts", 1}}}};
    more["inv"] = {name("item", 7)};
    // Still B's number 1 with 50 gems. The refused attempts did not use that number up, so the 50
    // count in full now.
    EXPECT_EQ(book->sync(more).status, 200);
    EXPECT_EQ(gems(P), MAX_DELTA - 1000 + 50);
}

// A date too far ahead does not make the request malformed: the answer is 200 and the 25 gems
// count, but the daily record is left as it was.
TEST_P(PlayerBookTest, AGiftDatedInTheFutureIsNotTakenButTheRestIs) {
    json r = request(P, A, 1, 25);
    r["daily"] = {{"last", "9999-12-31"}, {"step", 2}, {"total", 3}};
    ASSERT_EQ(book->sync(r).status, 200);
    EXPECT_EQ(gems(P), 25);
    EXPECT_EQ(json::parse(book->account(P))["daily"]["last"], "");
    // Today (in the zone furthest ahead) is taken.
    r = request(P, A, 2, 0);
    r["daily"] = {{"last", utcDay(MAX_DAY_AHEAD_HOURS)}, {"step", 2}, {"total", 3}};
    ASSERT_EQ(book->sync(r).status, 200);
    EXPECT_EQ(json::parse(book->account(P))["daily"]["last"], utcDay(MAX_DAY_AHEAD_HOURS));
}

// Each accepted ping counts once, and `n` of 1 also counts as an install. The first day therefore
// has two pings and one install. Without a day the count covers both days, 2 + 1 = 3, and the two
// refused pings add nothing.
TEST_P(PlayerBookTest, HelloPingsCountedPerDay) {
    EXPECT_EQ(book->hello({{"g", "hollmar"}, {"p", "windows"}, {"n", 1}}, "2026-01-05").status, 204);
    EXPECT_EQ(book->hello({{"g", "hollmar"}, {"p", "windows"}, {"n", 0}}, "2026-01-05").status, 204);
    EXPECT_EQ(book->hello({{"g", "hollmar"}, {"p", "linux"}, {"n", 0}}, "2026-01-06").status, 204);
    EXPECT_EQ(book->hello({{"g", "hollmar"}, {"p", "windows"}, {"n", 7}}, "2026-01-06").status, 400);
    EXPECT_EQ(book->hello({{"p", "windows"}}, "2026-01-06").status, 400);
    EXPECT_EQ(book->helloCount("2026-01-05").pings, 2);
    EXPECT_EQ(book->helloCount("2026-01-05").installs, 1);
    EXPECT_EQ(book->helloCount().pings, 3);

    // With allow-lists, other names are refused and add no rows.
    PlayerBook listed(fresh("listed.sqlite3"), BookOptions{false, {"hollmar"}, {"windows"}});
    // `n` may be left out, unlike the game name, whose absence was refused above.
    EXPECT_EQ(listed.hello({{"g", "hollmar"}, {"p", "windows"}}, "2026-01-05").status, 204);
    EXPECT_EQ(listed.hello({{"g", "hollmar"}, {"p", "amiga"}}, "2026-01-05").status, 400);
    EXPECT_EQ(listed.hello({{"g", "other"}, {"p", "windows"}}, "2026-01-05").status, 400);
    EXPECT_EQ(listed.helloCount().pings, 1);
}

// The reader opens the database while `book` still has it open. It can count players, but a sync
// that would otherwise be valid gets 500, and `book` still sees 100 gems.
TEST_P(PlayerBookTest, AReportOpensOnlyAnExistingDatabaseAndNeverWrites) {
    ASSERT_EQ(book->sync(request(P, A, 1, 100)).status, 200);
    PlayerBook reader(database, BookOptions{true, {}, {}});
    ASSERT_TRUE(reader.isOpen()) << reader.error();
    EXPECT_EQ(reader.playerCount(), 1);
    EXPECT_EQ(reader.sync(request(P, A, 2, 5)).status, 500);
    EXPECT_EQ(gems(P), 100);

    // Names a database that was not created, as a file path or a server address depending on the
    // back end.
    const std::string nothing = GetParam() == test::BackEnd::Sqlite
                                    ? (folder / "nothing.sqlite3").string()
                                    : test::PostgresServer::shared().uri("nothing");
    PlayerBook missing(nothing, BookOptions{true, {}, {}});
    EXPECT_FALSE(missing.isOpen());
    // SQLite by default creates a missing file on opening, so a failed open alone would not prove
    // that nothing was left behind. On PostgreSQL this path is not used and the check holds
    // anyway.
    EXPECT_FALSE(std::filesystem::exists(folder / "nothing.sqlite3"));
}

// Without this the parameterised tests would have no back end to run on. Each one gets a Sqlite
// and a Postgres instance.
HOLLMAR_ON_BOTH_BACK_ENDS(PlayerBookTest);

}  // namespace
}  // namespace hollmar::service
