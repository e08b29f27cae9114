#pragma once
// The calendar of seasons and events: the seasons file (built-in, stored and remote copies
// share one form and one validation), the window of a season around a date, the season
// running at a moment and the next event to begin.
//
// A file is validated as a whole (`isValidSeasonsFile`); everything validation does not look
// at is read leniently afterwards: a window that is not made of real dates never contains
// a day, and a palette colour that is missing or not "#rrggbb" takes a safe default.
#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "hollmar/game/meta_layer.h"

namespace hollmar::meta {

// base, deep, light, accent, glow as "#rrggbb": the same record the game turns into looks.
using SeasonPalette = LookPalette;

struct Season {
    std::string id;
    std::string name;
    std::string kind;  // "base" or "event"; anything else is never running
    // `dates` as written, when the record has it; only the pairs of two real dates count.
    bool hasDates = false;
    std::vector<std::pair<std::string, std::string>> dates;
    // Yearly window, month-days; empty when missing or not a real month-day.
    std::string from;
    std::string to;
    std::string motif;
    std::string particles;
    std::string tagline;
    SeasonPalette palette;
};

struct SeasonsFile {
    std::string updated;  // edition as written, a date key; empty when missing or not a text
    std::vector<Season> seasons;
};

// The season running at a moment.
struct CurrentSeason {
    Season season;
    std::string key;  // id + "-" + year of the window's first day
    std::string start;
    std::string end;
    int days = 0;      // window length, both ends counted
    int daysLeft = 0;  // today to end, both counted, at least 1
};

struct NextEvent {
    Season season;
    int inDays = 0;  // 1..NEXT_EVENT_LOOKAHEAD
};

inline constexpr int NEXT_EVENT_LOOKAHEAD = 120;
inline constexpr const char* SEASONS_KEY = "orvane.seasons";

bool isValidSeasonsFile(const nlohmann::json& value);
// The file of a value that passed validation (an invalid value gives nullopt).
std::optional<SeasonsFile> readSeasonsFile(const nlohmann::json& value);
// Parses, bounds and validates JSON text.
std::optional<SeasonsFile> parseSeasonsFile(std::string_view text);

// Whether a file of edition `candidate` replaces one of edition `active`: only an edition
// that is a real date key counts, and it must be later than the active one's (or the same,
// with `orSame`). An edition that is not a real date ("zzzz", "2027-1-15") is never newer,
// and any real one is newer than it.
bool isNewerEdition(const std::string& candidate, const std::string& active, bool orSame = false);

// The built-in file as shipped (JSON text) and read through the same path.
const std::string& builtInSeasonsText();
const SeasonsFile& builtInSeasonsFile();

// `seasonWindow`: [start, end] of the season's window that contains the date.
std::optional<std::pair<std::string, std::string>> seasonWindow(const Season& season,
                                                                const std::string& dateKey);
// `currentSeason` and `nextEvent` for a date key (the layer passes `dayKey` of its clock).
std::optional<CurrentSeason> currentSeason(const SeasonsFile& file, const std::string& dateKey);
std::optional<NextEvent> nextEvent(const SeasonsFile& file, const std::string& dateKey);

}  // namespace hollmar::meta
