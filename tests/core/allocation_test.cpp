// gen, make and undo must not allocate once the position's history has its room.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>

#include "hollmar/core/perft.h"
#include "hollmar/core/position.h"

namespace {
std::atomic<long> allocations{0};
}

void* operator new(std::size_t size) {
    allocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}

namespace hollmar {
namespace {

TEST(Allocation, SearchStyleMakeUndoAllocatesNothing) {
    Position pos("r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1");
    const long before = allocations.load();
    EXPECT_EQ(perft(pos, 3), 97862u);
    EXPECT_EQ(perftBulk(pos, 3), 97862u);
    pos.makeNull();
    pos.undoNull();
    EXPECT_EQ(allocations.load() - before, 0);
}

}  // namespace
}  // namespace hollmar
