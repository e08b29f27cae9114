/*
 * Converts the player's progress between a SaveRecord and JSON text kept under one key of a
 * key-value store. Loading starts from the defaults and replaces them field by field, so one bad
 * value costs only itself and not the whole record. The stored game is stricter: without a usable
 * mode, start position and move list it is dropped. Unknown fields at the top level, in the daily
 * record and in the settings travel in `extra` and are written back after the known ones, so a
 * load followed by a save keeps them.
 */
#include "hollmar/game/save_data.h"

#include <cmath>
#include <limits>

#include "hollmar/json/json_io.h"

namespace hollmar {

namespace {

using Json = nlohmann::ordered_json;

// Counts (wins, games, streak ...) are kept well inside int so that the game's own
// increments can never overflow.
constexpr int MAX_COUNT = 1'000'000'000;

// Out-of-range numbers give the fallback and are not clamped: a level of 9 with the range 0 to 7
// and fallback 1 reads as 1. Whole floats such as 3.0 are accepted, 3.5 is not. `hi` must not be
// negative, as the unsigned branch casts it.
int readInt(const Json& value, int fallback, int lo, int hi) {
    double number;
    // Tested first because is_number_integer is also true for unsigned values, and reading a huge
    // one as int64 would wrap it to a negative number.
    if (value.is_number_unsigned()) {
        auto u = value.get<std::uint64_t>();
        if (u > static_cast<std::uint64_t>(hi)) return fallback;
        number = static_cast<double>(u);
    } else if (value.is_number_integer()) {
        number = static_cast<double>(value.get<std::int64_t>());
    } else if (value.is_number_float()) {
        number = value.get<double>();
        if (!std::isfinite(number) || number != std::floor(number)) return fallback;
    } else {
        return fallback;
    }
    if (number < lo || number > hi) return fallback;
    return static_cast<int>(number);
}

// A negative count or one above MAX_COUNT restarts at 0.
int readCount(const Json& value) {
    return readInt(value, 0, 0, MAX_COUNT);
}

bool readBool(const Json& value, bool fallback) {
    return value.is_boolean() ? value.get<bool>() : fallback;
}

std::string readText(const Json& value, const std::string& fallback) {
    return value.is_string() ? value.get<std::string>() : fallback;
}

// Returns a reference into `object`, or to a shared null when the name is absent, so the result
// must not outlive the object. The null fails the readers' type tests and so leads to their
// fallbacks.
const Json& field(const Json& object, const char* name) {
    static const Json missing;
    auto it = object.find(name);
    return it == object.end() ? missing : *it;
}

std::map<int, LevelRecord> readLevels(const Json& value) {
    std::map<int, LevelRecord> levels;
    if (!value.is_object()) return levels;
    for (const auto& [key, level] : value.items()) {
        // Only "0" to "7" name a level; other keys have no meaning and are dropped.
        if (key.size() != 1 || key[0] < '0' || key[0] > '7' || !level.is_object()) continue;
        // A missing or bad count becomes 0 without losing the level's other two.
        levels[key[0] - '0'] =
            LevelRecord{readCount(field(level, "w")), readCount(field(level, "l")),
                        readCount(field(level, "d"))};
    }
    return levels;
}

std::set<std::string> readSolved(const Json& value) {
    std::set<std::string> solved;
    if (!value.is_object()) return solved;
    // Only the keys matter: an id counts as solved whatever value stands beside it.
    for (const auto& [key, unused] : value.items()) solved.insert(key);
    return solved;
}

// Walks over the stored items instead of looking names up, so that whatever is not recognised can
// be collected in `extra`.
DailyRecord readDaily(const Json& value) {
    DailyRecord daily;
    if (!value.is_object()) return daily;
    for (const auto& [key, item] : value.items()) {
        if (key == "last")
            daily.last = readText(item, daily.last);
        else if (key == "streak")
            daily.streak = readCount(item);
        else if (key == "solved")
            daily.solved = readCount(item);
        else
            daily.extra[key] = item;
    }
    return daily;
}

Settings readSettings(const Json& value) {
    Settings settings;
    if (!value.is_object()) return settings;
    for (const auto& [key, item] : value.items()) {
        if (key == "sound")
            settings.sound = readBool(item, settings.sound);
        else if (key == "music")
            settings.music = readBool(item, settings.music);
        else if (key == "legal")
            settings.legal = readBool(item, settings.legal);
        else if (key == "coords")
            settings.coords = readBool(item, settings.coords);
        else if (key == "autoQueen")
            settings.autoQueen = readBool(item, settings.autoQueen);
        else if (key == "flip")
            settings.flip = readBool(item, settings.flip);
        else
            settings.extra[key] = item;
    }
    return settings;
}

// Mode, fen and moves are required, while a bad level or colour is replaced by 1 or 0. The fen and
// the moves are checked here only for being text, not for making sense on a board.
std::optional<StoredGame> readGame(const Json& value) {
    if (!value.is_object()) return std::nullopt;
    const Json& mode = field(value, "mode");
    const Json& fen = field(value, "fen");
    const Json& moves = field(value, "moves");
    if (!mode.is_string() || (mode != "ai" && mode != "friend")) return std::nullopt;
    if (!fen.is_string() || !moves.is_array()) return std::nullopt;
    StoredGame game;
    game.mode = mode.get<std::string>();
    game.fen = fen.get<std::string>();
    game.level = readInt(field(value, "level"), 1, 0, 7);
    // Unlike lastColor, which may also be 2 for a random choice, a game in progress has a definite
    // side.
    game.color = readInt(field(value, "color"), 0, 0, 1);
    game.moves.reserve(moves.size());
    for (const Json& move : moves) {
        // One bad entry drops the whole game, because skipping it would leave the later moves to
        // be played from the wrong position.
        if (!move.is_string()) return std::nullopt;
        game.moves.push_back(move.get<std::string>());
    }
    return game;
}

// Appends the unknown fields after the known ones; a known name in `extra` never replaces
// the known value.
void appendExtra(Json& out, const Json& extra) {
    if (!extra.is_object()) return;
    for (const auto& [key, item] : extra.items())
        if (!out.contains(key)) out[key] = item;
}

}  // namespace

SaveRecord defaultSave() {
    return SaveRecord{};
}

// Names absent from the stored object keep their defaults, and a value that is no object at all
// gives a plain default record.
SaveRecord saveFromJson(const Json& stored) {
    SaveRecord record = defaultSave();
    if (!stored.is_object()) return record;
    for (const auto& [key, value] : stored.items()) {
        if (key == "v")
            record.v =
                readInt(value, 1, std::numeric_limits<int>::min(), std::numeric_limits<int>::max());
        else if (key == "levels")
            record.levels = readLevels(value);
        else if (key == "solved")
            record.solved = readSolved(value);
        else if (key == "daily")
            record.daily = readDaily(value);
        else if (key == "theme")
            record.theme = readText(value, record.theme);
        else if (key == "games")
            record.games = readCount(value);
        else if (key == "game")
            record.game = readGame(value);
        else if (key == "lastLevel")
            record.lastLevel = readInt(value, 1, 0, 7);
        else if (key == "lastColor")
            record.lastColor = readInt(value, 0, 0, 2);
        else if (key == "settings")
            record.settings = readSettings(value);
        else
            record.extra[key] = value;
    }
    return record;
}

// The JSON type keeps insertion order, so the order of the assignments here is the order of the
// fields in the saved text.
Json saveToJson(const SaveRecord& r) {
    Json out = Json::object();
    out["v"] = r.v;

    Json levels = Json::object();
    for (const auto& [index, level] : r.levels)
        levels[std::to_string(index)] = Json{{"w", level.w}, {"l", level.l}, {"d", level.d}};
    out["levels"] = std::move(levels);

    Json solved = Json::object();
    // The 1 is a placeholder; readSolved looks at the key alone.
    for (const std::string& id : r.solved) solved[id] = 1;
    out["solved"] = std::move(solved);

    Json daily =
        Json{{"last", r.daily.last}, {"streak", r.daily.streak}, {"solved", r.daily.solved}};
    appendExtra(daily, r.daily.extra);
    out["daily"] = std::move(daily);

    out["theme"] = r.theme;
    out["games"] = r.games;
    if (r.game) {
        out["game"] = Json{{"mode", r.game->mode},
                           {"level", r.game->level},
                           {"color", r.game->color},
                           {"fen", r.game->fen},
                           {"moves", r.game->moves}};
    } else {
        // Written as null so the field is present even without a game; readGame turns it back into
        // no game.
        out["game"] = nullptr;
    }
    out["lastLevel"] = r.lastLevel;
    out["lastColor"] = r.lastColor;

    const Settings& s = r.settings;
    Json settings = Json{{"sound", s.sound},   {"music", s.music},         {"legal", s.legal},
                         {"coords", s.coords}, {"autoQueen", s.autoQueen}, {"flip", s.flip}};
    appendExtra(settings, s.extra);
    out["settings"] = std::move(settings);

    // Has to follow all known fields, since appendExtra skips just the names already in `out`.
    appendExtra(out, r.extra);
    return out;
}

std::string saveToText(const SaveRecord& record) {
    // Replaces rather than throws on text that is not valid UTF-8 (set by code, never loaded).
    return dumpJson(saveToJson(record));
}

// A missing, empty or unparsable text yields the defaults, so the caller cannot tell a first start
// from an unreadable record.
SaveRecord loadSave(KeyValueStore& store) {
    std::optional<std::string> text = store.get(SAVE_KEY);
    if (!text || text->empty()) return defaultSave();
    // Bounded in size and nesting, never throws: a hostile text reads as no record.
    std::optional<Json> parsed = parseOrderedJson(*text);
    if (!parsed) return defaultSave();
    return saveFromJson(*parsed);
}

bool writeSave(KeyValueStore& store, const SaveRecord& record) {
    return store.set(SAVE_KEY, saveToText(record));
}

// Daily solves have their own counter and are not included. The puzzle session compares this count
// before and after a solve to see whether a board theme opened, and a repeated puzzle leaves it
// unchanged.
int solvedCount(const SaveRecord& record) {
    return static_cast<int>(record.solved.size());
}

// Resets the settings, theme and unfinished game along with the progress; only the unknown
// top-level fields survive. They are moved out first because the assignment would overwrite them.
void resetProgress(SaveRecord& record) {
    Json kept = std::move(record.extra);
    record = defaultSave();
    record.extra = std::move(kept);
}

}  // namespace hollmar
