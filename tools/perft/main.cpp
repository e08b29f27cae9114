// hollmar-perft: counts legal move paths of a position, optionally per first move, and
// times the count. "--bench" runs the two standard speed positions.
//
//   hollmar-perft [--divide] [--strict] [depth] [FEN]
//   hollmar-perft [--divide] [--strict] "FEN" [depth]
//   hollmar-perft --bench [--strict]
//
// Without arguments: depth 5 from the initial position. FEN may be given as one argument
// or as its words. Anything else is refused with the usage, so a count is never printed
// for a depth or position other than the one asked for. By default the last ply is counted with the
// board-only legality test; --strict makes and takes back every leaf move.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "../process_time.h"
#include "hollmar/core/perft.h"
#include "hollmar/core/position.h"

namespace {

using hollmar::Position;

struct Timed {
    std::uint64_t nodes;
    double seconds;     // wall clock
    double cpuSeconds;  // processor time of this process: steadier on a busy machine
};

template <typename Count>
Timed timed(Count count) {
    const double cpuStart = hollmar::tools::processCpuSeconds();
    const auto start = std::chrono::steady_clock::now();
    const std::uint64_t nodes = count();
    const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
    return {nodes, elapsed.count(), hollmar::tools::processCpuSeconds() - cpuStart};
}

Timed run(Position& pos, int depth, bool strict) {
    return timed(
        [&] { return strict ? hollmar::perft(pos, depth) : hollmar::perftBulk(pos, depth); });
}

double perSecond(std::uint64_t nodes, double seconds) {
    return seconds > 0 ? static_cast<double>(nodes) / seconds : 0.0;
}

void report(const Timed& t) {
    std::printf(
        "nodes %llu\nseconds %.3f\nnodes/s %.0f\ncpu seconds %.3f (%.0f nodes per cpu second)\n",
        static_cast<unsigned long long>(t.nodes), t.seconds, perSecond(t.nodes, t.seconds),
        t.cpuSeconds, perSecond(t.nodes, t.cpuSeconds));
}

int bench(bool strict) {
    struct Case {
        const char* name;
        const char* fen;
        int depth;
        std::uint64_t expected;
    };
    const Case cases[] = {
        {"initial", "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", 6, 119060324ULL},
        {"kiwipete", "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1", 5,
         193690690ULL},
    };
    bool ok = true;
    std::printf("mode %s, single thread\n",
                strict ? "strict (make/undo at every leaf)" : "bulk last ply");
    for (const Case& c : cases) {
        Position pos(c.fen);
        const Timed t = run(pos, c.depth, strict);
        const bool match = t.nodes == c.expected;
        ok = ok && match;
        std::printf(
            "%-9s depth %d  leaves %llu %s  wall %.3f s = %.2f M leaves/s  cpu %.3f s = %.2f M "
            "leaves/s\n",
            c.name, c.depth, static_cast<unsigned long long>(t.nodes), match ? "ok" : "WRONG",
            t.seconds, perSecond(t.nodes, t.seconds) / 1e6, t.cpuSeconds,
            perSecond(t.nodes, t.cpuSeconds) / 1e6);
    }
    return ok ? 0 : 1;
}

bool isNumber(std::string_view s) {
    if (s.empty()) return false;
    for (char c : s)
        if (c < '0' || c > '9') return false;
    return true;
}

constexpr int MAX_DEPTH = 20;

int usage() {
    std::fprintf(stderr,
                 "usage: hollmar-perft [--divide] [--strict] [depth 1-%d] [FEN]\n"
                 "       hollmar-perft [--divide] [--strict] \"FEN\" [depth]\n"
                 "       hollmar-perft --bench [--strict]\n",
                 MAX_DEPTH);
    return 2;
}

int fieldCount(std::string_view text) {
    int count = 0;
    bool inField = false;
    for (char c : text) {
        const bool space = c == ' ' || c == '\t';
        if (!space && !inField) ++count;
        inField = !space;
    }
    return count;
}

}  // namespace

int main(int argc, char** argv) {
    bool divide = false, strict = false, benchMode = false;
    std::vector<std::string_view> words;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg == "--divide") {
            divide = true;
        } else if (arg == "--strict") {
            strict = true;
        } else if (arg == "--bench") {
            benchMode = true;
        } else if (arg == "--help" || arg == "-h") {
            usage();
            return 0;
        } else if (arg.size() > 1 && arg[0] == '-') {
            return usage();
        } else {
            words.push_back(arg);
        }
    }
    if (benchMode) return words.empty() && !divide ? bench(strict) : usage();

    // The depth leads; a FEN given as one argument may also be followed by it. A FEN given
    // as words has at most six, so a depth after them cannot be told from a stray word.
    int depth = 5;
    const auto takeDepth = [&](std::string_view text) {
        if (!isNumber(text) || text.size() > 2) return false;
        depth = std::atoi(std::string(text).c_str());
        return true;
    };
    if (!words.empty() && takeDepth(words.front())) {
        words.erase(words.begin());
    } else if (words.size() == 2 && fieldCount(words[0]) > 1 && takeDepth(words[1])) {
        words.pop_back();
    }
    std::string fenText;
    for (std::string_view word : words) {
        if (!fenText.empty()) fenText += ' ';
        fenText += word;
    }
    if (depth < 1 || depth > MAX_DEPTH) return usage();
    if (!words.empty() && (fieldCount(fenText) > 6 || fenText.find('/') == std::string::npos ||
                           isNumber(words.front())))
        return usage();

    Position pos(fenText.empty() ? hollmar::START_FEN : std::string_view(fenText));
    std::printf("fen %s\ndepth %d\n", pos.fen().c_str(), depth);
    if (divide) {
        report(timed([&] {
            std::uint64_t total = 0;
            for (const auto& [move, n] : hollmar::perftDivide(pos, depth, !strict)) {
                std::printf("%s: %llu\n", Position::uci(move).c_str(),
                            static_cast<unsigned long long>(n));
                total += n;
            }
            return total;
        }));
    } else {
        report(run(pos, depth, strict));
    }
    return 0;
}
