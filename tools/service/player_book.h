#pragma once
// The reference service's memory: players, the gem sequences of each device and the hello
// ping counts, in one SQLite file or one PostgreSQL database. Every request is one
// transaction that holds the player's row while it runs, so concurrent requests (from the
// server's worker threads, or from several service processes on one PostgreSQL database)
// see each other whole.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <string_view>

namespace hollmar::service {

// What one account may hold, so that a sync answer always stays well inside the game's
// 1 MiB answer limit (the worst case is about 0.3 MiB; see the player book test).
inline constexpr std::size_t MAX_ITEMS = 2'000;         // owned looks
inline constexpr std::size_t MAX_NAME_LENGTH = 100;     // a look id or a season key
inline constexpr std::size_t MAX_SEASONS = 200;         // season entries
inline constexpr std::int64_t TRACK_TIERS = 10;         // claim indexes are 0 .. TRACK_TIERS-1
inline constexpr std::int64_t MAX_POINTS = 100'000'000; // season points
// Gems. One request's delta is what one device gained minus what it spent since its last
// answered sync; a device never holds more than the account's cap, so it cannot honestly
// send more in either direction.
inline constexpr std::int64_t MAX_ACCOUNT_GEMS = 1'000'000'000;
inline constexpr std::int64_t MAX_DELTA = MAX_ACCOUNT_GEMS;
inline constexpr std::int64_t MAX_SEQ = std::int64_t(1) << 53;
inline constexpr std::int64_t DAILY_CYCLE = 7;
// A device's calendar runs at most this far ahead of UTC (UTC+14), so its daily gift date is
// never later than the UTC date of now plus this.
inline constexpr std::int64_t MAX_DAY_AHEAD_HOURS = 14;

struct Answer {
    int status = 200;
    std::string body;  // JSON text, or empty
    int retryAfter = 0;  // seconds, for 429
};

struct HelloCount {
    std::int64_t pings = 0;
    std::int64_t installs = 0;  // pings that said they were the first of an installation
};

// Where the book keeps its rows: one implementation per database.
class BookStore;

struct BookOptions {
    bool readOnly = false;  // open an existing database only to read it (reports)
    // Hello pings count only for these game ids and platform names; empty: any name.
    std::set<std::string> games, platforms;
};

class PlayerBook {
  public:
    // `database`: a SQLite file, or a "postgresql://" (or "postgres://") connection URI.
    explicit PlayerBook(const std::string& database, BookOptions options = {});
    explicit PlayerBook(const std::filesystem::path& file, BookOptions options = {})
        : PlayerBook(file.string(), std::move(options)) {}
    ~PlayerBook();
    PlayerBook(const PlayerBook&) = delete;
    PlayerBook& operator=(const PlayerBook&) = delete;

    bool isOpen() const;
    const std::string& error() const { return error_; }

    // One sync request (already parsed): 200 with the account and the device's last
    // sequence number (`seq`: above the one sent when that one was older and counted
    // nothing), 400 for a malformed request or one that would take the account past its
    // bounds, 404 for a player this service does not hold, 429 when `mayCreate` refuses a
    // new account, 500 when the database fails.
    Answer sync(const nlohmann::json& request, const std::function<bool()>& mayCreate = {});
    // One hello ping: 204, or 400 when malformed or of a game or platform not counted.
    // `day` is the UTC date key.
    Answer hello(const nlohmann::json& ping, const std::string& day);

    // Totals over all games and platforms of one day (empty day: all days).
    HelloCount helloCount(const std::string& day = {}) const;
    std::int64_t playerCount() const;
    // The account as the sync answer shows it; empty when the player is unknown.
    std::string account(const std::string& playerId) const;
    // A read that touches every table the service uses; false when the database fails.
    bool healthy() const;
    // SQLite only: a consistent copy of the live database into `file` (online backup).
    bool backup(const std::filesystem::path& file, std::string& error) const;

  private:
    std::unique_ptr<BookStore> store_;
    BookOptions options_;
    std::string error_;
};

// The forms of ids the game makes: "hm_" + 20 of the lower-case Crockford digits, or
// "op_" + 24 of a-z and 0-9; device ids are 12 of a-z and 0-9.
bool isPlayerId(std::string_view id);
bool isDeviceId(std::string_view id);
// A real calendar date as "YYYY-MM-DD".
bool isDate(std::string_view s);

// Today's date in UTC as "YYYY-MM-DD"; `aheadHours` later for the latest date a device may
// already have.
std::string utcDay(int aheadHours = 0);

bool isPostgresUri(std::string_view database);

}  // namespace hollmar::service
