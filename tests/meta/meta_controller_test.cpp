#include "hollmar/meta/meta_controller.h"

#include <gtest/gtest.h>

#include "hollmar/json/json_io.h"
#include "layer_fakes.h"
#include "hollmar/meta/layer_commands.h"

namespace hollmar::meta {
namespace {

using nlohmann::json;
using testing::hollmarOptions;
using testing::LayerRig;

const std::string WALLET_KEY = "orvane.om.hollmar";

// A valid seasons file of one event running all of 2027, under the given edition.
std::string fileText(const std::string& updated, const std::string& id = "festival") {
    // The single event covers the whole year, so it is the running season on any 2027 date a test
    // picks. The id can be changed to tell two such files apart.
    return R"({"v":1,"updated":")" + updated + R"(","seasons":[{"id":")" + id +
           R"(","name":"Festival","kind":"event","dates":[["2027-01-01","2027-12-31"]],
           "motif":"star","particles":"stars","palette":{"base":"#102030","deep":"#010203",
           "light":"#f0f0f0","accent":"#a0b0c0","glow":"#ffffff"}}]})";
}

// The same file with its edition written as raw JSON ("" leaves the field out).
std::string fileWithEdition(const std::string& rawJson) {
    // The "@" only marks the place. The field is replaced together with its comma, so the text
    // stays well-formed JSON when the field is left out, and a number or an array can stand where
    // a string belongs: 20270601 gives "updated":20270601.
    std::string text = fileText("@");
    const std::string field = R"("updated":"@",)";
    text.replace(text.find(field), field.size(),
                 rawJson.empty() ? std::string() : R"("updated":)" + rawJson + ",");
    return text;
}

// The rig with the game's options already filled in, so a test passes hooks alone. This start
// hides the base one, which is why it names LayerRig when calling it.
struct Layer : LayerRig {
    using LayerRig::LayerRig;
    MetaController& start(MetaHooks hooks = {}) {
        return LayerRig::start(hollmarOptions(), std::move(hooks));
    }
    // Parsed anew from the store at each call, so it shows what was really written. The at()
    // throws if no wallet has been stored yet.
    json wallet() { return json::parse(store.entries.at(WALLET_KEY)); }
};

TEST(MetaController, StartGivesTheSupporterSetAndComputesTheSeason) {
    Layer l;
    MetaController& layer = l.start();
    EXPECT_EQ(l.wallet()["inv"],
              json::parse(R"(["supporter-board","supporter-pieces","fx-supporter"])"));
    EXPECT_EQ(l.surface.attached, &layer);
    EXPECT_TRUE(l.surface.toasts.empty()) << "the supporter set arrives silently";
    // The built-in file's edition, which the stored and downloaded files in the tests below are
    // measured against.
    EXPECT_EQ(layer.file().updated, "2026-11-28");
    ASSERT_TRUE(layer.season());
    EXPECT_EQ(layer.season()->key, "newyear-2026");
    EXPECT_EQ(layer.items().size(), 83u);
    ASSERT_EQ(layer.track().size(), 10u);
    EXPECT_EQ(layer.track()[0].pts, 3);
    EXPECT_EQ(layer.colours().base, "#6a5cff");
    EXPECT_EQ(std::any_cast<std::string>(layer.menuBar()), "bar");

    // The seasons refresh goes out once, around every cache.
    ASSERT_EQ(l.http.requests.size(), 1u);
    EXPECT_EQ(l.http.requests[0].url, "https://service.test/seasons.json");
    EXPECT_EQ(l.http.requests[0].method, HttpRequest::Method::Get);
    EXPECT_TRUE(l.http.requests[0].bypassCache);

    // A restart keeps the wallet and gives nothing twice.
    l.controller->wallet()->give(Reward::ofGems(70));
    // A second rig with a copy of the stored entries stands for the restart: a new controller that
    // knows nothing but what the first one saved.
    Layer again;
    again.store.entries = l.store.entries;
    again.start();
    EXPECT_EQ(again.controller->wallet()->record().gems, 70);
    EXPECT_EQ(again.controller->wallet()->record().inv.size(), 3u);
}

