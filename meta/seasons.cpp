/*
 * Reads seasons files and answers which season covers a date and which event starts next. Text is
 * parsed, checked as a whole and only then read into records, so the reader can rely on the
 * required fields. Downloaded, stored and built-in files share this path. Windows are worked out
 * from a date key, and because keys have a fixed year-month-day form, comparing them as text
 * compares the dates.
 */
#include "hollmar/meta/seasons.h"

#include "hollmar/json/json_io.h"
#include "hollmar/meta/dates.h"

namespace hollmar::meta {

namespace {

using nlohmann::json;

bool isColour(const json& value) {
    if (!value.is_string()) return false;
    const std::string& text = value.get_ref<const std::string&>();
    // Only the long form passes: "#5b8fd6" does, while "#fff" fails on its length.
    if (text.size() != 7 || text[0] != '#') return false;
    for (std::size_t i = 1; i < 7; ++i) {
        const char c = text[i];
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F')))
            return false;
    }
    return true;
}

bool isSeasonId(const json& value) {
    if (!value.is_string()) return false;
    const std::string& id = value.get_ref<const std::string&>();
    // The id becomes the front part of the key under which season progress is stored, so its
    // length and characters are kept narrow.
    if (id.size() < 2 || id.size() > 24) return false;
    for (char c : id)
        if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-')) return false;
    return true;
}

std::string text(const json& record, const char* field) {
    auto it = record.find(field);
    // A field that is absent or of another type reads as empty, so optional fields cannot make a
    // file fail.
    return it != record.end() && it->is_string() ? it->get<std::string>() : std::string();
}

std::string monthDay(const json& record, const char* field) {
    std::string md = text(record, field);
    // A month-day that does not parse becomes empty, and seasonWindow() then finds no window for a
    // season that depends on it.
    return parseMonthDay(md) ? md : std::string();
}

// Colours validation left unexamined fall back to tones that read on any base.
std::string colour(const json& palette, const char* field, const std::string& fallback) {
    auto it = palette.find(field);
    return it != palette.end() && isColour(*it) ? it->get<std::string>() : fallback;
}

// Call only on records that passed isValidSeasonsFile(): at() throws when the id, name, palette or
// base colour is missing.
Season readSeason(const json& record) {
    Season s;
    s.id = record.at("id").get<std::string>();
    s.name = record.at("name").get<std::string>();
    s.kind = text(record, "kind");
    if (auto dates = record.find("dates"); dates != record.end() && !dates->is_null()) {
        // Set for a non-null "dates" field even if no pair in it is usable. Such a season has no
        // window at all, rather than falling back to its yearly one.
        s.hasDates = true;
        if (dates->is_array())
            for (const json& pair : *dates) {
                if (!pair.is_array() || pair.size() != 2 || !pair[0].is_string() ||
                    !pair[1].is_string())
                    continue;
                const std::string start = pair[0].get<std::string>();
                const std::string end = pair[1].get<std::string>();
                // A bad pair is dropped alone; the other pairs of the season still count.
                if (parseDateKey(start) && parseDateKey(end)) s.dates.emplace_back(start, end);
            }
    }
    s.from = monthDay(record, "from");
    s.to = monthDay(record, "to");
    s.motif = text(record, "motif");
    s.particles = text(record, "particles");
    s.tagline = text(record, "tagline");
    const json& palette = record.at("palette");
    s.palette.base = palette.at("base").get<std::string>();
    s.palette.deep = colour(palette, "deep", "#05060c");
    s.palette.light = colour(palette, "light", "#ffffff");
    // The accent falls back to the base colour, which validation has already checked.
    s.palette.accent = colour(palette, "accent", s.palette.base);
    s.palette.glow = colour(palette, "glow", "#ffffff");
    return s;
}

// A date key of year y and a month-day; a 29 February of a common year reads as 1 March.
std::string onYear(int year, const CivilDate& md) {
    return formatDateKey(civilFromDays(daysFromCivil({year, md.month, md.day})));
}

}  // namespace

// All or nothing: one bad season rejects the whole file, so a half-usable edition cannot replace a
// working one. Dates, kind and the other colours are not examined here, because reading them has
// its own fallbacks.
bool isValidSeasonsFile(const json& value) {
    if (!value.is_object()) return false;
    auto v = value.find("v");
    if (v == value.end() || !v->is_number() || *v != 1) return false;
    auto seasons = value.find("seasons");
    if (seasons == value.end() || !seasons->is_array()) return false;
    for (const json& s : *seasons) {
        if (!s.is_object()) return false;
        auto id = s.find("id");
        auto name = s.find("name");
        auto palette = s.find("palette");
        if (id == s.end() || !isSeasonId(*id)) return false;
        if (name == s.end() || !name->is_string()) return false;
        if (palette == s.end() || !palette->is_object()) return false;
        auto base = palette->find("base");
        if (base == palette->end() || !isColour(*base)) return false;
    }
    return true;
}

std::optional<SeasonsFile> readSeasonsFile(const json& value) {
    if (!isValidSeasonsFile(value)) return std::nullopt;
    SeasonsFile file;
    file.updated = text(value, "updated");
    for (const json& s : value.at("seasons")) file.seasons.push_back(readSeason(s));
    return file;
}

std::optional<SeasonsFile> parseSeasonsFile(std::string_view text) {
    const auto value = parseJson(text);
    if (!value) return std::nullopt;
    return readSeasonsFile(*value);
}

bool isNewerEdition(const std::string& candidate, const std::string& active, bool orSame) {
    // A candidate without a real date loses even to an active file that has none; a dated
    // candidate beats an undated one. With equal dates the answer is `orSame`.
    if (!parseDateKey(candidate)) return false;
    if (!parseDateKey(active)) return true;
    // Both are written the same fixed way, so text order is date order.
    return orSame ? candidate >= active : candidate > active;
}

const std::string& builtInSeasonsText() {
    // Goes through the same parser as a downloaded file, so edits must keep to the same rules.
    // "from" and "to" repeat each year and may cross New Year, as winter does; "dates" lists fixed
    // windows for events that move through the calendar.
    static const std::string text = R"({
  "v": 1,
  "updated": "2026-11-28",
  "seasons": [
    {"id": "winter", "name": "Winter", "kind": "base", "from": "12-01", "to": "02-28",
     "motif": "snowflake", "particles": "snow", "tagline": "Snow is falling on orvane",
     "palette": {"base": "#5b8fd6", "deep": "#1c2f5c", "light": "#e8f4ff", "accent": "#9fd8ff", "glow": "#ffffff"}},
    {"id": "spring", "name": "Spring", "kind": "base", "from": "03-01", "to": "05-31",
     "motif": "blossom", "particles": "petals", "tagline": "Blossoms everywhere",
     "palette": {"base": "#f28cb3", "deep": "#5a2a48", "light": "#fff0f6", "accent": "#8fd694", "glow": "#ffe3ef"}},
    {"id": "summer", "name": "Summer", "kind": "base", "from": "06-01", "to": "08-31",
     "motif": "sun", "particles": "sunbeams", "tagline": "Sunny days are here",
     "palette": {"base": "#ffbf3c", "deep": "#7a3a12", "light": "#fff6dc", "accent": "#2ec4c4", "glow": "#fff1a8"}},
    {"id": "autumn", "name": "Autumn", "kind": "base", "from": "09-01", "to": "11-30",
     "motif": "leaf", "particles": "leaves", "tagline": "Golden leaves are falling",
     "palette": {"base": "#e07a2e", "deep": "#4a2210", "light": "#fff0e0", "accent": "#c4402a", "glow": "#ffd08a"}},
    {"id": "newyear", "name": "New Year", "kind": "event", "from": "12-30", "to": "01-06",
     "motif": "firework", "particles": "confetti", "tagline": "Happy New Year!",
     "palette": {"base": "#6a5cff", "deep": "#120f3a", "light": "#f1efff", "accent": "#ffd166", "glow": "#ff7ad9"}},
    {"id": "halloween", "name": "Halloween", "kind": "event", "from": "10-20", "to": "11-02",
     "motif": "pumpkin", "particles": "bats", "tagline": "Spooky season is here",
     "palette": {"base": "#ff7a1a", "deep": "#1c0f2e", "light": "#ffe9d6", "accent": "#8a3cff", "glow": "#ffb347"}},
    {"id": "ramadan", "name": "Ramadan", "kind": "event",
     "dates": [["2027-02-08", "2027-03-08"], ["2028-01-28", "2028-02-25"]],
     "motif": "crescent", "particles": "stars", "tagline": "Ramadan Mubarak",
     "palette": {"base": "#2f6f8f", "deep": "#0b1a33", "light": "#eaf6ff", "accent": "#f3c86b", "glow": "#ffe8a3"}},
    {"id": "eid", "name": "Eid al-Fitr", "kind": "event",
     "dates": [["2027-03-09", "2027-03-14"], ["2028-02-26", "2028-03-02"]],
     "motif": "lantern", "particles": "lanterns", "tagline": "Eid Mubarak!",
     "palette": {"base": "#1f9e6e", "deep": "#0b2a20", "light": "#eafff5", "accent": "#f3c86b", "glow": "#fff1b8"}},
    {"id": "eidadha", "name": "Eid al-Adha", "kind": "event",
     "dates": [["2027-05-15", "2027-05-19"], ["2028-05-04", "2028-05-08"]],
     "motif": "star", "particles": "lanterns", "tagline": "Eid Mubarak!",
     "palette": {"base": "#2a8f7a", "deep": "#0a2622", "light": "#e9fffa", "accent": "#e8b84a", "glow": "#fff0c2"}}
  ]
})";
    return text;
}

