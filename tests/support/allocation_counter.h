#pragma once
// Linking hollmar_test_allocation_counter replaces the global operator new with one that
// counts, so a test can show that a hot path allocates nothing.
namespace hollmar::test {
long allocationCount();
}
