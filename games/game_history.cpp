/*
 * Keeps game records as text entries in a key-value store and bounds how many stay. Both ways of
 * keeping first take a snapshot of the ids in use with existing(), draw new ids from its highest
 * number, and send the new entries, that number and the removals to the store as one batch.
 * Reading goes the other way: list() and load() rebuild a record from its text and put the id back
 * from the key. Nothing is cached between calls.
 */
#include "hollmar/games/game_history.h"

#include <algorithm>
#include <cstdio>

#include "hollmar/games/openings.h"

namespace hollmar::games {
namespace {

constexpr std::size_t ID_DIGITS = 20;

// The number of an id ("p" or "i" and 20 digits); nullopt for anything else.
std::optional<std::uint64_t> idNumber(std::string_view id) {
    if (id.size() != ID_DIGITS + 1 || (id[0] != 'p' && id[0] != 'i')) return std::nullopt;
    std::uint64_t n = 0;
    for (char c : id.substr(1)) {
        if (c < '0' || c > '9') return std::nullopt;
        n = n * 10 + static_cast<std::uint64_t>(c - '0');
    }
    return n;
}

// Overwrites both fields, so a record that no opening matches ends with empty texts and not with
// whatever it carried in.
void nameOpening(GameRecord& r) {
    const auto named = openingOf(r.startFen, r.moves);
    r.eco = named ? std::string(named->eco) : std::string();
    r.opening = named ? std::string(named->name) : std::string();
}

}  // namespace

std::string gameKey(const std::string& id) {
    return GAME_KEY_PREFIX + id;
}

std::string reviewKey(const std::string& id) {
    return REVIEW_KEY_PREFIX + id;
}

GameHistory::GameHistory(KeyValueStore& store) : store_(store) {}

// Goes through the store's keys and does not open the game texts, so a damaged entry still counts
// towards the bound.
GameHistory::Existing GameHistory::existing() {
    Existing out;
    const std::string prefix = GAME_KEY_PREFIX;
    const std::string reviewPrefix = REVIEW_KEY_PREFIX;
    for (const std::string& key : store_.keys()) {
        if (key.compare(0, reviewPrefix.size(), reviewPrefix) == 0)
            out.reviewed.insert(key.substr(reviewPrefix.size()));
        // LAST_ID_KEY does not match here, since "hollmar.games.last" has an "s" where the prefix
        // has its last dot.
        if (key.compare(0, prefix.size(), prefix) != 0) continue;
        const std::string id = key.substr(prefix.size());
        const auto n = idNumber(id);
        if (!n) continue;
        (id[0] == 'p' ? out.played : out.imported).push_back(id);
        out.newest = std::max(out.newest, *n);
    }
    // Written with every keep; the numbers of deleted games stay used.
    if (const auto last = store_.get(LAST_ID_KEY)) {
        std::uint64_t n = 0;
        bool digits = !last->empty() && last->size() <= ID_DIGITS;
        for (char c : *last) {
            digits &= c >= '0' && c <= '9';
            if (digits) n = n * 10 + static_cast<std::uint64_t>(c - '0');
        }
        if (digits) out.newest = std::max(out.newest, n);
    }
    // Skips the kind letter; the digits are zero-padded to one width, so text order is number
    // order.
    auto byNumber = [](const std::string& a, const std::string& b) {
        return a.compare(1, std::string::npos, b, 1, std::string::npos) < 0;
    };
    std::sort(out.played.begin(), out.played.end(), byNumber);
    std::sort(out.imported.begin(), out.imported.end(), byNumber);
    return out;
}

// Milliseconds times a thousand, so ids follow the clock and a thousand games kept in one
// millisecond (an import) still get numbers of their own; never below the last one used.
std::string GameHistory::nextId(char kind, std::uint64_t& last, std::int64_t nowMs) const {
    const std::uint64_t fromClock =
        static_cast<std::uint64_t>(std::max<std::int64_t>(nowMs, 0)) * 1000;
    // At 5 ms the clock gives 5000: with 4200 used last the number is 5000, with 5000 used last it
    // is 5001. A clock set back just counts on from the last.
    last = std::max(last + 1, fromClock);
    char digits[ID_DIGITS + 1];
    std::snprintf(digits, sizeof digits, "%020llu", static_cast<unsigned long long>(last));
    return std::string(1, kind) + digits;
}

std::optional<GameRecord> GameHistory::keep(GameRecord record, std::int64_t nowMs) {
    Existing have = existing();
    const char kind = record.imported() ? 'i' : 'p';
    // nextId() raises have.newest to the number it gives out, and that is the value written under
    // LAST_ID_KEY below.
    record.id = nextId(kind, have.newest, nowMs);
    record.keptMs = nowMs;
    if (record.date.empty() && !record.imported()) {
        std::tie(record.date, record.time) = localDateTime(nowMs);
    }
    nameOpening(record);

    std::vector<StoreChange> changes;
    changes.push_back({gameKey(record.id), recordToText(record)});
    changes.push_back({LAST_ID_KEY, std::to_string(have.newest)});
    std::vector<std::string>& same = kind == 'p' ? have.played : have.imported;
    // The ids are oldest first and the new game counts as one: with 2000 kept, 2001 > 2000 drops
    // same[0], then 2001 > 2001 ends the loop.
    for (std::size_t i = 0; same.size() + 1 > HISTORY_BOUND + i && i < same.size(); ++i) {
        changes.push_back({gameKey(same[i]), std::nullopt});
        if (have.reviewed.count(same[i])) changes.push_back({reviewKey(same[i]), std::nullopt});
    }
    if (!store_.apply(changes)) return std::nullopt;
    for (const KeptListener& listener : listeners_) listener(record);
    return record;
}

std::size_t GameHistory::keepImported(std::vector<GameRecord> records, std::int64_t nowMs) {
    // The front goes: of 2500 records the first 500 are dropped, as later ones get higher numbers
    // and count as newer.
    if (records.size() > HISTORY_BOUND)
        records.erase(records.begin(), records.end() - HISTORY_BOUND);
    if (records.empty()) return 0;
    Existing have = existing();
    std::vector<StoreChange> changes;
    for (GameRecord& r : records) {
        r.mode = "imported";
        r.id = nextId('i', have.newest, nowMs);
        r.keptMs = nowMs;
        nameOpening(r);
        changes.push_back({gameKey(r.id), recordToText(r)});
    }
    changes.push_back({LAST_ID_KEY, std::to_string(have.newest)});
    const std::size_t total = have.imported.size() + records.size();
    // With 1500 imported games and 1000 new ones the total is 2500, so the 500 oldest go. Played
    // games are left alone.
    for (std::size_t i = 0; i < have.imported.size() && total - i > HISTORY_BOUND; ++i) {
        changes.push_back({gameKey(have.imported[i]), std::nullopt});
        if (have.reviewed.count(have.imported[i]))
            changes.push_back({reviewKey(have.imported[i]), std::nullopt});
    }
    return store_.apply(changes) ? records.size() : 0;
}

GameListing GameHistory::list() {
    GameListing out;
    Existing have = existing();
    std::vector<std::string> ids = std::move(have.played);
    ids.insert(ids.end(), have.imported.begin(), have.imported.end());
    // Newest first across both kinds; comparing from the letter on would put the played games
    // before the imported ones whatever their age.
    std::sort(ids.begin(), ids.end(), [](const std::string& a, const std::string& b) {
        return a.compare(1, std::string::npos, b, 1, std::string::npos) > 0;
    });
    out.games.reserve(ids.size());
    for (const std::string& id : ids) {
        const auto text = store_.get(gameKey(id));
        auto record = text ? recordFromText(*text) : std::nullopt;
        if (!record) {
            out.damaged.push_back(id);
            continue;
        }
        record->id = id;
        // The letter in the key decides over the mode in the text.
        if (id[0] == 'i') record->mode = "imported";
        out.games.push_back(std::move(*record));
    }
    return out;
}

std::optional<GameRecord> GameHistory::load(const std::string& id) {
    if (!idNumber(id)) return std::nullopt;
    const auto text = store_.get(gameKey(id));
    auto record = text ? recordFromText(*text) : std::nullopt;
    if (record) record->id = id;
    return record;
}

bool GameHistory::remove(const std::string& id) {
    // Only the shape of the id is checked, not the text under it, so an entry listed as damaged
    // can be removed too.
    if (!idNumber(id)) return false;
    const bool removed = store_.remove(gameKey(id));
    // Its review goes with it (ids are never reused, so one left behind would only waste room).
    store_.remove(reviewKey(id));
    return removed;
}

void GameHistory::onKept(KeptListener listener) {
    listeners_.push_back(std::move(listener));
}

}  // namespace hollmar::games
