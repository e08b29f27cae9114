#pragma once
// The reference service's memory: players, the gem sequences of each device and the hello
// ping counts, in one SQLite file. Every request is one transaction, so concurrent
// requests from the server's worker threads see each other whole.
#include <cstdint>
#include <filesystem>
#include <mutex>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

struct sqlite3;

namespace hollmar::service {

struct Answer {
    int status = 200;
    std::string body;  // JSON text, or empty
};

struct HelloCount {
    std::int64_t pings = 0;
    std::int64_t installs = 0;  // pings that said they were the first of an installation
};

class PlayerBook {
  public:
    explicit PlayerBook(const std::filesystem::path& file);
    ~PlayerBook();
    PlayerBook(const PlayerBook&) = delete;
    PlayerBook& operator=(const PlayerBook&) = delete;

    bool isOpen() const { return db_ != nullptr; }
    const std::string& error() const { return error_; }

    // One sync request (already parsed): 200 with the account, 400 for a malformed
    // request, 404 for a player this service does not hold, 500 when the file fails.
    Answer sync(const nlohmann::json& request);
    // One hello ping: 204, or 400 when malformed. `day` is the UTC date key.
    Answer hello(const nlohmann::json& ping, const std::string& day);

    // Totals over all games and platforms of one day (empty day: all days).
    HelloCount helloCount(const std::string& day = {}) const;
    std::int64_t playerCount() const;
    // The account as the sync answer shows it; empty when the player is unknown.
    std::string account(const std::string& playerId) const;

  private:
    bool exec(const char* sql) const;

    mutable std::mutex mutex_;
    sqlite3* db_ = nullptr;
    mutable std::string error_;
};

// The forms of ids the game makes: "hm_" + 20 of the lower-case Crockford digits, or
// "op_" + 24 of a-z and 0-9; device ids are 12 of a-z and 0-9.
bool isPlayerId(std::string_view id);
bool isDeviceId(std::string_view id);

// Today's date in UTC as "YYYY-MM-DD".
std::string utcDay();

}  // namespace hollmar::service
