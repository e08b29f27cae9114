// The engine along every puzzle solution, as puzzle play asks it: after the key, whatever
// the defence, the "hint" search (500 ms) names a legal reply; in a mate in 3, after every
// middle move that keeps the mate, the "eval" search (500 ms) reports the defender mated
// within the two plies left, so the solver's move is accepted.
#include <gtest/gtest.h>

#include <string>

#include "hollmar/game/puzzles.h"
#include "hollmar/core/position.h"
#include "hollmar/engine/engine.h"
#include "mate_prover.h"

namespace hollmar {
namespace {

constexpr int REQUEST_MS = 500;

ThinkResult ask(Engine& engine, const Position& pos) {
    ThinkOptions options;
    options.timeMs = REQUEST_MS;
    return engine.think(pos, options);
}

TEST(PuzzleEngine, RepliesAndAcceptsEveryMiddleMove) {
    Engine engine;  // one engine for all requests, as the service keeps one
    MateProver prover;
    for (const Puzzle& p : PUZZLES) {
        if (p.n < 2) continue;
        Position pos{p.fen};
        ASSERT_TRUE(pos.make(pos.fromUci(p.move))) << p.fen;
        const ThinkResult reply = ask(engine, pos);
        EXPECT_TRUE(reply.move != 0 && pos.legal().contains(reply.move))
            << p.fen << ": no legal reply to " << p.move;
        if (p.n < 3) continue;
        // Every defence, not only the engine's choice of the moment: its table differs
        // from run to run of the game.
        for (Move defence : pos.legal()) {
            pos.make(defence);
            int accepted = 0;
            for (Move middle : pos.legal()) {
                if (!prover.forcesMate(pos, middle, 2)) continue;
                ++accepted;
                pos.make(middle);
                // A mating move is accepted without asking the engine.
                if (pos.hasLegal()) {
                    const ThinkResult eval = ask(engine, pos);
                    EXPECT_LE(eval.score, -(30000 - 2))
                        << p.fen << " " << p.move << " " << Position::uci(defence) << " "
                        << Position::uci(middle);
                }
                pos.undo();
            }
            EXPECT_GT(accepted, 0) << p.fen << " " << Position::uci(defence);
            pos.undo();
        }
    }
}

}  // namespace
}  // namespace hollmar
