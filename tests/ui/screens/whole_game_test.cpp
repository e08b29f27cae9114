// The whole game played from the main menu in the real program, as a player would, through
// the debug control channel on the offscreen platform: a game against "Rookie" to its end,
// "Play again", a solved "Mate in 1" and the next puzzle, the daily puzzle, Boards and
// Settings. A screenshot is written at every step (HOLLMAR_SHOTS names the folder).
#include <gtest/gtest.h>

#include <QDir>
#include <QTest>
#include <memory>

#include "hollmar/game/puzzles.h"
#include "hollmar/engine/engine.h"
#include "test_program.h"

namespace hollmar {
namespace {

using json = nlohmann::json;

bool contains(const json& list, const std::string& text) {
    for (const auto& item : list)
        if (item == text) return true;
    return false;
}

class WholeGame : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(program_.startWithChannel(30000, QProcess::ForwardedErrorChannel))
            << "no debug channel at " << program_.socketName().toStdString();
        shots_ = QDir(qEnvironmentVariableIsEmpty("HOLLMAR_SHOTS")
                          ? QStringLiteral(HOLLMAR_SHOTS_DEFAULT)
                          : qEnvironmentVariable("HOLLMAR_SHOTS"));
        shots_.removeRecursively();
        ASSERT_TRUE(shots_.mkpath("."));
        engine_ = std::make_unique<Engine>();
    }
    void TearDown() override { program_.stop(); }

    json ask(const std::string& line) {
        json answer = program_.ask(line);
        if (answer.is_null()) return {{"ok", false}, {"error", "no answer to " + line}};
        return answer;
    }
    json screen() { return ask("screen"); }
    json state() { return ask("state")["state"]; }

    void press(const std::string& what) {
        const json answer = ask("press " + what);
        ASSERT_EQ(answer["ok"], true) << what << ": " << answer.dump();
    }
    // Waits until `screen` names the screen (or "hud" for the HUD with no panel over it).
    void waitFor(const std::string& name, int ms = 10000) {
        json last;
        const bool seen = QTest::qWaitFor(
            [&] {
                last = screen();
                return name == "hud" ? last["screen"] == "none" && last["hud"] == true
                                     : last["screen"] == name;
            },
            ms);
        ASSERT_TRUE(seen) << "waiting for " << name << ", shown: " << last.dump();
    }
    // A screenshot named after the step, once animations have settled.
    void shot(const std::string& name) {
        QTest::qWait(450);
        const std::string path =
            shots_
                .filePath(QStringLiteral("%1_").arg(++step_, 2, 10, QChar('0')) +
                          QString::fromStdString(name) + ".png")
                .toStdString();
        const json answer = ask(json{{"cmd", "screenshot"}, {"arg", path}}.dump());
        EXPECT_EQ(answer["ok"], true) << answer.dump();
    }

    // The move the player makes in the play's position: the engine's best within the time.
    std::string bestMove(const std::string& fen, int ms) {
        Position position(fen);
        ThinkOptions options;
        options.timeMs = ms;
        return Position::uci(engine_->think(position, options).move);
    }
    // Waits until the play is over or it is the player's turn with nothing pending.
    json awaitTurn() {
        json s;
        const bool turn = QTest::qWaitFor(
            [&] {
                s = state();
                if (s["ended"] == true) return true;
                const std::string fen = s["fen"];
                const int side = fen.find(" w ") != std::string::npos ? 0 : 8;
                return side == s["humanSide"] && s["thinking"] == false && s["busy"] == false;
            },
            20000);
        EXPECT_TRUE(turn) << "still waiting for the player's turn: " << s.dump();
        return s;
    }
    // Plays the player's side with the engine until the play ends. A promotion goes through
    // the chooser, pressed like the player presses it.
    int playToTheEnd(int thinkMs, int maxMoves, const std::string& shotAt) {
        int made = 0;
        for (json s = awaitTurn(); s["ended"] == false && made < maxMoves; s = awaitTurn()) {
            const std::string move = bestMove(s["fen"], thinkMs);
            if (move.size() == 5) {
                const json waiting = ask("move " + move.substr(0, 4));
                EXPECT_EQ(waiting["promotion"], "waiting") << waiting.dump();
                waitFor("promotion");
                shot("promotion_chooser");
                const auto type = std::string("..nbrq").find(move[4]);  // n 2 ... q 5
                press("promo " + std::to_string(type));
            } else {
                const json answer = ask("move " + move);
                EXPECT_EQ(answer["ok"], true) << move << ": " << answer.dump();
            }
            if (++made == 6 && !shotAt.empty()) shot(shotAt);
        }
        return made;
    }

    testing::TestProgram program_;
    QDir shots_;
    int step_ = 0;
    std::unique_ptr<Engine> engine_;
};

