// The player book in a PostgreSQL database (libpqxx), which several service processes may
// share. A sync's transaction locks the player's row (SELECT ... FOR UPDATE, or the row it
// has just inserted), so two requests of one player, from any processes, run one after the
// other and each sees the other's sequence numbers whole. Nothing relies on a lock in one
// process's memory: the pool below only shares connections between this process's threads.
#include <pqxx/pqxx>

#include <condition_variable>
#include <mutex>
#include <vector>

#include "book_store.h"

namespace hollmar::service {

namespace {

// Upper bound on the connections of one process, not of the database: three service processes may
// hold 24 between them. A ninth thread that wants one waits in Pool::take until another is given
// back.
constexpr std::size_t POOL_SIZE = 8;

// Run at each start that may write, so every statement must be harmless when its table is already
// there. IF NOT EXISTS leaves an existing table as it is, so a column changed here does not reach
// a database made earlier. Sequences are kept per player and device together, while devices keeps
// one player per device, the last one stored.
const char* const SCHEMA[] = {
    "CREATE TABLE IF NOT EXISTS players ("
    " id TEXT PRIMARY KEY, gems BIGINT NOT NULL,"
    " inv TEXT NOT NULL, seasons TEXT NOT NULL, daily TEXT NOT NULL)",
    "CREATE TABLE IF NOT EXISTS sequences ("
    " player TEXT NOT NULL, device TEXT NOT NULL, seq BIGINT NOT NULL,"
    " delta BIGINT NOT NULL, PRIMARY KEY (player, device))",
    "CREATE TABLE IF NOT EXISTS devices (device TEXT PRIMARY KEY, player TEXT NOT NULL)",
    "CREATE TABLE IF NOT EXISTS hellos ("
    " day TEXT NOT NULL, game TEXT NOT NULL, platform TEXT NOT NULL,"
    " pings BIGINT NOT NULL, installs BIGINT NOT NULL, PRIMARY KEY (day, game, platform))",
};

// A sync's statements, prepared once on each connection (the library prepares them on the
// server at first use, again after a reconnection).
const char* const STATEMENTS[][2] = {
    {"lock_player", "SELECT gems, inv, seasons, daily FROM players WHERE id = $1 FOR UPDATE"},
    {"insert_player",
     "INSERT INTO players (id, gems, inv, seasons, daily) VALUES ($1, $2, $3, $4, $5) "
     "ON CONFLICT (id) DO NOTHING RETURNING id"},
    {"store_player",
     "INSERT INTO players (id, gems, inv, seasons, daily) VALUES ($1, $2, $3, $4, $5) "
     "ON CONFLICT (id) DO UPDATE SET gems = $2, inv = $3, seasons = $4, daily = $5"},
    {"sequence", "SELECT seq, delta FROM sequences WHERE player = $1 AND device = $2"},
    {"store_sequence",
     "INSERT INTO sequences (player, device, seq, delta) VALUES ($1, $2, $3, $4) "
     "ON CONFLICT (player, device) DO UPDATE SET seq = $3, delta = $4"},
    {"device_player", "SELECT player FROM devices WHERE device = $1"},
    {"store_device",
     "INSERT INTO devices (device, player) VALUES ($1, $2) "
     "ON CONFLICT (device) DO UPDATE SET player = $2"},
};

class PostgresStore;

// Connections of this process, each used by one thread at a time.
class Pool {
  public:
    Pool(std::string uri, bool readOnly) : uri_(std::move(uri)), readOnly_(readOnly) {}

    // Hands out an idle connection, or makes one while fewer than POOL_SIZE exist, or waits.
    // Throws when a new connection cannot be made.
    std::unique_ptr<pqxx::connection> take() {
        std::unique_lock lock(mutex_);
        wake_.wait(lock, [this] { return !idle_.empty() || made_ < POOL_SIZE; });
        if (!idle_.empty()) {
            auto c = std::move(idle_.back());
            idle_.pop_back();
            if (c->is_open()) return c;
            --made_;  // dropped by the server: make another
        }
        // The slot is counted before the lock is released, because connecting is slow and happens
        // outside it. With made_ at 7 and none idle, this thread raises it to 8, and the next one
        // to arrive waits instead of making a ninth.
        ++made_;
        lock.unlock();
        try {
            auto c = std::make_unique<pqxx::connection>(uri_);
            for (const auto& [name, sql] : STATEMENTS) c->prepare(name, sql);
            if (readOnly_) {
                // A nontransaction commits each statement by itself, so the setting lasts for the
                // session and applies to every later transaction on this connection. It must end
                // before the connection is handed out, as a connection carries one transaction
                // object at a time.
                pqxx::nontransaction n(*c);
                n.exec("SET default_transaction_read_only = on");
            }
            return c;
        } catch (...) {
            // The reserved slot goes back, and one waiting thread is woken to try for itself;
            // otherwise each failed connection would shrink the pool for good.
            lock.lock();
            --made_;
            wake_.notify_one();
            throw;
        }
    }
    // Takes back what take() handed out. A closed connection is not kept, only its slot is freed,
    // so either way one waiting thread can go on: with this connection or by making a new one.
    void give(std::unique_ptr<pqxx::connection> c) {
        {
            std::lock_guard lock(mutex_);
            if (c && c->is_open())
                idle_.push_back(std::move(c));
            else
                --made_;
        }
        wake_.notify_one();
    }

