/*
 * Sees that finished games get reviewed, even across a restart. A game's id goes into a waiting
 * list in the store before the game goes to the worker; the worker's callbacks then update
 * progress and partial reviews in memory, and finished stores the review and shortens the list.
 * resume queues again whatever the list still holds from an earlier run. Listeners are told only
 * the id and read the state back through the query methods.
 */
#include "hollmar/games/review_keeper.h"

#include <algorithm>
#include <nlohmann/json.hpp>

#include "hollmar/games/openings.h"
#include "hollmar/review/review_record.h"

namespace hollmar::games {

ReviewInput reviewInputOf(const GameRecord& record) {
    ReviewInput input;
    input.startFen = record.startFen;
    input.moves = record.moves;
    Position pos(record.startFen);
    if (!pos.hasBothKings()) return input;
    for (std::size_t i = 0; i < record.moves.size(); ++i) {
        const Move m = pos.fromUci(record.moves[i]);
        if (!m || !pos.make(m)) break;
        if (openingAt(pos)) input.bookPlies = static_cast<int>(i) + 1;
    }
    return input;
}

ReviewKeeper::ReviewKeeper(KeyValueStore& store, GameHistory& history, ReviewWorker& worker)
    : store_(store), history_(history), worker_(worker) {}

// Reads the store on each call. A missing, unparsable or non-array value counts as an empty list,
// and entries that are not strings are skipped.
std::vector<std::string> ReviewKeeper::waitingIds() {
    std::vector<std::string> ids;
    const auto text = store_.get(REVIEWS_WAITING_KEY);
    if (!text) return ids;
    // The false turns exceptions off: bad text gives a discarded value, which fails the is_array
    // test.
    const auto j = nlohmann::json::parse(*text, nullptr, false);
    if (!j.is_array()) return ids;
    for (const auto& id : j)
        if (id.is_string()) ids.push_back(id.get<std::string>());
    return ids;
}

bool ReviewKeeper::writeWaiting(const std::vector<std::string>& ids) {
    return store_.set(REVIEWS_WAITING_KEY, nlohmann::json(ids).dump());
}

// Imported games are not queued on their own when kept, though request does not refuse them.
void ReviewKeeper::follow() {
    history_.onKept([this](const GameRecord& record) {
        if (!record.imported()) request(record);
    });
}

void ReviewKeeper::resume() {
    const std::vector<std::string> ids = waitingIds();
    std::vector<std::string> still;
    for (const std::string& id : ids) {
        // An id listed twice is queued once.
        if (std::find(still.begin(), still.end(), id) != still.end()) continue;
        const auto record = history_.load(id);
        // A game gone, or reviewed by a close that came between the two writes: done.
        if (!record || reviewed(id)) continue;
        still.push_back(id);
        queue(*record);
    }
    // Written only if something was dropped, to spare the store a needless write.
    if (still != ids) writeWaiting(still);
}

void ReviewKeeper::request(const GameRecord& record) {
    if (record.id.empty() || waiting(record.id) || reviewed(record.id)) return;
    std::vector<std::string> ids = waitingIds();
    // The id may already be listed from an earlier run; the game is then queued without a second
    // entry. Listing comes before queueing, so a close in between leaves the game for resume.
    if (std::find(ids.begin(), ids.end(), record.id) == ids.end()) {
        ids.push_back(record.id);
        writeWaiting(ids);
    }
    queue(record);
}

void ReviewKeeper::queue(const GameRecord& record) {
    // The callbacks outlive this call and the caller's record, so they capture their own copy of
    // the id.
    const std::string id = record.id;
    // A game of 40 plies passes through 41 positions, hence the extra one. This stands until the
    // worker's first report.
    progress_[id] = {0, static_cast<int>(record.moves.size()) + 1};
    // The callbacks test this before they touch any member, because the worker may call after the
    // keeper is gone.
    const std::weak_ptr<bool> alive = alive_;
    worker_.enqueue(
        id, reviewInputOf(record),
        [this, alive, id](const GameReview& review) {
            if (alive.lock()) finished(id, review);
        },
        [this, alive, id](int done, int total) {
            // Once finished has erased the entry, a late report must not bring it back through
            // operator[].
            if (!alive.lock() || !progress_.count(id)) return;
            progress_[id] = {done, total};
            tell(id);
        },
        [this, alive, id](const GameReview& soFar) {
            // One that comes after the finished review finds the game no longer waiting.
            if (!alive.lock() || !progress_.count(id)) return;
            soFar_[id] = soFar;
            tell(id);
        });
    tell(id);
}

void ReviewKeeper::finished(const std::string& gameId, const GameReview& review) {
    // Both entries go before the listeners are told, so they no longer see the game as in
    // progress.
    progress_.erase(gameId);
    soFar_.erase(gameId);
    std::vector<std::string> ids = waitingIds();
    ids.erase(std::remove(ids.begin(), ids.end(), gameId), ids.end());
    // The review and the shortened waiting list go to the store in one apply call.
    std::vector<StoreChange> changes;
    // A game removed while it was reviewed keeps no review.
    const bool kept = history_.load(gameId).has_value();
    if (kept)
        changes.push_back({reviewKey(gameId), reviewToText(review, worker_.options().winConstant)});
    changes.push_back({REVIEWS_WAITING_KEY, nlohmann::json(ids).dump()});
    // The summary is cached only when the review was stored; otherwise the entry goes, and
    // summaryOf asks the store again.
    if (store_.apply(changes) && kept)
        summaries_[gameId] = ReviewSummary{review.white, review.black};
    else
        summaries_.erase(gameId);
    tell(gameId);
}

std::optional<GameReview> ReviewKeeper::reviewOf(const std::string& gameId) {
    const auto text = store_.get(reviewKey(gameId));
    if (!text) return std::nullopt;
    return reviewFromText(*text);
}

// A missing review is cached as well, as an empty optional, so repeated calls for an unreviewed
// game do not read the store again. finished replaces or erases that entry.
std::optional<ReviewSummary> ReviewKeeper::summaryOf(const std::string& gameId) {
    const auto it = summaries_.find(gameId);
    if (it != summaries_.end()) return it->second;
    std::optional<ReviewSummary> summary;
    if (const auto review = reviewOf(gameId)) summary = ReviewSummary{review->white, review->black};
    summaries_[gameId] = summary;
    return summary;
}

// The pointer leads into soFar_ and is dead once finished erases the entry, so use it at once and
// do not keep it.
const GameReview* ReviewKeeper::soFarOf(const std::string& gameId) const {
    const auto it = soFar_.find(gameId);
    return it == soFar_.end() ? nullptr : &it->second;
}

std::optional<std::pair<int, int>> ReviewKeeper::progressOf(const std::string& gameId) const {
    const auto it = progress_.find(gameId);
    if (it == progress_.end()) return std::nullopt;
    return it->second;
}

void ReviewKeeper::tell(const std::string& gameId) {
    for (const Listener& l : listeners_) l(gameId);
}

}  // namespace hollmar::games
