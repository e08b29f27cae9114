#include "player_book.h"

#include <sqlite3.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <ctime>
#include <map>
#include <optional>
#include <set>
#include <vector>

#include "hollmar/json/json_io.h"

namespace hollmar::service {

using nlohmann::json;

namespace {

constexpr std::int64_t MAX_GEMS = 1'000'000'000'000;  // far above any real balance
constexpr std::int64_t MAX_SEQ = std::int64_t(1) << 53;
constexpr std::size_t MAX_ITEMS = 10'000;
constexpr std::size_t MAX_SEASONS = 1'000;
constexpr std::size_t MAX_CLAIMS = 1'000;
constexpr std::int64_t MAX_TIER = 100'000;
constexpr std::string_view CROCKFORD = "0123456789abcdefghjkmnpqrstvwxyz";

bool allOf(std::string_view s, bool (*ok)(char)) {
    return std::all_of(s.begin(), s.end(), ok);
}
bool lowerAlnum(char c) {
    return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
}
bool crockford(char c) {
    return CROCKFORD.find(c) != std::string_view::npos;
}
bool nameChar(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_' || c == '.' ||
           c == ':';
}
bool isName(const json& v) {
    if (!v.is_string()) return false;
    const auto& s = v.get_ref<const std::string&>();
    return !s.empty() && s.size() <= 100 && allOf(s, nameChar);
}

bool isDayKey(std::string_view s) {
    if (s.empty()) return true;
    if (s.size() != 10 || s[4] != '-' || s[7] != '-') return false;
    for (std::size_t i : {0, 1, 2, 3, 5, 6, 8, 9})
        if (!std::isdigit(static_cast<unsigned char>(s[i]))) return false;
    return true;
}

struct Progress {
    std::int64_t pts = 0;
    std::vector<std::int64_t> free, prem;
};
struct Daily {
    std::string last;
    std::int64_t step = 0, total = 0;
};
struct Account {
    std::int64_t gems = 0;
    std::vector<std::string> inv;
    std::map<std::string, Progress> seasons;
    Daily daily;
};

std::optional<std::vector<std::int64_t>> readClaims(const json& v) {
    if (v.is_null()) return std::vector<std::int64_t>{};
    if (!v.is_array() || v.size() > MAX_CLAIMS) return std::nullopt;
    std::vector<std::int64_t> out;
    for (const auto& e : v) {
        auto i = wholeIn(e, 0, MAX_TIER);
        if (!i) return std::nullopt;
        if (std::find(out.begin(), out.end(), *i) == out.end()) out.push_back(*i);
    }
    return out;
}

std::optional<std::vector<std::string>> readItems(const json& v) {
    if (!v.is_array() || v.size() > MAX_ITEMS) return std::nullopt;
    std::vector<std::string> out;
    std::set<std::string> seen;
    for (const auto& e : v) {
        if (!isName(e)) return std::nullopt;
        if (seen.insert(e.get<std::string>()).second) out.push_back(e.get<std::string>());
    }
    return out;
}

std::optional<std::map<std::string, Progress>> readSeasons(const json& v) {
    std::map<std::string, Progress> out;
    if (v.is_null()) return out;
    if (!v.is_object() || v.size() > MAX_SEASONS) return std::nullopt;
    for (const auto& [key, p] : v.items()) {
        if (!isName(json(key)) || !p.is_object()) return std::nullopt;
        Progress progress;
        if (p.contains("pts")) {
            auto pts = wholeIn(p["pts"], 0, MAX_GEMS);
            if (!pts) return std::nullopt;
            progress.pts = *pts;
        }
        auto free = readClaims(p.value("free", json()));
        auto prem = readClaims(p.value("prem", json()));
        if (!free || !prem) return std::nullopt;
        progress.free = std::move(*free);
        progress.prem = std::move(*prem);
        out.emplace(key, std::move(progress));
    }
    return out;
}

std::optional<Daily> readDaily(const json& v) {
    Daily d;
    if (v.is_null()) return d;
    if (!v.is_object()) return std::nullopt;
    const json last = v.value("last", json(""));
    if (!last.is_string() || !isDayKey(last.get_ref<const std::string&>())) return std::nullopt;
    d.last = last.get<std::string>();
    auto step = wholeIn(v.value("step", json(0)), 0, 1000);
    auto total = wholeIn(v.value("total", json(0)), 0, MAX_GEMS);
    if (!step || !total) return std::nullopt;
    d.step = *step;
    d.total = *total;
    return d;
}

struct Request {
    std::int64_t delta = 0, seq = 0;
    bool join = false;
    std::string player, device;
    std::vector<std::string> inv;
    std::map<std::string, Progress> seasons;
    Daily daily;
};

std::optional<Request> readRequest(const json& j) {
    if (!j.is_object() || !isName(j.value("game", json()))) return std::nullopt;
    Request r;
    auto delta = wholeIn(j.value("delta", json()), -MAX_GEMS, MAX_GEMS);
    auto seq = wholeIn(j.value("seq", json()), 1, MAX_SEQ);
    const json join = j.value("join", json(false));
    const json player = j.value("player", json());
    const json device = j.value("device", json(""));
    if (!delta || !seq || !join.is_boolean() || !player.is_string() || !device.is_string())
        return std::nullopt;
    r.delta = *delta;
    r.seq = *seq;
    r.join = join.get<bool>();
    r.player = player.get<std::string>();
    r.device = device.get<std::string>();
    if (!isPlayerId(r.player) || (!r.device.empty() && !isDeviceId(r.device))) return std::nullopt;
    auto inv = readItems(j.value("inv", json::array()));
    auto seasons = readSeasons(j.value("seasons", json()));
    auto daily = readDaily(j.value("daily", json()));
    if (!inv || !seasons || !daily) return std::nullopt;
    r.inv = std::move(*inv);
    r.seasons = std::move(*seasons);
    r.daily = std::move(*daily);
    return r;
}

json toJson(const Progress& p) {
    return {{"pts", p.pts}, {"free", p.free}, {"prem", p.prem}};
}

json toJson(const Account& a) {
    json seasons = json::object();
    for (const auto& [key, p] : a.seasons) seasons[key] = toJson(p);
    return {{"gems", a.gems},
            {"inv", a.inv},
            {"seasons", seasons},
            {"daily", {{"last", a.daily.last}, {"step", a.daily.step}, {"total", a.daily.total}}}};
}

// What the book itself wrote: read back leniently, the shapes were checked on the way in.
Account fromStored(std::int64_t gems, const std::string& inv, const std::string& seasons,
                   const std::string& daily) {
    Account a;
    a.gems = gems;
    const json i = json::parse(inv, nullptr, false);
    const json s = json::parse(seasons, nullptr, false);
    const json d = json::parse(daily, nullptr, false);
    if (auto items = readItems(i)) a.inv = std::move(*items);
    if (auto progress = readSeasons(s)) a.seasons = std::move(*progress);
    if (auto day = readDaily(d)) a.daily = std::move(*day);
    return a;
}

void unite(std::vector<std::int64_t>& into, const std::vector<std::int64_t>& from) {
    for (auto i : from)
        if (std::find(into.begin(), into.end(), i) == into.end()) into.push_back(i);
}

// Items, season progress and the daily state only ever grow, so applying the same request
// twice changes nothing the second time.
void mergeInto(Account& a, const Request& r) {
    for (const auto& id : r.inv)
        if (a.inv.size() < MAX_ITEMS && std::find(a.inv.begin(), a.inv.end(), id) == a.inv.end())
            a.inv.push_back(id);
    for (const auto& [key, remote] : r.seasons) {
        if (a.seasons.size() >= MAX_SEASONS && !a.seasons.count(key)) continue;
        Progress& p = a.seasons[key];
        p.pts = std::max(p.pts, remote.pts);
        unite(p.free, remote.free);
        unite(p.prem, remote.prem);
    }
    if (!r.daily.last.empty() && r.daily.last > a.daily.last) a.daily = r.daily;
}

class Statement {
  public:
    Statement(sqlite3* db, const char* sql) { sqlite3_prepare_v2(db, sql, -1, &stmt_, nullptr); }
    ~Statement() { sqlite3_finalize(stmt_); }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    bool ok() const { return stmt_ != nullptr; }
    Statement& bind(int i, const std::string& s) {
        sqlite3_bind_text(stmt_, i, s.data(), int(s.size()), SQLITE_TRANSIENT);
        return *this;
    }
    Statement& bind(int i, std::int64_t v) {
        sqlite3_bind_int64(stmt_, i, v);
        return *this;
    }
    // SQLITE_ROW or SQLITE_DONE on success.
    int step() { return stmt_ ? sqlite3_step(stmt_) : SQLITE_ERROR; }
    std::int64_t integer(int col) const { return sqlite3_column_int64(stmt_, col); }
    std::string text(int col) const {
        const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, col));
        return p ? std::string(p, std::size_t(sqlite3_column_bytes(stmt_, col))) : std::string();
    }

