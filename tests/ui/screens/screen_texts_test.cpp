/*
 * Checks the wording of the level line, the daily line and the rules text by calling the functions
 * directly on records filled in by hand, without a window. Table rows pair an input with its
 * expected line and flag. Texts are compared exactly, separators included, so a change of wording
 * has to be made here too.
 */
#include "hollmar/screens/screen_texts.h"

#include <gtest/gtest.h>

namespace hollmar {
namespace {

TEST(ScreenTexts, LevelLineShowsTheRecordOnceThereIsOneElseTheDescription) {
    SaveRecord save = defaultSave();
    // The order is won, lost, drawn. Draws are named only when there are any, so {2, 1, 0} ends
    // after "1 lost".
    save.levels[0] = {0, 0, 1};
    save.levels[1] = {2, 1, 0};
    save.levels[2] = {0, 0, 0};  // a record without any game reads as none
    save.levels[3] = {5, 4, 3};
    struct Row {
        int level;
        std::string line;
        bool won;
    } rows[] = {
        {0, "0 won · 0 lost · 1 drawn", false},
        {1, "2 won · 1 lost", true},
        {2, "Plays for fun", false},
        {3, "5 won · 4 lost · 3 drawn", true},
        {7, "The toughest", false},
    };
    for (const Row& r : rows) {
        EXPECT_EQ(levelLine(save, r.level), r.line) << r.level;
        EXPECT_EQ(levelWon(save, r.level), r.won) << r.level;
    }
    // Summed over all levels: 0 + 2 + 0 + 5.
    EXPECT_EQ(totalWins(save), 7);
}

TEST(ScreenTexts, DailyLineDependsOnTodayAndTheStreak) {
    struct Row {
        std::string last;
        int streak;
        std::string line;
        bool done;
    } rows[] = {
        {"", 0, "New every day", false},
        {"2026-03-09", 3, "3 day streak", false},
        {"2026-03-10", 4, "Solved today ✓", true},
        {"2026-03-10", 0, "Solved today ✓", true},
    };
    for (const Row& r : rows) {
        DailyRecord daily;
        daily.last = r.last;
        daily.streak = r.streak;
        // Today is passed in, so no clock is involved. A last date equal to it wins over the
        // streak, even a streak of 0.
        EXPECT_EQ(dailyLine(daily, "2026-03-10"), r.line) << r.last;
        EXPECT_EQ(dailyDone(daily, "2026-03-10"), r.done) << r.last;
    }
    DailyRecord never;
    EXPECT_FALSE(dailyDone(never, ""));  // an unknown date never counts as solved today
}

TEST(ScreenTexts, RunsAreJoinedBySpacesExceptBeforeACommaRun) {
    EXPECT_EQ(plainText(howIntro()),
              "Tap a piece to see where it can go (or drag it). Checkmate the other king to win: "
              "attack it so it has no escape.");
    EXPECT_EQ(plainText(howSpecial()),
              "Special moves: castling (king two squares toward a rook), en passant, and "
              "promotion. A game is drawn by stalemate, repetition, the 50-move rule or too "
              "little material.");
    const std::vector<Phrase> special = howSpecial();
    std::vector<std::string> bold;
    for (const Phrase& r : special)
        if (r.bold) bold.push_back(r.text);
    // Promotion is named in the text as well but is not bold.
    EXPECT_EQ(bold, (std::vector<std::string>{"castling", "en passant"}));

    const auto pieces = howPieces();
    // Stops here on a wrong count, because the lines below index into the list.
    ASSERT_EQ(pieces.size(), 6u);
    EXPECT_EQ(pieces[0].letter, 'k');
    EXPECT_EQ(pieces[0].runs.front().text, "King");
    EXPECT_TRUE(pieces[0].runs.front().bold);
    EXPECT_EQ(plainText(pieces[4].runs), "Knight jumps in an L shape and can hop over pieces.");
}

}  // namespace
}  // namespace hollmar
