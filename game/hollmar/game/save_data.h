#pragma once
// The saved record: everything the game remembers between runs, kept as one JSON text in
// the key-value store. Loaded once at start-up, shared by reference between the controller
// and the screens, changed in place and written back whole.
//
// Loading never fails and never throws. Each known field is read with its expected kind;
// a field of another kind (or out of its range) reads as its default, so no stored text can
// put a value into the record that later code is not prepared for. Unknown top-level fields
// (and unknown fields inside `settings` and `daily`) are kept and written back after the
// known ones.
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "hollmar/ports/key_value_store.h"

namespace hollmar {

inline constexpr const char* SAVE_KEY = "hollmar.save.v1";

// Per-level results against the computer.
struct LevelRecord {
    int w = 0;
    int l = 0;
    int d = 0;
    bool operator==(const LevelRecord&) const = default;
};

struct DailyRecord {
    std::string last;  // date key YYYY-MM-DD of the last solved day, or empty
    int streak = 0;
    int solved = 0;
    nlohmann::ordered_json extra =
        nlohmann::ordered_json::object();  // unknown fields, in stored order
    bool operator==(const DailyRecord&) const = default;
};

// The unfinished game. A stored game that cannot be replayed as such (mode not "ai" or
// "friend", fen not text, moves not a list of texts) loads as no game at all.
struct StoredGame {
    std::string mode;  // "ai" or "friend"
    int level = 1;     // 0 to 7
    int color = 0;     // 0 white, 1 black
    std::string fen;
    std::vector<std::string> moves;  // UCI texts since fen
    bool operator==(const StoredGame&) const = default;
};

struct Settings {
    bool sound = true;
    bool music = false;
    bool legal = true;
    bool coords = true;
    bool autoQueen = false;
    bool flip = true;
    nlohmann::ordered_json extra = nlohmann::ordered_json::object();
    bool operator==(const Settings&) const = default;
};

struct SaveRecord {
    int v = 1;
    std::map<int, LevelRecord> levels;  // level index 0 to 7; stored under the keys "0" to "7"
    std::set<std::string> solved;       // puzzle ids "{set}-{index}", each stored as id: 1
    DailyRecord daily;
    std::string theme = "wood";
    int games = 0;
    std::optional<StoredGame> game;
    int lastLevel = 1;  // 0 to 7
    int lastColor = 0;  // 0 white, 1 black, 2 random
    Settings settings;
    // Unknown top-level fields of the stored record, in stored order; written after the
    // known fields and kept by resetProgress.
    nlohmann::ordered_json extra = nlohmann::ordered_json::object();
    bool operator==(const SaveRecord&) const = default;
};

// A fresh record with every default.
SaveRecord defaultSave();

// Reads the record stored under SAVE_KEY. No entry, an unreadable store, text that is not a
// JSON object (null, a number, a list ...) or text over the size and nesting limits give the
// defaults; the stored text is left alone until the next write replaces it.
SaveRecord loadSave(KeyValueStore& store);

// Writes the whole record under SAVE_KEY. A store that refuses the write is ignored: play
// goes on with the record in memory. Returns whether the store took it.
bool writeSave(KeyValueStore& store, const SaveRecord& record);

// The number of puzzles solved at least once (the daily puzzle does not count).
int solvedCount(const SaveRecord& record);

// Sets every known field back to its default and keeps the unknown top-level fields. Only
// changes the record: the caller writes it (writeSave) and applies the theme.
void resetProgress(SaveRecord& record);

// The JSON form and its reading, as used by loadSave and writeSave. Field order: v, levels,
// solved, daily, theme, games, game, lastLevel, lastColor, settings, then unknown fields.
nlohmann::ordered_json saveToJson(const SaveRecord& record);
SaveRecord saveFromJson(const nlohmann::ordered_json& stored);
std::string saveToText(const SaveRecord& record);

}  // namespace hollmar
