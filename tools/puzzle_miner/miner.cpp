// Proves the harvested candidates with the exact mate search and selects the collection.
//
//   hollmar-puzzle-miner prove  --in candidates.tsv --out proven.tsv
//   hollmar-puzzle-miner select --in proven.tsv --out game/data/puzzles.inc
//   hollmar-puzzle-miner verify --in records.tsv      (lines "fen<TAB>n<TAB>move")
//
// "prove" appends one line per distinct candidate position and skips positions already
// in its output, so it resumes after an interruption. "select" is a pure function of its
// input. See README.md for the whole recipe.
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "mate_prover.h"
#include "selection.h"

namespace {

using namespace hollmar;

std::vector<std::string> splitTabs(const std::string& line) {
    std::vector<std::string> fields;
    std::stringstream in(line);
    std::string field;
    while (std::getline(in, field, '\t')) fields.push_back(field);
    return fields;
}

// Positions as they occur in a real game and keep clear of draw claims during the solution.
bool plausible(const std::string& fen) {
    Position pos(fen);
    if (pos.fen() != fen) return false;
    if (pos.inCheck(pos.side ^ 8)) return false;
    for (int file = 0; file < 8; ++file) {
        if (pieceType(pos.b[makeSquare(0, file)]) == PAWN) return false;
        if (pieceType(pos.b[makeSquare(7, file)]) == PAWN) return false;
    }
    return pos.half <= MAX_HALF_MOVE_CLOCK;
}

int prove(const std::string& inPath, const std::string& outPath) {
    std::set<std::string> done;
    {
        std::ifstream existing(outPath);
        std::string line;
        while (std::getline(existing, line)) {
            auto fields = splitTabs(line);
            if (!fields.empty()) done.insert(fields[0]);
        }
    }
    std::ifstream in(inPath);
    std::ofstream out(outPath, std::ios::app);
    std::string line;
    MateProver prover;
    int proven = 0;
    int seen = 0;
    auto start = std::chrono::steady_clock::now();
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') continue;
        auto fields = splitTabs(line);
        if (fields.size() < 5) continue;
        const std::string& fen = fields[0];
        const int reported = std::atoi(fields[1].c_str());
        if (done.count(fen) || reported > 3) continue;
        done.insert(fen);
        ++seen;
        std::string verdict;
        int n = 0;
        std::string key;
        std::string kind;
        if (!plausible(fen)) {
            verdict = "implausible";
        } else {
            Position pos(fen);
            prover.clear();
            MateAnalysis analysis = prover.analyse(pos, 3, pos.fromUci(fields[2]));
            n = analysis.n;
            if (n == 0) {
                verdict = "no-mate";
            } else if (analysis.keys.size() != 1) {
                verdict = "dual";
            } else {
                verdict = "unique";
                key = Position::uci(analysis.keys[0]);
                kind = moveKind(pos, analysis.keys[0]);
                ++proven;
            }
        }
        // fen, verdict, n, key, kind (check/capture/quiet/promotion), game, ply
        out << fen << '\t' << verdict << '\t' << n << '\t' << key << '\t' << kind << '\t'
            << fields[3] << '\t' << fields[4] << '\n';
        out.flush();
        if (seen % 100 == 0) {
            double secs =
                std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            std::cerr << seen << " positions, " << proven << " unique, " << secs << " s\n";
        }
    }
    return 0;
}

// Checks records "fen<TAB>n<TAB>move" one by one and prints every failure.
int verify(const std::string& inPath) {
    std::ifstream in(inPath);
    std::string line;
    MateProver prover;
    int failures = 0;
    while (std::getline(in, line)) {
        auto fields = splitTabs(line);
        if (fields.size() < 3) continue;
        auto start = std::chrono::steady_clock::now();
        prover.clear();
        const std::string problem =
            prover.verify(fields[0], std::atoi(fields[1].c_str()), fields[2]);
        const double ms =
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                .count();
        std::cout << (problem.empty() ? "ok  " : "FAIL") << "  " << fields[0] << "  " << fields[1]
                  << " " << fields[2] << "  " << ms << " ms"
                  << (problem.empty() ? "" : "  " + problem) << "\n";
        if (!problem.empty()) ++failures;
    }
    return failures == 0 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::cerr << "usage: hollmar-puzzle-miner prove|select --in FILE --out FILE\n";
        return 2;
    }
    const std::string command = argv[1];
    std::string inPath;
    std::string outPath;
    for (int i = 2; i + 1 < argc; i += 2) {
        const std::string key = argv[i];
        if (key == "--in")
            inPath = argv[i + 1];
        else if (key == "--out")
            outPath = argv[i + 1];
    }
    if (command == "verify" && !inPath.empty()) return verify(inPath);
    if (inPath.empty() || outPath.empty()) {
        std::cerr << "missing --in or --out\n";
        return 2;
    }
    if (command == "prove") return prove(inPath, outPath);
    if (command == "select") return selectCollection(inPath, outPath);
    std::cerr << "unknown command " << command << "\n";
    return 2;
}
