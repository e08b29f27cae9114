// An unfinished game stored at every move survives the process being killed at any moment:
// each write is one atomic transaction of the real SQLite store, so what the next start
// reads is always a whole record whose moves all replay.
#ifdef HOLLMAR_HAVE_PLATFORM_STORE

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <random>
#include <thread>
#include <vector>

#include "controller_fixture.h"
#include "hollmar/platform/sqlite_key_value_store.h"

namespace hollmar::testing {
namespace {

// A controller on the real store, playing random two-player moves for ever. It never makes
// a move that ends the game (a finished game is taken out of the store, and the next one is
// stored only from its first move, so "no game" would then be a right answer); when every
// move would end it, a new game starts and replaces the stored one at its first move. After
// its first move is stored it writes a byte to `ready`.
[[noreturn]] void playForEver(const std::filesystem::path& file, unsigned seed, int ready) {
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
    bool told = false;
    for (;;) {
        MoveList legal = game.state().pos.legal();
        std::vector<Move> going;
        for (const Move m : legal) {
            Position next = game.state().pos;
            next.make(m);
            if (next.status().empty()) going.push_back(m);
        }
        if (going.empty()) {
            game.friendGame();
            continue;
        }
        const Move m = going[rng() % going.size()];
        game.selectSquare(moveFrom(m));
        game.tryMove(moveFrom(m), moveTo(m));
        if (!game.state().promoChoices.empty()) game.promote(movePromo(m));
        rig.scheduler.advance(500);
        if (!told) {
            const char byte = 1;
            told = ::write(ready, &byte, 1) == 1;
        }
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
        int ready[2];
        ASSERT_EQ(::pipe(ready), 0);
        const pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) playForEver(file, static_cast<unsigned>(round), ready[1]);
        ::close(ready[1]);
        // The kill comes at a random moment after the child's first stored move, however
        // slowly a busy machine lets it get there.
        pollfd first{ready[0], POLLIN, 0};
        const bool started = ::poll(&first, 1, 30000) == 1;
        ::close(ready[0]);
        if (started) std::this_thread::sleep_for(std::chrono::milliseconds(rng() % 160));
        ::kill(pid, SIGKILL);
        int status = 0;
        ::waitpid(pid, &status, 0);
        ASSERT_TRUE(WIFSIGNALED(status));
        ASSERT_TRUE(started) << "the child stored no move in 30 s";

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
