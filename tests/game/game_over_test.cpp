// Games played to their end through the controller: statistics, season points, sounds,
// the HUD and the delayed result screen.
#include "controller_fixture.h"

namespace hollmar::testing {
namespace {

// Drives games through the controller with taps and virtual time, then looks at what reached the
// save record, the season points, the sound and the screens. A test starts with newAi or
// friendGame, or close to the end of a game with resumeFrom. Statistics, points and the sound
// belong to the end itself and are checked without waiting for the result, which appears only once
// scheduler.advance has covered its delay.
class GameOverTest : public ControllerTest {
  protected:
    void SetUp() override { startUp(); }
    // The stored game carries no moves, so play begins at the FEN itself and a mate can be one tap
    // away.
    void resumeFrom(const std::string& mode, int level, const std::string& fen) {
        game->save().game = StoredGame{mode, level, 0, fen, {}};
        game->resume();
    }
    // A level without an entry reads as all zeros. The fields count wins, losses and draws, in
    // that order.
    LevelRecord levelRecord(int level) {
        const SaveRecord s = saved();
        auto it = s.levels.find(level);
        return it == s.levels.end() ? LevelRecord{} : it->second;
    }
};

TEST_F(GameOverTest, BeatingTheChampion) {
    resumeFrom("ai", 7, "6k1/5ppp/8/8/8/8/5PPP/R5K1 w - - 0 1");
    tap("a1", "a8");
    EXPECT_TRUE(play().ended);
    EXPECT_EQ(screens->hud.status, "Game over");
    EXPECT_FALSE(screens->hud.undoEnabled);
    // 6 for the win plus 7 for the level.
    EXPECT_EQ(meta->pointsGiven, std::vector<int>{13});
    EXPECT_EQ(levelRecord(7), (LevelRecord{1, 0, 0}));
    EXPECT_FALSE(saved().game);
    EXPECT_EQ(sound->played.back(), "win");
    // One millisecond short of the 1100 ms delay nothing may show; the next one brings the result.
    scheduler.advance(1099);
    EXPECT_TRUE(screens->results.empty());
    scheduler.advance(1);
    ASSERT_EQ(screens->results.size(), 1u);
    EXPECT_EQ(screens->results[0], (ResultRecord{"You win!", "You beat Champion.", true}));
    EXPECT_TRUE(engine->requests.empty());  // no computer move after the end
    EXPECT_NE(view().pos, nullptr);         // the final position stays on the board
}

TEST_F(GameOverTest, TheComputerMatesThePlayer) {
    // Together with the taps these replies give the quickest possible mate: f2f3 e7e5, g2g4 d8h4.
    engine->script = {"e7e5", "d8h4"};
    game->newAi(2, 0);
    tap("f2", "f3");
    scheduler.advance(700);
    tap("g2", "g4");
    scheduler.advance(700);
    ASSERT_TRUE(play().ended);
    EXPECT_EQ(play().moves.back(), "d8h4");
    EXPECT_EQ(levelRecord(2), (LevelRecord{0, 1, 0}));
    EXPECT_EQ(meta->pointsGiven, std::vector<int>{3});
    EXPECT_EQ(sound->played.back(), "lose");
    scheduler.advance(1100);
    EXPECT_EQ(screens->results.at(0), (ResultRecord{"Checkmate", "Casual wins this time.", false}));
}

TEST_F(GameOverTest, ResigningAgainstTheComputer) {
    game->newAi(3, 1);
    // The player has black, so the computer's opening move is still pending when the game ends.
    game->resign();
    EXPECT_EQ(levelRecord(3), (LevelRecord{0, 1, 0}));
    EXPECT_EQ(meta->pointsGiven, std::vector<int>{2});
    EXPECT_EQ(sound->played.back(), "lose");
    scheduler.advance(99);
    EXPECT_TRUE(screens->results.empty());
    scheduler.advance(1);
    EXPECT_EQ(screens->results.at(0), (ResultRecord{"You resigned", "Club player wins.", false}));
    scheduler.advance(1000);
    EXPECT_TRUE(engine->requests.empty());  // its 400 ms opening move was dropped
}

TEST_F(GameOverTest, ThreefoldRepetitionAgainstTheComputer) {
    engine->script = {"g8f6", "f6g8", "g8f6", "f6g8"};
    game->newAi(1, 0);
    // The starting position already counts once, and each round of four half-moves brings it back:
    // twice after the first round, three times after the second, when the computer's knight
    // returns to g8.
    for (int i = 0; i < 2; ++i) {
        tap("g1", "f3");
        scheduler.advance(700);
        tap("f3", "g1");
        scheduler.advance(700);
    }
    ASSERT_TRUE(play().ended);
    EXPECT_EQ(levelRecord(1), (LevelRecord{0, 0, 1}));
    EXPECT_EQ(meta->pointsGiven, std::vector<int>{4});
    EXPECT_EQ(sound->played.back(), "ui");
    scheduler.advance(1100);
    EXPECT_EQ(screens->results.at(0).sub, "The same position three times");
}

TEST_F(GameOverTest, TwoPlayerEndsCountNoStatistics) {
    struct Row {
        const char* fen;
        const char* from;
        const char* to;
        ResultRecord result;
        const char* sound;
    };
    const Row rows[] = {
        {"7k/8/5QK1/8/8/8/8/8 w - - 0 1", "f6", "f7", {"Draw", "Stalemate", false}, "ui"},
        {"6k1/5ppp/8/8/8/8/5PPP/R5K1 w - - 0 1",
         "a1",
         "a8",
         {"White wins!", "Checkmate", true},
         "win"},
        {"r5k1/8/8/8/8/8/5PPP/6K1 b - - 0 1",
         "a8",
         "a1",
         {"Black wins!", "Checkmate", true},
         "win"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.fen);
        // The rows share one fixture, so entries left by the row before would upset the
        // single-entry checks below.
        meta->pointsGiven.clear();
        screens->results.clear();
        resumeFrom("friend", 1, row.fen);
        tap(row.from, row.to);
        EXPECT_EQ(screens->hud.status, "Game over");
        EXPECT_EQ(meta->pointsGiven, std::vector<int>{3});
        EXPECT_EQ(sound->played.back(), row.sound);
        scheduler.advance(1100);
        EXPECT_EQ(screens->results.at(0), row.result);
    }
    EXPECT_TRUE(saved().levels.empty());
}

TEST_F(GameOverTest, TwoPlayerResignationNamesTheSideToMove) {
    game->friendGame();
    game->resign();
    scheduler.advance(100);
    EXPECT_EQ(screens->results.at(0), (ResultRecord{"Black wins!", "White resigned.", false}));
    EXPECT_EQ(meta->pointsGiven, std::vector<int>{3});
}

TEST_F(GameOverTest, LeavingBeforeTheResultDropsIt) {
    game->newAi(0, 0);
    game->resign();
    // Leaving must cancel the result, which is due 100 ms after the resignation; waiting 2000 ms
    // would reveal it.
    game->menu();
    scheduler.advance(2000);
    EXPECT_TRUE(screens->results.empty());
}

TEST_F(GameOverTest, HudShowsCapturesMaterialAndNames) {
    // White has taken two rooks and a pawn, black a knight: +8 for the bottom (white) bar.
    resumeFrom("friend", 1, "1nbqkbn1/ppppppp1/8/8/8/8/PPPPPPPP/R1BQKBNR w KQ - 0 1");
    // With no moves in the stored game, the captures have to come from the pieces missing on the
    // board. Material is 5 + 5 + 1 - 3 = 8.
    EXPECT_EQ(screens->hud.bottomCaptures, (std::vector<int>{ROOK, ROOK, PAWN}));
    EXPECT_EQ(screens->hud.topCaptures, (std::vector<int>{KNIGHT}));
    EXPECT_EQ(screens->hud.material, 8);
    EXPECT_EQ(screens->hud.bottomName, "White");
    game->flip();
    EXPECT_EQ(screens->hud.bottomCaptures, (std::vector<int>{KNIGHT}));
    // The sign follows the bottom bar, which is now black's.
    EXPECT_EQ(screens->hud.material, -8);
    EXPECT_EQ(screens->hud.bottomName, "Black");

    game->friendGame();  // equal material
    EXPECT_EQ(screens->hud.material, 0);
    EXPECT_TRUE(screens->hud.topCaptures.empty());
}

}  // namespace
}  // namespace hollmar::testing
