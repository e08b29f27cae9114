/*
 * Keeps string keys and values in one SQLite table through four statements that are prepared at
 * opening and reused by later calls. The constructor opens and checks the file; a damaged one is
 * renamed away and a new one made in its place, while any other failure leaves db_ null. Calls
 * that read or write take mutex_, then test db_, so a store that did not open answers with empty
 * or false results. openDatabase, closeDatabase and moveAside take no lock themselves: the caller
 * must hold it.
 */
#include "hollmar/platform/sqlite_key_value_store.h"

#include <sqlite3.h>

#include <chrono>
#include <string_view>
#include <system_error>

namespace hollmar {

namespace {

// Extended codes keep the primary code in the low byte: SQLITE_CORRUPT_INDEX is 779 = 3 * 256 +
// 11, and the mask leaves 11, SQLITE_CORRUPT.
bool isCorruption(int rc) {
    const int primary = rc & 0xff;
    return primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB;
}

// Runs a statement that returns no rows we need.
int exec(sqlite3* db, const char* sql) {
    return sqlite3_exec(db, sql, nullptr, nullptr, nullptr);
}

// Resets a cached statement when it goes out of scope, whatever path the caller takes.
struct StatementReset {
    sqlite3_stmt* stmt;
    ~StatementReset() {
        // A SELECT stopped at its first row keeps its read transaction open until the reset.
        // Clearing the bindings drops the copies of key and value.
        sqlite3_reset(stmt);
        sqlite3_clear_bindings(stmt);
    }
};

// SQLITE_TRANSIENT makes SQLite copy the text, so the string need not outlive the call. The length
// is passed, so a zero byte inside does not cut it short.
bool bindText(sqlite3_stmt* stmt, int index, const std::string& text) {
    return sqlite3_bind_text64(stmt, index, text.data(), text.size(), SQLITE_TRANSIENT,
                               SQLITE_UTF8) == SQLITE_OK;
}

}  // namespace

SqliteKeyValueStore::SqliteKeyValueStore(std::filesystem::path file) : file_(std::move(file)) {
    std::lock_guard lock(mutex_);
    if (file_.empty()) return;
    OpenResult result = openDatabase();
    // One retry only. A Failed result (a lock, missing rights) leaves the file where it is, since
    // its data may be intact.
    if (result == OpenResult::Corrupt && moveAside()) result = openDatabase();
    // A failed opening can leave a handle and some statements behind; this frees them and makes
    // db_ null, the mark of a closed store.
    if (result != OpenResult::Ok) closeDatabase();
}

SqliteKeyValueStore::~SqliteKeyValueStore() {
    std::lock_guard lock(mutex_);
    closeDatabase();
}

bool SqliteKeyValueStore::isOpen() const {
    std::lock_guard lock(mutex_);
    return db_ != nullptr;
}

SqliteKeyValueStore::OpenResult SqliteKeyValueStore::openDatabase() {
    std::error_code ec;
    std::filesystem::create_directories(file_.parent_path(), ec);
    if (ec) return OpenResult::Failed;

    const auto u8 = file_.u8string();  // SQLite takes UTF-8 names on every system
    const std::string path(u8.begin(), u8.end());
    // SQLITE_OPEN_NOMUTEX turns off SQLite's own locking of the connection, so mutex_ must cover
    // each use of it. A failed open can still leave a handle in db_ for closeDatabase to free.
    if (sqlite3_open_v2(path.c_str(), &db_,
                        SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                        nullptr) != SQLITE_OK) {
        return OpenResult::Failed;
    }
    // Another process (the sqlite3 shell flipping the debug switch) may hold a lock briefly.
    sqlite3_busy_timeout(db_, 2000);
    sqlite3_extended_result_codes(db_, 1);

    // The first read of the file: garbage or a damaged page shows up here.
    sqlite3_stmt* check = nullptr;
    int rc = sqlite3_prepare_v2(db_, "PRAGMA quick_check", -1, &check, nullptr);
    if (rc != SQLITE_OK) {
        sqlite3_finalize(check);
        return isCorruption(rc) ? OpenResult::Corrupt : OpenResult::Failed;
    }
    bool healthy = true;
    while ((rc = sqlite3_step(check)) == SQLITE_ROW) {
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(check, 0));
        // An intact file gives the single row "ok"; otherwise the rows describe the damage.
        if (!text || std::string_view(text) != "ok") healthy = false;
    }
    sqlite3_finalize(check);
    // The check can also break off with a corruption code before it reports a row. Other errors,
    // such as busy, give Failed, so the file is not moved aside for them.
    if (!healthy || isCorruption(rc)) return OpenResult::Corrupt;
    if (rc != SQLITE_DONE) return OpenResult::Failed;