  private:
    const std::string uri_;
    const bool readOnly_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::vector<std::unique_ptr<pqxx::connection>> idle_;
    // Connections that are idle, leased or being made; guarded by mutex_ like idle_, and never
    // above POOL_SIZE.
    std::size_t made_ = 0;
};

// A pooled connection for the length of one scope.
class Lease {
  public:
    explicit Lease(Pool& pool) : pool_(pool), c_(pool.take()) {}
    ~Lease() { pool_.give(std::move(c_)); }
    Lease(const Lease&) = delete;
    Lease& operator=(const Lease&) = delete;
    pqxx::connection& operator*() { return *c_; }

  private:
    Pool& pool_;
    std::unique_ptr<pqxx::connection> c_;
};

// One unit of work on one leased connection. Call lockAccount first: the other methods take no
// lock on the player's row before they read, and the stores write absolute values, so without it
// two requests could overwrite each other. Destroying the object without commit() rolls everything
// back, including a row that lockAccount inserted.
class PostgresTransaction final : public BookTransaction {
  public:
    explicit PostgresTransaction(Pool& pool) : lease_(pool), work_(*lease_) {}

    // With `found` false, the row now holds the values `a` came in with, so the caller must fill
    // in a new account's starting values beforehand. With `found` true, `a` is replaced by the
    // stored account. The result is false only when the database fails.
    bool lockAccount(const std::string& player, bool& found, StoredAccount& a) override {
        return guard([&] {
            auto row = work_.exec_prepared("lock_player", player);
            if (row.empty()) {
                // Not there: insert it, which holds the new row until this transaction ends
                // (a concurrent first sync of the same player waits on it, then finds it).
                auto made = work_.exec_prepared("insert_player", player, a.gems, a.inv,
                                                 a.seasons, a.daily);
                // RETURNING gives a row only when this insert made it. An empty result means
                // another transaction committed the same player first.
                if (!made.empty()) {
                    found = false;
                    return;
                }
                // Each statement at PostgreSQL's default isolation level sees what was committed
                // before it began, so this second select finds the row the insert ran into, and
                // locks it.
                row = work_.exec_prepared("lock_player", player);
            }
            found = !row.empty();
            if (found)
                a = {row[0][0].as<std::int64_t>(), row[0][1].as<std::string>(),
                     row[0][2].as<std::string>(), row[0][3].as<std::string>()};
        });
    }
    bool storeAccount(const std::string& player, const StoredAccount& a) override {
        return guard([&] {
            work_.exec_prepared("store_player", player, a.gems, a.inv, a.seasons, a.daily);
        });
    }
    // No row is not a failure: the result is true and `out` stays as the caller passed it.
    // devicePlayer treats an unknown device the same way.
    bool sequence(const std::string& player, const std::string& device,
                  std::optional<StoredSequence>& out) override {
        return guard([&] {
            auto row = work_.exec_prepared("sequence", player, device);
            if (!row.empty())
                out = StoredSequence{row[0][0].as<std::int64_t>(), row[0][1].as<std::int64_t>()};
        });
    }
    bool storeSequence(const std::string& player, const std::string& device,
                       const StoredSequence& s) override {
        return guard([&] {
            work_.exec_prepared("store_sequence", player, device, s.seq, s.delta);
        });
    }
    bool devicePlayer(const std::string& device, std::string& player) override {
        return guard([&] {
            auto row = work_.exec_prepared("device_player", device);
            if (!row.empty()) player = row[0][0].as<std::string>();
        });
    }
    bool storeDevice(const std::string& device, const std::string& player) override {
        return guard([&] {
            work_.exec_prepared("store_device", device, player);
        });
    }
    bool commit() override {
        return guard([&] { work_.commit(); });
    }

  private:
    // Turns exceptions into false, so none leaves through the interface. After a failed statement
    // PostgreSQL refuses the rest of the transaction, so a caller that gets false should give the
    // transaction up.
    template <typename F>
    bool guard(F&& f) {
        try {
            f();
            return true;
        } catch (const std::exception&) {
            return false;
        }
    }