  private:
    sqlite3_stmt* stmt_ = nullptr;
};

std::optional<Account> loadAccount(sqlite3* db, const std::string& id) {
    Statement get(db, "SELECT gems, inv, seasons, daily FROM players WHERE id = ?1");
    get.bind(1, id);
    if (get.step() != SQLITE_ROW) return std::nullopt;
    return fromStored(get.integer(0), get.text(1), get.text(2), get.text(3));
}

bool storeAccount(sqlite3* db, const std::string& id, const Account& a) {
    const json j = toJson(a);
    Statement put(db,
                  "INSERT INTO players (id, gems, inv, seasons, daily) VALUES (?1, ?2, ?3, ?4, ?5) "
                  "ON CONFLICT(id) DO UPDATE SET gems = ?2, inv = ?3, seasons = ?4, daily = ?5");
    put.bind(1, id).bind(2, a.gems).bind(3, j["inv"].dump()).bind(4, j["seasons"].dump());
    put.bind(5, j["daily"].dump());
    return put.step() == SQLITE_DONE;
}

}  // namespace

bool isPlayerId(std::string_view id) {
    if (id.size() == 23 && id.substr(0, 3) == "hm_") return allOf(id.substr(3), crockford);
    if (id.size() == 27 && id.substr(0, 3) == "op_") return allOf(id.substr(3), lowerAlnum);
    return false;
}

