/*
 * Checks how a save record is read from stored text, changed, reset and written back, using a
 * store held in memory so that exact text can be planted and compared. Loading turns the text into
 * a record and puts defaults where it cannot use what it finds, but leaves the entry alone; the
 * text is replaced when the record is written. Each test makes its own stores, so the tests share
 * only the constant default text and can run in any order.
 */
#include "hollmar/game/save_data.h"

#include <gtest/gtest.h>

#include <string>

#include "memory_store.h"

namespace hollmar {

using testing::MemoryStore;

// Failures show the record as its stored text.
void PrintTo(const SaveRecord& record, std::ostream* os) {
    *os << saveToText(record);
}

namespace {

// Compared byte for byte with what a write produces, so field order, spacing and each value
// matter. A new known field or a changed default must be entered here as well.
const std::string DEFAULT_TEXT =
    R"({"v":1,"levels":{},"solved":{},"daily":{"last":"","streak":0,"solved":0},)"
    R"("theme":"wood","games":0,"game":null,"lastLevel":1,"lastColor":0,)"
    R"("settings":{"sound":true,"music":false,"legal":true,"coords":true,"autoQueen":false,"flip":true}})";

TEST(SaveData, FirstStartGivesTheDefaultsAndWritesThemInFieldOrder) {
    MemoryStore store;
    SaveRecord save = loadSave(store);
    EXPECT_EQ(save, defaultSave());
    EXPECT_EQ(save.theme, "wood");
    EXPECT_TRUE(save.settings.sound);
    EXPECT_FALSE(save.settings.music);
    EXPECT_TRUE(save.settings.legal);
    EXPECT_TRUE(save.settings.coords);
    EXPECT_FALSE(save.settings.autoQueen);
    EXPECT_TRUE(save.settings.flip);
    EXPECT_EQ(solvedCount(save), 0);
    EXPECT_TRUE(store.entries.empty()) << "loading alone writes nothing";

    EXPECT_TRUE(writeSave(store, save));
    EXPECT_EQ(store.entries.at(SAVE_KEY), DEFAULT_TEXT);
}

TEST(SaveData, SettingsAndDailyAreMergedOverTheirDefaults) {
    MemoryStore store;
    // Each switch given here is the opposite of its default, so the checks cannot pass by falling
    // back. Only flip is left out, and daily is missing altogether.
    store.entries[SAVE_KEY] =
        R"({"theme":"slate","settings":{"sound":false,"music":true,"legal":false,"coords":false,"autoQueen":true}})";
    SaveRecord save = loadSave(store);
    EXPECT_TRUE(save.settings.flip) << "a switch missing from an old record takes its default";
    EXPECT_FALSE(save.settings.sound);
    EXPECT_TRUE(save.settings.music);
    EXPECT_FALSE(save.settings.legal);
    EXPECT_FALSE(save.settings.coords);
    EXPECT_TRUE(save.settings.autoQueen);
    EXPECT_EQ(save.theme, "slate");
    EXPECT_EQ(save.daily.last, "");
    EXPECT_EQ(save.daily.streak, 0);
    EXPECT_EQ(save.daily.solved, 0);

    // This replaces the whole entry, and the next load builds a new record from it alone. A daily
    // object with one field keeps it and gets defaults for the other two.
    store.entries[SAVE_KEY] = R"({"daily":{"streak":4}})";
    save = loadSave(store);
    EXPECT_EQ(save.daily.streak, 4);
    EXPECT_EQ(save.daily.last, "");
    EXPECT_EQ(save.daily.solved, 0);
}

TEST(SaveData, UnknownFieldsSurviveALoadAndAWriteAfterTheKnownOnes) {
    MemoryStore store;
    // Known fields in a scrambled order, unknown ones at the top level and inside settings
    // and daily.
    store.entries[SAVE_KEY] =
        R"({"zeta":{"deep":[1,2,{"x":null}]},"settings":{"volume":3,"flip":false},)"
        R"("games":7,"alpha":"kept","daily":{"best":9,"last":"2026-03-01","streak":2,"solved":5},)"
        R"("solved":{"1-4":1,"2-17":1},"v":1})";
    SaveRecord save = loadSave(store);
    EXPECT_EQ(save.games, 7);
    EXPECT_EQ(solvedCount(save), 2);
    EXPECT_FALSE(save.settings.flip);

    save.games += 1;
    ASSERT_TRUE(writeSave(store, save));
    // Unknown fields move behind the known ones of the same object: volume after flip, best after
    // solved. At the top level zeta stays ahead of alpha, so stored order is kept and names are
    // not sorted.
    EXPECT_EQ(
        store.entries.at(SAVE_KEY),
        R"({"v":1,"levels":{},"solved":{"1-4":1,"2-17":1},)"
        R"("daily":{"last":"2026-03-01","streak":2,"solved":5,"best":9},)"
        R"("theme":"wood","games":8,"game":null,"lastLevel":1,"lastColor":0,)"
        R"("settings":{"sound":true,"music":false,"legal":true,"coords":true,"autoQueen":false,"flip":false,"volume":3},)"
        R"("zeta":{"deep":[1,2,{"x":null}]},"alpha":"kept"})");
}

TEST(SaveData, ARecordWithProgressRoundTrips) {
    MemoryStore store;
    SaveRecord save = defaultSave();
    save.levels[0] = {1, 2, 3};
    save.levels[7] = {0, 5, 0};
    save.solved = {"1-1", "3-120"};
    save.daily.last = "2026-01-31";
    save.daily.streak = 3;
    save.daily.solved = 11;
    save.theme = "marble";
    save.games = 12;
    save.game = StoredGame{"ai",
                           4,
                           1,
                           "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
                           {"e2e4", "e7e5", "g1f3"}};
    save.lastLevel = 4;
    save.lastColor = 2;
    save.settings.music = true;
    ASSERT_TRUE(writeSave(store, save));
    EXPECT_EQ(loadSave(store), save);
    // A round trip alone would also pass if reading and writing shared the same wrong key names,
    // so the text is checked too. Level numbers become string keys, and {1, 2, 3} fills w, l and d
    // in that order.
    EXPECT_NE(store.entries.at(SAVE_KEY).find(R"("levels":{"0":{"w":1,"l":2,"d":3},"7":)"),
              std::string::npos);
}

TEST(SaveData, TextThatIsNotARecordGivesTheDefaultsAndStaysUntilTheNextWrite) {
    const std::string deep = std::string(100, '[') + std::string(100, ']');
    // Well-formed, with a readable theme, yet the nesting makes the load refuse the whole record:
    // theme must come back as "wood", not "slate".
    const std::string deepInField = R"({"theme":"slate","x":)" + deep + "}";
    // 2 << 20 is 2,097,152 letters, so here size alone is the ground for refusing valid JSON.
    const std::string oversized = R"({"theme":"slate","x":")" + std::string(2 << 20, 'a') + "\"}";
    const std::string texts[] = {
        "",         "not json", "{\"theme\":", "null",      "5",       "[1,2]",
        "\"text\"", "true",     deep,          deepInField, oversized, "{\"theme\":\"\xff\"}",
    };
    for (const std::string& text : texts) {
        SCOPED_TRACE(text.substr(0, 40));
        MemoryStore store;
        store.entries[SAVE_KEY] = text;
        EXPECT_EQ(loadSave(store), defaultSave());
        EXPECT_EQ(store.entries.at(SAVE_KEY), text) << "the bad text stays until a write";
        ASSERT_TRUE(writeSave(store, loadSave(store)));
        EXPECT_EQ(store.entries.at(SAVE_KEY), DEFAULT_TEXT);
    }

