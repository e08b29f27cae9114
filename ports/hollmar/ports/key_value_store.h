#pragma once
#include <optional>
#include <string>
#include <vector>

namespace hollmar {

// The per-user store of text entries. Failures are reported, never thrown: a store that
// cannot read or write answers nullopt / false and the game goes on with defaults.
class KeyValueStore {
public:
    virtual ~KeyValueStore() = default;
    virtual std::optional<std::string> get(const std::string& key) = 0;
    // One atomic write: afterwards the entry holds the old or the new text, never a mix.
    virtual bool set(const std::string& key, const std::string& value) = 0;
    virtual bool remove(const std::string& key) = 0;
    virtual std::vector<std::string> keys() = 0;
};

}  // namespace hollmar
