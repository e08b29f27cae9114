#pragma once
// The player's side of the rewards layer, one record per game under "orvane.om.<game id>":
// gems, owned and equipped looks, the effect choice, the daily gift cycle and the points
// and claims of every season. Every change is written at once.
//
// Loading lays the stored fields over a fresh record. Fields of the wrong kind read as
// their fresh value (or are cleaned: balances whole and never negative, lists without
// repeats), and fields this record does not know are written back unchanged, so a newer
// program's additions survive an older one. Cloud sync reads and merges the record through
// `record()` and then calls `save()`.
#include <cstdint>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "hollmar/meta/reward.h"
#include "hollmar/ports/key_value_store.h"

namespace hollmar::meta {

// Balances are kept within what a JSON number carries exactly.
inline constexpr std::int64_t MAX_GEMS = 9'007'199'254'740'991;  // 2^53 - 1
inline constexpr int DAILY_CYCLE = 7;
// The daily gift of each step of the cycle.
inline constexpr std::int64_t DAILY_GIFTS[DAILY_CYCLE] = {10, 15, 20, 25, 30, 40, 60};

struct SeasonProgress {
    std::int64_t pts = 0;
    std::vector<int> free;  // claimed tier indexes, in claim order
    std::vector<int> prem;
    bool operator==(const SeasonProgress&) const = default;
};

struct DailyState {
    std::string last;  // date key of the last claim; empty before the first
    int step = 0;      // 0-based index of the next gift in the cycle
    std::int64_t total = 0;
    bool operator==(const DailyState&) const = default;
};

// A sync request that went out and has had no answer yet (none came, it was lost, or the
// program ended first). The next sync sends it again unchanged, so a service that counts a
// number once counts its gems once, and a join waits for its answer before anything else.
struct OutRequest {
    std::int64_t seq = 1;
    std::int64_t delta = 0;
    std::int64_t pend = 0;  // what `pend` held when it was first sent
    std::string join;       // the joined player id, sealed by the key's protection; empty: none
    bool operator==(const OutRequest&) const = default;
};

struct WalletRecord {
    std::int64_t gems = 0;
    std::vector<std::string> inv;
    std::map<std::string, std::string> eq;  // slot id -> item id
    std::string fx = "auto";
    DailyState daily;
    std::map<std::string, SeasonProgress> seasons;
    std::int64_t pend = 0;  // gems gained minus spent since the last successful sync
    bool synced = false;
    std::int64_t seq = 0;
    std::optional<OutRequest> out;
};

// A reward that can be claimed now: tier index and column.
struct ClaimRef {
    int i = 0;
    bool premium = false;
    bool operator==(const ClaimRef&) const = default;
};

// The rewards of a track that can be claimed with this progress: tier by tier, the free
// reward of a tier before its gold one. Reading only, so views can ask it of a record.
std::vector<ClaimRef> claimableRewards(const SeasonProgress& progress,
                                       const std::vector<Tier>& track);

inline std::string walletKey(const std::string& gameId) {
    return "orvane.om." + gameId;
}

class Wallet {
  public:
    // Loads the record at once.
    Wallet(KeyValueStore& store, std::string gameId);
    Wallet(const Wallet&) = delete;
    Wallet& operator=(const Wallet&) = delete;

    void load();
    // Writes the whole record; a refused write is ignored (the record in memory stays).
    void save();

    const WalletRecord& record() const { return record_; }
    // For merges that change several fields at once (cloud sync); call save() afterwards.
    WalletRecord& record() { return record_; }
    // The record as it is written: known fields over the stored ones.
    nlohmann::ordered_json toJson() const;
    const std::string& key() const { return key_; }

    bool owns(const std::string& itemId) const;
    void give(const Reward& reward);
    bool spend(std::int64_t gems);
    void equip(const std::string& slot, const std::optional<std::string>& itemId);
    // Creates a missing entry without saving it.
    SeasonProgress& season(const std::string& seasonKey);
    std::int64_t addPoints(const std::string& seasonKey, double points);
    std::vector<ClaimRef> claimable(const std::string& seasonKey, const std::vector<Tier>& track);
    std::optional<Reward> claim(const std::string& seasonKey, const std::vector<Tier>& track,
                                int tier, bool premium);
    // Whether today's gift (the date key of the layer's clock) is still waiting.
    bool dailyReady(const std::string& today) const;
    std::optional<Reward> claimDaily(const std::string& today);

  private:
    KeyValueStore& store_;
    std::string key_;
    WalletRecord record_;
    // The stored object as read, kept for the fields this record does not know.
    nlohmann::ordered_json stored_ = nlohmann::ordered_json::object();
    // Slots taken off since the load: a stored entry this record could not read goes too.
    std::set<std::string> cleared_;
};

}  // namespace hollmar::meta
