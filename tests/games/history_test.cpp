// Kept games in the store: ids, the opening named when kept, newest first, the bound, imports
// apart from the player's own games, damaged entries, and the listeners of a kept game.
#include <gtest/gtest.h>

#include "hollmar/games/finished_games.h"
#include "hollmar/games/game_history.h"
#include "memory_store.h"

namespace hollmar::games {
namespace {

using hollmar::testing::MemoryStore;

constexpr std::int64_t DAY = 86'400'000;
constexpr std::int64_t NOW = 1'797'600'000'000;  // 2026-12-18

GameRecord italian(const std::string& mode = "ai") {
    GameRecord r;
    r.mode = mode;
    r.level = 3;
    r.moves = {"e2e4", "e7e5", "g1f3", "b8c6", "f1c4"};
    r.result = RESULT_DRAW;
    r.termination = "repetition";
    return r;
}

TEST(GameHistoryTest, KeepsNamesListsAndDeletes) {
    MemoryStore store;
    GameHistory history(store);
    std::vector<std::string> heard;
    history.onKept([&heard](const GameRecord& r) { heard.push_back(r.id); });

    const auto first = history.keep(italian(), NOW);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->id, "p00001797600000000000");
    EXPECT_EQ(first->opening, "Italian Game");
    EXPECT_EQ(first->eco, "C50");
    EXPECT_EQ(first->keptMs, NOW);
    EXPECT_EQ(first->date.size(), 10u);
    EXPECT_EQ(first->time.size(), 5u);
    EXPECT_TRUE(store.entries.count("hollmar.game.p00001797600000000000"));
    // A second game in the same millisecond still gets an id of its own.
    const auto second = history.keep(italian("friend"), NOW);
    ASSERT_TRUE(second);
    EXPECT_GT(second->id, first->id);
    EXPECT_EQ(heard, (std::vector<std::string>{first->id, second->id}));

    const GameListing listing = history.list();
    ASSERT_EQ(listing.games.size(), 2u);
    EXPECT_EQ(listing.games[0].id, second->id);  // newest first
    EXPECT_EQ(listing.games[0], *second);
    EXPECT_EQ(listing.games[1], *first);
    EXPECT_TRUE(listing.damaged.empty());