bool isDeviceId(std::string_view id) {
    return id.size() == 12 && allOf(id, lowerAlnum);
}

std::string utcDay() {
    const std::time_t t = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
    std::tm tm{};
    gmtime_r(&t, &tm);
    char buf[16];
    std::strftime(buf, sizeof buf, "%Y-%m-%d", &tm);
    return buf;
}

PlayerBook::PlayerBook(const std::filesystem::path& file) {
    if (sqlite3_open_v2(file.string().c_str(), &db_,
                        SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX,
                        nullptr) != SQLITE_OK) {
        error_ = db_ ? sqlite3_errmsg(db_) : "cannot open the database";
        sqlite3_close(db_);
        db_ = nullptr;
        return;
    }
    sqlite3_busy_timeout(db_, 5000);
    const bool ok = exec("PRAGMA journal_mode = WAL") && exec("PRAGMA synchronous = FULL") &&
                    exec(
                        "CREATE TABLE IF NOT EXISTS players ("
                        " id TEXT PRIMARY KEY NOT NULL, gems INTEGER NOT NULL,"
                        " inv TEXT NOT NULL, seasons TEXT NOT NULL, daily TEXT NOT NULL)"
                        " WITHOUT ROWID") &&
                    // The last sequence number each device sent for a player, and the delta
                    // it carried: a repeat of that number adds only what changed since.
                    exec(
                        "CREATE TABLE IF NOT EXISTS sequences ("
                        " player TEXT NOT NULL, device TEXT NOT NULL, seq INTEGER NOT NULL,"
                        " delta INTEGER NOT NULL, PRIMARY KEY (player, device)) WITHOUT ROWID") &&
                    // The player each device synced with last.
                    exec(
                        "CREATE TABLE IF NOT EXISTS devices ("
                        " device TEXT PRIMARY KEY NOT NULL, player TEXT NOT NULL) WITHOUT ROWID") &&
                    exec(
                        "CREATE TABLE IF NOT EXISTS hellos ("
                        " day TEXT NOT NULL, game TEXT NOT NULL, platform TEXT NOT NULL,"
                        " pings INTEGER NOT NULL, installs INTEGER NOT NULL,"
                        " PRIMARY KEY (day, game, platform)) WITHOUT ROWID");
    if (!ok) {
        sqlite3_close(db_);
        db_ = nullptr;
    }
}

PlayerBook::~PlayerBook() {
    sqlite3_close(db_);
}

bool PlayerBook::exec(const char* sql) const {
    char* message = nullptr;
    if (sqlite3_exec(db_, sql, nullptr, nullptr, &message) == SQLITE_OK) return true;
    error_ = message ? message : "database error";
    sqlite3_free(message);
    return false;
}

