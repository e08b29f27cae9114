// The debug channel's `press` and `screen` commands, called as the channel calls them.
#include <map>

#include "hollmar/screens/screens_commands.h"
#include "screens_fixture.h"

namespace hollmar::testing {
namespace {

// SetUp builds the screens first, because the registration takes *screens. The lambda stores each
// handler under its name, so the tests call the same handlers the channel would get.
class CommandsTest : public ScreensTest {
  protected:
    void SetUp() override {
        make();
        addScreensCommands(
            [this](const std::string& name, ScreensCommand handler) { commands[name] = handler; },
            *screens);
    }
    // The short form of a request line: "press lvl 3".
    nlohmann::json run(const std::string& name, const std::string& arg = {}) {
        // An empty arg leaves the key out of the request, so run("press", "") sends no "arg" at
        // all. at() throws for a name nobody registered instead of calling an empty handler.
        nlohmann::json request = {{"cmd", name}};
        if (!arg.empty()) request["arg"] = arg;
        return commands.at(name)(request);
    }
    std::map<std::string, ScreensCommand> commands;
};

TEST_F(CommandsTest, PressWorksTheScreenShownNow) {
    screens->showMenu("");
    nlohmann::json s = run("screen");
    EXPECT_EQ(s["screen"], "menu");
    EXPECT_EQ(s["hud"], false);
    EXPECT_EQ(s["texts"][0], "a orvane game");
    bool hasSetup = false;
    // Searched by action, not by index, so the menu may change its order without breaking the
    // test.
    for (const auto& c : s["controls"])
        hasSetup |= c["action"] == "setup" && c["text"] == "Play the computer";
    EXPECT_TRUE(hasSetup);

    EXPECT_TRUE(run("press", "setup").contains("pressed"));
    EXPECT_EQ(screens->screen(), QtScreens::Screen::Setup);
    const nlohmann::json pressed = run("press", "lvl 3");
    EXPECT_EQ(pressed["pressed"]["text"], "Club player");
    EXPECT_EQ(screens->level(), 3);
    // The long form names the argument apart.
    commands.at("press")({{"cmd", "press"}, {"action", "color"}, {"argument", "1"}});
    EXPECT_EQ(screens->color(), 1);
    // Three presses leave an unlock and a sound each; the two `screen` style reads of state add
    // nothing.
    EXPECT_EQ(calls(), (std::vector<std::string>{"unlock", "sound:ui", "unlock", "sound:ui",
                                                 "unlock", "sound:ui"}));

    // Controls of other screens are not there to press.
    log.clear();
    // Setup is still shown: "lvl 9" has the right action but a level past the last one, 7, and ""
    // sends a request without an argument.
    for (const char* line : {"resume", "lvl 9", "undo", "", "puzzle 0:0"})
        EXPECT_TRUE(run("press", line).contains("error")) << line;
    EXPECT_TRUE(calls().empty());
}

TEST_F(CommandsTest, PressRefusesDisabledControlsAndScreenDescribesTheHud) {
    screens->showHud("vs Rookie", "ai");
    HudInfo info;
    info.status = "Rookie is thinking…";
    info.topName = "Rookie";
    info.bottomName = "You";
    info.bottomCaptures = {1};
    info.material = 1;
    screens->updateHud(info);
    // The HUD does have an undo button here, so the error must say "disabled"; a missing control
    // would not prove the refusal.
    const nlohmann::json refused = run("press", "undo");
    ASSERT_TRUE(refused.contains("error"));
    EXPECT_NE(refused["error"].get<std::string>().find("disabled"), std::string::npos);
    EXPECT_TRUE(calls().empty());

    const nlohmann::json s = run("screen");
    EXPECT_EQ(s["screen"], "none");
    EXPECT_EQ(s["hud"], true);
    EXPECT_EQ(s["hudState"]["title"], "vs Rookie");
    EXPECT_EQ(s["hudState"]["status"], "Rookie is thinking…");
    EXPECT_EQ(s["hudState"]["top"]["thinking"], true);
    EXPECT_EQ(s["hudState"]["bottom"]["captures"], nlohmann::json::array({1}));
    EXPECT_EQ(s["hudState"]["undo"]["enabled"], false);
    // A material lead of 1 reads "+1". The fixed index also pins the order in which the HUD's
    // texts are listed.
    EXPECT_EQ(s["texts"][4], "+1");

    EXPECT_TRUE(run("press", "hint").contains("pressed"));
    EXPECT_TRUE(run("press", "pause").contains("pressed"));
    EXPECT_EQ(run("screen")["screen"], "pause");
    // The HUD's buttons lie under the pause screen now.
    EXPECT_TRUE(run("press", "hint").contains("error"));

    // The handlers in `commands` outlive the screens, so they must notice that the object is gone
    // and answer with an error.
    screens.reset();
    EXPECT_TRUE(run("screen").contains("error"));
}

}  // namespace
}  // namespace hollmar::testing