    // The order matters: members are destroyed in reverse, so work_ ends its transaction before
    // lease_ returns the connection to the pool.
    Lease lease_;
    pqxx::work work_;
};

// Syncs go through begin(), which keeps a connection for several steps; everything else goes
// through run(), one short transaction per call.
class PostgresStore final : public BookStore {
  public:
    PostgresStore(const std::string& uri, bool readOnly) : pool_(uri, readOnly) {
        try {
            Lease lease(pool_);
            pqxx::work w(*lease);
            if (readOnly) {
                // LIMIT 0 reads no rows but still fails when either table is missing, so a reader
                // reports an unprepared database instead of creating tables in it.
                w.exec("SELECT 1 FROM players, hellos LIMIT 0");
            } else {
                // One process at a time makes the tables (CREATE ... IF NOT EXISTS can still
                // collide when two start together).
                w.exec("SELECT pg_advisory_xact_lock(7301001)");
                for (const char* sql : SCHEMA) w.exec(sql);
            }
            // Ends the advisory lock too, which belongs to the transaction, and makes the tables
            // visible to others all at once.
            w.commit();
            ok_ = true;
        } catch (const std::exception& e) {
            error_ = e.what();
        }
    }

    bool ok() const override { return ok_; }
    std::string error() const override { return error_; }

    // Waits while all connections are in use, and gives null when none can be made or the
    // transaction cannot start. Each live transaction keeps a connection from the other threads,
    // so it should not be held longer than needed.
    std::unique_ptr<BookTransaction> begin() override {
        try {
            return std::make_unique<PostgresTransaction>(pool_);
        } catch (const std::exception&) {
            return nullptr;
        }
    }
    // Counts in a single statement, so concurrent pings are not lost between a read and a write. A
    // first ping with `install` stores 1 and 1; a second without it makes them 2 and 1.
    bool addHello(const std::string& day, const std::string& game, const std::string& platform,
                  bool install) override {
        return run([&](pqxx::work& w) {
            w.exec_params(
                "INSERT INTO hellos (day, game, platform, pings, installs) "
                "VALUES ($1, $2, $3, 1, $4) ON CONFLICT (day, game, platform) "
                "DO UPDATE SET pings = hellos.pings + 1, installs = hellos.installs + $4",
                day, game, platform, std::int64_t(install));
        });
    }
    HelloCount helloCount(const std::string& day) override {
        HelloCount count;
        run([&](pqxx::work& w) {
            // SUM over no rows is NULL, which could not be read as a number; COALESCE makes it 0.
            // When the query fails, the count keeps its zeros.
            auto row = w.exec_params(
                "SELECT COALESCE(SUM(pings), 0), COALESCE(SUM(installs), 0) FROM hellos "
                "WHERE $1 = '' OR day = $1",
                day);
            count = {row[0][0].as<std::int64_t>(), row[0][1].as<std::int64_t>()};
        });
        return count;
    }
    std::int64_t playerCount() override {
        std::int64_t n = 0;
        run([&](pqxx::work& w) { n = w.exec("SELECT COUNT(*) FROM players")[0][0].as<std::int64_t>(); });
        return n;
    }
    // Reads without locking the row, so it neither waits for a running sync nor delays one. Empty
    // both for an unknown player and when the query fails.
    std::optional<StoredAccount> account(const std::string& player) override {
        std::optional<StoredAccount> out;
        run([&](pqxx::work& w) {
            auto row = w.exec_params("SELECT gems, inv, seasons, daily FROM players WHERE id = $1",
                                     player);
            if (!row.empty())
                out = StoredAccount{row[0][0].as<std::int64_t>(), row[0][1].as<std::string>(),
                                    row[0][2].as<std::string>(), row[0][3].as<std::string>()};
        });
        return out;
    }
    // Each inner select stops at its first row, so the cost does not grow with the tables. The sum
    // is not looked at: empty tables are healthy, and only a failing query gives false.
    bool healthy() override {
        return run([&](pqxx::work& w) {
            w.exec(
                "SELECT (SELECT COUNT(*) FROM (SELECT 1 FROM players LIMIT 1) a) +"
                " (SELECT COUNT(*) FROM (SELECT 1 FROM sequences LIMIT 1) b) +"
                " (SELECT COUNT(*) FROM (SELECT 1 FROM devices LIMIT 1) c) +"
                " (SELECT COUNT(*) FROM (SELECT 1 FROM hellos LIMIT 1) d)");
        });
    }
    bool backup(const std::filesystem::path&, std::string& error) override {
        error = "a PostgreSQL database is copied with pg_dump, not by the service";
        return false;
    }

  private:
    // Runs `f` in its own transaction and commits it. If `f` or the commit throws, `w` is
    // destroyed uncommitted and rolls back, then the lease returns the connection; what `f`
    // already wrote to the caller's variables stays.
    template <typename F>
    bool run(F&& f) {
        try {
            Lease lease(pool_);
            pqxx::work w(*lease);
            f(w);
            w.commit();
            return true;
        } catch (const std::exception&) {
            return false;
        }
    }

    Pool pool_;
    bool ok_ = false;
    std::string error_;
};

}  // namespace

// A failed connection or table setup does not throw here: the store is returned with ok() false
// and the reason in error(), so check ok() before using it.
std::unique_ptr<BookStore> openPostgresStore(const std::string& uri, bool readOnly) {
    return std::make_unique<PostgresStore>(uri, readOnly);
}

}  // namespace hollmar::service
