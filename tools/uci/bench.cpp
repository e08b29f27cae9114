/*
 * Searches a built-in list of chess positions and reports how much work the engine did and how
 * long it took. runBench turns each string into a position, times one search on it and adds the
 * nodes and both times to a single BenchResult, which it prints and returns. The node total
 * depends on the list and the depth as well as on the search, so totals can be compared only
 * between runs that share both.
 */
#include "bench.h"

#include <chrono>
#include <memory>

#include "../process_time.h"
#include "hollmar/engine/engine.h"
#include "uci_session.h"

namespace hollmar {

// The list is built on the first call and kept until the program ends. Its views point at string
// literals, which live just as long, so callers may hold on to the reference and to single
// entries.
const std::vector<std::string_view>& benchPositions() {
    static const std::vector<std::string_view> positions = {
        // openings
        "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
        "r1bqkbnr/pppp1ppp/2n5/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R w KQkq - 2 3",
        "rnbqkb1r/pp2pppp/3p1n2/8/3NP3/8/PPP2PPP/RNBQKB1R w KQkq - 1 5",
        "rnbqk2r/ppp1bppp/4pn2/3p2B1/2PP4/2N5/PP2PPPP/R2QKBNR w KQkq - 4 5",
        "rnbqkbnr/ppp1pppp/8/3p4/4P3/8/PPPP1PPP/RNBQKBNR w KQkq d6 0 2",
        // middlegames
        "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
        "r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq - 0 1",
        "rnbq1k1r/pp1Pbppp/2p5/8/2B5/8/PPP1NnPP/RNBQK2R w KQ - 1 8",
        "r4rk1/1pp1qppp/p1np1n2/2b1p1B1/2B1P1b1/P1NP1N2/1PP1QPPP/R4RK1 w - - 0 10",
        "r1bq1rk1/ppp2ppp/2np1n2/2b1p3/2B1P3/2NP1N2/PPP2PPP/R1BQ1RK1 w - - 0 7",
        "r2q1rk1/pp2bppp/2n1pn2/3p4/3P4/2NBPN2/PP3PPP/R2Q1RK1 w - - 0 10",
        "2rq1rk1/pb2bppp/1pn1pn2/2pp4/3P4/1PNBPN2/PBQ2PPP/2RR2K1 w - - 0 13",
        "r1b2rk1/2q1bppp/p2ppn2/1p6/3BPP2/2NB4/PPPQ2PP/R4RK1 w - - 0 13",
        "r2qk2r/ppp1bppp/2n1bn2/3pp3/8/2NP1NP1/PPP1PPBP/R1BQ1RK1 w kq - 0 7",
        "2kr3r/ppp2ppp/2n5/2b1p3/4P1b1/2N2N2/PPP2PPP/R1B1KB1R w KQ - 0 9",
        "r3r1k1/pp3pbp/1qp3p1/2B5/2BP2b1/Q1n2N2/P4PPP/3R1K1R b - - 0 18",
        "1k1r4/pp1b1R2/3q2pp/4p3/2B5/4Q3/PPP2B2/2K5 b - - 0 1",
        "3r1k2/4npp1/1ppr3p/p6P/P2PPPP1/1NR5/5K2/2R5 w - - 0 1",
        // tactics
        "r1bqkb1r/pppp1ppp/2n2n2/4p2Q/2B1P3/8/PPPP1PPP/RNB1K1NR w KQkq - 4 4",
        "8/6bk/1Q6/4p3/3np1P1/B1P5/4q3/RNK5 b - - 6 55",
        "6k1/5ppp/8/8/8/8/5PPP/3R2K1 w - - 0 1",
        // endgames
        "3r1rk1/p4ppp/1pn1p3/2p5/2P5/P1B1PP2/5KPP/2RR4 w - - 0 20",
        "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1",
        "8/8/4k3/3p4/3P4/4K3/8/8 w - - 0 1",
        "8/5pk1/6p1/7p/7P/6P1/5PK1/8 w - - 0 40",
        "8/8/1p6/p1p5/P1P5/1P3k2/5p2/5K2 w - - 0 50",
        "8/8/p1p5/1p5p/1P5p/8/PPP2K1p/4R1rk w - - 0 1",
        "8/3k4/8/8/3P4/8/3K4/8 w - - 0 1",
        "4k3/8/8/8/8/8/8/4K2Q w - - 0 1",
        "8/8/8/4k3/8/8/8/R3K3 w - - 0 1",
        "5k2/8/8/8/8/8/8/4KBN1 w - - 0 1",
    };
    return positions;
}

// The depth goes to the engine as given; the command line's main checks its range before calling.
BenchResult runBench(std::ostream& out, int depth) {
    using Clock = std::chrono::steady_clock;
    BenchResult total;
    int index = 0;
    for (std::string_view fen : benchPositions()) {
        // Counted before the check below, so a skipped position keeps its number and the later
        // lines still match the list. A skipped one adds nothing to the totals.
        ++index;
        const std::optional<Position> pos = playablePosition(fen);
        if (!pos) {
            out << "position " << index << " is not playable: " << fen << '\n';
            continue;
        }
        // Built before the clocks are read, so setting up the engine isn't part of the measured
        // time.
        auto engine = std::make_unique<Engine>();
        const auto start = Clock::now();
        // The processor clock is read inside the wall-clock span, at both ends. It covers the
        // whole process, so with several busy threads it can come out higher than the wall time.
        const double cpuStart = tools::processCpuSeconds();
        const ThinkResult r = engine->think(*pos, {.depth = depth});
        total.cpuMilliseconds += 1000.0 * (tools::processCpuSeconds() - cpuStart);
        total.milliseconds +=
            std::chrono::duration<double, std::milli>(Clock::now() - start).count();
        total.nodes += static_cast<std::uint64_t>(r.nodes);
        // Printed after both clocks have been read, so slow output doesn't count as search time.
        // "0000" is UCI's null move, written when the search returns no move.
        out << "position " << index << ": bestmove "
            << (r.move ? Position::uci(r.move) : std::string("0000")) << " score "
            << uciScore(r.score) << " depth " << r.depth << " nodes " << r.nodes << '\n';
    }
    // 2,000,000 nodes in 500 ms give 4,000,000 per second, with fractions cut off. Times under 1
    // ms count as 1, which avoids a division by zero when nothing was searched or the clock didn't
    // advance.
    const auto perSecond = [&](double ms) {
        return static_cast<long long>(static_cast<double>(total.nodes) /
                                      (std::max(ms, 1.0) / 1000.0));
    };
    out << "\nTotal time (ms) : " << static_cast<long long>(total.milliseconds) << '\n';
    out << "CPU time (ms)   : " << static_cast<long long>(total.cpuMilliseconds) << '\n';
    out << "Nodes searched  : " << total.nodes << '\n';
    out << "Nodes/second    : " << perSecond(total.milliseconds) << '\n';
    out << "Nodes/CPU second: " << perSecond(total.cpuMilliseconds) << '\n';
    return total;
}

}  // namespace hollmar
