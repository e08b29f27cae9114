#pragma once
// The rows behind the player book, one implementation per database. The book's rules
// (player_book.cpp) see only this interface.
//
// Tables: players (id, gems, inv, seasons, daily: the last three as JSON text); sequences
// (player, device, seq, delta): the last sequence number each device sent for a player and
// the delta it carried; devices (device, player): the player each device synced with last;
// hellos (day, game, platform, pings, installs).
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "player_book.h"

namespace hollmar::service {

struct StoredAccount {
    std::int64_t gems = 0;
    std::string inv, seasons, daily;  // JSON text
};

struct StoredSequence {
    std::int64_t seq = 0, delta = 0;
};

// One transaction. Reading a player's account locks that player's row (and its sequence
// rows) until commit or the end of the object, which rolls back what was not committed.
// Every call returns false when the database fails.
class BookTransaction {
  public:
    virtual ~BookTransaction() = default;
    // Locks the player's row; `found` false when there is none yet (the row is then
    // created locked: `account` stays as given and is stored by storeAccount).
    virtual bool lockAccount(const std::string& player, bool& found, StoredAccount& account) = 0;
    virtual bool storeAccount(const std::string& player, const StoredAccount& account) = 0;
    virtual bool sequence(const std::string& player, const std::string& device,
                          std::optional<StoredSequence>& out) = 0;
    virtual bool storeSequence(const std::string& player, const std::string& device,
                               const StoredSequence& s) = 0;
    virtual bool devicePlayer(const std::string& device, std::string& player) = 0;
    virtual bool storeDevice(const std::string& device, const std::string& player) = 0;
    virtual bool commit() = 0;
};

class BookStore {
  public:
    virtual ~BookStore() = default;
    virtual bool ok() const = 0;
    virtual std::string error() const = 0;

    virtual std::unique_ptr<BookTransaction> begin() = 0;  // null when it cannot
    virtual bool addHello(const std::string& day, const std::string& game,
                          const std::string& platform, bool install) = 0;
    virtual HelloCount helloCount(const std::string& day) = 0;
    virtual std::int64_t playerCount() = 0;
    virtual std::optional<StoredAccount> account(const std::string& player) = 0;
    virtual bool healthy() = 0;
    virtual bool backup(const std::filesystem::path& file, std::string& error) = 0;
};

std::unique_ptr<BookStore> openSqliteStore(const std::filesystem::path& file, bool readOnly);
// Null when this build has no PostgreSQL support.
std::unique_ptr<BookStore> openPostgresStore(const std::string& uri, bool readOnly);

}  // namespace hollmar::service
