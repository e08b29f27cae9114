// The player book in one SQLite file (WAL, synchronous writes). One connection, shared by
// the server's threads; a transaction holds it (and the process's lock on it) from begin to
// commit, which is what makes a player's requests one after the other.
#include <sqlite3.h>

#include <mutex>
#include <string_view>
#include <unordered_map>

#include "book_store.h"

namespace hollmar::service {

namespace {

// Statements are prepared once per connection and kept (see StatementCache); a Statement
// borrows one for a single use and resets it afterwards.
class StatementCache {
  public:
    // Holds a reference to the owner's pointer, not a copy: SqliteStore builds its cache while
    // that pointer is still null and opens the connection later.
    explicit StatementCache(sqlite3*& db) : db_(db) {}
    ~StatementCache() { clear(); }
    // Looks statements up by their text, so the same SQL written in two methods shares one
    // statement, as in lockAccount() and account(). The key only points at `sql`, which must
    // outlive the cache; the callers here pass string literals.
    sqlite3_stmt* get(const char* sql) {
        auto& stmt = cache_[sql];
        // A failed prepare leaves null in the slot, so the next call with this text tries again.
        if (!stmt && db_) sqlite3_prepare_v3(db_, sql, -1, SQLITE_PREPARE_PERSISTENT, &stmt, nullptr);
        return stmt;
    }
    void clear() {
        for (auto& [sql, stmt] : cache_) sqlite3_finalize(stmt);
        cache_.clear();
    }

  private:
    sqlite3*& db_;
    std::unordered_map<std::string_view, sqlite3_stmt*> cache_;
};

// Two Statements of the same SQL must not be alive at once: they would step, bind and reset the
// same cached sqlite3_stmt.
class Statement {
  public:
    Statement(StatementCache& cache, const char* sql) : stmt_(cache.get(sql)) {}
    // A SELECT left on a row stays active and keeps its read open until the reset. A reset alone
    // keeps the bound values, so they are cleared too.
    ~Statement() {
        if (!stmt_) return;
        sqlite3_reset(stmt_);
        sqlite3_clear_bindings(stmt_);
    }
    // A copy would reset the shared statement while the other object was still reading its row.
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    // Parameters count from 1, while the columns read by integer() and text() count from 0.
    // SQLITE_TRANSIENT has SQLite copy the text, so `s` need not live until step(). When the
    // prepare failed, binding has no effect and step() reports the error.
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
    // The text is copied out because SQLite's pointer ends with the next step or reset. The length
    // is asked for after the text, so that it counts the bytes of that UTF-8 form. NULL becomes an
    // empty string.
    std::string text(int col) const {
        const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, col));
        return p ? std::string(p, std::size_t(sqlite3_column_bytes(stmt_, col))) : std::string();
    }

  private:
    sqlite3_stmt* stmt_ = nullptr;
};

bool exec(sqlite3* db, const char* sql, std::string* error = nullptr) {
    char* message = nullptr;
    if (sqlite3_exec(db, sql, nullptr, nullptr, &message) == SQLITE_OK) return true;
    if (error) *error = message ? message : "database error";
    sqlite3_free(message);
    return false;
}

// While one of these lives it holds the store's mutex, so the store's other methods that take it
// wait. A thread holding a transaction must not call them itself, account() for example: the mutex
// is not recursive and the thread would wait for itself.
class SqliteTransaction final : public BookTransaction {
  public:
    SqliteTransaction(StatementCache& statements, std::unique_lock<std::mutex> lock)
        : statements_(statements), lock_(std::move(lock)) {}
    // Rolls back whatever was not committed, a failed COMMIT included. This body runs before the
    // members are destroyed, so the mutex is released only after the rollback.
    ~SqliteTransaction() override {
        if (!done_) Statement(statements_, "ROLLBACK").step();
    }

