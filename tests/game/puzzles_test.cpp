// The puzzle sets, puzzle ids, the daily pool and the daily choice.
#include "hollmar/game/puzzles.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace hollmar {
namespace {

// Compares FEN text and returns the place in the whole collection, or -1 when there is no match.
// The first match wins, so two records with the same FEN would both give the earlier index.
int collectionIndex(const Puzzle& p) {
    for (int i = 0; i < PUZZLE_COUNT; ++i)
        if (PUZZLES[i].fen == p.fen) return i;
    return -1;
}

// One record of seen indices spans all three sets, so this checks the order inside each set and
// also that the sets split the collection without gaps or repeats.
TEST(PuzzleSets, SortedByPieceCountKeepingCollectionOrderOnTies) {
    const int sizes[] = {180, 193, 150};
    std::set<int> seen;
    for (int set = 0; set < 3; ++set) {
        ASSERT_EQ(static_cast<int>(SETS[set].size()), sizes[set]) << SET_NAMES[set];
        int previousCount = 0;
        int previousIndex = -1;
        for (const Puzzle& p : SETS[set]) {
            EXPECT_EQ(p.n, set + 1) << p.fen;
            const int count = pieceCount(p.fen);
            const int index = collectionIndex(p);
            ASSERT_GE(index, 0) << p.fen;
            EXPECT_TRUE(seen.insert(index).second) << "listed twice: " << p.fen;
            EXPECT_GE(count, previousCount) << p.fen;
            // Equal piece counts must keep rising collection indices, as a stable sort gives. When
            // the count goes up the index may fall, so it is compared only on ties.
            if (count == previousCount) {
                EXPECT_GT(index, previousIndex) << p.fen;
            }
            previousCount = count;
            previousIndex = index;
        }
    }
    // The sizes add up to 180 + 193 + 150 = 523; with no index listed twice, reaching the full
    // count means no puzzle was left out.
    EXPECT_EQ(static_cast<int>(seen.size()), PUZZLE_COUNT);
}

TEST(PuzzleSets, KnownRecordsAtTheirPlaces) {
    struct Place {
        int set;
        int index;
        const char* fen;
        const char* move;
    };
    const Place places[] = {
        {0, 0, "8/8/p1r1p1R1/4p1P1/7P/3Pk3/8/4K3 b - - 4 53", "c6c1"},
        {1, 0, "3Q4/8/2R5/3p1p1p/8/6rk/2P2K2/2q5 b - - 3 63", "c1e3"},
        {2, 0, "8/2p1k3/8/4b3/2P4q/6N1/P5K1/6R1 b - - 9 63", "h4g3"},
        {2, 4, "8/3k4/1p2N1P1/p1p5/P1P5/1P2r3/3Kp3/8 b - - 0 64", "e2e1q"},
    };
    for (const Place& place : places) {
        const Puzzle& p = SETS[place.set][place.index];
        EXPECT_EQ(p.fen, place.fen) << puzzleId(place.set, place.index);
        EXPECT_EQ(p.move, place.move) << puzzleId(place.set, place.index);
    }
    EXPECT_EQ(pieceCount(SETS[0][0].fen), 10);
    EXPECT_EQ(pieceCount(SETS[2][0].fen), 9);
    EXPECT_EQ(pieceCount(SETS[2][4].fen), 12);
}

TEST(PuzzleSets, Names) {
    EXPECT_EQ(SET_NAMES[0], "Mate in 1");
    EXPECT_EQ(SET_NAMES[1], "Mate in 2");
    EXPECT_EQ(SET_NAMES[2], "Mate in 3");
}

TEST(PuzzleIds, SetNumberDashIndexFromZero) {
    EXPECT_EQ(puzzleId(0, 0), "1-0");
    EXPECT_EQ(puzzleId(1, 192), "2-192");
    EXPECT_EQ(puzzleId(2, 149), "3-149");
}

TEST(PuzzlePieces, CountsLettersOfTheBoardFieldOnly) {
    EXPECT_EQ(pieceCount("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1"), 32);
    // The castling field's letters are not pieces.
    EXPECT_EQ(pieceCount("r3k2r/8/8/8/8/8/8/R3K2R b KQkq - 0 1"), 6);
    EXPECT_EQ(pieceCount("8/8/8/8/8/8/8/8"), 0);
}

TEST(DailyPool, MateInTwoThenThreeThenOne) {
    ASSERT_EQ(static_cast<int>(DAILY_POOL.size()), PUZZLE_COUNT);
    for (int i = 0; i < PUZZLE_COUNT; ++i) {
        // Positions 0 to 192 come from the second set, 193 to 342 from the third and 343 to 522
        // from the first, so position 263 is SETS[2][70].
        const Puzzle& expected = i < 193   ? SETS[1][i]
                                 : i < 343 ? SETS[2][i - 193]
                                           : SETS[0][i - 343];
        EXPECT_EQ(DAILY_POOL[i].fen, expected.fen) << i;
    }
}

TEST(DailyIndex, Examples) {
    struct Row {
        const char* date;
        int index;
    };
    // Each day moves the index by 74, modulo 523, with 2026-01-01 at 0. The day before gives -74 +
    // 523 = 449, and 2027-06-09, 524 days later, wraps round to 74.
    const Row rows[] = {
        {"2026-01-01", 0},   {"2026-01-02", 74}, {"2026-01-03", 148}, {"2025-12-31", 449},
        {"2026-12-31", 263}, {"2027-06-09", 74}, {"2024-02-29", 480},  // 672 days before the epoch,
                                                                       // over a leap day
    };
    for (const Row& row : rows) EXPECT_EQ(dailyIndex(row.date), row.index) << row.date;
    // The examples land where the daily texts say: the first "Mate in 2", the 107th "Mate
    // in 1" and the 71st "Mate in 3".
    EXPECT_EQ(DAILY_POOL[dailyIndex("2026-01-01")].fen, SETS[1][0].fen);
    EXPECT_EQ(DAILY_POOL[dailyIndex("2025-12-31")].fen, SETS[0][106].fen);
    EXPECT_EQ(DAILY_POOL[dailyIndex("2026-12-31")].fen, SETS[2][70].fen);
}

TEST(DailyIndex, EveryPuzzleOnceIn523DaysAcrossMonthsAndYears) {
    std::set<int> seen;
    std::string day = "2027-05-01";  // walk backwards over a year end and a leap February
    // 523 days in a row give 523 different indices because 74 and 523 share no factor. The walk
    // also goes back past 2026-01-01, where the day offset is negative and the index must still be
    // in range.
    for (int i = 0; i < PUZZLE_COUNT; ++i) {
        const int index = dailyIndex(day);
        ASSERT_GE(index, 0) << day;
        ASSERT_LT(index, PUZZLE_COUNT) << day;
        seen.insert(index);
        const std::string before = dayBefore(day);
        // Adding PUZZLE_COUNT keeps the remainder from going negative: for 2026-01-01 it is (0 -
        // 449 + 523) % 523 = 74.
        EXPECT_EQ((index - dailyIndex(before) + PUZZLE_COUNT) % PUZZLE_COUNT, 74) << day;
        day = before;
    }
    EXPECT_EQ(static_cast<int>(seen.size()), PUZZLE_COUNT);
}

TEST(DailyIndex, TextThatIsNoDateCountsAsTheFirstDay) {
    // Read leniently, "2026/01/02" would give 74, so 0 shows that the slashes make it no date at
    // all.
    for (const char* text : {"", "2026-1-1", "2026/01/02", "yesterday", "2026-13-01"})
        EXPECT_EQ(dailyIndex(text), 0) << text;
}

TEST(DayBefore, CalendarEdges) {
    struct Row {
        const char* day;
        const char* before;
    };
    // The century rows pin the Gregorian rule: 2000 divides by 400 and has a 29 February, while
    // 2100 does not and has none.
    const Row rows[] = {
        {"2026-03-02", "2026-03-01"}, {"2026-03-01", "2026-02-28"},
        {"2024-03-01", "2024-02-29"}, {"2100-03-01", "2100-02-28"},
        {"2000-03-01", "2000-02-29"}, {"2026-01-01", "2025-12-31"},
        {"2026-05-01", "2026-04-30"}, {"not a day", ""},
    };
    for (const Row& row : rows) EXPECT_EQ(dayBefore(row.day), row.before) << row.day;
}

}  // namespace
}  // namespace hollmar
