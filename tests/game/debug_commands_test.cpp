// The controller's debug channel commands, driven as the channel hands them over.
#include "hollmar/game/debug_commands.h"

#include <map>

#include "controller_fixture.h"

namespace hollmar::testing {
namespace {

class DebugCommandsTest : public ControllerTest {
  protected:
    void SetUp() override {
        startUp();
        // The commands act on a live controller, so start-up must come first. Handlers go into a
        // map that the test calls directly.
        addGameCommands([this](const std::string& name, GameCommand h) { commands[name] = h; },
                        *game);
    }
    // An unregistered name makes at() throw, so a missing command fails the test instead of adding
    // an empty handler.
    nlohmann::json run(const std::string& cmd, const std::string& arg = "") {
        return commands.at(cmd)({{"cmd", cmd}, {"arg", arg}});
    }
    std::map<std::string, GameCommand> commands;
};

TEST_F(DebugCommandsTest, StartMoveAndState) {
    EXPECT_EQ(run("state")["state"]["onBoard"], false);
    auto answer = run("start", "ai club player black");
    ASSERT_FALSE(answer.contains("error")) << answer.dump();
    EXPECT_EQ(answer["state"]["level"], 3);
    EXPECT_EQ(answer["state"]["humanSide"], 8);
    EXPECT_EQ(answer["state"]["status"], "");

    // The computer asks after 400 ms and its move shows 450 ms after the request, hence 850. The
    // script holds one move, so the next request waits for answer().
    engine->script = {"e2e4"};
    scheduler.advance(850);
    answer = run("move", "e7e5");
    ASSERT_EQ(answer["made"], "e7e5") << answer.dump();
    EXPECT_EQ(answer["state"]["moves"], (nlohmann::json{"e2e4", "e7e5"}));
    EXPECT_EQ(answer["state"]["undoEnabled"], true);

    // Refusals: not the player's turn, illegal, malformed, unknown start options.
    EXPECT_EQ(run("move", "d7d5")["error"], "cannot pick up d7 now");
    // The request goes out 250 ms after the player's move, and the reply is held for another 450
    // ms. Until it is played, a black move is refused at pick-up and never reaches the legality
    // check below.
    scheduler.advance(250);
    engine->answer("g1f3");
    scheduler.advance(450);
    EXPECT_EQ(run("move", "e8e6")["error"], "not a legal move: e8e6");
    EXPECT_EQ(view().selected, -1);
    EXPECT_TRUE(run("move", "e5")["error"].is_string());
    // "aA" makes index 256, which the 0x88 test alone takes for a board square.
    EXPECT_EQ(run("move", "aAa1")["error"], "not a square pair: aAa1");
    EXPECT_TRUE(run("start", "ai grandmaster white")["error"].is_string());
    EXPECT_TRUE(run("start", "ai 3 purple")["error"].is_string());

    // The refused starts left the game as it was: of e2e4, e7e5, g1f3 the take-back drops the last
    // two.
    answer = run("undo");
    EXPECT_EQ(answer["state"]["moves"], (nlohmann::json{"e2e4"}));
    answer = run("resign");
    EXPECT_EQ(answer["state"]["ended"], true);
    EXPECT_EQ(answer["state"]["status"], "Game over");
    EXPECT_EQ(run("menu")["state"]["onBoard"], false);
}

TEST_F(DebugCommandsTest, PromotionThroughTheChooserAndHint) {
    run("start", "friend");
    game->resetPlay("4k3/1P5p/8/8/8/8/7P/4K3 w - - 0 1");
    // Without a promotion letter the move stays pending, and promote(4) below completes it as
    // b7b8r.
    auto answer = run("move", "b7b8");
    EXPECT_EQ(answer["promotion"], "waiting");
    EXPECT_EQ(answer["state"]["promotionWaiting"], true);
    EXPECT_TRUE(run("move", "e1e2")["error"].is_string());  // the chooser waits
    game->promote(4);
    EXPECT_EQ(run("state")["state"]["moves"], (nlohmann::json{"b7b8r"}));

    game->resetPlay("4k3/1P5p/8/8/8/8/7P/4K3 w - - 0 1");
    // With the letter given, the same move completes in one command.
    answer = run("move", "b7b8n");
    EXPECT_EQ(answer["made"], "b7b8n");

    answer = run("hint");
    // Busy lasts until the engine answers; e8f8 is legal for Black here, so it becomes the hint.
    EXPECT_EQ(answer["state"]["busy"], true);
    engine->answer("e8f8");
    EXPECT_EQ(run("state")["state"]["hint"], (nlohmann::json{"e8", "f8"}));
}

}  // namespace
}  // namespace hollmar::testing
