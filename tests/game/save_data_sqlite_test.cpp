// The saved record in the real store: an SQLite file under a temporary folder, closed and
// opened again between runs as the game does.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <random>

#include "hollmar/game/save_data.h"
#include "hollmar/platform/sqlite_key_value_store.h"

namespace hollmar {
namespace {

namespace fs = std::filesystem;

// Gives each test its own folder and one fixed file path in it, so a second store built from
// file() opens what the first one left. The stores are locals of the test body and are gone before
// the destructor removes the folder.
class SaveInSqlite : public ::testing::Test {
  protected:
    SaveInSqlite() {
        std::random_device random;
        dir_ = fs::temp_directory_path() /
               ("hollmar-save-" + std::to_string(::getpid()) + "-" + std::to_string(random()));
        fs::create_directories(dir_);
    }
    ~SaveInSqlite() override {
        // With an error code, a failed removal does not throw out of the destructor, which would
        // end the whole test program.
        std::error_code ignored;
        fs::remove_all(dir_, ignored);
    }
    fs::path file() const { return dir_ / "store.sqlite3"; }

    fs::path dir_;
};

TEST_F(SaveInSqlite, ProgressSurvivesARestartAndResetKeepsUnknownFields) {
    {
        // The block ends this store's life before the second one opens the same file, so what is
        // read below must have come from the file.
        SqliteKeyValueStore store(file());
        ASSERT_TRUE(store.isOpen());
        SaveRecord save = loadSave(store);
        EXPECT_EQ(save, defaultSave()) << "first start";
        save.levels[2] = {3, 1, 0};
        save.solved.insert("2-40");
        save.daily.last = "2026-12-15";
        save.daily.streak = 1;
        save.settings.coords = false;
        save.game = StoredGame{"friend", 1, 0, "8/8/8/8/8/8/8/K1k5 w - - 0 1", {"a1a2"}};
        save.extra["fromANewerVersion"] = {{"kept", true}};
        ASSERT_TRUE(writeSave(store, save));
    }
    SqliteKeyValueStore store(file());
    SaveRecord save = loadSave(store);
    EXPECT_EQ(save.levels.at(2), (LevelRecord{3, 1, 0}));
    EXPECT_EQ(solvedCount(save), 1);
    EXPECT_EQ(save.daily.streak, 1);
    EXPECT_FALSE(save.settings.coords);
    ASSERT_TRUE(save.game);
    EXPECT_EQ(save.game->moves, std::vector<std::string>{"a1a2"});
    const std::string text = store.get(SAVE_KEY).value_or("");
    EXPECT_TRUE(
        text.ends_with(R"("autoQueen":false,"flip":true},"fromANewerVersion":{"kept":true}})"))
        << "unknown fields after the known ones: " << text;

    // The reset changes the record in memory; the stored text follows with the write. coords,
    // saved as false, has to return to its default too.
    resetProgress(save);
    ASSERT_TRUE(writeSave(store, save));
    SaveRecord expected = defaultSave();
    expected.extra["fromANewerVersion"] = {{"kept", true}};
    EXPECT_EQ(loadSave(store), expected);
}

TEST_F(SaveInSqlite, TextThatIsNotJsonStaysUntilTheFirstWrite) {
    SqliteKeyValueStore store(file());
    ASSERT_TRUE(store.set(SAVE_KEY, "{\"v\":1,"));
    SaveRecord save = loadSave(store);
    EXPECT_EQ(save, defaultSave());
    EXPECT_EQ(store.get(SAVE_KEY), "{\"v\":1,");
    // A count that differs from the default shows that the later load read the new text and did
    // not fall back again.
    save.games = 1;
    ASSERT_TRUE(writeSave(store, save));
    EXPECT_EQ(loadSave(store).games, 1);
}

}  // namespace
}  // namespace hollmar