    EXPECT_TRUE(history.remove(second->id));
    EXPECT_FALSE(history.load(second->id));
    EXPECT_EQ(history.list().games.size(), 1u);
    // Deleting the newest never gives its id to the next game.
    const auto third = history.keep(italian(), NOW);
    EXPECT_GT(third->id, second->id);
    // Other entries of the store are left alone and never listed.
    EXPECT_TRUE(store.entries.count("hollmar.save.v1") == 0);
    EXPECT_FALSE(history.remove("../hollmar.save.v1"));
}

TEST(GameHistoryTest, KeepsTheNewestTwoThousandAndImportsApart) {
    MemoryStore store;
    GameHistory history(store);
    for (std::size_t i = 0; i < HISTORY_BOUND; ++i) ASSERT_TRUE(history.keep(italian(), NOW + i));
    const std::string oldest = history.list().games.back().id;
    store.entries[reviewKey(oldest)] = "{}";
    ASSERT_TRUE(history.keep(italian(), NOW + DAY));
    EXPECT_FALSE(store.entries.count(reviewKey(oldest)));  // its review went with it
    GameListing listing = history.list();
    EXPECT_EQ(listing.games.size(), HISTORY_BOUND);
    EXPECT_FALSE(history.load(oldest));
    EXPECT_EQ(listing.games.front().keptMs, NOW + DAY);

    // An import of more than the bound keeps its last games and pushes out none of the
    // player's own.
    std::vector<GameRecord> imported(HISTORY_BOUND + 5, italian("imported"));
    for (std::size_t i = 0; i < imported.size(); ++i) imported[i].white = std::to_string(i);
    EXPECT_EQ(history.keepImported(imported, NOW + 2 * DAY), HISTORY_BOUND);
    listing = history.list();
    EXPECT_EQ(listing.games.size(), 2 * HISTORY_BOUND);
    EXPECT_EQ(listing.games.front().white, std::to_string(HISTORY_BOUND + 4));  // newest first
    EXPECT_TRUE(listing.games.front().imported());
    EXPECT_EQ(listing.games.front().opening, "Italian Game");
    std::size_t own = 0;
    for (const GameRecord& r : listing.games) own += !r.imported();
    EXPECT_EQ(own, HISTORY_BOUND);
}

TEST(GameHistoryTest, ADamagedEntryIsReportedAndTheOthersStay) {
    MemoryStore store;
    GameHistory history(store);
    const auto good = history.keep(italian(), NOW);
    const std::vector<std::string> bad = {
        "not json",
        "{}",
        "[1,2]",
        R"({"fen":"x","moves":"e2e4","result":"2-0"})",
        R"({"fen":"x","moves":"e2e4 e2e9","result":"*"})",
        R"({"fen":"x","moves":"","result":"*","level":9})",
        R"({"fen":"x","moves":"","result":"*","mode":"puzzle"})",
        R"({"fen":"x","moves":"e2e4","result":"*","notes":[{},{}]})",
        R"({"fen":"x","moves":["e2e4",4],"result":"*"})",
        R"({"fen":"x","moves":"e2e4  e7e5","result":"*"})"};
    for (std::size_t i = 0; i < bad.size(); ++i)
        store.entries["hollmar.game.p0000000000000000000" + std::to_string(i)] = bad[i];
    store.entries["hollmar.game.oddly-named"] = "{}";  // not a game key at all: not listed
    const GameListing listing = history.list();
    ASSERT_EQ(listing.games.size(), 1u);
    EXPECT_EQ(listing.games[0].id, good->id);
    EXPECT_EQ(listing.damaged.size(), bad.size());
    // A damaged entry can be deleted like any game.
    EXPECT_TRUE(history.remove(listing.damaged[0]));
    EXPECT_EQ(history.list().damaged.size(), bad.size() - 1);
}

TEST(GameHistoryTest, RecordsSurviveTheirTextWithEveryField) {
    GameRecord r = italian("imported");
    r.id = "";
    r.white = "Ann \"the\" Player";
    r.black = "Bo";
    r.event = "Club";
    r.site = "Town";
    r.round = "3";
    r.pgnDate = "2024.??.??";
    r.tags = {{"WhiteElo", "2000"}};
    r.notes.resize(r.moves.size());
    r.notes[1] = {{2, 146}, "[%eval -0.4] Hm."};
    r.intro = "Intro";
    r.startFen = "4k3/8/8/8/8/8/4P3/4K3 w - - 0 1";
    EXPECT_EQ(recordFromText(recordToText(r)), r);
    // The first version's records listed the moves one text each.
    const auto older = recordFromText(R"({"fen":"x","moves":["e2e4","e7e5"],"result":"*"})");
    ASSERT_TRUE(older);
    EXPECT_EQ(older->moves, (std::vector<std::string>{"e2e4", "e7e5"}));
}

TEST(FinishedGamesTest, TurnsAFinishedGameIntoARecord) {
    struct Case {
        FinishedGame game;
        std::string result;
        std::string outcome;
    };
    const std::string S(START_FEN);
    const Case cases[] = {
        {{"ai", 5, BLACK, S, {"f2f3", "e7e5", "g2g4", "d8h4"}, "checkmate", WHITE}, "0-1", "Won"},
        {{"ai", 0, WHITE, S, {"e2e4"}, "resign-human", WHITE}, "0-1", "Lost"},
        {{"ai", 7, WHITE, S, {"e2e4"}, "stalemate", BLACK}, "1/2-1/2", "Draw"},
        {{"friend", 1, WHITE, S, {"e2e4"}, "resign-side", BLACK}, "1-0", "White won"},
        {{"friend", 1, WHITE, S, {}, "material", WHITE}, "1/2-1/2", "Draw"},
    };
    for (const Case& c : cases) {
        const GameRecord r = recordOf(c.game);
        EXPECT_EQ(r.result, c.result) << c.game.reason;
        EXPECT_EQ(outcomeLabel(r), c.outcome) << c.game.reason;
        EXPECT_EQ(r.termination, c.game.reason);
    }
    EXPECT_EQ(opponentLabel(recordOf(cases[0].game)), "Computer · Expert");
    EXPECT_EQ(playerColourLabel(recordOf(cases[0].game)), "Black");
    EXPECT_EQ(opponentLabel(recordOf(cases[3].game)), "Friend");
}

}  // namespace
}  // namespace hollmar::games
