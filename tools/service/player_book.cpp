#include "player_book.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <ctime>
#include <map>
#include <optional>
#include <set>
#include <vector>

#include "book_store.h"
#include "hollmar/json/json_io.h"

namespace hollmar::service {

using nlohmann::json;

namespace {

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
bool isName(std::string_view s) {
    return !s.empty() && s.size() <= MAX_NAME_LENGTH && allOf(s, nameChar);
}
bool isName(const json& v) {
    return v.is_string() && isName(std::string_view(v.get_ref<const std::string&>()));
}

// Claimed tier indexes, kept sorted: at most one of each tier of the track.
using Claims = std::set<std::int64_t>;

struct Progress {
    std::int64_t pts = 0;
    Claims free, prem;
};
struct Daily {
    std::string last;
    std::int64_t step = 0, total = 0;
};
// Items in the order they were first owned, with a set beside them for lookups.
struct Items {
    std::vector<std::string> order;
    std::set<std::string> seen;
    void add(const std::string& id) {
        if (seen.insert(id).second) order.push_back(id);
    }
};
struct Account {
    std::int64_t gems = 0;
    Items inv;
    std::map<std::string, Progress> seasons;
    Daily daily;
};

std::optional<Claims> readClaims(const json& v) {
    if (v.is_null()) return Claims{};
    if (!v.is_array() || v.size() > std::size_t(2 * TRACK_TIERS)) return std::nullopt;
    Claims out;
    for (const auto& e : v) {
        auto i = wholeIn(e, 0, TRACK_TIERS - 1);
        if (!i) return std::nullopt;
        out.insert(*i);
    }
    return out;
}

std::optional<Items> readItems(const json& v) {
    if (!v.is_array() || v.size() > MAX_ITEMS) return std::nullopt;
    Items out;
    for (const auto& e : v) {
        if (!isName(e)) return std::nullopt;
        out.add(e.get<std::string>());
    }
    return out;
}

std::optional<std::map<std::string, Progress>> readSeasons(const json& v) {
    std::map<std::string, Progress> out;
    if (v.is_null()) return out;
    if (!v.is_object() || v.size() > MAX_SEASONS) return std::nullopt;
    for (const auto& [key, p] : v.items()) {
        if (!isName(std::string_view(key)) || !p.is_object()) return std::nullopt;
        Progress progress;
        if (p.contains("pts")) {
            auto pts = wholeIn(p["pts"], 0, MAX_POINTS);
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
    if (!last.is_string()) return std::nullopt;
    d.last = last.get<std::string>();
    if (!d.last.empty() && !isDate(d.last)) return std::nullopt;
    auto step = wholeIn(v.value("step", json(0)), 0, DAILY_CYCLE - 1);
    auto total = wholeIn(v.value("total", json(0)), 0, MAX_POINTS);
    if (!step || !total) return std::nullopt;
    d.step = *step;
    d.total = *total;
    return d;
}

struct Request {
    std::int64_t delta = 0, seq = 0;
    bool join = false;
    std::string player, device;
    Items inv;
    std::map<std::string, Progress> seasons;
    Daily daily;
};

std::optional<Request> readRequest(const json& j) {
    if (!j.is_object() || !isName(j.value("game", json()))) return std::nullopt;
    Request r;
    // seq 0 asks for the device's sequence without sending gems: a wallet that lost its
    // count (see sync()).
    auto delta = wholeIn(j.value("delta", json()), -MAX_DELTA, MAX_DELTA);
    auto seq = wholeIn(j.value("seq", json()), 0, MAX_SEQ);
    const json join = j.value("join", json(false));
    const json player = j.value("player", json());
    const json device = j.value("device", json(""));
    if (!delta || !seq || !join.is_boolean() || !player.is_string() || !device.is_string())
        return std::nullopt;
    r.delta = *delta;
    r.seq = *seq;
    r.join = join.get<bool>();
    if (r.seq == 0 && (r.delta != 0 || r.join)) return std::nullopt;
    r.player = player.get<std::string>();
    r.device = device.get<std::string>();
    if (!isPlayerId(r.player) || (!r.device.empty() && !isDeviceId(r.device))) return std::nullopt;
    auto inv = readItems(j.value("inv", json::array()));
    auto seasons = readSeasons(j.value("seasons", json()));
    auto daily = readDaily(j.value("daily", json()));
    if (!inv || !seasons || !daily) return std::nullopt;
    r.inv = std::move(*inv);
    r.seasons = std::move(*seasons);
    // A gift claimed on a date no device can have reached yet is not taken (it would hold
    // the player's gift cycle until then); the rest of the request is.
    if (daily->last <= utcDay(MAX_DAY_AHEAD_HOURS)) r.daily = std::move(*daily);
    return r;
}

json toJson(const Progress& p) {
    return {{"pts", p.pts},
            {"free", std::vector<std::int64_t>(p.free.begin(), p.free.end())},
            {"prem", std::vector<std::int64_t>(p.prem.begin(), p.prem.end())}};
}

json seasonsJson(const Account& a) {
    json seasons = json::object();
    for (const auto& [key, p] : a.seasons) seasons[key] = toJson(p);
    return seasons;
}
json dailyJson(const Account& a) {
    return {{"last", a.daily.last}, {"step", a.daily.step}, {"total", a.daily.total}};
}

json toJson(const Account& a) {
    return {{"gems", a.gems},
            {"inv", a.inv.order},
            {"seasons", seasonsJson(a)},
            {"daily", dailyJson(a)}};
}

// What the book itself wrote: read back leniently, the shapes were checked on the way in.
Account fromStored(const StoredAccount& s) {
    Account a;
    a.gems = s.gems;
    const json i = json::parse(s.inv, nullptr, false);
    const json seasons = json::parse(s.seasons, nullptr, false);
    const json d = json::parse(s.daily, nullptr, false);
    if (auto items = readItems(i)) a.inv = std::move(*items);
    if (auto progress = readSeasons(seasons)) a.seasons = std::move(*progress);
    if (auto day = readDaily(d)) a.daily = std::move(*day);
    return a;
}

StoredAccount toStored(const Account& a) {
    return {a.gems, json(a.inv.order).dump(), seasonsJson(a).dump(), dailyJson(a).dump()};
}

// Items, season progress and the daily state only ever grow, so applying the same request
// twice changes nothing the second time. False when the account would pass its bounds
// (nothing is then kept: the caller rolls back). Set operations throughout: a request at the
// bounds against an account at the bounds costs O(n log n).
bool mergeInto(Account& a, const Request& r) {
    for (const auto& id : r.inv.order) {
        a.inv.add(id);
        if (a.inv.order.size() > MAX_ITEMS) return false;
    }
    for (const auto& [key, remote] : r.seasons) {
        Progress& p = a.seasons[key];
        if (a.seasons.size() > MAX_SEASONS) return false;
        p.pts = std::max(p.pts, remote.pts);
        p.free.insert(remote.free.begin(), remote.free.end());
        p.prem.insert(remote.prem.begin(), remote.prem.end());
    }
    if (!r.daily.last.empty() && r.daily.last > a.daily.last) a.daily = r.daily;
    return true;
}

Answer failure(int status, const char* reason) {
    return {status, json({{"error", reason}}).dump()};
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

bool isDate(std::string_view s) {
    if (s.size() != 10 || s[4] != '-' || s[7] != '-') return false;
    for (std::size_t i : {0, 1, 2, 3, 5, 6, 8, 9})
        if (!std::isdigit(static_cast<unsigned char>(s[i]))) return false;
    const int year = std::stoi(std::string(s.substr(0, 4)));
    const int month = std::stoi(std::string(s.substr(5, 2)));
    const int day = std::stoi(std::string(s.substr(8, 2)));
    if (month < 1 || month > 12 || day < 1) return false;
    static constexpr int DAYS[12] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    return day <= (month == 2 && !leap ? 28 : DAYS[month - 1]);
}

std::string utcDay(int aheadHours) {
    const std::time_t t = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now() +
                                                               std::chrono::hours(aheadHours));
    std::tm tm{};
    gmtime_r(&t, &tm);
    char buf[16];
    std::strftime(buf, sizeof buf, "%Y-%m-%d", &tm);
    return buf;
}

bool isPostgresUri(std::string_view database) {
    return database.rfind("postgresql://", 0) == 0 || database.rfind("postgres://", 0) == 0;
}

PlayerBook::PlayerBook(const std::string& database, BookOptions options)
    : options_(std::move(options)) {
    if (isPostgresUri(database)) {
        store_ = openPostgresStore(database, options_.readOnly);
        if (!store_) error_ = "this build has no PostgreSQL support";
    } else {
        store_ = openSqliteStore(database, options_.readOnly);
    }
    if (store_ && !store_->ok()) error_ = store_->error();
}

PlayerBook::~PlayerBook() = default;

bool PlayerBook::isOpen() const {
    return store_ && store_->ok();
}

Answer PlayerBook::sync(const json& body, const std::function<bool()>& mayCreate) {
    const auto request = readRequest(body);
    if (!request) return failure(400, "malformed sync request");
    const Request& r = *request;
    if (!isOpen()) return failure(500, "storage");
    auto tx = store_->begin();
    if (!tx) return failure(500, "storage");

    bool found = false;
    StoredAccount stored;
    if (!tx->lockAccount(r.player, found, stored)) return failure(500, "storage");
    Account account;
    if (found) {
        account = fromStored(stored);
    } else {
        // Ids made on a device are registered by their first sync; joins and the
        // service's own ids must already exist.
        if (r.join || r.player.rfind("op_", 0) == 0) return failure(404, "unknown player");
        if (mayCreate && !mayCreate()) return failure(429, "too many new players");
    }

    // Gems: a device's delta is everything gained minus spent since its last answered sync,
    // so a repeat of the same sequence number (its answer was lost) carries the earlier
    // delta plus what changed since: only the difference is new. An older number adds
    // nothing; it is answered as a success like any other, with the device's last number
    // in `seq`, above the one sent, which tells this game that nothing was counted (any
    // other client reads a plain success and, like the published protocol, never sees
    // another status). Number 0 adds no gems and is answered with the last number: a
    // device whose wallet starts again without its count asks first, keeps the number and
    // goes on after it. A join from a device that was with another player starts its
    // sequence afresh.
    std::string lastPlayer;
    std::optional<StoredSequence> last;
    if ((!r.device.empty() && !tx->devicePlayer(r.device, lastPlayer)) ||
        !tx->sequence(r.player, r.device, last))
        return failure(500, "storage");
    const bool fresh = !last || (r.join && lastPlayer != r.player);
    std::int64_t add = 0;
    std::int64_t seq = last ? last->seq : 0;
    bool record = false;
    if (r.seq == 0) {
        // A device new to this player gets number 1 for its question (counting nothing), so
        // every answer to a question names a number the device may keep.
        if (!last) {
            seq = 1;
            if (!tx->storeSequence(r.player, r.device, {1, 0})) return failure(500, "storage");
        }
    } else if (fresh || r.seq > last->seq) {
        add = r.delta;
        record = true;
    } else if (r.seq == last->seq) {
        add = r.delta - last->delta;
        record = true;
    }
    if (record) seq = r.seq;

    account.gems = std::clamp(account.gems + add, std::int64_t(0), MAX_ACCOUNT_GEMS);
    if (!mergeInto(account, r)) return failure(400, "account full");
    if (!tx->storeAccount(r.player, toStored(account))) return failure(500, "storage");
    if (record && !tx->storeSequence(r.player, r.device, {r.seq, r.delta}))
        return failure(500, "storage");
    if (!r.device.empty() && lastPlayer != r.player && !tx->storeDevice(r.device, r.player))
        return failure(500, "storage");
    if (!tx->commit()) return failure(500, "storage");
    json answer = toJson(account);
    answer["seq"] = seq;
    return {200, answer.dump()};
}

Answer PlayerBook::hello(const json& ping, const std::string& day) {
    if (!ping.is_object() || !isName(ping.value("g", json())) || !isName(ping.value("p", json())))
        return failure(400, "malformed ping");
    const auto first = wholeIn(ping.value("n", json(0)), 0, 1);
    if (!first) return failure(400, "malformed ping");
    const std::string game = ping["g"].get<std::string>();
    const std::string platform = ping["p"].get<std::string>();
    if ((!options_.games.empty() && !options_.games.count(game)) ||
        (!options_.platforms.empty() && !options_.platforms.count(platform)))
        return failure(400, "game or platform not counted");
    if (!isOpen() || !store_->addHello(day, game, platform, *first == 1))
        return failure(500, "storage");
    return {204, {}};
}

HelloCount PlayerBook::helloCount(const std::string& day) const {
    return isOpen() ? store_->helloCount(day) : HelloCount{};
}

std::int64_t PlayerBook::playerCount() const {
    return isOpen() ? store_->playerCount() : 0;
}

std::string PlayerBook::account(const std::string& playerId) const {
    if (!isOpen()) return {};
    const auto a = store_->account(playerId);
    return a ? toJson(fromStored(*a)).dump() : std::string();
}

bool PlayerBook::healthy() const {
    return isOpen() && store_->healthy();
}

bool PlayerBook::backup(const std::filesystem::path& file, std::string& error) const {
    if (!isOpen()) {
        error = error_;
        return false;
    }
    return store_->backup(file, error);
}

}  // namespace hollmar::service
