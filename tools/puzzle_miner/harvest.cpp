// Plays many weak, varied games with a UCI engine and writes down every position in which
// the side to move is reported to have a short forced mate. The engine's word is only a
// filter: every candidate is later proven (or thrown out) by the exact mate search.
//
// Every game is fixed by (seed, game number): moves are chosen by our own seeded random
// source from the engine's multi-line answers at a fixed node count on one thread, so a
// rerun with the same engine build replays the same games. Output is appended one whole
// game at a time, so an interrupted run resumes where it stopped.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "uci_process.h"

namespace {

using hollmar::UciProcess;

struct SplitMix64 {
    std::uint64_t state;
    std::uint64_t next() {
        std::uint64_t z = (state += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    int below(int n) { return static_cast<int>(next() % static_cast<std::uint64_t>(n)); }
    double unit() { return static_cast<double>(next() >> 11) * (1.0 / 9007199254740992.0); }
};

struct Line {
    int score = 0;  // centipawns, mates folded in as large values
    int mate = 0;   // moves to mate for the side to move (> 0), being mated (< 0), or 0
    std::string move;
};

constexpr int MATE_VALUE = 20000;

// How the games of one run are played.
struct Style {
    int maxPlies = 200;
    int wildPercent = 25;     // games whose opening is varied among all legal moves
    int lineCount = 5;        // lines weighed after the opening
    int temperatureMin = 15;  // each side's carelessness, in centipawns
    int temperatureSpan = 260;
    std::string tag;  // prefix of the game numbers in the output, to tell runs apart
};

// Short games between careless players: the traps and blunders of the opening, with
// (nearly) all pieces still on the board, which full games rarely give.
Style openingStyle() {
    Style style;
    style.maxPlies = 40;
    style.wildPercent = 50;
    style.lineCount = 8;
    style.temperatureMin = 120;
    style.temperatureSpan = 400;
    style.tag = "o";
    return style;
}
constexpr int MAX_REPORTED_MATE = 4;  // the engine may overstate a short mate at low nodes
// A careless winner can shuffle for dozens of moves past a mate; such a game has given
// what it can, and a fresh game gives more variety.
constexpr int MAX_CANDIDATES_PER_GAME = 10;

struct Search {
    std::vector<Line> lines;  // by multipv rank
    std::string best;
};

Search search(UciProcess& engine, int nodes) {
    std::map<int, Line> byRank;
    Search result;
    engine.send("go nodes " + std::to_string(nodes));
    std::string text;
    while (engine.readLine(text)) {
        std::istringstream in(text);
        std::string word;
        in >> word;
        if (word == "bestmove") {
            in >> result.best;
            break;
        }
        if (word != "info" || text.find(" pv ") == std::string::npos) continue;
        Line line;
        int rank = 1;
        while (in >> word) {
            if (word == "multipv") {
                in >> rank;
            } else if (word == "score") {
                std::string kind;
                int value = 0;
                in >> kind >> value;
                if (kind == "mate") {
                    line.mate = value;
                    line.score = value > 0 ? MATE_VALUE - 10 * value : -MATE_VALUE - 10 * value;
                } else {
                    line.score = value;
                }
            } else if (word == "pv") {
                in >> line.move;
                break;
            }
        }
        byRank[rank] = line;
    }
    for (auto& [rank, line] : byRank) result.lines.push_back(line);
    return result;
}

std::vector<std::string> legalMoves(UciProcess& engine) {
    std::vector<std::string> moves;
    engine.send("go perft 1");
    std::string text;
    while (engine.readLine(text)) {
        if (text.rfind("Nodes searched", 0) == 0) break;
        auto colon = text.find(':');
        if (colon != std::string::npos && colon >= 4 && colon <= 5)
            moves.push_back(text.substr(0, colon));
    }
    return moves;
}

std::string currentFen(UciProcess& engine) {
    engine.send("d");
    std::string text;
    std::string fen;
    while (engine.readLine(text)) {
        if (text.rfind("Fen: ", 0) == 0) fen = text.substr(5);
        if (text.rfind("Checkers:", 0) == 0) break;
    }
    return fen;
}

// Picks among the engine's lines with weights falling off with the loss against the best.
std::string pickWeighted(const std::vector<Line>& lines, double temperature, SplitMix64& rng) {
    std::vector<double> weights;
    double total = 0;
    for (const Line& line : lines) {
        double w = std::exp((line.score - lines.front().score) / temperature);
        weights.push_back(w);
        total += w;
    }
    double pick = rng.unit() * total;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        pick -= weights[i];
        if (pick <= 0) return lines[i].move;
    }
    return lines.back().move;
}

struct GameOutput {
    std::string text;
    int plies = 0;
};

GameOutput playGame(UciProcess& engine, const Style& style, std::uint64_t seed, int game,
                    int baseNodes) {
    SplitMix64 rng{seed * 0x100000001B3ull + static_cast<std::uint64_t>(game)};
    for (int i = 0; i < 4; ++i) rng.next();
    // Per game character: how long the opening is freely varied, whether it is varied among
    // all legal moves (wild openings make the early traps), and each side's carelessness.
    const int openingPlies = 2 + rng.below(11);
    const bool wild = rng.below(100) < style.wildPercent;
    const int openingWidth = 6 + rng.below(9);
    const double temperature[2] = {
        static_cast<double>(style.temperatureMin + rng.below(style.temperatureSpan)),
        static_cast<double>(style.temperatureMin + rng.below(style.temperatureSpan))};
    const int nodes = baseNodes + rng.below(baseNodes * 2);

    GameOutput out;
    std::string moves;
    int found = 0;
    engine.send("ucinewgame");
    for (int ply = 0; ply < style.maxPlies; ++ply) {
        const std::string position = "position startpos" + (moves.empty() ? "" : " moves" + moves);
        engine.send(position);
        const bool opening = ply < openingPlies;
        engine.send("setoption name MultiPV value " +
                    std::to_string(opening ? openingWidth : style.lineCount));
        Search result = search(engine, nodes);
        if (result.lines.empty() || result.best.empty() || result.best == "(none)") break;
        const Line& top = result.lines.front();
        if (top.mate > 0 && top.mate <= MAX_REPORTED_MATE) {
            out.text += currentFen(engine) + "\t" + std::to_string(top.mate) + "\t" + top.move +
                        "\t" + style.tag + std::to_string(game) + "\t" + std::to_string(ply) + "\n";
            if (++found >= MAX_CANDIDATES_PER_GAME) break;
        }
        std::string move;
        if (opening && wild) {
            std::vector<std::string> all = legalMoves(engine);
            if (all.empty()) break;
            move = all[rng.below(static_cast<int>(all.size()))];
        } else if (opening) {
            move = result.lines[rng.below(static_cast<int>(result.lines.size()))].move;
        } else {
            move = pickWeighted(result.lines, temperature[ply % 2], rng);
        }
        moves += " " + move;
        out.plies = ply + 1;
    }
    return out;
}

int lastFinishedGame(const std::string& path) {
    std::ifstream in(path);
    std::string text;
    int last = -1;
    while (std::getline(in, text)) {
        if (text.rfind("#game ", 0) == 0) last = std::max(last, std::atoi(text.c_str() + 6));
    }
    return last;
}

}  // namespace

int main(int argc, char** argv) {
    std::string outPath;
    std::string program = "stockfish";
    int games = 1000;
    std::uint64_t seed = 1;
    int nodes = 1500;
    Style style;
    for (int i = 1; i + 1 < argc; i += 2) {
        std::string key = argv[i];
        std::string value = argv[i + 1];
        if (key == "--out")
            outPath = value;
        else if (key == "--engine")
            program = value;
        else if (key == "--games")
            games = std::atoi(value.c_str());
        else if (key == "--seed")
            seed = std::strtoull(value.c_str(), nullptr, 10);
        else if (key == "--nodes")
            nodes = std::atoi(value.c_str());
        else if (key == "--style")
            style = value == "openings" ? openingStyle() : Style{};
    }
    if (outPath.empty()) {
        std::cerr << "usage: hollmar-puzzle-harvest --out FILE [--games N] [--seed S] "
                     "[--nodes N] [--style full|openings] [--engine PROGRAM]\n";
        return 2;
    }
    UciProcess engine(program);
    if (!engine.running()) {
        std::cerr << "cannot start " << program << "\n";
        return 1;
    }
    engine.send("uci");
    engine.send("setoption name Threads value 1");
    engine.send("setoption name Hash value 16");
    engine.sync();

    int first = lastFinishedGame(outPath) + 1;
    std::ofstream out(outPath, std::ios::app);
    for (int game = first; game < games; ++game) {
        GameOutput result = playGame(engine, style, seed, game, nodes);
        out << result.text << "#game " << game << " plies " << result.plies << "\n";
        out.flush();
        if (game % 20 == 0) std::cerr << "game " << game << "\n";
    }
    return 0;
}
