// The result table, season points, sounds and HUD texts of a game's end and of play.
#include "hollmar/game/game_end.h"

#include <gtest/gtest.h>

#include <string>

#include "hollmar/engine/levels.h"

namespace hollmar {
namespace {

// Calls the functions behind a game's end and the HUD directly and compares what they return, with
// no controller, clock or board involved. The result table feeds its rows to gameOutcome and
// checks seven fields of each answer. The HUD tests change a HudFacts step by step without
// resetting it, so they also fix which fact wins when several hold. The two constants are the side
// values passed in, white 0 and black 8.
constexpr int W = 0;
constexpr int B = 8;

// The first five fields are the input of gameOutcome and the rest its expected answer. In a
// checkmate row sideToMove is the mated side, so B to move with humanSide W is a win for the
// player.
struct OutcomeRow {
    const char* mode;
    const char* reason;
    int sideToMove;
    int humanSide;
    int level;
    const char* title;
    const char* sub;
    bool win;
    // Kept apart from win: a mate between two players shows a win but must leave the level
    // statistics alone, hence true with None.
    LevelStat stat;
    int points;
    const char* sound;
    int delay;
};

TEST(GameOutcome, ResultTable) {
    const OutcomeRow rows[] = {
        // The computer is mated: the player wins, 6 + level points.
        {"ai", "checkmate", B, W, 0, "You win!", "You beat Rookie.", true, LevelStat::Win, 6, "win",
         1100},
        {"ai", "checkmate", W, B, 7, "You win!", "You beat Champion.", true, LevelStat::Win, 13,
         "win", 1100},
        // The player is mated.
        {"ai", "checkmate", B, B, 2, "Checkmate", "Casual wins this time.", false, LevelStat::Loss,
         3, "lose", 1100},
        {"ai", "resign-human", W, W, 3, "You resigned", "Club player wins.", false, LevelStat::Loss,
         2, "lose", 100},
        {"ai", "stalemate", W, W, 1, "Draw", "Stalemate", false, LevelStat::Draw, 4, "ui", 1100},
        {"ai", "fifty", B, W, 1, "Draw", "50 moves without a capture or pawn move", false,
         LevelStat::Draw, 4, "ui", 1100},
        {"ai", "repetition", W, W, 1, "Draw", "The same position three times", false,
         LevelStat::Draw, 4, "ui", 1100},
        {"ai", "material", W, W, 1, "Draw", "Not enough pieces to checkmate", false,
         LevelStat::Draw, 4, "ui", 1100},
        {"ai", "something-else", W, W, 1, "Draw", "Draw", false, LevelStat::Draw, 4, "ui", 1100},
        // Two players: a mate is always a win on the result screen; no statistics.
        {"friend", "checkmate", B, W, 1, "White wins!", "Checkmate", true, LevelStat::None, 3,
         "win", 1100},
        {"friend", "checkmate", W, W, 1, "Black wins!", "Checkmate", true, LevelStat::None, 3,
         "win", 1100},
        {"friend", "resign-side", W, W, 1, "Black wins!", "White resigned.", false, LevelStat::None,
         3, "lose", 100},
        {"friend", "resign-side", B, W, 1, "White wins!", "Black resigned.", false, LevelStat::None,
         3, "lose", 100},
        {"friend", "stalemate", W, W, 1, "Draw", "Stalemate", false, LevelStat::None, 3, "ui",
         1100},
    };
    for (const OutcomeRow& r : rows) {
        SCOPED_TRACE(std::string(r.mode) + " " + r.reason);
        const GameOutcome out = gameOutcome(r.mode, r.reason, r.sideToMove, r.humanSide, r.level,
                                            std::string(LEVELS[r.level].name));
        EXPECT_EQ(out.title, r.title);
        EXPECT_EQ(out.sub, r.sub);
        EXPECT_EQ(out.win, r.win);
        EXPECT_EQ(out.stat, r.stat);
        EXPECT_EQ(out.points, r.points);
        EXPECT_EQ(out.sound, r.sound);
        EXPECT_EQ(out.resultDelayMs, r.delay);
    }
}

TEST(HudText, StatusLines) {
    auto facts = [](const char* mode) {
        HudFacts f;
        f.mode = mode;
        f.levelName = "Strong";
        return f;
    };
    HudFacts f = facts("ai");
    EXPECT_EQ(hudStatus(f), "Your move");
    f.inCheck = true;
    EXPECT_EQ(hudStatus(f), "Check! Your move");
    f.sideToMove = B;  // the computer to move, not yet thinking
    EXPECT_EQ(hudStatus(f), "");
    f.thinking = true;
    EXPECT_EQ(hudStatus(f), "Strong is thinking…");
    // thinking and inCheck are both still set here, so the end of the game has to take precedence
    // over them.
    f.ended = true;
    EXPECT_EQ(hudStatus(f), "Game over");

    f = facts("friend");
    f.sideToMove = B;
    EXPECT_EQ(hudStatus(f), "Black to move");
    f.inCheck = true;
    EXPECT_EQ(hudStatus(f), "Black to move · check!");
    f.ended = true;
    EXPECT_EQ(hudStatus(f), "Game over");

    f = facts("daily");
    f.humanSide = B;
    f.mateLeft = 2;
    // The text names the solver's side from humanSide; sideToMove still has its default value at
    // this point.
    EXPECT_EQ(hudStatus(f), "Black to move · mate in 2");
    f.busy = true;
    EXPECT_EQ(hudStatus(f), "…");
    f.ended = true;
    EXPECT_EQ(hudStatus(f), "Solved!");
}

// Each pair is the top name, then the bottom name. Flipping swaps both for two players; in a
// puzzle it changes just the top one, because the solver stays at the bottom, and against the
// computer it changes nothing.
TEST(HudText, BarNamesFollowTheBoardForTwoPlayersOnly) {
    using P = std::pair<std::string, std::string>;
    EXPECT_EQ(barNames("ai", false, "Rookie"), (P{"Rookie", "You"}));
    EXPECT_EQ(barNames("ai", true, "Rookie"), (P{"Rookie", "You"}));
    EXPECT_EQ(barNames("friend", false, "Rookie"), (P{"Black", "White"}));
    EXPECT_EQ(barNames("friend", true, "Rookie"), (P{"White", "Black"}));
    EXPECT_EQ(barNames("puzzle", false, "Rookie"), (P{"Black", "You"}));
    EXPECT_EQ(barNames("daily", true, "Rookie"), (P{"White", "You"}));
}

TEST(HudText, UndoRuleAndMaterial) {
    // Against the computer as black, the computer's opening move alone cannot be taken back.
    EXPECT_FALSE(undoEnabled("ai", false, 1, B));
    // Two half-moves are enough for black: the computer's opening move and the player's answer to
    // it.
    EXPECT_TRUE(undoEnabled("ai", false, 2, B));
    EXPECT_FALSE(undoEnabled("ai", false, 0, W));
    EXPECT_TRUE(undoEnabled("ai", false, 1, W));
    EXPECT_FALSE(undoEnabled("ai", true, 5, W));
    EXPECT_FALSE(undoEnabled("friend", false, 0, W));
    EXPECT_TRUE(undoEnabled("friend", false, 1, W));
    EXPECT_FALSE(undoEnabled("puzzle", false, 3, W));

    // The numbers are piece codes, not values: queen 9, rook 5, bishop 3, knight 3 and pawn 1 add
    // up to 21.
    EXPECT_EQ(materialOf({5, 4, 3, 2, 1}), 21);
    EXPECT_EQ(materialOf({}), 0);
}

TEST(HudText, ResumeText) {
    EXPECT_EQ(resumeText("ai", "Master", 0), "vs Master · move 1");
    // The count is in half-moves and the text shows the full move being played: 3 / 2 + 1 = 2,
    // while 0 and 1 both give move 1.
    EXPECT_EQ(resumeText("ai", "Master", 3), "vs Master · move 2");
    EXPECT_EQ(resumeText("friend", "Master", 1), "Two players · move 1");
}

}  // namespace
}  // namespace hollmar
