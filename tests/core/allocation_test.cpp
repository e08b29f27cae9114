// gen, make and undo must not allocate once the position's history has its room.
#include <gtest/gtest.h>

#include "allocation_counter.h"
#include "hollmar/core/perft.h"
#include "hollmar/core/position.h"

namespace hollmar {
namespace {

TEST(Allocation, SearchStyleMakeUndoAllocatesNothing) {
    Position pos("r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1");
    const long before = test::allocationCount();
    EXPECT_EQ(perft(pos, 3), 97862u);
    EXPECT_EQ(perftBulk(pos, 3), 97862u);
    pos.makeNull();
    pos.undoNull();
    EXPECT_EQ(test::allocationCount() - before, 0);
}

}  // namespace
}  // namespace hollmar
