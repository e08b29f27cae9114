// The real program under the offscreen platform: a whole game against "Rookie" played
// through the debug control channel, its result counted in the saved record.
#include <gtest/gtest.h>

#include <QTest>

#include "hollmar/engine/engine.h"
#include "hollmar/game/save_data.h"
#include "hollmar/platform/sqlite_key_value_store.h"
#include "test_program.h"

namespace hollmar {
namespace {

using nlohmann::json;
using testing::TestProgram;

// The test plays white by polling: it reads the state, waits or sends one move, and reads again
// until the game reports its end. Only after the program has stopped is its store opened.
TEST(FullGame, AgainstRookieThroughTheDebugChannel) {
    TestProgram program("1");
    ASSERT_TRUE(program.openChannel(30000)) << "no debug channel";

    json answer = program.ask("start ai rookie white");
    ASSERT_EQ(answer["ok"], true) << answer.dump();
    EXPECT_EQ(answer["state"]["status"], "Your move");

    // Our side plays a short fixed-depth search of the game's own engine.
    Engine engine;
    ThinkOptions options;
    options.depth = 3;
    json state;
    int ourMoves = 0;
    // Bounds a game that hangs: 20000 polls of 40 ms are at least 800 s of waiting, after which
    // the check on "ended" below fails.
    for (int polls = 0; polls < 20000; ++polls) {
        state = program.ask("state")["state"];
        ASSERT_TRUE(state.is_object());
        if (state["ended"] == true) break;
        // The side to move is the FEN field after the board, and " w " with its spaces matches
        // nowhere else.
        const bool ourTurn = state["fen"].get<std::string>().find(" w ") != std::string::npos;
        // Being on turn is not enough; a move is sent only once the program is neither thinking
        // nor busy.
        if (!ourTurn || state["thinking"] == true || state["busy"] == true) {
            QTest::qWait(40);
            continue;
        }
        Position pos(state["fen"].get<std::string>());
        const Move m = engine.think(pos, options).move;
        ASSERT_NE(m, 0u);
        answer = program.ask("move " + Position::uci(m));
        ASSERT_EQ(answer["ok"], true) << answer.dump();
        // Counts white's moves only, so the limit is about 600 plies.
        ASSERT_LT(++ourMoves, 300) << "the game does not end";
    }
    ASSERT_EQ(state["ended"], true);
    EXPECT_EQ(state["status"], "Game over");
    EXPECT_EQ(state["undoEnabled"], false);
    const std::size_t plies = state["moves"].size();

    // The result screen follows 1.1 s after the last move.
    QTest::qWait(1500);
    answer = program.ask("screen");
    // The screen's content is checked only if the command succeeds; the saved record below is
    // checked either way.
    if (answer["ok"] == true) {
        EXPECT_EQ(answer["screen"], "result") << answer.dump();
        const std::string texts = answer.dump();
        // The winner is not fixed in advance, so any of these endings passes.
        EXPECT_TRUE(texts.find("You win!") != std::string::npos ||
                    texts.find("Draw") != std::string::npos ||
                    texts.find("Checkmate") != std::string::npos)
            << texts;
    }
    // Stopped first, so that the store below shows what was saved and not what a running program
    // still holds.
    program.stop();

    SqliteKeyValueStore store(program.dataFolder() / "store.sqlite3");
    const SaveRecord record = loadSave(store);
    // Asserted before at(), which throws on a missing key.
    ASSERT_EQ(record.levels.count(0), 1u);
    const LevelRecord& r = record.levels.at(0);
    // The sum is 1 whoever won; 2 would mean the result was counted twice.
    EXPECT_EQ(r.w + r.l + r.d, 1);
    EXPECT_EQ(record.games, 1);
    // A finished game must not remain stored as one to resume.
    EXPECT_FALSE(record.game);
    std::printf("full game: %zu plies, record w%d l%d d%d\n", plies, r.w, r.l, r.d);
}

}  // namespace
}  // namespace hollmar