    // A rollback journal with full syncs: each commit is on the disk when set() returns.
    rc = exec(db_, "PRAGMA journal_mode=DELETE");
    if (rc == SQLITE_OK) rc = exec(db_, "PRAGMA synchronous=FULL");
    if (rc == SQLITE_OK)
        rc = exec(db_,
                  "CREATE TABLE IF NOT EXISTS kv (key TEXT PRIMARY KEY NOT NULL, "
                  "value TEXT NOT NULL) WITHOUT ROWID");
    if (rc != SQLITE_OK) return isCorruption(rc) ? OpenResult::Corrupt : OpenResult::Failed;

    const struct {
        sqlite3_stmt** stmt;
        const char* sql;
    } statements[] = {
        {&get_, "SELECT value FROM kv WHERE key = ?1"},
        {&set_,
         "INSERT INTO kv (key, value) VALUES (?1, ?2) "
         "ON CONFLICT (key) DO UPDATE SET value = excluded.value"},
        {&remove_, "DELETE FROM kv WHERE key = ?1"},
        {&keys_, "SELECT key FROM kv ORDER BY key"},
    };
    for (const auto& s : statements) {
        rc = sqlite3_prepare_v3(db_, s.sql, -1, SQLITE_PREPARE_PERSISTENT, s.stmt, nullptr);
        if (rc != SQLITE_OK) return isCorruption(rc) ? OpenResult::Corrupt : OpenResult::Failed;
    }
    return OpenResult::Ok;
}

void SqliteKeyValueStore::closeDatabase() {
    // Statements go before the connection, which sqlite3_close_v2 would otherwise keep alive until
    // the last one is finalized. Finalizing null does nothing, so this also works after a partial
    // opening or a second time.
    for (sqlite3_stmt** stmt : {&get_, &set_, &remove_, &keys_}) {
        sqlite3_finalize(*stmt);
        *stmt = nullptr;
    }
    if (db_) sqlite3_close_v2(db_);
    db_ = nullptr;
}

bool SqliteKeyValueStore::moveAside() {
    // The file must be closed first: Windows does not rename a database that SQLite still has
    // open.
    closeDatabase();
    const auto stamp = std::chrono::duration_cast<std::chrono::milliseconds>(
                           std::chrono::system_clock::now().time_since_epoch())
                           .count();
    // At millisecond 5000, "a.db" becomes "a.db.corrupt-5000" and its journal
    // "a.db.corrupt-5000-journal", so the two still match by name.
    std::filesystem::path target = file_;
    target += ".corrupt-" + std::to_string(stamp);
    std::error_code ec;
    std::filesystem::rename(file_, target, ec);
    if (ec) return false;
    movedAside_ = target;
    // A journal left beside the damaged file belongs to it; replayed into a fresh database
    // it would do harm.
    for (const char* suffix : {"-journal", "-wal", "-shm"}) {
        std::filesystem::path side = file_;
        side += suffix;
        if (!std::filesystem::exists(side, ec)) continue;
        std::filesystem::path sideTarget = target;
        sideTarget += suffix;
        std::filesystem::rename(side, sideTarget, ec);
        if (ec) std::filesystem::remove(side, ec);
    }
    return true;
}

