#include "hollmar/meta/catalogue.h"

#include <gtest/gtest.h>

#include "hollmar/json/json_io.h"

namespace hollmar::meta {
namespace {

const std::vector<MetaSlot> SLOTS = {{"board", "Boards", "board"},
                                     {"pieces", "Piece colors", "piece set"}};

std::vector<CosmeticItem> builtInCatalogue() {
    return buildCatalogue(SLOTS, builtInSeasonsFile().seasons);
}

CurrentSeason running(const std::string& id, int days) {
    CurrentSeason c;
    c.season.id = id;
    c.days = days;
    return c;
}

TEST(Catalogue, BuiltInFileGivesEightyThreeItemsInOrder) {
    const auto items = builtInCatalogue();
    ASSERT_EQ(items.size(), 83u);
    struct Row {
        std::size_t at;
        const char* id;
        const char* name;
        const char* slot;
        const char* style;
        int gems;  // -1: not for sale
    };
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
    EXPECT_EQ(items.size(), 8u + 8u + 3u);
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
    const auto track = buildTrack(running("newyear", 8), SLOTS);
    ASSERT_EQ(track.size(), 10u);
    std::vector<std::string> freeItems, goldItems;
    std::int64_t freeGems = 0, goldGems = 0;
    int goldTiers = 0;
    for (const Tier& t : track) {
        if (t.free.isItem())
            freeItems.push_back(t.free.item);
        else
            freeGems += t.free.gems;
        if (!t.premium) continue;
        ++goldTiers;
        if (t.premium->isItem())
            goldItems.push_back(t.premium->item);
        else
            goldGems += t.premium->gems;
    }
    EXPECT_EQ(freeItems,
              (std::vector<std::string>{"newyear-board", "fx-newyear", "newyear-pieces"}));
    EXPECT_EQ(goldItems, (std::vector<std::string>{"newyear-board-deluxe", "newyear-pieces-deluxe",
                                                   "fx-newyear-gold"}));
    EXPECT_EQ(freeGems, 280);
    EXPECT_EQ(goldGems, 180);
    EXPECT_EQ(goldTiers, 5);
    for (std::size_t i = 0; i < track.size(); ++i)
        EXPECT_EQ(track[i].premium.has_value(), i % 2 == 1) << i;
    // Every item the track pays is in the catalogue.
    const auto items = builtInCatalogue();
    for (const auto& id : freeItems) EXPECT_TRUE(findItem(items, id)) << id;
    for (const auto& id : goldItems) EXPECT_TRUE(findItem(items, id)) << id;
}

}  // namespace
}  // namespace hollmar::meta
