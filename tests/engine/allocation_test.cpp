// A search allocates nothing per node: move lists live on the stack and the position's
// history has its room reserved before the first move is made.
#include <gtest/gtest.h>

#include "allocation_counter.h"
#include "hollmar/engine/engine.h"

namespace hollmar {
namespace {

TEST(Allocation, ThinkAllocatesNothingOnceTheEngineExists) {
    Engine engine;
    const Position pos("r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1");
    const RandomSource fixed = [] { return 0.5; };  // copied before counting starts
    const ThinkOptions options{.depth = 4, .noise = 35, .vary = true, .rnd = fixed};
    const long before = test::allocationCount();
    const ThinkResult r = engine.think(pos, options);
    EXPECT_EQ(test::allocationCount() - before, 0);
    EXPECT_GT(r.nodes, 10000);
}

}  // namespace
}  // namespace hollmar
