// The rewards layer inside the real program (offscreen), driven through the debug channel.
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include "hollmar/platform/sqlite_key_value_store.h"
#include "test_program.h"

namespace hollmar {
namespace {

using nlohmann::json;
using testing::TestProgram;

// Each half of the test starts the program on the same data folder. The first reads the season
// report at a set date, and the second shows what was written to disk and what was held only in
// memory.
TEST(LayerProgram, DebugCommandsShowTheSeasonAndTheStoredWalletSurvivesARestart) {
    TestProgram program;
    ASSERT_TRUE(program.valid());
    ASSERT_TRUE(program.storeDebugSwitch("1"));
    {
        // The inner scope ends the test's own use of the store before the program starts and opens
        // the same data. The seeded wallet has one look and a field the layer has no use for,
        // which must come through untouched.
        SqliteKeyValueStore store(program.dataFolder() / "store.sqlite3");
        ASSERT_TRUE(store.set("orvane.om.hollmar",
                              R"({"v":1,"gems":345,"inv":["aurora-board"],"mystery":{"x":1}})"));
    }
    program.start();
    {
        ASSERT_TRUE(program.openChannel());
        const json state = program.ask("layer.setNow 2027-01-03");
        ASSERT_EQ(state["ok"], true) << state.dump();
        EXPECT_EQ(state["now"], "2027-01-03");
        EXPECT_EQ(state["season"]["id"], "newyear");
        // The key takes the year in which the season began, so a date in January 2027 still
        // belongs to newyear-2026.
        EXPECT_EQ(state["season"]["key"], "newyear-2026");
        // Today counts as a day left: from 3 January to the last day, 6 January, that is 3, 4, 5
        // and 6.
        EXPECT_EQ(state["season"]["daysLeft"], 4);
        EXPECT_EQ(state["next"], json::parse(R"({"id":"ramadan","name":"Ramadan","inDays":36})"));
        ASSERT_EQ(state["track"].size(), 10u);
        EXPECT_EQ(state["track"][1]["premium"]["item"], "newyear-board-deluxe");
        ASSERT_EQ(state["items"].size(), 83u);
        EXPECT_EQ(state["items"][0], "winter-board");
        EXPECT_EQ(state["wallet"]["gems"], 345);
        // The seeded look stays first and the three supporter looks are added behind it.
        EXPECT_EQ(
            state["wallet"]["inv"],
            json::parse(R"(["aurora-board","supporter-board","supporter-pieces","fx-supporter"])"));
        EXPECT_EQ(state["wallet"]["mystery"], json::parse(R"({"x":1})"));

        // 30 February has the right form but is no real day. The command must refuse it and leave
        // the earlier date in force.
        const json refused = program.ask("layer.setNow 2027-02-30");
        EXPECT_EQ(refused["ok"], false);
        EXPECT_EQ(program.ask("layer.state")["now"], "2027-01-03");
    }
    program.stop();

    program.start();
    ASSERT_TRUE(program.openChannel());
    const json state = program.ask("layer.state");
    ASSERT_EQ(state["ok"], true) << state.dump();
    EXPECT_EQ(state["wallet"]["gems"], 345);
    // Still one seeded look and three supporter looks: the second start must not give the set
    // again.
    EXPECT_EQ(state["wallet"]["inv"].size(), 4u);
    EXPECT_EQ(state["wallet"]["mystery"], json::parse(R"({"x":1})"));
    EXPECT_EQ(state["items"].size(), 83u);
    EXPECT_NE(state["now"], "2027-01-03") << "the debug date does not outlive the run";
}

// Snow runs over the board only while the window can be seen: minimised or hidden it draws
// no frames until it is shown again; a desktop that asks for less motion gets no particles.
TEST(LayerProgram, TheEffectDrawsOnlyInASeenWindowAndNotUnderReducedMotion) {
    TestProgram program;
    ASSERT_TRUE(program.valid());
    // An empty folder of its own keeps the settings of whoever runs the test from deciding whether
    // motion is reduced. The second half writes its setting into the same folder.
    QTemporaryDir config;  // the desktop settings the program reads
    program.setEnv(QStringLiteral("XDG_CONFIG_HOME"), config.path());
    const auto frames = [&program] {
        const json fx = program.ask("layer.fx");
        return fx.value("frames", std::uint64_t(0));
    };
    // More frames drawn within a few seconds (the first ones may take a moment under load).
    const auto drawing = [&frames] {
        // The count is taken first and then polled, so this returns as soon as one new frame is
        // drawn and fails only after five seconds without any.
        const std::uint64_t before = frames();
        return QTest::qWaitFor([&] { return frames() > before; }, 5000);
    };
    ASSERT_TRUE(program.startWithChannel());
    ASSERT_EQ(program.ask("layer.setNow 2027-01-12")["season"]["id"], "winter");
    ASSERT_EQ(program.ask("start friend")["ok"], true);
    json fx = program.ask("layer.fx");
    EXPECT_EQ(fx["kind"], "snow");
    EXPECT_EQ(fx["reduceMotion"], false);
    EXPECT_TRUE(drawing());

    const struct {
        const char* how;
        // A minimised window still reports itself visible, while a hidden one is neither visible
        // nor minimised, so the effect has to stop for either state.
        bool visible, minimized;
    } away[] = {{"minimize", true, true}, {"hide", false, false}};
    for (const auto& a : away) {
        SCOPED_TRACE(a.how);
        const json w = program.ask(std::string("window ") + a.how);
        ASSERT_EQ(w["ok"], true) << w.dump();
        EXPECT_EQ(w["visible"], a.visible);
        EXPECT_EQ(w["minimized"], a.minimized);
        EXPECT_EQ(program.ask("layer.fx")["running"], false);
        // The baseline is read once the effect reports that it has stopped, so a frame drawn on
        // the way to minimising does not count against it.
        const std::uint64_t still = frames();
        QTest::qWait(400);  // two dozen frames' time
        EXPECT_EQ(frames(), still);

        const json shown = program.ask("window show");
        EXPECT_EQ(shown["visible"], true);
        EXPECT_EQ(shown["minimized"], false);
        EXPECT_EQ(program.ask("layer.fx")["running"], true);
        EXPECT_TRUE(drawing());
    }
    EXPECT_EQ(program.ask("window sideways")["ok"], false);
    program.stop();

    // KDE's setting for no animations; read once, when the particle layer is made.
    QFile kde(config.filePath(QStringLiteral("kdeglobals")));
    ASSERT_TRUE(kde.open(QIODevice::WriteOnly));
    kde.write("[KDE]\nAnimationDurationFactor=0\n");
    kde.close();
    ASSERT_TRUE(program.startWithChannel());
    // The debug date ended with the last run and is set again. The same date and game gave snow
    // above, so the missing effect below comes from the motion setting.
    ASSERT_EQ(program.ask("layer.setNow 2027-01-12")["season"]["id"], "winter");
    ASSERT_EQ(program.ask("start friend")["ok"], true);
    fx = program.ask("layer.fx");
    EXPECT_EQ(fx["reduceMotion"], true);
    EXPECT_EQ(fx["kind"], "none");
    EXPECT_EQ(fx["running"], false);
    QTest::qWait(400);
    EXPECT_EQ(frames(), 0u);
}

}  // namespace
}  // namespace hollmar
