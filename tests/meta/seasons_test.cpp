/*
 * Checks how a seasons file is validated and read, and which season it gives for a date. JSON goes
 * through isValidSeasonsFile() and readSeasonsFile(), or as raw text through parseSeasonsFile();
 * the resulting SeasonsFile is then asked for the running season and the next event. Validation
 * covers few fields, so a second group of tests feeds nonsense into the others and expects a
 * season that does not run or a default value. The last tests cover the date arithmetic
 * underneath, including local time around clock changes. The tests share no changing state and can
 * run in any order.
 */
#include "hollmar/meta/seasons.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "hollmar/json/json_io.h"
#include "hollmar/meta/dates.h"

namespace hollmar::meta {
namespace {

using nlohmann::json;

// Parsed anew on each call, so a test can alter its copy without touching the built-in data.
json builtInJson() {
    return *parseJson(builtInSeasonsText());
}

// A file of the given seasons, each laid over a valid minimal record.
json fileWith(std::vector<json> seasons, std::string updated = "2027-01-01") {
    json file = {{"v", 1}, {"updated", updated}, {"seasons", json::array()}};
    for (json& s : seasons) {
        json record = {{"id", "test"},
                       {"name", "Test"},
                       {"kind", "event"},
                       {"palette", {{"base", "#123456"}}}};
        // update() replaces whole top-level fields and does not merge nested ones: a season that
        // brings its own palette loses the default base colour and must give one itself.
        record.update(s);
        file["seasons"].push_back(record);
    }
    return file;
}

// One date with the answers expected from currentSeason() and nextEvent(). Both day counts include
// their end days: on 2026-11-28 autumn has 3 days left, the 28th, 29th and 30th.
struct CalendarCase {
    const char* date;
    const char* id;  // "" for no season
    // The id and the year in which the window began, so 2027-01-03 still belongs to newyear-2026.
    const char* key;
    int days;
    int daysLeft;
    const char* next;  // "" for none
    // Days from the date to the first day of the next event: from 2026-11-28 to 2026-12-30 is 32.
    int inDays;
};

TEST(SeasonCalendar, BuiltInFileAnswersForTheEdgeDates) {
    // An empty next does not mean that no event follows, because nextEvent() looks ahead a limited
    // time. On 2027-06-15 halloween is 127 days off and is not reported, while on 2027-10-20
    // newyear at 71 days is.
    const CalendarCase cases[] = {
        {"2026-11-28", "autumn", "autumn-2026", 91, 3, "newyear", 32},
        {"2026-12-01", "winter", "winter-2026", 90, 90, "newyear", 29},
        {"2026-12-29", "winter", "winter-2026", 90, 62, "newyear", 1},
        {"2026-12-31", "newyear", "newyear-2026", 8, 7, "ramadan", 39},
        {"2027-01-03", "newyear", "newyear-2026", 8, 4, "ramadan", 36},
        {"2027-01-06", "newyear", "newyear-2026", 8, 1, "ramadan", 33},
        {"2027-01-07", "winter", "winter-2026", 90, 53, "ramadan", 32},
        {"2027-02-08", "ramadan", "ramadan-2027", 29, 29, "eid", 29},
        {"2027-03-08", "ramadan", "ramadan-2027", 29, 1, "eid", 1},
        {"2027-03-09", "eid", "eid-2027", 6, 6, "eidadha", 67},
        {"2027-06-15", "summer", "summer-2027", 92, 78, "", 0},
        {"2027-10-20", "halloween", "halloween-2027", 14, 14, "newyear", 71},
        {"2027-11-02", "halloween", "halloween-2027", 14, 1, "newyear", 58},
        {"2027-11-03", "autumn", "autumn-2027", 91, 28, "newyear", 57},
        // Leap years: the base windows leave 29 February to the events.
        {"2028-02-28", "eid", "eid-2028", 6, 4, "eidadha", 66},
        {"2028-02-29", "eid", "eid-2028", 6, 3, "eidadha", 65},
        {"2032-02-29", "", "", 0, 0, "", 0},
        {"2029-02-01", "winter", "winter-2028", 90, 28, "", 0},
        {"2029-02-28", "winter", "winter-2028", 90, 1, "", 0},
        {"2029-03-01", "spring", "spring-2029", 92, 92, "", 0},
    };
    const SeasonsFile& file = builtInSeasonsFile();
    for (const CalendarCase& c : cases) {
        SCOPED_TRACE(c.date);
        // Where windows overlap, a running event hides the base season. Winter returns on
        // 2027-01-07 with its own count, 25 days of January and 28 of February, which makes 53.
        const auto season = currentSeason(file, c.date);
        if (*c.id == '\0') {
            EXPECT_FALSE(season);
        } else {
            // An ASSERT, because the checks below read through the optional and must not run when
            // it is empty.
            ASSERT_TRUE(season);
            EXPECT_EQ(season->season.id, c.id);
            EXPECT_EQ(season->key, c.key);
            EXPECT_EQ(season->days, c.days);
            EXPECT_EQ(season->daysLeft, c.daysLeft);
        }
        // Base seasons are passed over here: on 2026-11-28 winter is 3 days away, yet the answer
        // is newyear. An event already running is not its own next one either.
        const auto next = nextEvent(file, c.date);
        if (*c.next == '\0') {
            // The message is evaluated on failure alone, which is when next holds a value, so
            // reading through it here is valid.
            EXPECT_FALSE(next) << next->season.id << " in " << next->inDays;
        } else {
            ASSERT_TRUE(next);
            EXPECT_EQ(next->season.id, c.next);
            EXPECT_EQ(next->inDays, c.inDays);
        }
    }
}

TEST(SeasonCalendar, BuiltInFileIsValidAndComplete) {
    EXPECT_TRUE(isValidSeasonsFile(builtInJson()));
    const SeasonsFile& file = builtInSeasonsFile();
    // The refresh tests expect this edition date as well, so a new built-in edition has to be
    // changed in both places.
    EXPECT_EQ(file.updated, "2026-11-28");
    ASSERT_EQ(file.seasons.size(), 9u);
    const char* ids[] = {"winter",    "spring",  "summer", "autumn", "newyear",
                         "halloween", "ramadan", "eid",    "eidadha"};
    // The order in the file matters, since the earlier of two running events wins. The base
    // seasons can stand first because an event takes precedence over them wherever it is placed.
    for (std::size_t i = 0; i < 9; ++i) EXPECT_EQ(file.seasons[i].id, ids[i]);
    const Season& eid = file.seasons[7];
    EXPECT_EQ(eid.name, "Eid al-Fitr");
    EXPECT_EQ(eid.tagline, "Eid Mubarak!");
    EXPECT_EQ(eid.motif, "lantern");
    EXPECT_EQ(eid.particles, "lanterns");
    EXPECT_EQ(eid.palette.accent, "#f3c86b");
    EXPECT_EQ(file.seasons[0].palette.deep, "#1c2f5c");
}

TEST(SeasonCalendar, WindowsWrapOverTheYearEndAndDatesWinOverMonthDays) {
    // A from later in the year than to means that the window ends in the following year. A date in
    // January therefore has to find the start in the year before.
    Season wrap;
    wrap.from = "12-30";
    wrap.to = "01-06";
    EXPECT_EQ(seasonWindow(wrap, "2026-12-30"),
              (std::pair<std::string, std::string>{"2026-12-30", "2027-01-06"}));
    EXPECT_EQ(seasonWindow(wrap, "2027-01-06"),
              (std::pair<std::string, std::string>{"2026-12-30", "2027-01-06"}));
    EXPECT_FALSE(seasonWindow(wrap, "2027-01-07"));
    EXPECT_FALSE(seasonWindow(wrap, "2026-12-29"));

    // With `dates` (even an empty list) the yearly window is ignored.
    Season listed = wrap;
    // The flag alone switches the yearly window off, so an empty list gives a season without any
    // window.
    listed.hasDates = true;
    EXPECT_FALSE(seasonWindow(listed, "2026-12-31"));
    // The pairs overlap on 2 and 3 May. The 3rd is answered from the first pair and ends that day;
    // the 4th lies in the second pair alone and gets its end, the 9th.
    listed.dates = {{"2027-05-01", "2027-05-03"}, {"2027-05-02", "2027-05-09"}};
    EXPECT_EQ(seasonWindow(listed, "2027-05-03")->second, "2027-05-03") << "first pair wins";
    EXPECT_EQ(seasonWindow(listed, "2027-05-04")->second, "2027-05-09");
}

TEST(SeasonCalendar, ValidationRejectsAFileForOneBadSeason) {
    struct Case {
        const char* what;
        // Fields to lay over a valid record; a null value means that the field is taken out.
        json season;
        bool valid;
    };
    // The id rows sit on both sides of the upper length limit, 24 passing and 25 failing. An odd
    // kind passes validation; the test on unchecked fields shows that such a season does not run.
    const Case cases[] = {
        {"minimal", json::object(), true},
        {"one-letter id", {{"id", "a"}}, false},
        {"25-letter id", {{"id", std::string(25, 'a')}}, false},
        {"24-letter id", {{"id", std::string(24, 'a')}}, true},
        {"capital in id", {{"id", "Winter"}}, false},
        {"id with digits and hyphen", {{"id", "eid-2"}}, true},
        {"id a number", {{"id", 12}}, false},
        {"name missing", {{"name", nullptr}}, false},
        {"palette missing", {{"palette", nullptr}}, false},
        {"three-digit base", {{"palette", {{"base", "#abc"}}}}, false},
        {"upper-case base", {{"palette", {{"base", "#ABCDEF"}}}}, true},
        {"base without #", {{"palette", {{"base", "abcdef1"}}}}, false},
        {"odd kind", {{"kind", "festival"}}, true},
        {"kind a list", {{"kind", json::array({"event"})}}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        json season = c.season;
        json file = fileWith({json::object()});
        json& record = file["seasons"][0];
        for (auto& [k, v] : season.items()) {
            // Storing the null would test a field of the wrong type, not a missing one, so the key
            // is erased.
            if (v.is_null())
                record.erase(k);
            else
                record[k] = v;
        }
        // A second, valid season does not rescue the file.
        file["seasons"].push_back(fileWith({json::object()})["seasons"][0]);
        EXPECT_EQ(isValidSeasonsFile(file), c.valid);
        // Reading has to agree with validation: a file refused by one must not be readable through
        // the other.
        EXPECT_EQ(readSeasonsFile(file).has_value(), c.valid);
    }
    EXPECT_FALSE(isValidSeasonsFile(json::array()));
    // Each of these starts from the valid built-in file and changes one field, so the refusal can
    // have no other cause.
    json v2 = builtInJson();
    v2["v"] = 2;
    EXPECT_FALSE(isValidSeasonsFile(v2));
    json noList = builtInJson();
    noList["seasons"] = json::object();
    EXPECT_FALSE(isValidSeasonsFile(noList));
}

TEST(SeasonCalendar, NonsenseInUncheckedFieldsNeverRunsAndNeverThrows) {
    // Each of these passes validation; the season must simply never be running.
    const json bad[] = {
        {{"dates", 5}},
        {{"dates", json::array({"2027-01-01", "2027-01-09"})}},
        {{"dates", json::array({json::array({"2027-01-01"})})}},
        {{"dates", json::array({json::array({"2027-01-01", "soon"})})}},
        {{"dates", json::array({json::array({"2027-01-01", "2027-02-30"})})}},
        {{"dates", json::array({json::array({1, 2})})}},
        {{"from", 101}, {"to", "12-31"}},
        {{"from", "01-01"}},
        {{"from", "13-45"}, {"to", "02-28"}},
        {{"from", "01-01"}, {"to", "12-32"}},
        {{"from", "1-1"}, {"to", "12-31"}},
        {{"kind", json::array({"event"})}, {"from", "01-01"}, {"to", "12-31"}},
        {{"kind", "festival"}, {"from", "01-01"}, {"to", "12-31"}},
    };
    for (const json& fields : bad) {
        SCOPED_TRACE(fields.dump());
        const auto file = readSeasonsFile(fileWith({fields}));
        // The odd field must not cost the whole file: it still reads, and the season in it stays
        // idle.
        ASSERT_TRUE(file);
        for (const char* d : {"2027-01-01", "2027-01-05", "2027-02-28", "2027-12-31"})
            EXPECT_FALSE(currentSeason(*file, d));
        // Asked from the day before, a listed window beginning on 2027-01-01 would be one day off
        // and would show up here if it counted.
        EXPECT_FALSE(nextEvent(*file, "2026-12-31"));
    }
}

TEST(SeasonCalendar, UncheckedPaletteColoursAndTextsTakeSafeDefaults) {
    // Each optional colour is unusable in its own way: deep is a number, light a colour name, glow
    // one digit short, and accent is absent.
    const auto file = readSeasonsFile(fileWith(
        {{{"palette", {{"base", "#112233"}, {"deep", 7}, {"light", "white"}, {"glow", "#12345"}}},
          {"motif", json::array()},
          {"tagline", nullptr},
          {"from", "01-01"},
          {"to", "12-31"}}}));
    ASSERT_TRUE(file);
    const Season& s = file->seasons[0];
    EXPECT_EQ(s.palette.base, "#112233");
    // Checks the form of a default and not its value, so the defaults can change without touching
    // this test.
    for (const std::string* c :
         {&s.palette.deep, &s.palette.light, &s.palette.accent, &s.palette.glow}) {
        ASSERT_EQ(c->size(), 7u);
        EXPECT_EQ((*c)[0], '#');
    }
    EXPECT_EQ(s.motif, "");
    EXPECT_EQ(s.tagline, "");
    // Unusable colours and texts do not keep the season from running.
    EXPECT_TRUE(currentSeason(*file, "2027-07-01"));
}

TEST(SeasonCalendar, HostileTextIsRefusedWhole) {
    EXPECT_FALSE(parseSeasonsFile("not json"));
    EXPECT_FALSE(parseSeasonsFile(""));
    // The brackets balance, so this is well-formed JSON nested 100000 deep; the call has to come
    // back with a refusal.
    EXPECT_FALSE(parseSeasonsFile(std::string(100000, '[') + std::string(100000, ']')));
    // 10 MB: a valid file padded past the size bound.
    std::string big = builtInSeasonsText();
    // Inserted before the last character, so the built-in text must end with its closing brace.
    // With anything after the brace the padding would fall outside the object, and size would no
    // longer be the reason for the refusal.
    big.insert(big.size() - 1, ",\"pad\":\"" + std::string(10 << 20, 'x') + "\"");
    EXPECT_FALSE(parseSeasonsFile(big));
    // The same text without padding parses, which ties the refusal above to the padding.
    EXPECT_TRUE(parseSeasonsFile(builtInSeasonsText()));
}

TEST(SeasonCalendar, EventsOfTheSameDayReportTheEarlierInTheFile) {
    const auto file = readSeasonsFile(
        fileWith({{{"id", "first"}, {"from", "05-01"}, {"to", "05-02"}},
                  {{"id", "second"}, {"from", "05-01"}, {"to", "05-09"}},
                  {{"id", "base"}, {"kind", "base"}, {"from", "04-01"}, {"to", "04-30"}}}));
    ASSERT_TRUE(file);
    const auto next = nextEvent(*file, "2027-04-20");
    ASSERT_TRUE(next);
    EXPECT_EQ(next->season.id, "first");
    // From 20 April to 1 May is 11 days; the day of asking is not counted.
    EXPECT_EQ(next->inDays, 11);
    // Both events run on 2 May and the earlier in the file wins. On the 3rd the first is over and
    // the second takes its place.
    EXPECT_EQ(currentSeason(*file, "2027-05-02")->season.id, "first");
    EXPECT_EQ(currentSeason(*file, "2027-05-03")->season.id, "second");
    EXPECT_EQ(currentSeason(*file, "2027-04-20")->season.id, "base");
}

// ---- dates ----

TEST(SeasonDates, DateKeysAreRealDatesOnly) {
    // 2000 is a leap year because it divides by 400; 1900 divides by 100 but not by 400, so its 29
    // February is refused below.
    for (const char* good : {"2027-01-01", "2028-02-29", "2000-02-29", "9999-12-31"})
        EXPECT_TRUE(parseDateKey(good)) << good;
    for (const char* bad : {"2027-02-29", "1900-02-29", "2027-13-01", "2027-00-10", "2027-04-31",
                            "2027-1-01", "2027-01-01 ", "27-01-01", "abcd-ef-gh", ""})
        EXPECT_FALSE(parseDateKey(bad)) << bad;
    // A month and day carry no year, so 29 February has to be accepted here.
    EXPECT_TRUE(parseMonthDay("02-29"));
    EXPECT_FALSE(parseMonthDay("13-45"));
    EXPECT_FALSE(parseMonthDay("04-31"));
}

TEST(SeasonDates, DayCountAcrossYearEndsLeapDaysAndSummerTime) {
    // The count is the difference in days plus one, since both ends belong to the span. An end one
    // day before the start therefore gives 0.
    EXPECT_EQ(dayCount("2027-01-06", "2027-01-06"), 1);
    EXPECT_EQ(dayCount("2026-12-30", "2027-01-06"), 8);
    EXPECT_EQ(dayCount("2028-02-01", "2028-03-01"), 30);
    EXPECT_EQ(dayCount("2027-02-01", "2027-03-01"), 29);
    // The clock change leaves 47 hours between the midnights of the 27th and the 29th. Dividing
    // elapsed hours by 24 would drop a day and give 2, so the count has to come from calendar
    // days.
    EXPECT_EQ(dayCount("2027-03-27", "2027-03-29"), 3);  // London goes to summer time
    EXPECT_EQ(dayCount("2018-11-03", "2018-11-05"), 3);  // Sao Paulo skipped its midnight
    EXPECT_EQ(dayCount("2027-01-07", "2027-01-06"), 0);
    EXPECT_EQ(addDays("2028-02-28", 1), "2028-02-29");
    EXPECT_EQ(addDays("2026-12-31", 1), "2027-01-01");
    EXPECT_EQ(addDays("2027-03-01", -1), "2027-02-28");
}

// Runs under TZ=America/Sao_Paulo and TZ=Europe/London as well (see CMakeLists.txt).
TEST(SeasonDates, LocalMomentsMapToTheirOwnDayThroughSummerTimeChanges) {
    if (const char* tz = std::getenv("TZ")) {
        // The zone data must really be there, or these runs would test UTC again.
        const std::int64_t noon = localMomentMs({2027, 1, 15}, 12);
        // The same wall-clock noon taken as UTC; the difference from the local one is the zone's
        // offset.
        const std::int64_t utcNoon = daysFromCivil({2027, 1, 15}) * DAY_MS + 12 * 3600000LL;
        if (std::string(tz) == "America/Sao_Paulo") {
            // Sao Paulo is three hours behind UTC, so its noon comes at 15:00 UTC.
            EXPECT_EQ(noon - utcNoon, 3 * 3600000LL);
        }
        if (std::string(tz) == "Europe/London") {
            EXPECT_EQ(noon - utcNoon, 0);
            // London equals UTC in January, so that row cannot show whether the zone data is
            // loaded. In July the clock is an hour ahead and local noon is 11:00 UTC.
            EXPECT_EQ(localMomentMs({2027, 7, 15}, 12) -
                          (daysFromCivil({2027, 7, 15}) * DAY_MS + 12 * 3600000LL),
                      -3600000LL);
        }
    }
    // Every day of 2017 to 2029, which hold both zones' changes (Sao Paulo's at midnight).
    const std::int64_t first = daysFromCivil({2017, 1, 1});
    const std::int64_t last = daysFromCivil({2029, 12, 31});
    for (std::int64_t day = first; day <= last; ++day) {
        const CivilDate date = civilFromDays(day);
        const std::string key = formatDateKey(date);
        ASSERT_EQ(dayKey(localMomentMs(date, 12)), key);
        // When clocks go back at midnight this time occurs twice, and both moments belong to the
        // same day.
        ASSERT_EQ(dayKey(localMomentMs(date, 23, 59, 59)), key);
        // Noon plus 14 hours is normally 02:00 on the next day. A one-hour change in between makes
        // it 01:00 or 03:00, which is still that day.
        ASSERT_EQ(dayKey(localMomentMs(date, 12) + DAY_MS / 2 + 2 * 3600000LL), addDays(key, 1))
            << "two hours into the next day, whatever the change";
    }
}

}  // namespace
}  // namespace hollmar::meta