    // Takes no lock of its own: BEGIN IMMEDIATE in begin() already keeps other writers out. An
    // unknown player is a success with `found` false and `a` untouched; false means the database
    // failed.
    bool lockAccount(const std::string& player, bool& found, StoredAccount& a) override {
        Statement get(statements_, "SELECT gems, inv, seasons, daily FROM players WHERE id = ?1");
        get.bind(1, player);
        const int rc = get.step();
        found = rc == SQLITE_ROW;
        if (found) a = {get.integer(0), get.text(1), get.text(2), get.text(3)};
        return rc == SQLITE_ROW || rc == SQLITE_DONE;
    }
    bool storeAccount(const std::string& player, const StoredAccount& a) override {
        Statement put(statements_,
                      "INSERT INTO players (id, gems, inv, seasons, daily) "
                      "VALUES (?1, ?2, ?3, ?4, ?5) ON CONFLICT(id) DO UPDATE SET "
                      "gems = ?2, inv = ?3, seasons = ?4, daily = ?5");
        put.bind(1, player).bind(2, a.gems).bind(3, a.inv).bind(4, a.seasons).bind(5, a.daily);
        return put.step() == SQLITE_DONE;
    }
    // With no row for the pair, `out` stays as the caller passed it and the result is still true.
    bool sequence(const std::string& player, const std::string& device,
                  std::optional<StoredSequence>& out) override {
        Statement get(statements_, "SELECT seq, delta FROM sequences WHERE player = ?1 AND device = ?2");
        get.bind(1, player).bind(2, device);
        const int rc = get.step();
        if (rc == SQLITE_ROW) out = StoredSequence{get.integer(0), get.integer(1)};
        return rc == SQLITE_ROW || rc == SQLITE_DONE;
    }
    // Keeps one row per player and device, overwritten without comparing numbers: storing 7 and
    // then 8 leaves only 8. Any check of the order belongs to the caller, before this call.
    bool storeSequence(const std::string& player, const std::string& device,
                       const StoredSequence& s) override {
        Statement put(statements_,
                      "INSERT INTO sequences (player, device, seq, delta) VALUES (?1, ?2, ?3, ?4) "
                      "ON CONFLICT(player, device) DO UPDATE SET seq = ?3, delta = ?4");
        put.bind(1, player).bind(2, device).bind(3, s.seq).bind(4, s.delta);
        return put.step() == SQLITE_DONE;
    }
    bool devicePlayer(const std::string& device, std::string& player) override {
        Statement get(statements_, "SELECT player FROM devices WHERE device = ?1");
        get.bind(1, device);
        const int rc = get.step();
        if (rc == SQLITE_ROW) player = get.text(0);
        return rc == SQLITE_ROW || rc == SQLITE_DONE;
    }
    // A device belongs to one player at a time; storing it again moves it to the new one.
    bool storeDevice(const std::string& device, const std::string& player) override {
        Statement put(statements_,
                      "INSERT INTO devices (device, player) VALUES (?1, ?2) "
                      "ON CONFLICT(device) DO UPDATE SET player = ?2");
        put.bind(1, device).bind(2, player);
        return put.step() == SQLITE_DONE;
    }
    // Ends the database transaction but not the hold on the mutex, which lasts until this object
    // is destroyed.
    bool commit() override {
        done_ = Statement(statements_, "COMMIT").step() == SQLITE_DONE;
        return done_;
    }

  private:
    StatementCache& statements_;
    std::unique_lock<std::mutex> lock_;
    bool done_ = false;
};

