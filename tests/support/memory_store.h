/*
 * Keeps string pairs in a std::map that a test can fill or inspect directly, since the data
 * members are public. Nothing here locks, so threads sharing a store must synchronise outside it.
 */
#pragma once
// A key-value store held in memory; `refuse` makes every read and write fail like a broken
// store.
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "hollmar/ports/key_value_store.h"

namespace hollmar::testing {

class MemoryStore final : public KeyValueStore {
  public:
    std::optional<std::string> get(const std::string& key) override {
        // The caller sees the same nullopt for a refused get as for a missing key.
        if (refuse) return std::nullopt;
        auto it = entries.find(key);
        if (it == entries.end()) return std::nullopt;
        return it->second;
    }
    StoreRead read(const std::string& key) override {
        if (refuse) return {};
        return KeyValueStore::read(key);
    }
    bool set(const std::string& key, const std::string& value) override {
        if (refuse) return false;
        entries[key] = value;
        return true;
    }
    bool remove(const std::string& key) override { return entries.erase(key) > 0; }
    // Keys come out sorted, whatever order they were set in.
    std::vector<std::string> keys() override {
        std::vector<std::string> out;
        for (const auto& entry : entries) out.push_back(entry.first);
        return out;
    }

    std::map<std::string, std::string> entries;
    bool refuse = false;
};

}  // namespace hollmar::testing