    // Nesting within the limit is an ordinary unknown field.
    MemoryStore store;
    // Forty arrays inside the object are accepted and the hundred above are not, so the limit lies
    // between; one entry in extra shows that the field was kept.
    store.entries[SAVE_KEY] = R"({"x":)" + std::string(40, '[') + std::string(40, ']') + "}";
    EXPECT_EQ(loadSave(store).extra.size(), 1u);
}

// Each stored field of the wrong kind (or out of range) reads as its default, so later code
// never meets a value it cannot use.
TEST(SaveData, FieldsOfTheWrongKindReadAsTheirDefaults) {
    struct Case {
        const char* stored;
        std::function<bool(const SaveRecord&)> holds;
    };
    // A number counts when it is whole and in the field's range, however it is written: games
    // reads 6.0 as 6, while -4 and 1e300 give the default 0.
    const Case cases[] = {
        {R"({"v":"one"})", [](const SaveRecord& s) { return s.v == 1; }},
        {R"({"theme":5})", [](const SaveRecord& s) { return s.theme == "wood"; }},
        {R"({"games":"3"})", [](const SaveRecord& s) { return s.games == 0; }},
        {R"({"games":1e300})", [](const SaveRecord& s) { return s.games == 0; }},
        {R"({"games":99999999999999})", [](const SaveRecord& s) { return s.games == 0; }},
        {R"({"games":-4})", [](const SaveRecord& s) { return s.games == 0; }},
        {R"({"games":6.0})", [](const SaveRecord& s) { return s.games == 6; }},
        {R"({"lastLevel":9})", [](const SaveRecord& s) { return s.lastLevel == 1; }},
        {R"({"lastLevel":2.5})", [](const SaveRecord& s) { return s.lastLevel == 1; }},
        {R"({"lastColor":-1})", [](const SaveRecord& s) { return s.lastColor == 0; }},
        {R"({"lastColor":2})", [](const SaveRecord& s) { return s.lastColor == 2; }},
        {R"({"settings":{"sound":"no","music":1}})",
         [](const SaveRecord& s) { return s.settings.sound && !s.settings.music; }},
        {R"({"settings":[false]})", [](const SaveRecord& s) { return s.settings == Settings{}; }},
        {R"({"daily":{"last":7,"streak":"2"}})",
         [](const SaveRecord& s) { return s.daily.last.empty() && s.daily.streak == 0; }},
        {R"({"levels":[1,2]})", [](const SaveRecord& s) { return s.levels.empty(); }},
        {R"({"levels":{"3":{"w":"x","l":2},"9":{"w":1},"a":{},"4":5}})",
         [](const SaveRecord& s) {
             // Of the four entries only "3" remains: "9" is out of range, "a" is no number and the
             // value of "4" is no object. Inside "3" the text for w reads as 0, l stays 2 and the
             // missing d is 0.
             return s.levels.size() == 1 && s.levels.at(3) == LevelRecord{0, 2, 0};
         }},
        {R"({"solved":[1,2,3]})", [](const SaveRecord& s) { return s.solved.empty(); }},
        {R"({"game":"e2e4"})", [](const SaveRecord& s) { return !s.game; }},
        {R"({"game":{"mode":"ai","fen":"x","moves":"e2e4"}})",
         [](const SaveRecord& s) { return !s.game; }},
        {R"({"game":{"mode":"ai","fen":"x","moves":["e2e4",5]}})",
         [](const SaveRecord& s) { return !s.game; }},
        {R"({"game":{"mode":"chess960","fen":"x","moves":[]}})",
         [](const SaveRecord& s) { return !s.game; }},
        {R"({"game":{"mode":"friend","level":12,"color":"b","fen":"x","moves":["e2e4"]}})",
         [](const SaveRecord& s) {
             // A bad level or color falls back to 1 or 0 and the game is kept. An unknown mode or
             // a bad move list, as in the cases above, drops the whole game.
             return s.game && s.game->level == 1 && s.game->color == 0 &&
                    s.game->moves == std::vector<std::string>{"e2e4"};
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        MemoryStore store;
        store.entries[SAVE_KEY] = c.stored;
        EXPECT_TRUE(c.holds(loadSave(store)));
    }
}

// Only unknown fields at the top level outlive a reset. The volume inside settings goes, since the
// record must then equal one with plain default settings.
TEST(SaveData, ResetSetsEveryKnownFieldToItsDefaultAndKeepsUnknownFields) {
    MemoryStore store;
    store.entries[SAVE_KEY] =
        R"({"games":3,"theme":"slate","levels":{"2":{"w":1,"l":0,"d":0}},"solved":{"1-1":1},)"
        R"("settings":{"music":true,"volume":2},"daily":{"streak":5},"other":[1]})";
    SaveRecord save = loadSave(store);
    resetProgress(save);

    SaveRecord expected = defaultSave();
    expected.extra["other"] = {1};
    EXPECT_EQ(save, expected);
    ASSERT_TRUE(writeSave(store, save));
    // Cuts the closing brace off the default text, then adds the unknown field and a new brace.
    EXPECT_EQ(store.entries.at(SAVE_KEY),
              DEFAULT_TEXT.substr(0, DEFAULT_TEXT.size() - 1) + R"(,"other":[1]})");
}

TEST(SaveData, ABrokenStoreIsIgnored) {
    MemoryStore store;
    store.refuse = true;
    SaveRecord save = loadSave(store);
    EXPECT_EQ(save, defaultSave());
    save.games = 2;
    // A refused write is reported through the return value and leaves the record in memory as it
    // was.
    EXPECT_FALSE(writeSave(store, save));
    EXPECT_EQ(save.games, 2) << "the record in memory goes on";
}

}  // namespace
}  // namespace hollmar
