#pragma once
// Keeps each game's review beside it, computed once: a game kept at its end is queued on the
// review worker at once and marked waiting in the store, so a review the program's close
// cut short is queued again at the next start. A finished review is kept under
// "hollmar.review.<game id>" in the same write that takes the game off the waiting list.
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "hollmar/games/game_history.h"
#include "hollmar/ports/key_value_store.h"
#include "hollmar/review/review_worker.h"

namespace hollmar::games {

inline constexpr const char* REVIEWS_WAITING_KEY = "hollmar.reviews.waiting";

// The review's input for a record: its moves, and as book the plies up to the last
// position the opening table names.
ReviewInput reviewInputOf(const GameRecord& record);

// What the list shows of a kept review.
struct ReviewSummary {
    SideSummary white;
    SideSummary black;
};

class ReviewKeeper {
  public:
    // All must outlive the keeper; main thread only.
    ReviewKeeper(KeyValueStore& store, GameHistory& history, ReviewWorker& worker);
    ReviewKeeper(const ReviewKeeper&) = delete;
    ReviewKeeper& operator=(const ReviewKeeper&) = delete;

    // Queues the games left waiting when the program last closed (games gone since leave
    // the list).
    void resume();
    // Queues a game unless its review is kept already or under way (an imported game's
    // "Review").
    void request(const GameRecord& record);
    // Listens to the history: every game played here is reviewed when kept.
    void follow();

    std::optional<GameReview> reviewOf(const std::string& gameId);
    // The accuracies and counts of a kept review, read once and then remembered.
    std::optional<ReviewSummary> summaryOf(const std::string& gameId);
    bool reviewed(const std::string& gameId) { return summaryOf(gameId).has_value(); }
    // Positions searched so far of a review queued or under way (done, total), or nothing.
    std::optional<std::pair<int, int>> progressOf(const std::string& gameId) const;
    bool waiting(const std::string& gameId) const { return progress_.count(gameId) > 0; }
    // The latest review so far of a review under way (its marks as they come); held in memory
    // only, and gone once the finished review is kept. Null when there is none.
    const GameReview* soFarOf(const std::string& gameId) const;

    // Told on every progress step, every review so far and when a review is kept (with the
    // game's id).
    using Listener = std::function<void(const std::string& gameId)>;
    void onChange(Listener listener) { listeners_.push_back(std::move(listener)); }

  private:
    std::vector<std::string> waitingIds();
    bool writeWaiting(const std::vector<std::string>& ids);
    void queue(const GameRecord& record);
    void finished(const std::string& gameId, const GameReview& review);
    void tell(const std::string& gameId);

    KeyValueStore& store_;
    GameHistory& history_;
    ReviewWorker& worker_;
    std::map<std::string, std::pair<int, int>> progress_;
    std::map<std::string, GameReview> soFar_;
    std::map<std::string, std::optional<ReviewSummary>> summaries_;
    std::vector<Listener> listeners_;
    // The worker may outlive the keeper: its late deliveries find this gone and drop.
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace hollmar::games
