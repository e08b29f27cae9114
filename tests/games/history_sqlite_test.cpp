// Kept games in the program's own store (SQLite).
#include <gtest/gtest.h>

#include <filesystem>

#include "hollmar/games/game_history.h"
#include "hollmar/platform/sqlite_key_value_store.h"

namespace hollmar::games {
namespace {

constexpr std::int64_t NOW = 1'797'600'000'000;

GameRecord italian(const std::string& mode = "ai") {
    GameRecord r;
    r.mode = mode;
    r.moves = {"e2e4", "e7e5", "g1f3", "b8c6", "f1c4"};
    r.result = RESULT_DRAW;
    return r;
}

// The store the program uses: one transaction for a game and the removals of the bound, and
// the games are there after the store is opened again.
TEST(GameHistorySqliteTest, KeptGamesSurviveAReopen) {
    const auto dir =
        std::filesystem::temp_directory_path() /
        ("hollmar-games-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
         "-" + std::to_string(NOW));
    std::filesystem::remove_all(dir);
    std::string id;
    {
        SqliteKeyValueStore store(dir / "store.sqlite3");
        ASSERT_TRUE(store.isOpen());
        GameHistory history(store);
        const auto kept = history.keep(italian(), NOW);
        ASSERT_TRUE(kept);
        id = kept->id;
        std::vector<GameRecord> imports(3, italian("imported"));
        EXPECT_EQ(history.keepImported(imports, NOW), 3u);
        // A batch either happens whole or not at all.
        EXPECT_TRUE(store.apply({{"a", "1"}, {"b", std::nullopt}, {"c", "3"}}));
        EXPECT_EQ(store.get("c"), "3");
    }
    {
        SqliteKeyValueStore store(dir / "store.sqlite3");
        GameHistory history(store);
        const GameListing listing = history.list();
        ASSERT_EQ(listing.games.size(), 4u);
        EXPECT_EQ(listing.games.back().id, id);
        EXPECT_EQ(history.load(id)->moves, italian().moves);
    }
    std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace hollmar::games