const SeasonsFile& builtInSeasonsFile() {
    // A built-in text that failed validation would leave the layer without seasons; the
    // tests hold it valid.
    static const SeasonsFile file = parseSeasonsFile(builtInSeasonsText()).value_or(SeasonsFile{});
    return file;
}

// Gives the first and last date of the window that contains the date, or nothing if the season is
// not running or the date key is not valid.
std::optional<std::pair<std::string, std::string>> seasonWindow(const Season& season,
                                                                const std::string& dateKey) {
    const auto date = parseDateKey(dateKey);
    if (!date) return std::nullopt;
    // Listed dates take the place of the yearly window, so "from" and "to" are not consulted even
    // when no pair matches.
    if (season.hasDates) {
        // Both ends belong to the window, and the first matching pair wins.
        for (const auto& [start, end] : season.dates)
            if (start <= dateKey && dateKey <= end) return std::pair{start, end};
        return std::nullopt;
    }
    const auto from = parseMonthDay(season.from);
    const auto to = parseMonthDay(season.to);
    if (!from || !to) return std::nullopt;
    // Drops the year and its hyphen: "2027-01-03" becomes "01-03", which compares directly with
    // "from" and "to".
    const std::string md = dateKey.substr(5);
    const int y = date->year;
    // A window within one year. Autumn, 09-01 to 11-30, gives 2026-09-01 to 2026-11-30 for
    // 2026-10-05.
    if (season.from <= season.to) {
        if (season.from <= md && md <= season.to)
            return std::pair{onYear(y, *from), onYear(y, *to)};
        return std::nullopt;
    }
    // The window crosses New Year, so the date lies either in its opening part or its closing
    // part. For winter, 12-01 to 02-28, both 2026-12-15 here and 2027-01-10 on the next line give
    // 2026-12-01 to 2027-02-28.
    if (md >= season.from) return std::pair{onYear(y, *from), onYear(y + 1, *to)};
    if (md <= season.to) return std::pair{onYear(y - 1, *from), onYear(y, *to)};
    return std::nullopt;
}

