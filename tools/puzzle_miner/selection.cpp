#include "selection.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <fstream>
#include <iostream>
#include <map>
#include <set>
#include <sstream>
#include <vector>

namespace hollmar {

namespace {

struct Candidate {
    std::string fen;
    int n = 0;
    std::string move;
    std::string kind;
    std::string game;  // run tag and game number
    int ply = 0;
    int pieces = 0;
    bool white = true;
    std::uint64_t order = 0;  // a fixed pseudo-random order, from the FEN
};

// Records whose places in the sets are fixed by the game's texts and tests: the first
// "Mate in 1", the first "Mate in 2" (and so the first daily puzzle), the first "Mate in 3"
// (the only record with nine pieces) and the fifth "Mate in 3" (the only promotion key).
struct Anchor {
    const char* fen;
    int n;
    const char* move;
};
constexpr std::array<Anchor, 4> ANCHORS = {{
    {"8/8/p1r1p1R1/4p1P1/7P/3Pk3/8/4K3 b - - 4 53", 1, "c6c1"},
    {"3Q4/8/2R5/3p1p1p/8/6rk/2P2K2/2q5 b - - 3 63", 2, "c1e3"},
    {"8/2p1k3/8/4b3/2P4q/6N1/P5K1/6R1 b - - 9 63", 3, "h4g3"},
    {"8/3k4/1p2N1P1/p1p5/P1P5/1P2r3/3Kp3/8 b - - 0 64", 3, "e2e1q"},
}};
constexpr int FIRST_MATE3_PIECES = 9;
constexpr int PROMOTION_ANCHOR_PIECES = 12;
constexpr int RECORDS_BEFORE_PROMOTION_ANCHOR = 3;  // it is the fifth of its set

// Records to choose besides the anchors, by set and side to move: 180 / 193 / 150 per set
// and 292 white / 231 black in all (every anchor has black to move).
constexpr std::array<std::array<int, 2>, 3> TARGET = {{{101, 78}, {108, 84}, {83, 65}}};

// Share of keys that neither check nor capture in the longer sets.
constexpr double QUIET_SHARE = 0.22;
// Records taken from one game at most, and the least distance between two of them.
constexpr int PER_GAME = 2;
constexpr int MIN_PLY_GAP = 8;

enum Phase { OPENING, MIDDLEGAME, ENDING, PHASES };
Phase phaseOf(int pieces) {
    if (pieces >= 26) return OPENING;
    if (pieces >= 16) return MIDDLEGAME;
    return ENDING;
}
// How each set's records are spread over the phases (shares of the set).
constexpr std::array<std::array<double, PHASES>, 3> PHASE_SHARE = {{
    {0.10, 0.40, 0.50},
    {0.08, 0.42, 0.50},
    {0.05, 0.45, 0.50},
}};

std::uint64_t fnv1a(const std::string& text) {
    std::uint64_t h = 0xcbf29ce484222325ull;
    for (unsigned char c : text) h = (h ^ c) * 0x100000001b3ull;
    return h;
}

std::vector<Candidate> readPool(const std::string& path) {
    std::set<std::string> anchorFens;
    for (const Anchor& a : ANCHORS) anchorFens.insert(a.fen);
    std::vector<Candidate> pool;
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line)) {
        std::vector<std::string> f;
        std::stringstream fields(line);
        std::string field;
        while (std::getline(fields, field, '\t')) f.push_back(field);
        if (f.size() < 7 || f[1] != "unique") continue;
        Candidate c;
        c.fen = f[0];
        c.n = std::atoi(f[2].c_str());
        c.move = f[3];
        c.kind = f[4];
        c.game = f[5];
        c.ply = std::atoi(f[6].c_str());
        c.pieces = pieceCount(c.fen);
        c.white = c.fen.find(" w ") != std::string::npos;
        c.order = fnv1a(c.fen);
        // Only the anchors may have nine pieces or fewer, or promote with the key.
        if (c.n < 1 || c.n > 3 || c.kind == "promotion" || c.pieces <= FIRST_MATE3_PIECES ||
            anchorFens.count(c.fen))
            continue;
        pool.push_back(c);
    }
    std::sort(pool.begin(), pool.end(),
              [](const Candidate& a, const Candidate& b) { return a.order < b.order; });
    return pool;
}

