#pragma once
// The search: iterative deepening over a fail-soft principal-variation alpha-beta search
// with a transposition table that lives as long as the Engine, plus the weakening used by
// the lower strength levels (a random move, a random pick among near-best moves).
#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <limits>
#include <optional>
#include <random>
#include <vector>

#include "hollmar/core/position.h"
#include "hollmar/engine/evaluate.h"
#include "hollmar/ports/random.h"

namespace hollmar {

inline constexpr int MATE = 30000;
inline constexpr int INF = 32000;
// Root scores beyond this mean a forced mate was found.
inline constexpr int MATE_FOUND = 29800;
// Scores beyond this are mate scores and are stored in the table relative to the node.
inline constexpr int MATE_STORE = 29700;

inline constexpr int TT_EXACT = 1;
inline constexpr int TT_LOWER = 2;
inline constexpr int TT_UPPER = 3;
inline constexpr int TT_SLOTS = 1 << 19;
inline constexpr std::uint32_t TT_MASK = TT_SLOTS - 1;

inline constexpr int MAX_ITERATIONS = 64;
inline constexpr int NOISY_DEPTH_DEFAULT = 4;
inline constexpr int VARY_MARGIN = 12;
inline constexpr int KILLER_SLOTS = 256;
inline constexpr int HISTORY_SLOTS = 2048;

// Milliseconds on some monotonic clock.
using MsClock = std::function<double()>;
double steadyClockMs();

// One finished iteration, for front ends that report progress.
struct IterationInfo {
    int depth = 0;
    int score = 0;
    std::int64_t nodes = 0;
    double elapsedMs = 0;
};

struct ThinkOptions {
    std::optional<int> depth{};          // deepest iteration; also caps the noisy choice's depth
    std::optional<int> timeMs{};         // time limit; absent or 0 means none
    std::optional<int> noise{};          // margin of the noisy choice in centipawns
    bool vary = false;                   // widens the margin by VARY_MARGIN
    std::optional<double> randomMove{};  // chance of playing a uniformly random legal move
    RandomSource rnd{};                  // uniform [0, 1); the engine's own generator when empty

    // Extras for the UCI front end; the game leaves them empty, and then they change
    // nothing. A raised stopSignal ends the iterations like a passed deadline (checked
    // with the clock, every 1,024 nodes); the noisy choice that follows ignores it.
    const std::atomic<bool>* stopSignal = nullptr;
    std::function<void(const IterationInfo&)> onIteration{};

    // Extras for the game review. A node budget ends the search like a passed deadline
    // (checked every 1,024 nodes), so what it finds does not depend on the machine's
    // speed; the result rests on the last iteration that finished. onPoll runs at every
    // check (it may block, for example while the game's own engine thinks). Moves in
    // skipAtRoot are not searched at the root (at least one legal move must remain).
    std::optional<std::int64_t> nodes{};
    std::function<void()> onPoll{};
    const std::vector<Move>* skipAtRoot = nullptr;
};

struct ThinkResult {
    Move move = 0;  // 0 when the side to move has no legal move
    int score = 0;
    int depth = 0;  // depth the result rests on; 0 when no search was made
    std::int64_t nodes = 0;
};

class Engine {
  public:
    // The clock is read once every 1,024 nodes and between iterations.
    explicit Engine(MsClock clock = steadyClockMs);
    // Holds a 6 MB table and is meant to be made once per thread and kept.
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    ThinkResult think(const Position& position, const ThinkOptions& options = {});

    // One node of the search proper, as if `position` stood `ply` plies below a root, with
    // the evaluation terms brought in step first; for tests that drive single nodes. The
    // table, killers and history are kept; nodes, the clock and the stop flag are reset.
    int searchAt(const Position& position, int depth, int alpha, int beta, int ply,
                 bool nullAllowed);
    // The position searched last (after a search: the one it started from).
    const Position& position() const { return pos; }

    // The line the table holds from `pos`, up to maxLength moves, each checked legal.
    std::vector<Move> principalVariation(int maxLength);

    // Table slot of the current position, and mate-score conversion to and from it.
    std::uint32_t slotOf() const { return pos.h1 & TT_MASK; }
    static int toTable(int score, int ply);
    static int fromTable(int score, int ply);

    // Transposition table: five parallel arrays, all zero at first and never cleared.
    std::vector<std::uint32_t> ttKey;
    std::vector<Move> ttMove;
    std::vector<std::int16_t> ttScore;
    std::vector<std::int8_t> ttDepth;
    std::vector<std::uint8_t> ttFlag;
    // Two killers per ply: ply * 2 is the newest, ply * 2 + 1 the one before.
    std::array<Move, KILLER_SLOTS> killers{};
    // By moving piece code * 128 + destination square.
    std::array<std::int64_t, HISTORY_SLOTS> history{};
    std::int64_t nodes = 0;
    double stopAt = std::numeric_limits<double>::infinity();
    bool stopped = false;

  private:
    // Sets the position to search and the evaluation terms that go with it; the search
    // below keeps both in step move by move, so nothing else may change `pos`.
    void setRoot(const Position& position);
    int search(int depth, int alpha, int beta, int ply, bool nullAllowed);
    int quiesce(int alpha, int beta, int ply);
    std::int64_t order(Move move, Move tableMove, int ply) const;
    bool hasPieces() const;

    // Makes m on pos with the evaluation terms kept in step; on refusal nothing changes.
    bool makeMove(Move m);
    void undoMove(const EvalTerms& before);
    int staticEval() const { return evaluateTerms(terms_, pos); }
    void pollClock();
    double draw(const ThinkOptions& options);
    void noisyChoice(const MoveList& legalMoves, const ThinkOptions& options, int margin,
                     ThinkResult& result);

    Position pos;      // the position being searched, changed in place by the search
    EvalTerms terms_;  // evalTerms(pos), updated with every move the search makes
    MsClock clock_;
    const std::atomic<bool>* stopSignal_ = nullptr;
    std::int64_t nodeLimit_ = 0;  // 0: none
    const std::function<void()>* onPoll_ = nullptr;
    const std::vector<Move>* skipAtRoot_ = nullptr;
    std::mt19937_64 random_;
};

}  // namespace hollmar
