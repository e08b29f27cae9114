// An unfinished game stored at every move survives the process being killed at any moment:
// each write is one atomic transaction of the real SQLite store, so what the next start
// reads is always a whole record whose moves all replay.
#ifdef HOLLMAR_HAVE_PLATFORM_STORE

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <random>
#include <thread>

#include "controller_fixture.h"
#include "hollmar/platform/sqlite_key_value_store.h"

namespace hollmar::testing {
namespace {

// A controller on the real store, playing random two-player moves for ever; a game that
// ends is followed by a new one.
[[noreturn]] void playForEver(const std::filesystem::path& file, unsigned seed) {
    SqliteKeyValueStore store(file);
    ControllerRig rig;
    rig.randomValue = 0.3;
    GameController game(rig.deps(store));
    game.start();
    if (game.save().game)
        game.resume();
    else
        game.friendGame();
    std::mt19937 rng(seed);
    for (;;) {
        if (game.state().ended) game.friendGame();
        MoveList legal = game.state().pos.legal();
        const Move m = legal[static_cast<int>(rng() % legal.size())];
        game.selectSquare(moveFrom(m));
        game.tryMove(moveFrom(m), moveTo(m));
        if (!game.state().promoChoices.empty()) game.promote(movePromo(m));
        rig.scheduler.advance(500);
    }
}

TEST(StoredGameDurability, SurvivesAKillAtAnyMomentAndResumesWithItsMoves) {
    const auto dir = std::filesystem::temp_directory_path() /
                     ("hollmar-stored-game-" + std::to_string(::getpid()));
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    const auto file = dir / "store.sqlite";
    std::mt19937 rng(20260101);
    std::size_t longest = 0;

    for (int round = 0; round < 8; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        const pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) playForEver(file, static_cast<unsigned>(round));
        std::this_thread::sleep_for(std::chrono::milliseconds(40 + rng() % 160));
        ::kill(pid, SIGKILL);
        int status = 0;
        ::waitpid(pid, &status, 0);
        ASSERT_TRUE(WIFSIGNALED(status));

        SqliteKeyValueStore store(file);
        ASSERT_TRUE(store.isOpen());
        const SaveRecord record = loadSave(store);
        ASSERT_TRUE(record.game) << "no game stored before the kill";
        // Every stored move replays from the stored start.
        Position pos(record.game->fen);
        for (const std::string& text : record.game->moves) {
            const Move m = pos.fromUci(text);
            ASSERT_NE(m, 0u) << text;
            pos.make(m);
        }
        longest = std::max(longest, record.game->moves.size());

        // The next start offers the game and resumes it with all its moves.
        ControllerRig rig;
        rig.randomValue = 0.3;
        GameController game(rig.deps(store));
        game.start();
        game.resume();
        EXPECT_EQ(game.state().moves, record.game->moves);
        EXPECT_EQ(game.state().pos.fen(), pos.fen());
    }
    EXPECT_GT(longest, 0u);
    std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace hollmar::testing

#endif
