// hollmar-uci: the game's engine behind the UCI protocol on standard input and output.
// "hollmar-uci bench [depth]" runs the search benchmark instead.
#include <charconv>
#include <cstdio>
#include <iostream>
#include <string>
#include <string_view>

#include "bench.h"
#include "uci_session.h"

namespace {

int usage() {
    std::fprintf(stderr,
                 "usage: hollmar-uci            (UCI on standard input and output)\n"
                 "       hollmar-uci bench [depth 1-%d]\n",
                 hollmar::MAX_ITERATIONS);
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc >= 2) {
        if (std::string_view(argv[1]) != "bench" || argc > 3) return usage();
        int depth = hollmar::BENCH_DEPTH;
        if (argc == 3) {
            const std::string_view text = argv[2];
            const auto [end, error] =
                std::from_chars(text.data(), text.data() + text.size(), depth);
            if (error != std::errc() || end != text.data() + text.size() || depth < 1 ||
                depth > hollmar::MAX_ITERATIONS)
                return usage();
        }
        hollmar::runBench(std::cout, depth);
        return 0;
    }
    std::ios::sync_with_stdio(false);
    // Standard input comes tied to standard output: every read would first flush the output
    // from this thread, outside the session's lock, while the search thread writes its
    // answer. The two flushes of one buffer can send an answer twice, and a GUI that takes
    // the copy for its next request is answered for the previous position from then on.
    std::cin.tie(nullptr);
    hollmar::UciSession session([](const std::string& text) { std::cout << text << std::endl; });
    std::string line;
    while (std::getline(std::cin, line)) {
        if (!session.handle(line)) break;
    }
    return 0;
}