class Picker {
  public:
    bool allowed(const Candidate& c) const {
        auto it = byGame_.find(c.game);
        if (it == byGame_.end()) return true;
        if (static_cast<int>(it->second.size()) >= PER_GAME) return false;
        for (int ply : it->second)
            if (std::abs(ply - c.ply) < MIN_PLY_GAP) return false;
        return true;
    }
    void take(const Candidate& c) {
        byGame_[c.game].push_back(c.ply);
        chosen_.insert(c.fen);
    }
    bool taken(const Candidate& c) const { return chosen_.count(c.fen) > 0; }

  private:
    std::map<std::string, std::vector<int>> byGame_;
    std::set<std::string> chosen_;
};

// Picks `count` records of one set and side: spread over the phases by PHASE_SHARE, with at
// least QUIET_SHARE of non-forcing keys in the longer sets; shortfalls are filled from
// whatever is left.
std::vector<Candidate> pickGroup(const std::vector<Candidate>& pool, int n, bool white, int count,
                                 Picker& picker, bool& shortOf) {
    std::vector<Candidate> chosen;
    auto eligible = [&](const Candidate& c) {
        return c.n == n && c.white == white && !picker.taken(c) && picker.allowed(c) &&
               // Besides its anchors, "Mate in 3" keeps to twelve pieces or more, so that
               // the promotion anchor lands fifth (the three records before it are chosen
               // separately).
               (n != 3 || c.pieces >= PROMOTION_ANCHOR_PIECES);
    };
    auto takeWhere = [&](auto predicate, int limit) {
        for (const Candidate& c : pool) {
            if (static_cast<int>(chosen.size()) >= count || limit <= 0) break;
            if (eligible(c) && predicate(c)) {
                picker.take(c);
                chosen.push_back(c);
                --limit;
            }
        }
    };
    const int quietTarget = n == 1 ? 0 : static_cast<int>(count * QUIET_SHARE + 0.999);
    for (int phase = 0; phase < PHASES; ++phase) {
        const int phaseTarget = static_cast<int>(count * PHASE_SHARE[n - 1][phase] + 0.5);
        const int quietInPhase = static_cast<int>(quietTarget * PHASE_SHARE[n - 1][phase] + 0.999);
        const std::size_t before = chosen.size();
        takeWhere(
            [&](const Candidate& c) { return phaseOf(c.pieces) == phase && c.kind != "check"; },
            quietInPhase);
        const int left = phaseTarget - static_cast<int>(chosen.size() - before);
        takeWhere([&](const Candidate& c) { return phaseOf(c.pieces) == phase; }, left);
    }
    takeWhere([](const Candidate& c) { return c.kind != "check"; },
              quietTarget - static_cast<int>(std::count_if(
                                chosen.begin(), chosen.end(),
                                [](const Candidate& c) { return c.kind != "check"; })));
    takeWhere([](const Candidate&) { return true; }, count);
    if (static_cast<int>(chosen.size()) < count) {
        std::cerr << "short of records: n=" << n << (white ? " white" : " black") << " has "
                  << chosen.size() << " of " << count << "\n";
        shortOf = true;
    }
    return chosen;
}

std::string row(const std::string& fen, int n, const std::string& move) {
    return "{\"" + fen + "\", " + std::to_string(n) + ", \"" + move + "\"},";
}

}  // namespace

