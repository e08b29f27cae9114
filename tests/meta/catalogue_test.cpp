/*
 * Checks the cosmetic catalogue and the ten-tier season reward track that are built from a list of
 * board-like slots and the seasons. One half builds the catalogue from the built-in seasons, or
 * from a small parsed one, and pins its order, ids, names, prices and palettes, and which item a
 * lookup returns. The other half builds tracks for a season of a given length and checks point
 * thresholds and rewards. The two meet in the new year test, where each item a track pays must be
 * found in the catalogue.
 */
#include "hollmar/meta/catalogue.h"

#include <gtest/gtest.h>

#include "hollmar/json/json_io.h"

namespace hollmar::meta {
namespace {

// The first field goes into item ids and the third into their names: "pieces" and "piece set" give
// "winter-pieces", "Winter piece set". Effects need no entry here; the catalogue adds the "fx"
// items itself.
const std::vector<MetaSlot> SLOTS = {{"board", "Boards", "board"},
                                     {"pieces", "Piece colors", "piece set"}};

// Lookups return pointers into the vector they are given, so callers keep this result in a local
// for as long as they use a found item.
std::vector<CosmeticItem> builtInCatalogue() {
    return buildCatalogue(SLOTS, builtInSeasonsFile().seasons);
}

// Sets just the id and the length; the tests that use it read only thresholds and rewards, which
// need nothing more.
CurrentSeason running(const std::string& id, int days) {
    CurrentSeason c;
    c.season.id = id;
    c.days = days;
    return c;
}

TEST(Catalogue, BuiltInFileGivesEightyThreeItemsInOrder) {
    const auto items = builtInCatalogue();
    // Stops the test on a wrong size, since the rows below index up to 82.
    ASSERT_EQ(items.size(), 83u);
    struct Row {
        std::size_t at;
        const char* id;
        const char* name;
        const char* slot;
        const char* style;
        int gems;  // -1: not for sale
    };
    // Each season fills a block of eight: three boards, three piece sets, the effect and its
    // golden form. So row 39 is 4 * 8 + 7, the golden effect of the fifth season, and nine seasons
    // end at 71. Eight shop items follow from 72, then three supporter items.
    const Row rows[] = {
        {0, "winter-board", "Winter board", "board", "season", 350},
        {1, "winter-board-night", "Winter night board", "board", "night", 350},
        {2, "winter-board-deluxe", "Winter deluxe board", "board", "deluxe", -1},
        {3, "winter-pieces", "Winter piece set", "pieces", "season", 350},
        {6, "fx-winter", "Winter effect", "fx", "season", 250},
        {7, "fx-winter-gold", "Golden winter effect", "fx", "deluxe", -1},
        {39, "fx-newyear-gold", "Golden new year effect", "fx", "deluxe", -1},
        {63, "fx-eid-gold", "Golden eid al-fitr effect", "fx", "deluxe", -1},
        {72, "aurora-board", "Aurora board", "board", "shop", 300},
        {73, "aurora-pieces", "Aurora piece set", "pieces", "shop", 300},
        {79, "ember-pieces", "Ember piece set", "pieces", "shop", 400},
        {80, "supporter-board", "Supporter board", "board", "supporter", -1},
        {81, "supporter-pieces", "Supporter piece set", "pieces", "supporter", -1},
        {82, "fx-supporter", "Supporter sparkle", "fx", "supporter", -1},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.id);
        const CosmeticItem& item = items[r.at];
        EXPECT_EQ(item.id, r.id);
        EXPECT_EQ(item.name, r.name);
        EXPECT_EQ(item.slot, r.slot);
        EXPECT_EQ(item.style, r.style);
        EXPECT_EQ(item.gems.value_or(-1), r.gems);
    }
    EXPECT_EQ(items[0].note, "Winter reward");
    EXPECT_EQ(items[2].note, "Winter Season Pass");
    EXPECT_EQ(items[6].note, "Keep this season's effect all year");
    EXPECT_EQ(items[0].season, "winter");
    EXPECT_EQ(items[0].motif, "snowflake");
    // A shop item has no note at all, while its season is present but empty.
    EXPECT_FALSE(items[72].note);
    EXPECT_EQ(items[72].season, "");
    EXPECT_EQ(items[74].motif, "heart");
    EXPECT_EQ(items[82].motif, "star");
    // Ids are unique in the built-in catalogue.
    for (std::size_t i = 0; i < items.size(); ++i)
        EXPECT_EQ(findItem(items, items[i].id), &items[i]) << items[i].id;
}

TEST(Catalogue, PalettesOfNightDeluxeGoldenAndSupporterItems) {
    const auto items = builtInCatalogue();
    const SeasonPalette night = findItem(items, "winter-board-night")->palette;
    EXPECT_EQ(night.base, "#1c2f5c");
    EXPECT_EQ(night.deep, "#05060c");
    EXPECT_EQ(night.light, "#5b8fd6");
    EXPECT_EQ(night.accent, "#9fd8ff");
    EXPECT_EQ(night.glow, "#ffffff");
    const SeasonPalette deluxe = findItem(items, "summer-pieces-deluxe")->palette;
    EXPECT_EQ(deluxe.base, "#ffbf3c");
    EXPECT_EQ(deluxe.accent, "#ffe48a");
    const SeasonPalette golden = findItem(items, "fx-summer-gold")->palette;
    EXPECT_EQ(golden.base, "#e0a225");
    EXPECT_EQ(golden.accent, "#ffe48a");
    EXPECT_EQ(golden.light, "#fff6dc");
    EXPECT_EQ(findItem(items, "supporter-board")->palette.deep, "#3a2606");
    EXPECT_EQ(findItem(items, "midnight-board")->palette.glow, "#9fb0ff");
}

TEST(Catalogue, ASeasonNamedLikeAShopLookIsFoundFirst) {
    auto file = parseSeasonsFile(
        R"({"v":1,"updated":"2027-01-01","seasons":[{"id":"aurora","name":"Northern",
            "kind":"event","from":"01-01","to":"01-02","palette":{"base":"#010203"}}]})");
    ASSERT_TRUE(file);
    const auto items = buildCatalogue(SLOTS, file->seasons);
    // One season gives eight items, beside the eight shop and three supporter items that are there
    // whatever the seasons.
    EXPECT_EQ(items.size(), 8u + 8u + 3u);
    // Two items now carry this id. Season items come before shop items and the lookup takes the
    // first match, so the season's board wins; reordering the catalogue would change the answer.
    const CosmeticItem* found = findItem(items, "aurora-board");
    ASSERT_TRUE(found);
    EXPECT_EQ(found->style, "season");
    EXPECT_EQ(found->name, "Northern board");
}