class SqliteStore final : public BookStore {
  public:
    // Does not report failure by throwing: a failed open or setup leaves `db_` null and the reason
    // in `error_`, and the caller has to ask ok().
    SqliteStore(const std::filesystem::path& file, bool readOnly) {
        std::error_code ec;
        if (readOnly && !std::filesystem::is_regular_file(file, ec)) {
            error_ = "no database file " + file.string();
            return;
        }
        // FULLMUTEX makes SQLite serialize calls on the connection. backup() relies on it, since
        // it reads through `db_` without taking `mutex_`.
        const int flags = readOnly ? SQLITE_OPEN_READONLY | SQLITE_OPEN_FULLMUTEX
                                   : SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE |
                                         SQLITE_OPEN_FULLMUTEX;
        if (sqlite3_open_v2(file.string().c_str(), &db_, flags, nullptr) != SQLITE_OK) {
            // A failed open usually still yields a handle, which carries the message and has to be
            // closed.
            error_ = db_ ? sqlite3_errmsg(db_) : "cannot open the database";
            sqlite3_close(db_);
            db_ = nullptr;
            return;
        }
        // Waits up to 5 seconds for a lock held by another connection before giving SQLITE_BUSY.
        // Set before the first SQL, as the setup below may meet such a lock too.
        sqlite3_busy_timeout(db_, 5000);
        if (readOnly) {
            // A file that is not this service's database is refused here, not at the first
            // question.
            if (!exec(db_, "SELECT 1 FROM players, hellos LIMIT 0", &error_)) close();
            return;
        }
        // Stops at the first failure, so `error_` names that step. WAL mode is kept in the file,
        // but `synchronous` belongs to the connection and must be set at each open.
        const bool ok =
            exec(db_, "PRAGMA journal_mode = WAL", &error_) &&
            exec(db_, "PRAGMA synchronous = FULL", &error_) &&
            exec(db_,
                 "CREATE TABLE IF NOT EXISTS players ("
                 " id TEXT PRIMARY KEY NOT NULL, gems INTEGER NOT NULL,"
                 " inv TEXT NOT NULL, seasons TEXT NOT NULL, daily TEXT NOT NULL) WITHOUT ROWID",
                 &error_) &&
            exec(db_,
                 "CREATE TABLE IF NOT EXISTS sequences ("
                 " player TEXT NOT NULL, device TEXT NOT NULL, seq INTEGER NOT NULL,"
                 " delta INTEGER NOT NULL, PRIMARY KEY (player, device)) WITHOUT ROWID",
                 &error_) &&
            exec(db_,
                 "CREATE TABLE IF NOT EXISTS devices ("
                 " device TEXT PRIMARY KEY NOT NULL, player TEXT NOT NULL) WITHOUT ROWID",
                 &error_) &&
            exec(db_,
                 "CREATE TABLE IF NOT EXISTS hellos ("
                 " day TEXT NOT NULL, game TEXT NOT NULL, platform TEXT NOT NULL,"
                 " pings INTEGER NOT NULL, installs INTEGER NOT NULL,"
                 " PRIMARY KEY (day, game, platform)) WITHOUT ROWID",
                 &error_);
        if (!ok) close();
    }
    ~SqliteStore() override { close(); }

    bool ok() const override { return db_ != nullptr; }
    std::string error() const override { return error_; }

