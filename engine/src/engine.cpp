/*
 * Finds a move by searching one position to growing depths. think copies it in through setRoot,
 * installs the limits, runs search for depth 1, 2, 3 and so on, and reads the move from the root's
 * table slot; noisyChoice may then replace it. search hands over to quiesce when depth runs out.
 * Both change the shared pos in place, so each move made must be undone. Once pollClock sets
 * stopped, calls unwind with 0, a value to be discarded. Nothing is locked, so one Engine serves
 * one thread at a time.
 */
#include "hollmar/engine/engine.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>

namespace hollmar {

namespace {

constexpr double NO_LIMIT = std::numeric_limits<double>::infinity();
// Below these plies the search stops branching: the search returns the static evaluation,
// the quiescence search its stand-pat score.
constexpr int MAX_SEARCH_PLY = 60;
constexpr int MAX_QUIESCE_PLY = 80;
constexpr int NODE_POLL_MASK = 1023;
constexpr int NULL_MOVE_REDUCTION = 3;
constexpr int DELTA_MARGIN = 200;

// Ordering scores, highest first.
constexpr std::int64_t ORDER_TABLE_MOVE = 10'000'000;
constexpr std::int64_t ORDER_CAPTURE = 1'000'000;
constexpr std::int64_t ORDER_PROMOTION = 900'000;
constexpr std::int64_t ORDER_KILLER_NEW = 800'000;
constexpr std::int64_t ORDER_KILLER_OLD = 700'000;

inline void prefetch(const void* address) {
#if defined(__GNUC__) || defined(__clang__)
    __builtin_prefetch(address);
#else
    (void)address;
#endif
}

// Lazy selection: bring the best-scored remaining move to position i. Ties go to the
// earliest position, and the displaced move takes the chosen one's place, which fixes the
// order of equal moves (and so which of several equally good moves is kept).
inline void selectNext(MoveList& moves, std::int64_t* scores, int i, int n) {
    int bestIndex = i;
    for (int j = i + 1; j < n; ++j)
        if (scores[j] > scores[bestIndex]) bestIndex = j;
    if (bestIndex != i) {
        std::swap(moves[i], moves[bestIndex]);
        std::swap(scores[i], scores[bestIndex]);
    }
}

}  // namespace

double steadyClockMs() {
    using namespace std::chrono;
    return duration<double, std::milli>(steady_clock::now().time_since_epoch()).count();
}

Engine::Engine(MsClock clock)
    : ttKey(TT_SLOTS, 0),
      ttMove(TT_SLOTS, 0),
      ttScore(TT_SLOTS, 0),
      ttDepth(TT_SLOTS, 0),
      ttFlag(TT_SLOTS, 0),
      clock_(clock ? std::move(clock) : MsClock(steadyClockMs)),
      random_(std::random_device{}()) {}

// Search scores count a mate from the root, but a position can recur at another ply, so the table
// counts from the node. A mate at ply 7 scores 29,993; stored from ply 4 it becomes 29,997, and
// fromTable at ply 10 gives 29,987, again three plies below the node.
int Engine::toTable(int score, int ply) {
    if (score > MATE_STORE) return score + ply;
    if (score < -MATE_STORE) return score - ply;
    return score;
}

int Engine::fromTable(int score, int ply) {
    if (score > MATE_STORE) return score - ply;
    if (score < -MATE_STORE) return score + ply;
    return score;
}

double Engine::draw(const ThinkOptions& options) {
    if (options.rnd) return options.rnd();
    return std::uniform_real_distribution<double>(0.0, 1.0)(random_);
}

bool Engine::makeMove(Move m) {
    // updateTerms needs the board as it stands before the move, so it runs before make. When make
    // refuses, the saved sums go back and still match pos.
    const EvalTerms before = terms_;
    updateTerms(terms_, pos, m);
    if (pos.make(m)) return true;
    terms_ = before;
    return false;
}

void Engine::undoMove(const EvalTerms& before) {
    pos.undo();
    terms_ = before;
}

void Engine::pollClock() {
    if (stopAt != NO_LIMIT && clock_() > stopAt) stopped = true;
    if (stopSignal_ && stopSignal_->load(std::memory_order_relaxed)) stopped = true;
    // The count is looked at only on multiples of 1,024, so a budget of 1,500 nodes ends at 2,048.
    if (nodeLimit_ > 0 && nodes >= nodeLimit_) stopped = true;
    if (onPoll_ && *onPoll_) (*onPoll_)();
}

void Engine::setRoot(const Position& position) {
    pos = position;
    // Room for the deepest line, so making moves never allocates during the search.
    pos.hist.reserve(pos.hist.size() + 2 * (MAX_QUIESCE_PLY + 8));
    pos.keys.reserve(pos.keys.size() + 2 * (MAX_QUIESCE_PLY + 8));
    terms_ = evalTerms(pos);
    nodes = 0;
    stopped = false;
    stopSignal_ = nullptr;
    nodeLimit_ = 0;
    onPoll_ = nullptr;
    skipAtRoot_ = nullptr;
    stopAt = NO_LIMIT;
}

int Engine::searchAt(const Position& position, int depth, int alpha, int beta, int ply,
                     bool nullAllowed) {
    setRoot(position);
    return search(depth, alpha, beta, ply, nullAllowed);
}

ThinkResult Engine::think(const Position& position, const ThinkOptions& options) {
    setRoot(position);
    killers.fill(0);
    history.fill(0);

    const MoveList legalMoves = pos.legal();
    if (legalMoves.empty()) return {};
    const int count = legalMoves.size();

    if (options.randomMove && draw(options) < *options.randomMove) {
        const int index = static_cast<int>(std::floor(draw(options) * count));
        return {legalMoves[std::clamp(index, 0, count - 1)], 0, 0, 0};
    }

    const int deepest = options.depth.value_or(MAX_ITERATIONS);
    const int timeMs = options.timeMs.value_or(0);
    const bool timed = timeMs > 0;
    const double start = clock_();
    stopAt = timed ? start + timeMs : NO_LIMIT;
    stopSignal_ = options.stopSignal;
    nodeLimit_ = options.nodes.value_or(0);
    onPoll_ = &options.onPoll;
    skipAtRoot_ = options.skipAtRoot;
    const bool skipping = skipAtRoot_ && !skipAtRoot_->empty();

    Move firstMove = legalMoves[0];
    if (skipping) {
        for (int i = 0; i < count; ++i) {
            if (std::find(skipAtRoot_->begin(), skipAtRoot_->end(), legalMoves[i]) ==
                skipAtRoot_->end()) {
                firstMove = legalMoves[i];
                break;
            }
        }
    }
    // The fallback when no iteration finishes: a legal move with score -INF, which also fails the
    // score test for the noisy choice below.
    ThinkResult result{firstMove, -INF, 0, 0};
    for (int d = 1; d <= deepest; ++d) {
        const int v = search(d, -INF, INF, 0, true);
        // A node budget spent inside the first iteration leaves nothing to go on either.
        if (stopped && (d > 1 || nodeLimit_ > 0)) break;
        const std::uint32_t slot = slotOf();
        if (ttKey[slot] == pos.h2 && legalMoves.contains(ttMove[slot]) &&
            !(skipping && std::find(skipAtRoot_->begin(), skipAtRoot_->end(), ttMove[slot]) !=
                              skipAtRoot_->end())) {
            result.move = ttMove[slot];
            result.score = v;
            result.depth = d;
        }
        if (options.onIteration && !stopped) options.onIteration({d, v, nodes, clock_() - start});
        if (std::abs(v) > MATE_FOUND) break;
        // With 500 ms, no new iteration starts once 250 ms have passed, since a deeper one usually
        // costs more and would likely be cut off unfinished.
        if (timed && clock_() > stopAt - timeMs / 2.0) break;
    }
    // These refer to data the caller owns, so they must not outlast the call. Clearing them also
    // lets the noisy choice run to its end.
    stopSignal_ = nullptr;
    nodeLimit_ = 0;
    onPoll_ = nullptr;
    skipAtRoot_ = nullptr;
    result.nodes = nodes;

    const int margin = options.noise.value_or(0) + (options.vary ? VARY_MARGIN : 0);
    if (margin > 0 && std::abs(result.score) < MATE_FOUND)
        noisyChoice(legalMoves, options, margin, result);
    return result;
}

// Re-scores every legal move at a shallow depth without a time limit and picks at random
// among those within a per-move tolerance of 0.5 to 1.5 times the margin of the best.
void Engine::noisyChoice(const MoveList& legalMoves, const ThinkOptions& options, int margin,
                         ThinkResult& result) {
    const int nd = std::max(1, std::min(result.depth, options.depth.value_or(NOISY_DEPTH_DEFAULT)));
    stopAt = NO_LIMIT;
    stopped = false;
    const int count = legalMoves.size();
    std::array<int, MoveList::CAPACITY> scores{};
    int top = -INF;
    for (int i = 0; i < count; ++i) {
        const EvalTerms before = terms_;
        makeMove(legalMoves[i]);
        scores[i] = -search(nd - 1, -INF, INF, 1, true);
        undoMove(before);
        top = std::max(top, scores[i]);
    }
    std::array<int, MoveList::CAPACITY> candidates{};
    int candidateCount = 0;
    // Each move draws its own tolerance: a margin of 14 accepts scores from 7 to 21 below the top.
    // The top move itself passes, so there is at least one candidate to pick from.
    for (int i = 0; i < count; ++i)
        if (scores[i] >= top - margin * (0.5 + draw(options))) candidates[candidateCount++] = i;
    const int pick = std::clamp(static_cast<int>(std::floor(draw(options) * candidateCount)), 0,
                                candidateCount - 1);
    const int chosen = candidates[pick];
    result = {legalMoves[chosen], scores[chosen], nd, nodes};
}

int Engine::search(int depth, int alpha, int beta, int ply, bool nullAllowed) {
    ++nodes;
    if ((nodes & NODE_POLL_MASK) == 0) pollClock();
    if (stopped) return 0;

    if (depth > 0) {
        // The table is far larger than the caches: start loading this node's slot while
        // the draw and check tests run.
        const std::uint32_t slot = slotOf();
        prefetch(&ttKey[slot]);
        prefetch(&ttMove[slot]);
        prefetch(&ttDepth[slot]);
    }
    // The table key covers neither clock nor history, so draws are settled before the probe. The
    // root is exempt because think needs a move from it, not just a score.
    if (ply > 0 && (pos.half >= 100 || pos.repetitions() >= 1 || pos.insufficient())) return 0;

    const bool inCheck = pos.inCheck();
    // A check at depth 0 gets one more full ply, so all evasions are tried here rather than left
    // to quiesce. A long run of checks may never use up depth; the ply cap below ends it.
    if (inCheck) ++depth;
    if (depth <= 0) return quiesce(alpha, beta, ply);
    if (ply > MAX_SEARCH_PLY) return staticEval();

    // No line from here can beat a mate already available closer to the root.
    alpha = std::max(alpha, -MATE + ply);
    // At ply 4 the best still possible is mate at ply 5, worth 29,995. If alpha is already 29,997,
    // a mate at ply 3, the window closes.
    beta = std::min(beta, MATE - ply - 1);
    if (alpha >= beta) return alpha;

    const std::uint32_t slot = slotOf();
    Move tableMove = 0;
    if (ttKey[slot] == pos.h2) {
        // Useful for ordering even when the entry is too shallow to return. It is only compared
        // with generated moves, so a key shared with another position cannot bring in a foreign
        // move.
        tableMove = ttMove[slot];
        if (ply > 0 && ttDepth[slot] >= depth) {
            const int s = fromTable(ttScore[slot], ply);
            const int flag = ttFlag[slot];
            if (flag == TT_EXACT || (flag == TT_LOWER && s >= beta) ||
                (flag == TT_UPPER && s <= alpha))
                return s;
        }
    }

    // If passing the turn still scores beta, a real move should too. That fails in zugzwang,
    // common with only king and pawns, hence hasPieces. The false argument prevents two passes in
    // a row, and terms_ stays valid because no piece moves. Returning beta instead of s avoids
    // reporting a mate that rests on a free move.
    if (nullAllowed && beta - alpha <= 1 && !inCheck && depth >= 3 && hasPieces() &&
        staticEval() >= beta) {
        pos.makeNull();
        const int s = -search(depth - NULL_MOVE_REDUCTION, -beta, -beta + 1, ply + 1, false);
        pos.undoNull();
        if (stopped) return 0;
        if (s >= beta) return beta;
    }

    MoveList moves;
    pos.gen(moves);
    const int n = moves.size();
    std::int64_t scores[MoveList::CAPACITY];
    for (int i = 0; i < n; ++i) scores[i] = order(moves[i], tableMove, ply);

    int best = -INF;
    Move bestMove = 0;
    int count = 0;
    const int startAlpha = alpha;
    for (int i = 0; i < n; ++i) {
        selectNext(moves, scores, i, n);
        const Move m = moves[i];
        if (ply == 0 && skipAtRoot_ &&
            std::find(skipAtRoot_->begin(), skipAtRoot_->end(), m) != skipAtRoot_->end())
            continue;
        const EvalTerms before = terms_;
        if (!makeMove(m)) continue;
        ++count;
        const bool quiet = (moveFlags(m) & FLAG_CAPTURE) == 0 && movePromo(m) == 0;
        int s;
        if (count == 1) {
            s = -search(depth - 1, -beta, -alpha, ply + 1, true);
        } else {
            // Late quiet moves seldom raise alpha, so legal moves 5 to 12 lose one ply and later
            // ones two. The move is already made, so pos.inCheck() tells whether it gives check.
            int r = 0;
            if (quiet && !inCheck && depth >= 3 && count > 4 && !pos.inCheck())
                r = count > 12 ? 2 : 1;
            s = -search(depth - 1 - r, -alpha - 1, -alpha, ply + 1, true);
            // The narrow search only asks whether the move beats alpha. With alpha 20 and beta 80,
            // a result of 35 needs the full window for its real score; 95 is enough for a cutoff
            // unless the depth was reduced.
            if (s > alpha && (r > 0 || s < beta))
                s = -search(depth - 1, -beta, -alpha, ply + 1, true);
        }
        undoMove(before);
        // The undo comes first so that pos is restored while unwinding. Leaving here keeps the
        // meaningless 0 out of the killers, history and table.
        if (stopped) return 0;

        if (s > best) {
            best = s;
            bestMove = m;
        }
        if (s > alpha) {
            alpha = s;
            if (alpha >= beta) {
                if (quiet) {
                    if (killers[ply * 2] != m) {
                        killers[ply * 2 + 1] = killers[ply * 2];
                        killers[ply * 2] = m;
                    }
                    // The move is already undone, so its piece is back on the from square. A
                    // cutoff at depth 5 adds 25.
                    history[pos.b[moveFrom(m)] * 128 + moveTo(m)] += depth * depth;
                }
                break;
            }
        }
    }

    // make can refuse generated moves, so mate or stalemate shows only after the loop. Being mated
    // at ply 3 scores -29,997 and at ply 7 -29,993, so the loser prefers the longer line.
    if (count == 0) return inCheck ? -(MATE - ply) : 0;

    ttKey[slot] = pos.h2;
    ttMove[slot] = bestMove;
    ttScore[slot] = static_cast<std::int16_t>(toTable(best, ply));
    ttDepth[slot] = static_cast<std::int8_t>(depth);
    // For a window of 20 to 80, a best of 95 is a lower bound, 50 is exact and 10 an upper bound.
    // alpha may have risen, hence startAlpha.
    ttFlag[slot] = best >= beta ? TT_LOWER : (best > startAlpha ? TT_EXACT : TT_UPPER);
    return best;
}

int Engine::quiesce(int alpha, int beta, int ply) {
    ++nodes;
    if ((nodes & NODE_POLL_MASK) == 0) pollClock();
    if (stopped) return 0;

    const int standPat = staticEval();
    if (standPat >= beta) return standPat;
    if (standPat > alpha) alpha = standPat;
    if (ply > MAX_QUIESCE_PLY) return standPat;

    MoveList moves;
    pos.gen(moves, true);
    const int n = moves.size();
    std::int64_t scores[MoveList::CAPACITY];
    for (int i = 0; i < n; ++i) scores[i] = order(moves[i], 0, ply);

    for (int i = 0; i < n; ++i) {
        selectNext(moves, scores, i, n);
        const Move m = moves[i];
        if (movePromo(m) == 0) {
            const int victim = pieceType(pos.b[moveTo(m)]);
            const int gain = victim ? PIECE_VALUES[victim] : PIECE_VALUES[PAWN];
            // Skips captures that stay below alpha even with 200 to spare. With standPat -350 and
            // alpha 0, a pawn reaches -50 and is skipped, while a knight reaches 170 and is tried.
            // An empty target square means en passant, counted as a pawn.
            if (standPat + gain + DELTA_MARGIN < alpha) continue;
        }
        const EvalTerms before = terms_;
        if (!makeMove(m)) continue;
        const int s = -quiesce(-beta, -alpha, ply + 1);
        undoMove(before);
        if (stopped) return 0;
        if (s >= beta) return s;
        if (s > alpha) alpha = s;
    }
    return alpha;
}

std::int64_t Engine::order(Move move, Move tableMove, int ply) const {
    if (move == tableMove) return ORDER_TABLE_MOVE;
    const int from = moveFrom(move);
    const int to = moveTo(move);
    if (moveFlags(move) & FLAG_CAPTURE) {
        const int victim = pieceType(pos.b[to]);
        const int victimValue = victim ? PIECE_VALUES[victim] : PIECE_VALUES[PAWN];
        // The victim decides first: knight and bishop, the closest values, end up 100 apart, while
        // the attacker takes off at most 90. Pawn takes queen gives 1,008,990, queen takes pawn
        // 1,000,910.
        return ORDER_CAPTURE + 10 * victimValue - PIECE_VALUES[pieceType(pos.b[from])] / 10;
    }
    if (const int promo = movePromo(move)) return ORDER_PROMOTION + PIECE_VALUES[promo];
    if (move == killers[ply * 2]) return ORDER_KILLER_NEW;
    if (move == killers[ply * 2 + 1]) return ORDER_KILLER_OLD;
    return history[pos.b[from] * 128 + to];
}

bool Engine::hasPieces() const {
    for (int sq = 0; sq < 128; ++sq) {
        // Half of each 16-wide row is off the board: from 8 this jumps to 15, and the loop steps
        // on to 16, the next rank.
        if (sq & 0x88) {
            sq += 7;
            continue;
        }
        const int code = pos.b[sq];
        if (code != 0 && pieceColor(code) == pos.side) {
            const int type = pieceType(code);
            if (type >= KNIGHT && type <= QUEEN) return true;
        }
    }
    return false;
}

std::vector<Move> Engine::principalVariation(int maxLength) {
    std::vector<Move> line;
    for (int i = 0; i < maxLength; ++i) {
        const std::uint32_t slot = slotOf();
        if (ttKey[slot] != pos.h2 || ttMove[slot] == 0) break;
        const Move m = ttMove[slot];
        if (!pos.legal().contains(m)) break;
        pos.make(m);
        line.push_back(m);
    }
    // terms_ is not updated along the line, which works only because every move made here is taken
    // back.
    for (std::size_t i = 0; i < line.size(); ++i) pos.undo();
    return line;
}

}  // namespace hollmar