TEST(SeasonTrack, ThresholdsScaleWithTheSeasonLength) {
    struct Case {
        int days;
        std::vector<int> pts;
    };
    // The rows fit a factor of days / 45, held between 0.25 and 1, with halves rounded up. For 29
    // days the last tier is 330 * 29 / 45 = 212.7, so 213. Eleven days would give 0.244, so it
    // already gets the floor, where 10 becomes 2.5 and then 3.
    const Case cases[] = {
        {90, {10, 25, 45, 70, 100, 135, 175, 220, 270, 330}},
        {45, {10, 25, 45, 70, 100, 135, 175, 220, 270, 330}},
        {29, {6, 16, 29, 45, 64, 87, 113, 142, 174, 213}},
        {14, {3, 8, 14, 22, 31, 42, 54, 68, 84, 103}},
        {11, {3, 6, 11, 18, 25, 34, 44, 55, 68, 83}},
        {8, {3, 6, 11, 18, 25, 34, 44, 55, 68, 83}},
        {1, {3, 6, 11, 18, 25, 34, 44, 55, 68, 83}},
    };
    for (const Case& c : cases) {
        std::vector<int> pts;
        for (const Tier& t : buildTrack(running("x", c.days), SLOTS)) pts.push_back(t.pts);
        EXPECT_EQ(pts, c.pts) << c.days << " days";
    }
}

TEST(SeasonTrack, RewardsOfTheNewYearTrack) {
    // "20" is a gem reward, anything else an item id; "" is no gold reward.
    auto text = [](const Reward& r) { return r.isItem() ? r.item : std::to_string(r.gems); };
    // One pair for each tier, the free reward first and the gold one second.
    const std::pair<const char*, const char*> want[10] = {
        {"20", ""},
        {"20", "newyear-board-deluxe"},
        {"newyear-board", ""},
        {"30", "80"},
        {"40", ""},
        {"fx-newyear", "100"},
        {"40", ""},
        {"70", "newyear-pieces-deluxe"},
        {"60", ""},
        {"newyear-pieces", "fx-newyear-gold"},
    };
    const auto track = buildTrack(running("newyear", 8), SLOTS);
    // Must stop here on another size, because the loop indexes the ten wanted pairs by tier.
    ASSERT_EQ(track.size(), 10u);
    const auto items = builtInCatalogue();
    std::int64_t freeGems = 0, goldGems = 0;
    for (std::size_t i = 0; i < track.size(); ++i) {
        SCOPED_TRACE("tier " + std::to_string(i + 1));
        const Tier& t = track[i];
        EXPECT_EQ(text(t.free), want[i].first);
        EXPECT_EQ(t.premium ? text(*t.premium) : std::string(), want[i].second);
        freeGems += t.free.gems;
        goldGems += t.premium ? t.premium->gems : 0;
        // Every item the track pays is in the catalogue.
        if (t.free.isItem()) {
            EXPECT_TRUE(findItem(items, t.free.item));
        }
        if (t.premium && t.premium->isItem()) {
            EXPECT_TRUE(findItem(items, t.premium->item));
        }
    }
    // The loop adds the gems of item rewards too, so these totals hold only if items carry none:
    // 20 + 20 + 30 + 40 + 40 + 70 + 60 free, and 80 + 100 gold.
    EXPECT_EQ(freeGems, 280);
    EXPECT_EQ(goldGems, 180);

    // The looks follow the game's slot ids.
    const std::vector<MetaSlot> other = {{"felt", "Felts", "felt"}, {"set", "Sets", "set"}};
    // The first slot supplies the items of tiers 2 and 3, the second those of tiers 8 and 10,
    // whatever their ids are.
    const auto theirs = buildTrack(running("newyear", 8), other);
    EXPECT_EQ(theirs[1].premium->item, "newyear-felt-deluxe");
    EXPECT_EQ(theirs[2].free.item, "newyear-felt");
    EXPECT_EQ(theirs[7].premium->item, "newyear-set-deluxe");
    EXPECT_EQ(theirs[9].free.item, "newyear-set");
}

}  // namespace
}  // namespace hollmar::meta