Answer PlayerBook::sync(const json& body) {
    const auto request = readRequest(body);
    if (!request) return {400, R"({"error":"malformed sync request"})"};
    const Request& r = *request;
    std::lock_guard lock(mutex_);
    if (!db_ || !exec("BEGIN IMMEDIATE")) return {500, R"({"error":"storage"})"};
    auto fail = [this](int status, const char* body) {
        exec("ROLLBACK");
        return Answer{status, body};
    };

    std::optional<Account> account = loadAccount(db_, r.player);
    if (!account) {
        // Ids made on a device are registered by their first sync; joins and the
        // service's own ids must already exist.
        if (r.join || r.player.rfind("op_", 0) == 0) return fail(404, R"({"error":"unknown"})");
        account.emplace();
    }

    // Gems: a device's delta is everything gained minus spent since its last successful
    // sync, so a repeat of the same sequence number (its answer was lost) carries the
    // earlier delta plus what changed since: only the difference is new. An older number
    // is a late duplicate and adds nothing. A join from a device that was with another
    // player starts its sequence afresh.
    std::string lastPlayer;
    if (!r.device.empty()) {
        Statement dev(db_, "SELECT player FROM devices WHERE device = ?1");
        dev.bind(1, r.device);
        if (dev.step() == SQLITE_ROW) lastPlayer = dev.text(0);
    }
    std::optional<std::pair<std::int64_t, std::int64_t>> last;  // seq, delta
    {
        Statement seq(db_, "SELECT seq, delta FROM sequences WHERE player = ?1 AND device = ?2");
        seq.bind(1, r.player).bind(2, r.device);
        if (seq.step() == SQLITE_ROW) last.emplace(seq.integer(0), seq.integer(1));
    }
    const bool fresh = !last || (r.join && lastPlayer != r.player);
    std::int64_t add = 0;
    bool record = true;
    if (fresh || r.seq > last->first)
        add = r.delta;
    else if (r.seq == last->first)
        add = r.delta - last->second;
    else
        record = false;

    account->gems = std::clamp(account->gems + add, std::int64_t(0), MAX_GEMS);
    mergeInto(*account, r);
    if (!storeAccount(db_, r.player, *account)) return fail(500, R"({"error":"storage"})");
    if (record) {
        Statement put(db_,
                      "INSERT INTO sequences (player, device, seq, delta) VALUES (?1, ?2, ?3, ?4) "
                      "ON CONFLICT(player, device) DO UPDATE SET seq = ?3, delta = ?4");
        put.bind(1, r.player).bind(2, r.device).bind(3, r.seq).bind(4, r.delta);
        if (put.step() != SQLITE_DONE) return fail(500, R"({"error":"storage"})");
    }
    if (!r.device.empty()) {
        Statement put(db_,
                      "INSERT INTO devices (device, player) VALUES (?1, ?2) "
                      "ON CONFLICT(device) DO UPDATE SET player = ?2");
        put.bind(1, r.device).bind(2, r.player);
        if (put.step() != SQLITE_DONE) return fail(500, R"({"error":"storage"})");
    }
    if (!exec("COMMIT")) return fail(500, R"({"error":"storage"})");
    return {200, toJson(*account).dump()};
}

Answer PlayerBook::hello(const json& ping, const std::string& day) {
    if (!ping.is_object() || !isName(ping.value("g", json())) || !isName(ping.value("p", json())))
        return {400, R"({"error":"malformed ping"})"};
    const auto first = wholeIn(ping.value("n", json(0)), 0, 1);
    if (!first) return {400, R"({"error":"malformed ping"})"};
    std::lock_guard lock(mutex_);
    if (!db_) return {500, R"({"error":"storage"})"};
    Statement put(db_,
                  "INSERT INTO hellos (day, game, platform, pings, installs) "
                  "VALUES (?1, ?2, ?3, 1, ?4) ON CONFLICT(day, game, platform) "
                  "DO UPDATE SET pings = pings + 1, installs = installs + ?4");
    put.bind(1, day).bind(2, ping["g"].get<std::string>()).bind(3, ping["p"].get<std::string>());
    put.bind(4, *first);
    if (put.step() != SQLITE_DONE) return {500, R"({"error":"storage"})"};
    return {204, {}};
}

HelloCount PlayerBook::helloCount(const std::string& day) const {
    std::lock_guard lock(mutex_);
    HelloCount count;
    if (!db_) return count;
    Statement sum(db_,
                  "SELECT COALESCE(SUM(pings), 0), COALESCE(SUM(installs), 0) FROM hellos "
                  "WHERE ?1 = '' OR day = ?1");
    sum.bind(1, day);
    if (sum.step() == SQLITE_ROW) count = {sum.integer(0), sum.integer(1)};
    return count;
}

std::int64_t PlayerBook::playerCount() const {
    std::lock_guard lock(mutex_);
    if (!db_) return 0;
    Statement count(db_, "SELECT COUNT(*) FROM players");
    return count.step() == SQLITE_ROW ? count.integer(0) : 0;
}

std::string PlayerBook::account(const std::string& playerId) const {
    std::lock_guard lock(mutex_);
    if (!db_) return {};
    auto a = loadAccount(db_, playerId);
    return a ? toJson(*a).dump() : std::string();
}

}  // namespace hollmar::service
