#pragma once
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "hollmar/ports/key_value_store.h"

struct sqlite3;
struct sqlite3_stmt;

namespace hollmar {

// The key-value store in one SQLite database file. Every set is its own transaction,
// committed with a full sync: after a crash or power loss an entry holds the old or the
// new text. A folder that cannot be written or a database that cannot be opened leaves
// the store closed: reads answer nullopt, writes false, and nothing crashes. A corrupt
// database is moved aside at open and a fresh one made, so the next start is clean.
class SqliteKeyValueStore final : public KeyValueStore {
  public:
    explicit SqliteKeyValueStore(std::filesystem::path file);
    ~SqliteKeyValueStore() override;
    SqliteKeyValueStore(const SqliteKeyValueStore&) = delete;
    SqliteKeyValueStore& operator=(const SqliteKeyValueStore&) = delete;

    bool isOpen() const;
    const std::filesystem::path& file() const { return file_; }
    // Where a corrupt database was moved at open; empty when none was.
    const std::filesystem::path& movedAside() const { return movedAside_; }

    std::optional<std::string> get(const std::string& key) override;
    // Absent only when the database answered that there is no such entry.
    StoreRead read(const std::string& key) override;
    bool set(const std::string& key, const std::string& value) override;
    bool remove(const std::string& key) override;
    std::vector<std::string> keys() override;
    // One transaction with one sync, however many changes.
    bool apply(const std::vector<StoreChange>& changes) override;

  private:
    enum class OpenResult { Ok, Corrupt, Failed };
    OpenResult openDatabase();
    void closeDatabase();
    bool moveAside();

    std::filesystem::path file_;
    std::filesystem::path movedAside_;
    mutable std::mutex mutex_;
    sqlite3* db_ = nullptr;
    sqlite3_stmt* get_ = nullptr;
    sqlite3_stmt* set_ = nullptr;
    sqlite3_stmt* remove_ = nullptr;
    sqlite3_stmt* keys_ = nullptr;
};

}  // namespace hollmar
