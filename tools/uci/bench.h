#pragma once
// The search benchmark: a fixed list of varied positions searched to a fixed depth, each
// with a fresh Engine. The total node count is a signature of the search's behaviour.
#include <cstdint>
#include <ostream>
#include <string_view>
#include <vector>

namespace hollmar {

inline constexpr int BENCH_DEPTH = 8;

const std::vector<std::string_view>& benchPositions();

struct BenchResult {
    std::uint64_t nodes = 0;
    double milliseconds = 0;     // wall-clock time of the searches
    double cpuMilliseconds = 0;  // processor time of the searches
};

// Prints one line per position and the totals to out.
BenchResult runBench(std::ostream& out, int depth = BENCH_DEPTH);

}  // namespace hollmar