// Gives nullopt for a missing key and for an error alike; read() tells the two apart.
std::optional<std::string> SqliteKeyValueStore::get(const std::string& key) {
    std::lock_guard lock(mutex_);
    if (!db_) return std::nullopt;
    StatementReset reset{get_};
    if (!bindText(get_, 1, key)) return std::nullopt;
    if (sqlite3_step(get_) != SQLITE_ROW) return std::nullopt;
    const auto* text = static_cast<const char*>(sqlite3_column_blob(get_, 0));
    const int size = sqlite3_column_bytes(get_, 0);
    // SQLite may return a null pointer for a zero-length value. The column is NOT NULL, so this
    // means an empty string, not a missing key.
    return text ? std::string(text, std::size_t(size)) : std::string();
}

StoreRead SqliteKeyValueStore::read(const std::string& key) {
    std::lock_guard lock(mutex_);
    if (!db_) return {};
    StatementReset reset{get_};
    if (!bindText(get_, 1, key)) return {};
    const int rc = sqlite3_step(get_);
    // SQLITE_DONE without a row proves that the key is absent. A closed store, a failed binding or
    // a failed step returns a default StoreRead instead.
    if (rc == SQLITE_DONE) return {StoreRead::State::Absent, {}};
    if (rc != SQLITE_ROW) return {};
    const auto* text = static_cast<const char*>(sqlite3_column_blob(get_, 0));
    const int size = sqlite3_column_bytes(get_, 0);
    return {StoreRead::State::Found, text ? std::string(text, std::size_t(size)) : std::string()};
}

bool SqliteKeyValueStore::set(const std::string& key, const std::string& value) {
    std::lock_guard lock(mutex_);
    if (!db_) return false;
    StatementReset reset{set_};
    return bindText(set_, 1, key) && bindText(set_, 2, value) && sqlite3_step(set_) == SQLITE_DONE;
}

// Removing a key that is not there also ends in SQLITE_DONE and returns true.
bool SqliteKeyValueStore::remove(const std::string& key) {
    std::lock_guard lock(mutex_);
    if (!db_) return false;
    StatementReset reset{remove_};
    return bindText(remove_, 1, key) && sqlite3_step(remove_) == SQLITE_DONE;
}

// Applies all changes or none, in order, so the last change to a repeated key wins. A change
// without a value deletes its key; an empty list commits nothing and returns true.
bool SqliteKeyValueStore::apply(const std::vector<StoreChange>& changes) {
    std::lock_guard lock(mutex_);
    if (!db_) return false;
    // IMMEDIATE takes the write lock now, so a conflict with another writer shows before any
    // change is made.
    if (exec(db_, "BEGIN IMMEDIATE") != SQLITE_OK) return false;
    bool ok = true;
    for (const StoreChange& c : changes) {
        sqlite3_stmt* stmt = c.value ? set_ : remove_;
        // Reset at the end of each round: SQLite refuses new bindings on a statement that has been
        // stepped and not reset.
        StatementReset reset{stmt};
        ok = bindText(stmt, 1, c.key) && (!c.value || bindText(stmt, 2, *c.value)) &&
             sqlite3_step(stmt) == SQLITE_DONE;
        if (!ok) break;
    }
    if (ok && exec(db_, "COMMIT") == SQLITE_OK) return true;
    // A COMMIT that fails as busy leaves the transaction open, and the next BEGIN would then fail.
    exec(db_, "ROLLBACK");
    return false;
}

// The default collation compares bytes, so "B" comes before "a".
std::vector<std::string> SqliteKeyValueStore::keys() {
    std::lock_guard lock(mutex_);
    std::vector<std::string> out;
    if (!db_) return out;
    StatementReset reset{keys_};
    while (sqlite3_step(keys_) == SQLITE_ROW) {
        const auto* text = static_cast<const char*>(sqlite3_column_blob(keys_, 0));
        out.emplace_back(text ? text : "", std::size_t(sqlite3_column_bytes(keys_, 0)));
    }
    return out;
}

}  // namespace hollmar