    // The mutex comes first, as all threads share one connection and it can have only one
    // transaction. IMMEDIATE takes the write lock now, so a transaction that reads and then writes
    // cannot be refused the lock halfway. On null the mutex is released again.
    std::unique_ptr<BookTransaction> begin() override {
        std::unique_lock lock(mutex_);
        if (!db_ || Statement(statements_, "BEGIN IMMEDIATE").step() != SQLITE_DONE) return nullptr;
        return std::make_unique<SqliteTransaction>(statements_, std::move(lock));
    }
    // One statement, so it commits by itself. A day's first ping with `install` true stores pings
    // 1, installs 1; a second without it makes them 2 and 1.
    bool addHello(const std::string& day, const std::string& game, const std::string& platform,
                  bool install) override {
        std::lock_guard lock(mutex_);
        if (!db_) return false;
        Statement put(statements_,
                      "INSERT INTO hellos (day, game, platform, pings, installs) "
                      "VALUES (?1, ?2, ?3, 1, ?4) ON CONFLICT(day, game, platform) "
                      "DO UPDATE SET pings = pings + 1, installs = installs + ?4");
        put.bind(1, day).bind(2, game).bind(3, platform).bind(4, std::int64_t(install));
        return put.step() == SQLITE_DONE;
    }
    // Adds up the rows of all games and platforms: 3 pings with 1 install and 2 pings with none
    // give {5, 1}. SUM over no rows is NULL, which COALESCE turns into 0. A database failure also
    // gives the count's initial value.
    HelloCount helloCount(const std::string& day) override {
        std::lock_guard lock(mutex_);
        HelloCount count;
        if (!db_) return count;
        Statement sum(statements_,
                      "SELECT COALESCE(SUM(pings), 0), COALESCE(SUM(installs), 0) FROM hellos "
                      "WHERE ?1 = '' OR day = ?1");
        sum.bind(1, day);
        if (sum.step() == SQLITE_ROW) count = {sum.integer(0), sum.integer(1)};
        return count;
    }
    std::int64_t playerCount() override {
        std::lock_guard lock(mutex_);
        if (!db_) return 0;
        Statement count(statements_, "SELECT COUNT(*) FROM players");
        return count.step() == SQLITE_ROW ? count.integer(0) : 0;
    }
    // Unlike lockAccount(), gives the same empty answer for an unknown player and for a failed
    // query.
    std::optional<StoredAccount> account(const std::string& player) override {
        std::lock_guard lock(mutex_);
        if (!db_) return std::nullopt;
        Statement get(statements_, "SELECT gems, inv, seasons, daily FROM players WHERE id = ?1");
        get.bind(1, player);
        if (get.step() != SQLITE_ROW) return std::nullopt;
        return StoredAccount{get.integer(0), get.text(1), get.text(2), get.text(3)};
    }
    // Reads all four tables, so a missing or unreadable one fails the probe. The inner LIMIT 1
    // keeps the cost independent of table size, and COUNT turns an empty table into 0: with only
    // players filled the sum is 1 + 0 + 0 + 0, still one row.
    bool healthy() override {
        std::lock_guard lock(mutex_);
        if (!db_) return false;
        Statement probe(statements_,
                        "SELECT (SELECT COUNT(*) FROM (SELECT 1 FROM players LIMIT 1)) +"
                        " (SELECT COUNT(*) FROM (SELECT 1 FROM sequences LIMIT 1)) +"
                        " (SELECT COUNT(*) FROM (SELECT 1 FROM devices LIMIT 1)) +"
                        " (SELECT COUNT(*) FROM (SELECT 1 FROM hellos LIMIT 1))");
        return probe.step() == SQLITE_ROW;
    }
    bool backup(const std::filesystem::path& file, std::string& error) override {
        // Copied a few pages at a time: writers wait only for a step, and a write between
        // steps makes the copy start again, so what lands in `file` is one moment's state.
        sqlite3* to = nullptr;
        if (sqlite3_open_v2(file.string().c_str(), &to,
                            SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) != SQLITE_OK) {
            error = to ? sqlite3_errmsg(to) : "cannot open the backup file";
            sqlite3_close(to);
            return false;
        }
        // Errors of the backup calls are stored in the destination connection, hence
        // sqlite3_errmsg(to).
        sqlite3_backup* b = sqlite3_backup_init(to, "main", db_, "main");
        if (!b) {
            error = sqlite3_errmsg(to);
            sqlite3_close(to);
            return false;
        }
        int rc = SQLITE_OK;
        do {
            // SQLITE_OK means pages remain: a database of 1000 pages takes three steps of 256 and
            // a fourth for the last 232, which returns SQLITE_DONE. Busy and locked can pass, so
            // they are tried again after a pause; other codes end the loop.
            rc = sqlite3_backup_step(b, 256);
            if (rc == SQLITE_BUSY || rc == SQLITE_LOCKED) sqlite3_sleep(20);
        } while (rc == SQLITE_OK || rc == SQLITE_BUSY || rc == SQLITE_LOCKED);
        // Must come before `to` is closed, whether or not the copy succeeded.
        sqlite3_backup_finish(b);
        if (rc != SQLITE_DONE) error = sqlite3_errstr(rc);
        // The copy stands alone: no write-ahead log beside it.
        const bool ok = rc == SQLITE_DONE && exec(to, "PRAGMA journal_mode = DELETE", &error);
        sqlite3_close(to);
        return ok;
    }

  private:
    // Statements go first, because sqlite3_close refuses a connection that still has unfinalized
    // ones. The null pointer then makes ok() false; `error_` is kept for the caller.
    void close() {
        statements_.clear();
        sqlite3_close(db_);
        db_ = nullptr;
    }

    // Also keeps single calls out of another thread's transaction: on the shared connection, an
    // addHello() in between would become part of it and be lost with its rollback.
    std::mutex mutex_;
    sqlite3* db_ = nullptr;
    // Declared after `db_`, which it refers to, so it is destroyed before it.
    StatementCache statements_{db_};
    std::string error_;
};

}  // namespace

// Returns a store even when opening failed; ok() and error() tell.
std::unique_ptr<BookStore> openSqliteStore(const std::filesystem::path& file, bool readOnly) {
    return std::make_unique<SqliteStore>(file, readOnly);
}

}  // namespace hollmar::service