TEST_F(WholeGame, FromTheMenuThroughAGamePuzzlesBoardsAndSettings) {
    // The main menu of a first start: nothing to continue, the computer in gold.
    waitFor("menu", 20000);
    json s = screen();
    EXPECT_FALSE(contains(s["texts"], "Continue"));
    EXPECT_TRUE(contains(s["texts"], "0 / 523 solved"));
    shot("menu");

    // Setup: Rookie, white.
    press("setup");
    waitFor("setup");
    press("lvl 0");
    press("color 0");
    shot("setup_rookie_white");
    press("start");
    waitFor("hud");
    s = screen();
    EXPECT_EQ(s["hudState"]["title"], "vs Rookie");
    EXPECT_EQ(s["hudState"]["bottom"]["name"], "You");
    EXPECT_EQ(s["hudState"]["top"]["name"], "Rookie");
    shot("game_start");

    // A first move, a hint, and the pause screen in between.
    ASSERT_EQ(ask("move e2e4")["ok"], true);
    awaitTurn();
    press("hint");
    EXPECT_TRUE(QTest::qWaitFor([&] { return state().contains("hint"); }, 5000));
    shot("game_hint");
    press("pause");
    waitFor("pause");
    s = screen();
    EXPECT_TRUE(contains(s["texts"], "Resign"));
    shot("pause");
    press("close");
    waitFor("hud");

    // The rest of the game, the engine playing the player's side.
    const int made = playToTheEnd(150, 300, "game_middle");
    ASSERT_EQ(state()["ended"], true) << made << " moves made";
    shot("game_over_board");
    waitFor("result", 5000);
    s = screen();
    const std::string title = s["texts"][0];
    EXPECT_TRUE(title == "You win!" || title == "Checkmate" || title == "Draw") << title;
    EXPECT_TRUE(contains(s["texts"], "Play again"));
    EXPECT_TRUE(contains(s["texts"], "New game"));
    shot("result");

    // Play again: a new game at the same level, then back to the menu through Pause.
    press("again");
    waitFor("hud");
    EXPECT_EQ(screen()["hudState"]["title"], "vs Rookie");
    EXPECT_TRUE(state()["moves"].empty());
    shot("play_again");
    press("pause");
    waitFor("pause");
    press("menu");
    waitFor("menu");
    s = screen();
    EXPECT_TRUE(contains(s["texts"], title == "You win!" ? "1" : "0"));  // the wins pill
    shot("menu_after_game");

    // Puzzles: the first "Mate in 1", solved, then the next one.
    press("puzzles");
    waitFor("puzzles");
    shot("puzzles");
    press("puzzle 0:0");
    waitFor("hud");
    s = screen();
    EXPECT_EQ(s["hudState"]["title"], "Puzzle 1 · Mate in 1");
    EXPECT_EQ(s["hudState"]["undo"]["shown"], false);
    shot("puzzle_1");
    ASSERT_EQ(ask("move " + std::string(SETS[0][0].move))["ok"], true);
    waitFor("result", 5000);
    s = screen();
    EXPECT_EQ(s["texts"][0], "Checkmate! Solved");
    EXPECT_EQ(s["texts"][1], "Mate in 1 · puzzle 1");
    EXPECT_TRUE(contains(s["texts"], "Next puzzle"));
    EXPECT_TRUE(contains(s["texts"], "All puzzles"));
    shot("puzzle_1_solved");
    press("next");
    waitFor("hud");
    EXPECT_EQ(screen()["hudState"]["title"], "Puzzle 2 · Mate in 1");
    shot("puzzle_2");
    press("pause");
    waitFor("pause");
    s = screen();
    EXPECT_TRUE(contains(s["texts"], "Restart puzzle"));
    EXPECT_FALSE(contains(s["texts"], "Resign"));
    shot("pause_puzzle");
    press("menu");
    waitFor("menu");
    EXPECT_TRUE(contains(screen()["texts"], "1 / 523 solved"));

    // The daily puzzle, solved with the engine's help.
    press("daily");
    waitFor("hud");
    s = screen();
    const std::string dailyTitle = s["hudState"]["title"];
    EXPECT_EQ(dailyTitle.rfind("Daily puzzle · Mate in ", 0), 0u) << dailyTitle;
    shot("daily");
    playToTheEnd(2000, 10, "");
    waitFor("result", 5000);
    s = screen();
    EXPECT_EQ(s["texts"][0], "Checkmate! Solved");
    EXPECT_TRUE(contains(s["texts"], "Puzzles"));
    EXPECT_TRUE(contains(s["texts"], "All puzzles"));
    EXPECT_TRUE(contains(s["texts"], "Menu"));
    EXPECT_FALSE(contains(s["texts"], "Next puzzle"));
    shot("daily_solved");
    press("menu");
    waitFor("menu");
    EXPECT_TRUE(contains(screen()["texts"], "Solved today ✓"));
    shot("menu_daily_done");

    // Boards and Settings.
    press("themes");
    waitFor("themes");
    s = screen();
    EXPECT_TRUE(contains(s["texts"], "Solve 10 puzzles"));
    shot("boards");
    press("theme green");
    EXPECT_TRUE(contains(screen()["texts"], "In use"));
    press("menu");
    waitFor("menu");
    press("settings");
    waitFor("settings");
    shot("settings");
    press("toggle coords");
    press("reset");
    s = screen();
    EXPECT_TRUE(contains(s["texts"], "Tap again to erase everything"));
    shot("settings_reset_armed");
    // A control of another screen cannot be pressed.
    EXPECT_EQ(ask("press theme blue")["ok"], false);
}

}  // namespace
}  // namespace hollmar
