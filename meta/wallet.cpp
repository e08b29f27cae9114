/*
 * Keeps one game's gems, items, equipped slots, season progress and daily gifts as a single JSON
 * record under one key of the store. Loading turns each known field into a checked value or its
 * default and keeps the parsed record in stored_, so that saving can carry along fields this code
 * does not know. Changes are made in record_ first, then save() writes the whole record again.
 * Claims mark the tier or the day before give() pays out, so its one save covers both.
 */
#include "hollmar/meta/wallet.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "hollmar/json/json_io.h"

namespace hollmar::meta {

namespace {

using Json = nlohmann::ordered_json;

// A whole number within [lo, hi], or the fallback for anything that is not a number.
// Fractions are cut towards zero; out-of-range values are clamped.
std::int64_t whole(const Json& value, std::int64_t lo, std::int64_t hi, std::int64_t fallback) {
    if (value.is_number_unsigned()) {
        const auto u = value.get<std::uint64_t>();
        // The comparison is made unsigned, since a number above INT64_MAX would turn negative if
        // cast first. hi must not be negative, or its own cast would make it a huge bound.
        return u > std::uint64_t(hi) ? hi : std::max(lo, std::int64_t(u));
    }
    if (value.is_number_integer()) return std::clamp(value.get<std::int64_t>(), lo, hi);
    if (value.is_number_float()) {
        const double d = std::trunc(value.get<double>());
        // NaN fails both comparisons below and would otherwise reach the cast.
        if (std::isnan(d)) return fallback;
        // The bounds come before the cast because converting a double that does not fit the
        // integer is undefined; 1e300 ends here as hi.
        if (d <= double(lo)) return lo;
        if (d >= double(hi)) return hi;
        return std::int64_t(d);
    }
    return fallback;
}

// A missing field and one of the wrong type both give the fallback, while a number out of range is
// clamped: with lo 0, -5 reads as 0.
std::int64_t field(const Json& record, const char* name, std::int64_t lo, std::int64_t hi,
                   std::int64_t fallback) {
    auto it = record.find(name);
    return it == record.end() ? fallback : whole(*it, lo, hi, fallback);
}

// Tier indexes: whole numbers from 0, each once, in their order.
std::vector<int> indexList(const Json& record, const char* name) {
    std::vector<int> out;
    auto it = record.find(name);
    if (it == record.end() || !it->is_array()) return out;
    for (const Json& v : *it) {
        if (!v.is_number()) continue;
        // The lower bound is -1, not 0, so that negative numbers become -1 and are dropped below
        // instead of being clamped to tier 0.
        const std::int64_t i = whole(v, -1, std::numeric_limits<int>::max(), -1);
        // whole() cuts fractions, so a float must equal its result to count: [3, 2.0, 2.5, -1, 3]
        // gives [3, 2].
        if (i < 0 || (v.is_number_float() && v.get<double>() != double(i))) continue;
        if (std::find(out.begin(), out.end(), int(i)) == out.end()) out.push_back(int(i));
    }
    return out;
}

SeasonProgress readProgress(const Json& value) {
    SeasonProgress p;
    if (!value.is_object()) return p;
    p.pts = field(value, "pts", 0, MAX_GEMS, 0);
    p.free = indexList(value, "free");
    p.prem = indexList(value, "prem");
    return p;
}

bool contains(const std::vector<int>& list, int i) {
    return std::find(list.begin(), list.end(), i) != list.end();
}

// An equipped entry this record takes: a plain, non-empty text.
bool readableItemId(const Json& value) {
    return value.is_string() && !value.get_ref<const std::string&>().empty();
}

// Gives a copy, so callers can edit it without touching the source; a field of another type reads
// as an empty object.
Json objectOr(const Json& record, const char* name) {
    auto it = record.find(name);
    return it != record.end() && it->is_object() ? *it : Json::object();
}

}  // namespace

Wallet::Wallet(KeyValueStore& store, std::string gameId) : store_(store), key_(walletKey(gameId)) {
    load();
}

// Everything is reset first, so each early return leaves an empty record and nothing to carry
// over.
void Wallet::load() {
    record_ = WalletRecord{};
    cleared_.clear();
    stored_ = Json::object();
    const std::optional<std::string> text = store_.get(key_);
    if (!text) return;
    std::optional<Json> value = parseOrderedJson(*text);
    if (!value || !value->is_object() || value->empty()) return;
    auto v = value->find("v");
    if (v == value->end() || !v->is_number() || *v != 1) return;
    // Set only once the record has passed the checks, so toJson() never mixes in fields from a
    // refused one.
    stored_ = std::move(*value);
    const Json& s = stored_;

    record_.gems = field(s, "gems", 0, MAX_GEMS, 0);
    // Unlike gems, pend may be negative: it goes down with spend() and up with gem rewards.
    record_.pend = field(s, "pend", -MAX_GEMS, MAX_GEMS, 0);
    record_.seq = field(s, "seq", 0, MAX_GEMS, 0);
    if (auto it = s.find("synced"); it != s.end() && it->is_boolean()) record_.synced = *it;
    if (auto it = s.find("fx");
        it != s.end() && it->is_string() && !it->get_ref<const std::string&>().empty())
        record_.fx = it->get<std::string>();
    // owns() looks at the list being filled, so a repeated id is kept once, at its first place.
    if (auto it = s.find("inv"); it != s.end() && it->is_array())
        for (const Json& id : *it)
            if (id.is_string() && !id.get_ref<const std::string&>().empty() &&
                !owns(id.get<std::string>()))
                record_.inv.push_back(id.get<std::string>());
    // The copy needs a name: items() only refers to its object, and a temporary would be gone
    // before the loop ran.
    const Json eq = objectOr(s, "eq");
    for (const auto& [slot, id] : eq.items())
        if (readableItemId(id)) record_.eq[slot] = id.get<std::string>();
    const Json daily = objectOr(s, "daily");
    if (auto it = daily.find("last"); it != daily.end() && it->is_string())
        record_.daily.last = it->get<std::string>();
    // field() rules out negatives, so the remainder is a valid index into the gift cycle; a stored
    // step equal to DAILY_CYCLE becomes 0.
    record_.daily.step = int(field(daily, "step", 0, MAX_GEMS, 0) % DAILY_CYCLE);
    record_.daily.total = field(daily, "total", 0, MAX_GEMS, 0);
    const Json seasons = objectOr(s, "seasons");
    for (const auto& [seasonKey, progress] : seasons.items())
        record_.seasons[seasonKey] = readProgress(progress);
    // The request still out: whole numbers in range and a text, or none at all.
    const Json out = objectOr(s, "out");
    // Stricter than field(): a bad number is refused, not clamped, because an altered value would
    // describe a different request.
    const auto number = [&out](const char* name, std::int64_t lo,
                               std::int64_t hi) -> std::optional<std::int64_t> {
        auto it = out.find(name);
        if (it == out.end() || !it->is_number_integer()) return std::nullopt;
        // Without this test 18446744073709551615 would turn into -1 below and pass as a delta.
        if (it->is_number_unsigned() && it->get<std::uint64_t>() > std::uint64_t(hi))
            return std::nullopt;
        const auto v = it->get<std::int64_t>();
        return v >= lo && v <= hi ? std::optional(v) : std::nullopt;
    };
    const auto seq = number("seq", 1, MAX_GEMS);
    const auto delta = number("delta", -MAX_GEMS, MAX_GEMS);
    const auto pend = number("pend", -MAX_GEMS, MAX_GEMS);
    const auto join = out.find("join");
    if (seq && delta && pend && join != out.end() && join->is_string())
        record_.out = OutRequest{*seq, *delta, *pend, join->get<std::string>()};
}

// Starts from the record as loaded, so unknown fields survive; the known ones are then
// overwritten.
Json Wallet::toJson() const {
    Json out = stored_;
    const WalletRecord& r = record_;
    out["v"] = 1;
    out["gems"] = r.gems;
    out["inv"] = r.inv;
    // Entries this record cannot read (not a plain text: another version's or a
    // hand-written one) go back as they were, unless the slot was equipped or cleared here.
    const Json storedEq = objectOr(stored_, "eq");
    // Built from empty rather than from storedEq, or a readable slot that equip() cleared would
    // come back.
    Json eq = Json::object();
    for (const auto& [slot, id] : storedEq.items())
        if (!r.eq.count(slot) && !cleared_.count(slot) && !readableItemId(id)) eq[slot] = id;
    for (const auto& [slot, id] : r.eq) eq[slot] = id;
    out["eq"] = std::move(eq);
    out["fx"] = r.fx;
    // Merged into the stored object, so extra fields inside it are kept; the season entries below
    // work the same way.
    Json daily = objectOr(stored_, "daily");
    daily["last"] = r.daily.last;
    daily["step"] = r.daily.step;
    daily["total"] = r.daily.total;
    out["daily"] = std::move(daily);
    const Json storedSeasons = objectOr(stored_, "seasons");
    Json seasons = Json::object();
    for (const auto& [seasonKey, p] : r.seasons) {
        Json entry = objectOr(storedSeasons, seasonKey.c_str());
        entry["pts"] = p.pts;
        entry["free"] = p.free;
        entry["prem"] = p.prem;
        seasons[seasonKey] = std::move(entry);
    }
    out["seasons"] = std::move(seasons);
    out["pend"] = r.pend;
    out["synced"] = r.synced;
    out["seq"] = r.seq;
    // Without a request the field must be erased, as the copy of stored_ may still hold the one
    // that was loaded.
    if (r.out)
        out["out"] = {{"seq", r.out->seq},
                      {"delta", r.out->delta},
                      {"pend", r.out->pend},
                      {"join", r.out->join}};
    else
        out.erase("out");
    return out;
}

void Wallet::save() {
    store_.set(key_, dumpJson(toJson()));
}

bool Wallet::owns(const std::string& itemId) const {
    return std::find(record_.inv.begin(), record_.inv.end(), itemId) != record_.inv.end();
}

// An item already owned is not added twice, but the save still happens: claim() and claimDaily()
// rely on it to store their own marks.
void Wallet::give(const Reward& reward) {
    if (reward.isItem()) {
        if (!owns(reward.item)) record_.inv.push_back(reward.item);
    } else {
        record_.gems = std::clamp(record_.gems + reward.gems, std::int64_t(0), MAX_GEMS);
        record_.pend = std::clamp(record_.pend + reward.gems, -MAX_GEMS, MAX_GEMS);
    }
    save();
}

// A refused amount changes and saves nothing. Negative amounts are refused because subtracting
// them would add gems. With 30 gems and pend 10, spending 25 leaves 5 and -15.
bool Wallet::spend(std::int64_t gems) {
    if (gems < 0 || record_.gems < gems) return false;
    record_.gems -= gems;
    record_.pend = std::max(-MAX_GEMS, record_.pend - gems);
    save();
    return true;
}

void Wallet::equip(const std::string& slot, const std::optional<std::string>& itemId) {
    if (itemId) {
        record_.eq[slot] = *itemId;
        cleared_.erase(slot);
    } else {
        record_.eq.erase(slot);
        // Remembered so that toJson() also drops a stored entry for this slot that load() could
        // not read.
        cleared_.insert(slot);
    }
    save();
}

// A key not seen before gets a new entry, so even a lookup through claimable() adds a season that
// the next save writes.
SeasonProgress& Wallet::season(const std::string& seasonKey) {
    return record_.seasons[seasonKey];
}

std::int64_t Wallet::addPoints(const std::string& seasonKey, double points) {
    SeasonProgress& p = season(seasonKey);
    // Halves round up; anything that is not a positive amount adds nothing.
    const double rounded = std::floor(points + 0.5);
    // 2.5 adds 3 and 0.4 adds nothing; NaN fails the test too. The room left is compared as a
    // double before the cast, so a huge amount stops at MAX_GEMS instead of overflowing.
    if (rounded > 0)
        p.pts = rounded >= double(MAX_GEMS - p.pts) ? MAX_GEMS : p.pts + std::int64_t(rounded);
    save();
    return p.pts;
}

std::vector<ClaimRef> claimableRewards(const SeasonProgress& p, const std::vector<Tier>& track) {
    std::vector<ClaimRef> out;
    for (std::size_t i = 0; i < track.size(); ++i) {
        const Tier& tier = track[i];
        // Skips rather than stops, so the track need not be sorted by points. With 100 points,
        // tiers at 200 and 50 still offer the second.
        if (tier.pts > p.pts) continue;
        if (!contains(p.free, int(i))) out.push_back({int(i), false});
        if (tier.premium && !contains(p.prem, int(i))) out.push_back({int(i), true});
    }
    return out;
}

std::vector<ClaimRef> Wallet::claimable(const std::string& seasonKey,
                                        const std::vector<Tier>& track) {
    return claimableRewards(season(seasonKey), track);
}

std::optional<Reward> Wallet::claim(const std::string& seasonKey, const std::vector<Tier>& track,
                                    int tier, bool premium) {
    if (tier < 0 || std::size_t(tier) >= track.size()) return std::nullopt;
    SeasonProgress& p = season(seasonKey);
    const Tier& t = track[std::size_t(tier)];
    if (p.pts < t.pts) return std::nullopt;
    std::vector<int>& claimed = premium ? p.prem : p.free;
    if (contains(claimed, tier)) return std::nullopt;
    // Looked up before anything is marked, so asking for a premium reward the tier lacks leaves no
    // claim behind.
    const std::optional<Reward> reward = premium ? t.premium : std::optional(t.free);
    if (!reward) return std::nullopt;
    claimed.push_back(tier);
    give(*reward);
    return reward;
}

// Compares text for equality only, so callers must write the same day the same way each time.
bool Wallet::dailyReady(const std::string& today) const {
    return record_.daily.last != today;
}

std::optional<Reward> Wallet::claimDaily(const std::string& today) {
    if (!dailyReady(today)) return std::nullopt;
    DailyState& d = record_.daily;
    // The gift is taken at the current step, then the step advances: the last one pays its gift
    // and wraps to 0. Missed days do not reset it.
    const Reward gift = Reward::ofGems(DAILY_GIFTS[d.step % DAILY_CYCLE]);
    d.last = today;
    d.step = (d.step + 1) % DAILY_CYCLE;
    d.total = std::min(MAX_GEMS, d.total + 1);
    give(gift);
    return gift;
}

}  // namespace hollmar::meta
