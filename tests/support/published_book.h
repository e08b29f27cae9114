#pragma once
// A sync service that gives only the published answers, for checking that the game needs
// nothing more: 200 with the account's `gems`, `inv`, `seasons` and `daily`; 404 for a player
// it does not hold; 400 for a request it cannot read. No answer carries `seq`, and no other
// status is used.
//
// Gems count once per sequence number of each device and player: a number above the
// device's last for that player adds its `delta`, any other (a repeat after a lost answer,
// an older one, 0) adds nothing. A join from a device whose last counted request was for
// another player starts that device afresh. Ids made on a device (hm_) are registered by
// their first ordinary sync; joins and service ids (op_) must already exist.
//
// The bookkeeping alone, plain C++; published_service.h serves it on loopback HTTPS.
#include <algorithm>
#include <cstdint>
#include <map>
#include <mutex>
#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace hollmar::test {

class PublishedSyncBook {
  public:
    struct Answer {
        int status = 200;
        std::string body;
    };

    Answer sync(const std::string& text) {
        using nlohmann::json;
        const json r = json::parse(text, nullptr, false);
        if (!r.is_object() || !r.value("delta", json()).is_number_integer() ||
            !r.value("seq", json()).is_number_integer() || !r.value("player", json()).is_string() ||
            !r.value("device", json()).is_string() || !r.value("join", json()).is_boolean())
            return {400, R"({"error":"malformed"})"};
        const std::string player = r["player"], device = r["device"];
        const bool join = r["join"];
        const auto seq = r["seq"].get<std::int64_t>(), delta = r["delta"].get<std::int64_t>();
        const bool made = player.rfind("hm_", 0) == 0 && player.size() == 23;
        const bool service = player.rfind("op_", 0) == 0 && player.size() == 27;
        if (!made && !service) return {400, R"({"error":"malformed"})"};

        std::lock_guard lock(mutex_);
        ++requests_;
        auto account = accounts_.find(player);
        if (account == accounts_.end()) {
            if (join || service) return {404, R"({"error":"unknown player"})"};
            account = accounts_.emplace(player, Account{}).first;
        }
        Account& a = account->second;
        const auto key = std::make_pair(player, device);
        const auto last = last_.find(key);
        const bool fresh = last == last_.end() || (join && deviceOf_[device] != player);
        if (seq > 0 && (fresh || seq > last->second)) {
            a.gems = std::max<std::int64_t>(0, a.gems + delta);
            last_[key] = seq;
            deviceOf_[device] = player;
        }
        for (const auto& id : r.value("inv", json::array()))
            if (id.is_string() && std::find(a.inv.begin(), a.inv.end(), id) == a.inv.end())
                a.inv.push_back(id);
        const json seasons = r.value("seasons", json::object());
        for (const auto& [season, p] : seasons.items()) {
            json& mine = a.seasons[season];
            if (!mine.is_object())
                mine = {{"pts", 0}, {"free", json::array()}, {"prem", json::array()}};
            mine["pts"] =
                std::max(mine["pts"].get<std::int64_t>(), p.value("pts", std::int64_t(0)));
            for (const char* column : {"free", "prem"})
                for (const auto& i : p.value(column, json::array()))
                    if (std::find(mine[column].begin(), mine[column].end(), i) ==
                        mine[column].end())
                        mine[column].push_back(i);
        }
        const json daily = r.value("daily", json::object());
        if (daily.value("last", std::string()) > a.daily.value("last", std::string()))
            a.daily = daily;
        return {200,
                json{{"gems", a.gems}, {"inv", a.inv}, {"seasons", a.seasons}, {"daily", a.daily}}
                    .dump()};
    }

    // An account made elsewhere (a service id), for joins.
    void addAccount(const std::string& player, std::int64_t gems) {
        std::lock_guard lock(mutex_);
        accounts_[player].gems = gems;
    }
    // The account's balance; -1 when there is none.
    std::int64_t gems(const std::string& player) const {
        std::lock_guard lock(mutex_);
        const auto it = accounts_.find(player);
        return it == accounts_.end() ? -1 : it->second.gems;
    }
    // The gems of all accounts together.
    std::int64_t total() const {
        std::lock_guard lock(mutex_);
        std::int64_t sum = 0;
        for (const auto& [id, a] : accounts_) sum += a.gems;
        return sum;
    }
    std::size_t players() const {
        std::lock_guard lock(mutex_);
        return accounts_.size();
    }
    int requests() const {
        std::lock_guard lock(mutex_);
        return requests_;
    }

  private:
    struct Account {
        std::int64_t gems = 0;
        std::vector<std::string> inv;
        nlohmann::json seasons = nlohmann::json::object();
        nlohmann::json daily = nlohmann::json::object();
    };
    mutable std::mutex mutex_;
    std::map<std::string, Account> accounts_;
    std::map<std::pair<std::string, std::string>, std::int64_t> last_;
    std::map<std::string, std::string> deviceOf_;  // device -> player of its last counted request
    int requests_ = 0;
};

}  // namespace hollmar::test
