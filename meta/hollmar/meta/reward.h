#pragma once
// A payout of the rewards layer: gems or one cosmetic item, never both.
#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

namespace hollmar::meta {

struct Reward {
    std::int64_t gems = 0;
    std::string item;  // an item id; empty for a gem reward

    static Reward ofGems(std::int64_t n) { return Reward{n, {}}; }
    static Reward ofItem(std::string id) { return Reward{0, std::move(id)}; }
    bool isItem() const { return !item.empty(); }
    bool operator==(const Reward&) const = default;
};

// {"gems": n} or {"item": id}, as the wallet and the debug channel write rewards.
nlohmann::json rewardJson(const Reward& reward);

// One step of a season track: the points it needs, the free reward and, on every second
// tier, a reward of the gold column.
struct Tier {
    int pts = 0;
    Reward free;
    std::optional<Reward> premium;
};

}  // namespace hollmar::meta
