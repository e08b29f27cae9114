#pragma once
#include <optional>
#include <string>
#include <vector>

namespace hollmar {

// One write of a batch: a text to set, or nullopt to remove the entry.
struct StoreChange {
    std::string key;
    std::optional<std::string> value;
};

// The per-user store of text entries. Failures are reported, never thrown: a store that
// cannot read or write answers nullopt / false and the game goes on with defaults.
// An entry as read: its text, no such entry, or a store that could not be read now.
struct StoreRead {
    enum class State { Found, Absent, Failed };
    State state = State::Failed;
    std::string value;  // when found
};

class KeyValueStore {
public:
    virtual ~KeyValueStore() = default;
    virtual std::optional<std::string> get(const std::string& key) = 0;
    // Tells an absent entry from one that cannot be read now. This default counts an entry
    // that get() cannot read but keys() lists as failed; stores that know better say so.
    virtual StoreRead read(const std::string& key) {
        if (auto value = get(key)) return {StoreRead::State::Found, std::move(*value)};
        for (const auto& k : keys())
            if (k == key) return {StoreRead::State::Failed, {}};
        return {StoreRead::State::Absent, {}};
    }
    // One atomic write: afterwards the entry holds the old or the new text, never a mix.
    virtual bool set(const std::string& key, const std::string& value) = 0;
    virtual bool remove(const std::string& key) = 0;
    virtual std::vector<std::string> keys() = 0;
    // Several writes at once. A store that can (SQLite) makes them one atomic transaction:
    // afterwards all of them or none have happened. This default does them one by one and
    // answers whether every one was taken.
    virtual bool apply(const std::vector<StoreChange>& changes) {
        bool all = true;
        for (const StoreChange& c : changes) all &= c.value ? set(c.key, *c.value) : remove(c.key);
        return all;
    }
};

}  // namespace hollmar