std::optional<CurrentSeason> currentSeason(const SeasonsFile& file, const std::string& dateKey) {
    // Events are tried before base seasons, so an event hides the base season it falls in:
    // 2026-12-31 lies in both winter and New Year, and New Year is chosen. Within a kind, the
    // earlier entry in the file wins.
    for (const char* kind : {"event", "base"}) {
        for (const Season& s : file.seasons) {
            if (s.kind != kind) continue;
            const auto window = seasonWindow(s, dateKey);
            if (!window) continue;
            CurrentSeason c;
            c.season = s;
            c.start = window->first;
            c.end = window->second;
            // The year is that of the start, not of today, so progress keeps one key across New
            // Year: winter is "winter-2026" in December 2026 and still in February 2027.
            c.key = s.id + "-" + c.start.substr(0, 4);
            c.days = int(dayCount(c.start, c.end));
            // Never below 1, so the last day does not show as nothing left.
            c.daysLeft = int(std::max<std::int64_t>(1, dayCount(dateKey, c.end)));
            return c;
        }
    }
    return std::nullopt;
}

std::optional<NextEvent> nextEvent(const SeasonsFile& file, const std::string& dateKey) {
    const auto today = parseDateKey(dateKey);
    if (!today) return std::nullopt;
    const std::int64_t day0 = daysFromCivil(*today);
    // Walks forward day by day from tomorrow, so an event that starts today or is already running
    // is not reported for its current window.
    for (int n = 1; n <= NEXT_EVENT_LOOKAHEAD; ++n) {
        // Counting in day numbers carries the date over month and year ends.
        const std::string d = formatDateKey(civilFromDays(day0 + n));
        for (const Season& s : file.seasons) {
            if (s.kind != "event") continue;
            const auto window = seasonWindow(s, d);
            // Only the opening day matches, which makes `n` the days until the start. From
            // 2026-12-20, New Year matches at 2026-12-30 with n = 10, provided the lookahead
            // reaches that far. Two events opening on the same day are settled by file order.
            if (window && window->first == d) return NextEvent{s, n};
        }
    }
    return std::nullopt;
}

}  // namespace hollmar::meta