TEST(MetaController, WithoutASeasonTheColoursStayAndPointsAreNotCounted) {
    // A date on which no season of the built-in file runs. The looks are still listed in full, but
    // there is no track for points to count towards.
    Layer l("2032-02-29");
    MetaController& layer = l.start();
    EXPECT_FALSE(layer.season());
    EXPECT_TRUE(layer.track().empty());
    EXPECT_EQ(layer.items().size(), 83u);
    EXPECT_EQ(layer.colours().base, "#5b8fd6");
    EXPECT_EQ(layer.colours().accent, "#9fd8ff");
    layer.points(50);
    // The points are dropped, not kept for a later season: no season record is made at all.
    EXPECT_TRUE(l.wallet()["seasons"].empty());
    EXPECT_TRUE(l.surface.toasts.empty());
}

TEST(MetaController, StoredSeasonsFileIsUsedWhenValidAndNotOlder) {
    struct Case {
        std::string stored;
        bool used;
    };
    // The built-in edition is 2026-11-28. A stored file of the same day is used, and one a day
    // older is not. The remaining cases have an edition that is no proper date, or a file that is
    // invalid as a whole.
    const Case cases[] = {
        {fileText("2026-11-28"), true},
        {fileText("2027-06-01"), true},
        {fileText("2026-11-27"), false},
        // An edition that is not a real date is never newer, however it sorts as text.
        {fileText("zzzz"), false},
        {fileText("2027-1-15"), false},
        {fileText("2027-02-30"), false},
        {fileText("2027-06-01 "), false},
        {fileWithEdition(""), false},
        {fileWithEdition("20270601"), false},
        {fileWithEdition(R"(["2027-06-01"])"), false},
        {"{not json", false},
        {R"({"v":1,"updated":"2030-01-01","seasons":[{"id":"X","name":"x","palette":{"base":"#000000"}}]})",
         false},
        {R"({"v":2,"updated":"2030-01-01","seasons":[]})", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        Layer l;
        // Put in before start, which is when the stored file is weighed against the built-in one.
        l.store.entries["orvane.seasons"] = c.stored;
        MetaController& layer = l.start();
        EXPECT_EQ(layer.season()->season.id, c.used ? "festival" : "newyear");
    }
}

TEST(MetaController, RemoteSeasonsAreTakenOnlyWhenNewerValidAndStored) {
    struct Case {
        const char* what;
        int status;
        std::string body;
        bool refuseWrite;
        HttpError error;
        bool taken;
    };
    // Unlike a stored file, a downloaded one of the same edition is not taken; it has to be
    // strictly newer. The last case, 100000 nested arrays, must be turned down as quietly as any
    // other bad body.
    const Case cases[] = {
        {"newer", 200, fileText("2027-01-02"), false, HttpError::None, true},
        {"equal", 200, fileText("2026-11-28"), false, HttpError::None, false},
        {"older", 200, fileText("2025-01-01"), false, HttpError::None, false},
        {"edition not a date", 200, fileText("zzzz"), false, HttpError::None, false},
        {"edition mistyped", 200, fileText("2027-1-15"), false, HttpError::None, false},
        {"edition missing", 200, fileWithEdition(""), false, HttpError::None, false},
        {"edition a number", 200, fileWithEdition("20270601"), false, HttpError::None, false},
        {"error status", 500, fileText("2027-01-02"), false, HttpError::None, false},
        {"not found", 404, "", false, HttpError::None, false},
        {"not json", 200, "<html>", false, HttpError::None, false},
        {"invalid", 200, R"({"v":1,"updated":"2030-01-01","seasons":[{"id":"x"}]})", false,
         HttpError::None, false},
        {"timeout", 0, "", false, HttpError::Timeout, false},
        {"other origin", 0, "", false, HttpError::Redirect, false},
        {"store refuses", 200, fileText("2027-01-02"), true, HttpError::None, false},
        {"deep", 200, std::string(100000, '[') + std::string(100000, ']'), false, HttpError::None,
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Layer l;
        MetaController& layer = l.start();
        const std::size_t itemsBefore = layer.items().size();
        // Writes are refused only while the reply is handled, after start has saved the wallet. A
        // file that cannot be stored must not come into force either, so memory and store keep the
        // same edition.
        l.store.refuse = c.refuseWrite;
        l.http.answer(c.status, c.body, c.error);
        l.store.refuse = false;
        EXPECT_EQ(layer.file().updated, c.taken ? "2027-01-02" : "2026-11-28");
        EXPECT_EQ(l.store.entries.count("orvane.seasons"), c.taken ? 1u : 0u);
        EXPECT_EQ(layer.season()->season.id, c.taken ? "festival" : "newyear");
        // The list of looks is rebuilt from the new file: 19 in place of the 83 that the built-in
        // seasons give.
        EXPECT_EQ(layer.items().size(), c.taken ? 8u + 8u + 3u : itemsBefore);
        EXPECT_TRUE(l.surface.toasts.empty()) << "silent either way";
        if (c.taken) {
            EXPECT_EQ(layer.colours().base, "#102030");
            EXPECT_EQ(parseSeasonsFile(l.store.entries.at("orvane.seasons"))->updated,
                      "2027-01-02");
        }
    }
}

TEST(MetaController, AStoredFileWithoutARealEditionGivesWayToRealOnes) {
    // A device that stored such a file before: the built-in file is in force at start, and
    // the next real edition from the service replaces the stored copy.
    Layer l;
    // As text "zzzz" sorts after any date, so a plain text comparison would keep every real
    // edition out for good.
    l.store.entries["orvane.seasons"] = fileText("zzzz", "stuck");
    MetaController& layer = l.start();
    EXPECT_EQ(layer.file().updated, "2026-11-28");
    EXPECT_EQ(layer.season()->season.id, "newyear");
    l.http.answer(200, fileText("2027-01-02"));
    EXPECT_EQ(layer.file().updated, "2027-01-02");
    EXPECT_EQ(layer.season()->season.id, "festival");
    EXPECT_EQ(parseSeasonsFile(l.store.entries.at("orvane.seasons"))->updated, "2027-01-02");
}

TEST(MetaController, AReplyAfterTheLayerIsGoneIsDropped) {
    Layer l;
    l.start();
    l.controller.reset();
    l.http.answer(200, fileText("2027-01-02"));
    EXPECT_EQ(l.store.entries.count("orvane.seasons"), 0u);
}

TEST(MetaController, HooksRunAtTheirMomentsAndDebugModeKeepsTheNetworkQuiet) {
    for (const bool debug : {false, true}) {
        SCOPED_TRACE(debug ? "debug" : "normal");
        Layer l;
        // The stored value is "0" and debug mode is still expected, so a value of "0" does not
        // switch it off.
        if (debug) l.store.entries["orvane.anything.debug"] = "0";
        int syncs = 0, checks = 0;
        std::vector<std::string> hellos;
        MetaController& layer =
            l.start({[&](MetaController&) { ++syncs; },
                     [&](MetaController& m) {
                         ++checks;
                         m.setUpdateStatus("latest");
                     },
                     [&](MetaController&, const std::string& game) { hellos.push_back(game); }});
        EXPECT_EQ(layer.debugMode(), debug);
        EXPECT_EQ(syncs, 1);
        EXPECT_EQ(l.http.requests.size(), debug ? 0u : 1u);
        // The update check is due 2500 ms after start: not yet at 2499, then on the next
        // millisecond. In debug mode it does not come at all.
        l.scheduler.advance(2499);
        EXPECT_EQ(checks, 0);
        l.scheduler.advance(1);
        EXPECT_EQ(checks, debug ? 0 : 1);
        EXPECT_EQ(layer.updateStatus(), debug ? "" : "latest");
        layer.helloPing("hollmar");
        // The hello hook runs once, for the call just above and not for start, and does so in
        // debug mode too.
        EXPECT_EQ(hellos, std::vector<std::string>{"hollmar"});
    }
    // Without hooks nothing is scheduled and nothing breaks.
    Layer l;
    l.start();
    // No timer is set for an update check that has no hook, and the ping below must pass over its
    // unset hook.
    EXPECT_EQ(l.scheduler.pending(), 0u);
    l.controller->helloPing("hollmar");
}

TEST(MetaController, PointsShowOneRewardToastPerNewlyReachedTier) {
    Layer l("2027-06-15");  // Summer: tiers at 10, 25, 45 ...
    MetaController& layer = l.start();
    // One point short of the first tier at 10.
    layer.points(9);
    EXPECT_TRUE(l.surface.toasts.empty());
    layer.points(40);  // passes 10, 25 and 45 at once
    EXPECT_EQ(l.surface.toasts,
              std::vector<std::string>{"Summer reward ready! Open the season to claim it."});
    layer.points(5);  // no new tier
    EXPECT_EQ(l.surface.toasts.size(), 1u);
    // Zero and negative amounts leave the total alone: 9 + 40 + 5 = 54.
    layer.points(0);
    layer.points(-3);
    EXPECT_EQ(l.wallet()["seasons"]["summer-2027"]["pts"], 54);
    // Claiming leaves fewer rewards waiting; reaching the next tier toasts again.
    Wallet& wallet = *layer.wallet();
    // Empties the list of waiting rewards, free and premium, so that the next toast cannot be owed
    // to one left over from before.
    for (const ClaimRef& r : wallet.claimable("summer-2027", layer.track()))
        wallet.claim("summer-2027", layer.track(), r.i, r.premium);
    layer.points(16);  // 70
    EXPECT_EQ(l.surface.toasts.size(), 2u);
}

TEST(MetaController, DebugCommandsDescribeTheLayerAndMoveItsClock) {
    Layer l;
    l.store.entries["hollmar.debug"] = "1";
    MetaController& layer = l.start();
    std::map<std::string, LayerCommand> commands;
    // The registrar only files each command under its name, so the test can call them directly
    // without a debug channel.
    addLayerCommands([&](const std::string& name, LayerCommand c) { commands[name] = c; }, layer);
    ASSERT_EQ(commands.size(), 2u);

    // The spaces around the date are deliberate: the command has to accept it all the same.
    json state = commands["layer.setNow"]({{"cmd", "layer.setNow"}, {"arg", " 2027-01-03 "}});
    EXPECT_EQ(state["now"], "2027-01-03");
    EXPECT_EQ(state["updated"], "2026-11-28");
    // Both end days count towards the length: two in December and six in January make 8.
    EXPECT_EQ(state["season"],
              json::parse(R"({"id":"newyear","name":"New Year","key":"newyear-2026",
        "start":"2026-12-30","end":"2027-01-06","days":8,"daysLeft":4,"motif":"firework",
        "particles":"confetti"})"));
    EXPECT_EQ(state["next"], json::parse(R"({"id":"ramadan","name":"Ramadan","inDays":36})"));
    ASSERT_EQ(state["track"].size(), 10u);
    EXPECT_EQ(state["track"][0], json::parse(R"({"pts":3,"free":{"gems":20},"premium":null})"));
    EXPECT_EQ(
        state["track"][9],
        json::parse(
            R"({"pts":83,"free":{"item":"newyear-pieces"},"premium":{"item":"fx-newyear-gold"}})"));
    ASSERT_EQ(state["items"].size(), 83u);
    EXPECT_EQ(state["items"][0], "winter-board");
    EXPECT_EQ(state["items"][82], "fx-supporter");
    // The report carries the wallet just as it is stored.
    EXPECT_EQ(state["wallet"], l.wallet());

    state = commands["layer.setNow"]({{"arg", "2027-06-15"}});
    EXPECT_EQ(state["season"]["id"], "summer");
    EXPECT_EQ(state["next"], nullptr);
    // Moving the clock recomputes the season at once, so the colours have already changed to
    // Summer's.
    EXPECT_EQ(layer.colours().base, "#ffbf3c");
    // Both commands answer with the same report, so setting a date needs no second question.
    EXPECT_EQ(commands["layer.state"]({}), state);

    state = commands["layer.setNow"]({{"arg", "2032-02-29"}});
    // Without a season the field is null and the track an empty list; neither is left out of the
    // report.
    EXPECT_EQ(state["season"], nullptr);
    EXPECT_EQ(state["track"], json::array());

    // A day that does not exist, a word, a date without its padding zeros and an empty argument:
    // each gets an error in place of a report.
    for (const char* bad : {"2027-02-30", "tomorrow", "2027-1-3", ""}) {
        const json answer = commands["layer.setNow"]({{"arg", bad}});
        EXPECT_TRUE(answer.contains("error")) << bad;
    }
    EXPECT_EQ(layer.today(), "2032-02-29") << "a refused date changes nothing";
}

}  // namespace
}  // namespace hollmar::meta
