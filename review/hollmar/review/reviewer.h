#pragma once
// Reviews one game with an engine of its own: every position is searched under a node
// budget (so what is found does not depend on the machine's speed or load), from the last
// position back to the first with the transposition table kept between them, so that a
// mate found late in the game is seen earlier too.
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "hollmar/engine/engine.h"
#include "hollmar/review/review.h"
#include "hollmar/review/win_chance.h"

namespace hollmar {

// Nodes searched per position; picked from the budget's curve (README, "Game review").
inline constexpr std::int64_t REVIEW_NODES = 60'000;

struct ReviewOptions {
    std::int64_t nodes = REVIEW_NODES;
    double winConstant = OUR_WIN_CONSTANT;
    Thresholds thresholds{};
    // Each step can be turned off to measure what it brings.
    bool carryScores = true;   // a position is worth at least what the move played from it
                               // leads to, and a forced mate is followed along its line
    bool checkBetter = true;   // the better move of a judged move is searched on its own
    bool secondLook = true;    // a deeper look where a drop lies near a threshold or the
                               // scores before and after a move disagree in sign
    bool onlyMoves = true;     // a best move is searched against the rest ("only move")
    int secondLookFactor = 4;  // the deeper look's budget, times `nodes`
};

// What the first look, from the last position back, has found so far: every position from
// `from` on searched, with its score (side to move's view) and the engine's move there, both
// indexed by position (the entries before `from` are not filled yet).
struct FirstLook {
    int from = 0;
    std::vector<int> scores;
    std::vector<Move> best;
};

struct ReviewHooks {
    std::function<void()> onPoll;             // at every check inside a search; may block
    const std::atomic<bool>* stop = nullptr;  // raised: give up (review returns nothing)
    std::function<void(int done, int total)> onProgress;  // positions searched so far
    std::function<void(const FirstLook&)> onFirstLook;    // after each position of the first look
};

class Reviewer {
  public:
    explicit Reviewer(ReviewOptions options = {});
    // Holds an Engine (6 MB table); made once per thread and kept.
    Reviewer(const Reviewer&) = delete;
    Reviewer& operator=(const Reviewer&) = delete;

    // The review of a game; moves after the first one that is not legal are left out.
    // Nothing when stopped through the hooks.
    std::optional<GameReview> review(const ReviewInput& input, const ReviewHooks& hooks = {});

    const ReviewOptions& options() const { return options_; }
    void setOptions(const ReviewOptions& options) { options_ = options; }

  private:
    struct Found;
    struct Game;
    Found search(const Position& position, std::int64_t nodes, const ReviewHooks& hooks,
                 const std::vector<Move>* skip = nullptr);
    std::vector<Move> tableLine(Position position, int maxLength) const;
    std::vector<Move> extendCaptures(const Position& start, std::vector<Move> line,
                                     const ReviewHooks& hooks);

    ReviewOptions options_;
    std::unique_ptr<Engine> engine_;
    std::int64_t nodes_ = 0;  // searched during the review under way
};

}  // namespace hollmar
