#pragma once
// Exact forced-mate search over the rules core. No evaluation and no pruning beyond
// move-order cut-offs: "mates in n" here means every defence is refuted within n moves.
// Draw rules (fifty moves, repetition) are not considered; the collection only holds
// positions whose clocks keep them out of reach.
#include <array>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "hollmar/core/position.h"

namespace hollmar {

struct MateAnalysis {
    int n = 0;               // shortest forced mate in moves, 0 when none within the limit
    std::vector<Move> keys;  // first moves forcing mate within n (stops counting at 2)
};

class MateProver {
  public:
    // True when the side to move forces mate within n of its own moves.
    bool canMate(Position& pos, int n);
    // True when `first` (legal in pos) forces mate within n moves, counting itself.
    bool forcesMate(Position& pos, Move first, int n);
    // Shortest mate up to maxN and its first moves; `hint` (a likely key) is tried first.
    MateAnalysis analyse(Position& pos, int maxN, Move hint = 0);
    // The full check of a puzzle record: `move` is legal, forces mate within n, n is the
    // shortest, and no other first move forces mate within n. Empty when it holds,
    // otherwise what failed.
    std::string verify(const std::string& fen, int n, const std::string& move);

    std::uint64_t nodes() const { return nodes_; }
    void clear() { table_.clear(); }

  private:
    bool allRepliesLose(Position& pos, int n);

    // The whole position as the move generator sees it (no clocks), so that a table hit is
    // never a hash collision: the proofs stay exact.
    struct Key {
        std::array<std::uint64_t, 4> board{};  // four bits a square
        int side = 0;
        int castle = 0;
        int ep = -1;
        std::uint64_t hash = 0;
        bool operator==(const Key& other) const {
            return board == other.board && side == other.side && castle == other.castle &&
                   ep == other.ep;
        }
    };
    struct KeyHash {
        std::size_t operator()(const Key& key) const { return key.hash; }
    };
    static Key keyOf(const Position& pos);

    // Per position: the smallest n proven to mate and the largest n proven not to.
    struct Bounds {
        std::int8_t mates = 99;
        std::int8_t fails = 0;
    };
    std::unordered_map<Key, Bounds, KeyHash> table_;
    // Last mating move and last refutation per remaining depth: tried first next time.
    static constexpr int MAX_DEPTH = 8;
    Move mateKiller_[MAX_DEPTH] = {};
    Move refutationKiller_[MAX_DEPTH] = {};
    std::uint64_t nodes_ = 0;
};

}  // namespace hollmar
