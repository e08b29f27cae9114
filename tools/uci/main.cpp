// hollmar-uci: the game's engine behind the UCI protocol on standard input and output.
// "hollmar-uci bench [depth]" runs the search benchmark instead.
#include <cstdlib>
#include <iostream>
#include <string>

#include "bench.h"
#include "uci_session.h"

int main(int argc, char** argv) {
    if (argc >= 2 && std::string(argv[1]) == "bench") {
        int depth = hollmar::BENCH_DEPTH;
        if (argc >= 3) depth = std::atoi(argv[2]);
        if (depth < 1 || depth > hollmar::MAX_ITERATIONS) depth = hollmar::BENCH_DEPTH;
        hollmar::runBench(std::cout, depth);
        return 0;
    }
    std::ios::sync_with_stdio(false);
    hollmar::UciSession session([](const std::string& text) { std::cout << text << std::endl; });
    std::string line;
    while (std::getline(std::cin, line)) {
        if (!session.handle(line)) break;
    }
    return 0;
}