std::string moveKind(Position& pos, Move m) {
    if (movePromo(m) != 0) return "promotion";
    pos.make(m);
    const bool check = pos.inCheck();
    pos.undo();
    if (check) return "check";
    if (moveFlags(m) & FLAG_CAPTURE) return "capture";
    return "quiet";
}

int selectCollection(const std::string& inPath, const std::string& outPath) {
    const std::vector<Candidate> pool = readPool(inPath);
    Picker picker;
    bool shortOf = false;

    // The three "Mate in 3" records sorted between the nine-piece anchor and the promotion
    // anchor: ten to twelve pieces, one of each count where the pool allows.
    std::vector<Candidate> early;
    for (int pieces = 10; pieces <= PROMOTION_ANCHOR_PIECES; ++pieces) {
        for (const Candidate& c : pool) {
            if (c.n == 3 && c.pieces == pieces && picker.allowed(c) && !picker.taken(c)) {
                picker.take(c);
                early.push_back(c);
                break;
            }
        }
    }
    for (const Candidate& c : pool) {
        if (static_cast<int>(early.size()) >= RECORDS_BEFORE_PROMOTION_ANCHOR) break;
        if (c.n == 3 && c.pieces <= PROMOTION_ANCHOR_PIECES && picker.allowed(c) &&
            !picker.taken(c)) {
            picker.take(c);
            early.push_back(c);
        }
    }
    if (static_cast<int>(early.size()) != RECORDS_BEFORE_PROMOTION_ANCHOR) {
        std::cerr << "short of small mate-in-3 records\n";
        return 1;
    }
    // Their sides count against the "Mate in 3" targets.
    std::array<std::array<int, 2>, 3> target = TARGET;
    for (const Candidate& c : early) --target[2][c.white ? 0 : 1];

    std::vector<Candidate> rest;
    // The scarcest set first, so that the per-game limit spends games on it.
    for (int n = 3; n >= 1; --n) {
        for (int side = 0; side < 2; ++side) {
            auto group = pickGroup(pool, n, side == 0, target[n - 1][side], picker, shortOf);
            rest.insert(rest.end(), group.begin(), group.end());
        }
    }
    if (shortOf) return 1;
    std::sort(rest.begin(), rest.end(),
              [](const Candidate& a, const Candidate& b) { return a.order < b.order; });

    std::ofstream out(outPath);
    out << "// The puzzle collection, one record a line: {fen, n, first move}.\n"
           "// Written by hollmar-puzzle-miner select (tools/puzzle_miner); do not edit by hand.\n"
           "// The order is part of the data: it breaks the ties of the sets' sort.\n";
    out << row(ANCHORS[0].fen, ANCHORS[0].n, ANCHORS[0].move) << "\n";
    out << row(ANCHORS[1].fen, ANCHORS[1].n, ANCHORS[1].move) << "\n";
    out << row(ANCHORS[2].fen, ANCHORS[2].n, ANCHORS[2].move) << "\n";
    for (const Candidate& c : early) out << row(c.fen, c.n, c.move) << "\n";
    out << row(ANCHORS[3].fen, ANCHORS[3].n, ANCHORS[3].move) << "\n";
    for (const Candidate& c : rest) out << row(c.fen, c.n, c.move) << "\n";

    // A summary for the commit message and the eye.
    std::map<std::string, int> summary;
    std::vector<Candidate> all = early;
    all.insert(all.end(), rest.begin(), rest.end());
    for (const Candidate& c : all) {
        static const char* PHASE_NAMES[] = {"opening", "middlegame", "ending"};
        const std::string set = std::string("n") + static_cast<char>('0' + c.n) + " ";
        summary[set + PHASE_NAMES[phaseOf(c.pieces)]]++;
        summary[set + c.kind]++;
        summary[c.white ? "white" : "black"]++;
    }
    for (auto& [name, count] : summary) std::cerr << name << ": " << count << "\n";
    std::cerr << "records: " << all.size() + ANCHORS.size() << "\n";
    return 0;
}

}  // namespace hollmar
