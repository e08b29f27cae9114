// The rewards layer's panel in the real program (offscreen), driven the way a player drives
// it: through the controls the debug channel's `press` reaches, with the layer's clock set
// by date.
#include <gtest/gtest.h>

#include <QImage>
#include <QTest>
#include <map>
#include <set>
#include <string>

#include "hollmar/game/puzzles.h"
#include "test_program.h"

namespace hollmar {
namespace {

using nlohmann::json;
using testing::TestProgram;

constexpr int WAIT_MS = 20000;

struct Session {
    TestProgram& program;

    json cmd(const std::string& line) {
        json answer = program.ask(line, WAIT_MS);
        EXPECT_TRUE(answer.is_object() && answer.value("ok", false))
            << line << " -> " << answer.dump();
        return answer;
    }
    json layer() { return cmd("layer.state"); }
    json wallet() { return layer()["wallet"]; }
    std::int64_t gems() { return wallet()["gems"].get<std::int64_t>(); }
    json seasonRecord() {
        const json s = layer();
        const std::string key = s["season"]["key"].get<std::string>();
        const json& seasons = s["wallet"]["seasons"];
        return seasons.contains(key) ? seasons[key] : json::object();
    }
    std::int64_t points() { return seasonRecord().value("pts", std::int64_t(0)); }
    json screen() { return cmd("screen"); }
    std::string view() {
        const json v = screen()["layer"]["view"];
        return v.is_string() ? v.get<std::string>() : std::string();
    }
    bool toasted(const std::string& text) {
        const json shown = screen();
        for (const json& t : shown["layer"]["toasts"])
            if (t == text) return true;
        return false;
    }
    // The controls of the panel (or of the screen when no panel is up), as action:argument.
    std::set<std::string> controls() {
        const json s = screen();
        const json& list = s["layer"]["view"].is_string() ? s["layer"]["controls"] : s["controls"];
        std::set<std::string> out;
        for (const json& c : list)
            out.insert(c["action"].get<std::string>() + ":" + c.value("argument", ""));
        return out;
    }
    bool waitForScreen(const std::string& name) {
        for (int i = 0; i < 100; ++i) {
            if (screen()["screen"] == name) return true;
            QTest::qWait(100);
        }
        return false;
    }
    // A game between two players that White loses in two moves: 3 season points.
    void wonFriendGame() {
        cmd("start friend");
        for (const char* m : {"f2f3", "e7e5", "g2g4", "d8h4"}) cmd(std::string("move ") + m);
        EXPECT_TRUE(waitForScreen("result"));
        cmd("menu");
    }
    // The first mate in one, solved: 6 season points each time.
    void solvedPuzzle() {
        cmd("puzzle 0 0");
        cmd("move " + std::string(SETS[0][0].move));
        cmd("menu");
    }
    // Toasts last 3.1 s; pictures compared across moments are taken without them.
    void waitWithoutToasts() {
        for (int i = 0; i < 60 && !screen()["layer"]["toasts"].empty(); ++i) QTest::qWait(100);
    }
    QImage shot(const std::filesystem::path& path) {
        cmd("screenshot " + path.string());
        return QImage(QString::fromStdString(path.string()));
    }
    // A picture of a still window: taken again until two in a row agree (a board that has
    // just come up may still be fading in or loading its pieces).
    QImage stillShot(const std::filesystem::path& path) {
        QImage last = shot(path);
        for (int i = 0; i < 30; ++i) {
            QTest::qWait(150);
            QImage next = shot(path);
            if (next == last) return next;
            last = std::move(next);
        }
        ADD_FAILURE() << "the window did not settle";
        return last;
    }
};

// The daily gift from the panel, points from a won game and a solved puzzle, a look bought
// and put on (the board changes on the next frame) and still on after a restart, and the
// share button of a result screen.
TEST(LayerPanelProgram, DailyGiftPointsLooksRestartAndShare) {
    TestProgram program;
    ASSERT_TRUE(program.startWithChannel(WAIT_MS));
    Session s{program};
    s.cmd("layer.setNow 2027-01-12");  // mid-Winter
    ASSERT_TRUE(s.waitForScreen("menu"));
    const std::set<std::string> bar = s.controls();
    EXPECT_TRUE(bar.count("season:") && bar.count("daily:") && bar.count("shop:"));

    // The daily gift: the menu bar's button opens the view; its claim button takes it.
    const std::int64_t gems0 = s.gems();
    s.cmd("layer.open daily");
    EXPECT_EQ(s.view(), "daily");
    s.cmd("press take-daily");
    EXPECT_EQ(s.gems(), gems0 + 10);
    EXPECT_EQ(s.points(), 5);
    EXPECT_TRUE(s.toasted("+10 gems"));
    EXPECT_FALSE(s.controls().count("take-daily:")) << "claimed today";
    s.cmd("press close");
    EXPECT_EQ(s.view(), "");

    // A won game and the share button on its result screen.
    s.cmd("start friend");
    for (const char* m : {"f2f3", "e7e5", "g2g4", "d8h4"}) s.cmd(std::string("move ") + m);
    ASSERT_TRUE(s.waitForScreen("result"));
    EXPECT_EQ(s.points(), 5 + 3);
    std::string shareText;
    const json result = s.screen();
    for (const json& c : result["controls"])
        if (c["action"] == "share") shareText = c.value("argument", "");
    EXPECT_NE(shareText.find("hollmar"), std::string::npos) << shareText;
    s.cmd("press share " + shareText);
    EXPECT_TRUE(s.toasted("Link copied too, so you can paste it anywhere.") || s.toasted("Shared!"))
        << s.screen()["layer"].dump();
    s.cmd("menu");

    s.solvedPuzzle();
    EXPECT_EQ(s.points(), 5 + 3 + 6);

    // A shop look bought and put on: the next frame of a board shows it. The falling snow
    // is turned off so that pictures of different moments can be compared.
    s.cmd("layer.act fx off");
    s.cmd("start friend");
    s.waitWithoutToasts();
    const QImage before = s.stillShot(program.dataFolder() / "before.png");
    s.cmd("layer.gems 5000");
    // A board, then a piece set: each changes the next picture of the board.
    QImage last = before;
    std::map<std::string, std::string> bought;
    for (const std::string slot : {"board", "pieces"}) {
        SCOPED_TRACE(slot);
        s.cmd("layer.open shop");
        std::string look;
        for (const std::string& c : s.controls())
            if (c.rfind("buy:", 0) == 0 && c.find("-" + slot) != std::string::npos) {
                look = c.substr(4);
                break;
            }
        ASSERT_FALSE(look.empty()) << "a look on sale in the Looks tab";
        s.cmd("press buy " + look);
        EXPECT_EQ(s.wallet()["eq"][slot], look);
        EXPECT_FALSE(s.controls().count("buy:" + look));
        bought[slot] = look;
        s.cmd("press close");
        s.waitWithoutToasts();
        const QImage now = s.stillShot(program.dataFolder() / (slot + ".png"));
        ASSERT_FALSE(now.isNull());
        EXPECT_NE(now, last) << "the board looks the same after the look was put on";
        last = now;
    }

    // After a restart the looks are on from the first board.
    program.stop();
    program.start();
    ASSERT_TRUE(program.openChannel(WAIT_MS));
    Session again{program};
    for (const auto& [slot, look] : bought) EXPECT_EQ(again.wallet()["eq"][slot], look);
    again.cmd("start friend");
    again.waitWithoutToasts();
    EXPECT_EQ(again.stillShot(program.dataFolder() / "restarted.png"), last);
}

// A whole short season played by date: New Year runs 30 December to 6 January. Daily gifts
// on seven days, points from games and puzzles, every tier claimed one by one and with
// "Claim all", then after the season a night look of an earlier season bought, and the
// effect choice switched between the season's, none and an owned effect.
TEST(LayerPanelProgram, AWholeSeasonByDate) {
    TestProgram program;
    ASSERT_TRUE(program.startWithChannel(WAIT_MS));
    Session s{program};
    ASSERT_TRUE(s.waitForScreen("menu"));

    const char* days[] = {"2026-12-30", "2026-12-31", "2027-01-01", "2027-01-02",
                          "2027-01-03", "2027-01-04", "2027-01-05"};
    std::int64_t expected = 0;
    std::set<int> freeClaimed, premClaimed;
    json track;
    for (const char* day : days) {
        const json state = s.cmd(std::string("layer.setNow ") + day);
        ASSERT_EQ(state["season"]["id"], "newyear") << day;
        track = state["track"];
        ASSERT_EQ(track.size(), 10u);

        s.cmd("layer.open daily");
        s.cmd("press take-daily");
        s.cmd("press close");
        s.wonFriendGame();
        s.solvedPuzzle();
        expected += 5 + 3 + 6;
        EXPECT_EQ(s.points(), expected) << day;

        // The season view: claim what waits, one by one while a single reward waits, and
        // with "Claim all rewards" when there are more.
        s.cmd("press season");
        EXPECT_EQ(s.view(), "season");
        std::set<std::string> c = s.controls();
        int waiting = 0;
        for (const std::string& k : c) waiting += k.rfind("claim:", 0) == 0;
        EXPECT_EQ(c.count("claim-all:") == 1, waiting > 1) << day;
        if (waiting > 1) {
            s.cmd("press claim-all");
        } else if (waiting == 1) {
            for (const std::string& k : c)
                if (k.rfind("claim:", 0) == 0) s.cmd("press claim " + k.substr(6));
        }
        for (const std::string& k : s.controls()) EXPECT_NE(k.rfind("claim", 0), 0u) << k;
        s.cmd("press close");
    }
    // Seven gifts make the whole weekly cycle; every tier reached and claimed.
    const json record = s.seasonRecord();
    EXPECT_GE(record["pts"].get<int>(), track[9]["pts"].get<int>());
    EXPECT_EQ(record["free"].size(), 10u) << record.dump();
    int premiums = 0;
    for (const json& t : track) premiums += !t["premium"].is_null();
    EXPECT_EQ(record["prem"].size(), std::size_t(premiums)) << record.dump();
    const json wallet = s.wallet();
    for (const char* id : {"newyear-board", "newyear-board-deluxe", "fx-newyear", "fx-newyear-gold",
                           "newyear-pieces", "newyear-pieces-deluxe"}) {
        bool owned = false;
        for (const json& i : wallet["inv"]) owned |= i == id;
        EXPECT_TRUE(owned) << id;
    }
    EXPECT_EQ(wallet["daily"]["step"], 0) << "seven gifts close the cycle";

    // After the season: Winter runs, New Year's looks stay owned, and an earlier season's
    // night look is for sale in the Seasons tab.
    ASSERT_EQ(s.cmd("layer.setNow 2027-01-08")["season"]["id"], "winter");
    s.cmd("layer.gems 2000");
    s.cmd("press shop");
    s.cmd("press tab season");
    ASSERT_TRUE(s.controls().count("buy:halloween-board-night")) << "the night look of Halloween";
    const std::int64_t gems = s.gems();
    s.cmd("press buy halloween-board-night");
    EXPECT_LT(s.gems(), gems);
    EXPECT_EQ(s.wallet()["eq"]["board"], "halloween-board-night");

    // Effects: the season's, none, an owned one, and back.
    s.cmd("press tab fx");
    EXPECT_EQ(s.cmd("layer.fx")["kind"], "snow");
    s.cmd("press fx off");
    EXPECT_EQ(s.wallet()["fx"], "off");
    EXPECT_EQ(s.cmd("layer.fx")["kind"], "none");
    s.cmd("press equip fx-newyear");
    EXPECT_EQ(s.wallet()["fx"], "fx-newyear");
    const json fx = s.cmd("layer.fx");
    EXPECT_NE(fx["kind"], "none");
    EXPECT_NE(fx["kind"], "snow");
    s.cmd("press fx auto");
    EXPECT_EQ(s.wallet()["fx"], "auto");
    EXPECT_EQ(s.cmd("layer.fx")["kind"], "snow");
}

// The My key tab's field in the running program: typed text shows in upper case, Enter
// uses the key (a text that is no key is refused with its toast), and "Get my orvane key"
// shows the key on the same tab.
TEST(LayerPanelProgram, KeyFieldAndMakingAKey) {
    TestProgram program;
    ASSERT_TRUE(program.startWithChannel(WAIT_MS));
    Session s{program};
    ASSERT_TRUE(s.waitForScreen("menu"));
    s.cmd("press shop");
    s.cmd("press tab key");
    EXPECT_EQ(s.cmd("layer.type orv-abc")["field"], "ORV-ABC");
    EXPECT_EQ(s.cmd("layer.enter")["field"], "ORV-ABC");
    EXPECT_TRUE(s.toasted("That does not look like a orvane key. It starts with ORV-."));
    EXPECT_EQ(s.screen()["screen"], "menu") << "the key presses stayed in the field";

    EXPECT_FALSE(s.cmd("layer.key")["keyOn"].get<bool>());
    s.cmd("press makekey");
    const json key = s.cmd("layer.key");
    EXPECT_TRUE(key["keyOn"].get<bool>());
    EXPECT_EQ(s.view(), "shop");
    EXPECT_TRUE(s.controls().count("copykey:"));
    bool shown = false;
    const json panel = s.screen();
    for (const json& t : panel["layer"]["texts"]) shown |= t == key["key"];
    EXPECT_TRUE(shown) << "the key is shown in the tab: " << key.dump();

    // The device's own key typed back is recognised as such.
    s.cmd("layer.type " + key["key"].get<std::string>());
    s.cmd("press usekey");
    EXPECT_TRUE(s.toasted("That is already this device's key."));
}

}  // namespace
}  // namespace hollmar
