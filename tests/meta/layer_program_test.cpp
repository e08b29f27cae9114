// The rewards layer inside the real program (offscreen), driven through the debug channel.
#include <gtest/gtest.h>

#include "hollmar/platform/sqlite_key_value_store.h"
#include "test_program.h"

namespace hollmar {
namespace {

using nlohmann::json;
using testing::TestProgram;

TEST(LayerProgram, DebugCommandsShowTheSeasonAndTheStoredWalletSurvivesARestart) {
    TestProgram program;
    ASSERT_TRUE(program.valid());
    ASSERT_TRUE(program.storeDebugSwitch("1"));
    {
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
        EXPECT_EQ(state["season"]["key"], "newyear-2026");
        EXPECT_EQ(state["season"]["daysLeft"], 4);
        EXPECT_EQ(state["next"], json::parse(R"({"id":"ramadan","name":"Ramadan","inDays":36})"));
        ASSERT_EQ(state["track"].size(), 10u);
        EXPECT_EQ(state["track"][1]["premium"]["item"], "newyear-board-deluxe");
        ASSERT_EQ(state["items"].size(), 83u);
        EXPECT_EQ(state["items"][0], "winter-board");
        EXPECT_EQ(state["wallet"]["gems"], 345);
        EXPECT_EQ(
            state["wallet"]["inv"],
            json::parse(R"(["aurora-board","supporter-board","supporter-pieces","fx-supporter"])"));
        EXPECT_EQ(state["wallet"]["mystery"], json::parse(R"({"x":1})"));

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
    EXPECT_EQ(state["wallet"]["inv"].size(), 4u);
    EXPECT_EQ(state["wallet"]["mystery"], json::parse(R"({"x":1})"));
    EXPECT_EQ(state["items"].size(), 83u);
    EXPECT_NE(state["now"], "2027-01-03") << "the debug date does not outlive the run";
}

}  // namespace
}  // namespace hollmar
