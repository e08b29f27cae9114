#pragma once
// The kept games in the per-user store, one entry a game under keys of their own:
// "hollmar.game.<id>" with the id "p" (a game played here) or "i" (an imported one) and a
// 20-digit number that grows with every game kept, so ids are never reused and sort by age.
// Bounded: the newest HISTORY_BOUND played games and, apart from them, the newest
// HISTORY_BOUND imported ones, so an import never pushes the player's own games out.
// Nothing here is read at start-up; the list is read when it is opened.
#include <cstdint>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "hollmar/games/game_record.h"
#include "hollmar/ports/key_value_store.h"

namespace hollmar::games {

inline constexpr const char* GAME_KEY_PREFIX = "hollmar.game.";
// The last number given to a game, so a deleted game's id is never given again.
inline constexpr const char* LAST_ID_KEY = "hollmar.games.last";
inline constexpr std::size_t HISTORY_BOUND = 2000;
// A game's review is kept beside it under "hollmar.review.<id>" and goes when the game goes.
inline constexpr const char* REVIEW_KEY_PREFIX = "hollmar.review.";

std::string gameKey(const std::string& id);
std::string reviewKey(const std::string& id);

struct GameListing {
    std::vector<GameRecord> games;     // newest first, each with its id
    std::vector<std::string> damaged;  // ids of entries that do not read as a game
};

class GameHistory {
  public:
    explicit GameHistory(KeyValueStore& store);
    // Holds listeners that point back at their owners.
    GameHistory(const GameHistory&) = delete;
    GameHistory& operator=(const GameHistory&) = delete;

    // Keeps a game (its id, opening and, when missing, date and time are filled in here)
    // in one atomic write together with the removal of the oldest ones past the bound, then
    // tells every listener. Answers the kept record, or nullopt when the store refused it.
    std::optional<GameRecord> keep(GameRecord record, std::int64_t nowMs);
    // Keeps imported games in one write (only the last HISTORY_BOUND of them fit); the
    // listeners are not told. Answers how many were kept (0 when the store refused).
    std::size_t keepImported(std::vector<GameRecord> records, std::int64_t nowMs);

    GameListing list();
    std::optional<GameRecord> load(const std::string& id);
    bool remove(const std::string& id);

    // Told after every game kept by `keep` (a game that has just ended).
    using KeptListener = std::function<void(const GameRecord&)>;
    void onKept(KeptListener listener);

  private:
    struct Existing {
        std::vector<std::string> played;  // ids, oldest first
        std::vector<std::string> imported;
        std::uint64_t newest = 0;        // the highest number in use
        std::set<std::string> reviewed;  // ids with a review kept
    };
    Existing existing();
    std::string nextId(char kind, std::uint64_t& last, std::int64_t nowMs) const;

    KeyValueStore& store_;
    std::vector<KeptListener> listeners_;
};

}  // namespace hollmar::games
