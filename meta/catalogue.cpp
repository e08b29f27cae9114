/*
 * Builds the list of cosmetic items and the season track from the slots and seasons handed in.
 * Item ids are joined from prefixes, season ids, slot ids and suffixes, and buildTrack spells the
 * season ids out again on its own, so both builders must keep the same pattern or a tier would
 * name an item that findItem cannot find. The gold palette and the fixed lists are function-local
 * statics handed out by reference, while the builders return fresh vectors and keep no state.
 */
#include "hollmar/meta/catalogue.h"

#include <algorithm>
#include <cctype>
#include <cmath>

namespace hollmar::meta {

namespace {

constexpr const char* GOLD_ACCENT = "#ffe48a";

std::string lower(std::string text) {
    // The lambda takes unsigned char because std::tolower is undefined for negative values other
    // than EOF, which a plain char can hold for non-ASCII bytes.
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return char(std::tolower(c)); });
    return text;
}

}  // namespace

const SeasonPalette& goldPalette() {
    static const SeasonPalette gold{"#e0a225", "#3a2606", "#fff4d6", "#ffe48a", "#fff1b8"};
    return gold;
}

// Recolours by position: the season's deep colour moves to the front, a fixed near-black comes
// second and the old base third, so the order here must follow the fields of SeasonPalette.
SeasonPalette nightPalette(const SeasonPalette& p) {
    return {p.deep, "#05060c", p.base, p.accent, p.glow};
}

const std::vector<ShopLook>& shopLooks() {
    static const std::vector<ShopLook> looks = {
        {"aurora", "Aurora", {"#3ad1b0", "#0e2a3a", "#e6fff8", "#8a7dff", "#b8fff0"}, "star", 300},
        {"candy", "Candy", {"#ff8fc8", "#4a1f3e", "#fff0f8", "#7fd7ff", "#ffe0f2"}, "heart", 300},
        {"midnight",
         "Midnight",
         {"#4a5bd6", "#0a0e26", "#e6e9ff", "#c9a8ff", "#9fb0ff"},
         "crescent",
         400},
        {"ember", "Ember", {"#ff5a3c", "#2a0c06", "#ffe6dc", "#ffc23c", "#ff9a6b"}, "sun", 400},
    };
    return looks;
}

// These match the ids buildCatalogue generates when the slots are "board" and "pieces"; a change
// to the "supporter-" prefix or to "fx-supporter" there has to be repeated here.
const std::vector<std::string>& supporterItemIds() {
    static const std::vector<std::string> ids = {"supporter-board", "supporter-pieces",
                                                 "fx-supporter"};
    return ids;
}

std::vector<CosmeticItem> buildCatalogue(const std::vector<MetaSlot>& slots,
                                         const std::vector<Season>& seasons) {
    std::vector<CosmeticItem> items;
    // Three looks per slot and two effects for each season, then four shop looks and one supporter
    // look per slot, plus the sparkle. Two slots and four seasons give 4 * 8 + 11 = 43. A new kind
    // of item should be counted here too.
    items.reserve(seasons.size() * (3 * slots.size() + 2) + 5 * slots.size() + 1);
    for (const Season& season : seasons) {
        const std::string& S = season.name;
        const std::string& s = season.id;
        const SeasonPalette& p = season.palette;
        const std::string reward = S + " reward";
        const std::string pass = S + " Season Pass";
        for (const MetaSlot& slot : slots) {
            const std::string& t = slot.id;
            const std::string& o = slot.one;
            // A copy, so the gold accent stays out of the normal and night looks, which share p.
            SeasonPalette deluxe = p;
            deluxe.accent = GOLD_ACCENT;
            items.push_back({s + "-" + t, t, S + " " + o, p, season.motif, "season", s,
                             SEASON_LOOK_PRICE, reward});
            items.push_back({s + "-" + t + "-night", t, S + " night " + o, nightPalette(p),
                             season.motif, "night", s, SEASON_LOOK_PRICE, reward});
            // Deluxe looks have no price and their note names the season pass; buildTrack puts
            // them in the second reward column.
            items.push_back({s + "-" + t + "-deluxe", t, S + " deluxe " + o, deluxe, season.motif,
                             "deluxe", s, std::nullopt, pass});
        }
        // Only base and accent turn gold; the other colours stay the season's own.
        SeasonPalette golden = p;
        golden.base = goldPalette().base;
        golden.accent = GOLD_ACCENT;
        items.push_back({"fx-" + s, FX_SLOT, S + " effect", p, season.motif, "season", s,
                         SEASON_EFFECT_PRICE, "Keep this season's effect all year"});
        items.push_back({"fx-" + s + "-gold", FX_SLOT, "Golden " + lower(S) + " effect", golden,
                         season.motif, "deluxe", s, std::nullopt, pass});
    }
    for (const ShopLook& look : shopLooks())
        for (const MetaSlot& slot : slots)
            items.push_back({std::string(look.id) + "-" + slot.id, slot.id,
                             std::string(look.name) + " " + slot.one, look.palette, look.motif,
                             "shop", "", look.gems, std::nullopt});
    for (const MetaSlot& slot : slots)
        items.push_back({"supporter-" + slot.id, slot.id, "Supporter " + slot.one, goldPalette(),
                         "star", "supporter", "", std::nullopt, std::nullopt});
    items.push_back({"fx-supporter", FX_SLOT, "Supporter sparkle", goldPalette(), "star",
                     "supporter", "", std::nullopt, std::nullopt});
    return items;
}

// Linear scan. The pointer refers into the caller's vector, so it dangles once that vector is
// destroyed or reallocates.
const CosmeticItem* findItem(const std::vector<CosmeticItem>& items, const std::string& id) {
    for (const CosmeticItem& item : items)
        if (item.id == id) return &item;
    return nullptr;
}

std::vector<Tier> buildTrack(const CurrentSeason& current, const std::vector<MetaSlot>& slots) {
    static constexpr int BASE_PTS[10] = {10, 25, 45, 70, 100, 135, 175, 220, 270, 330};
    const std::string& c = current.season.id;
    // A game passes its two slots; without them the looks fall back to the slot ids of
    // this game's kind so the track keeps its shape.
    const std::string f = slots.size() > 0 ? slots[0].id : "board";
    const std::string g = slots.size() > 1 ? slots[1].id : "pieces";
    // Seasons of 45 days or more use the full thresholds and shorter ones shrink in proportion,
    // down to a quarter. Dividing by 45.0 keeps the fraction.
    const double scale = std::max(0.25, std::min(1.0, current.days / 45.0));
    using R = Reward;
    const std::optional<Reward> none;
    // One pair per tier, first the free reward and then the optional gold one. The list must stay
    // as long as BASE_PTS, since the loop below indexes both with i.
    const std::vector<std::pair<Reward, std::optional<Reward>>> rewards = {
        {R::ofGems(20), none},          {R::ofGems(20), R::ofItem(c + "-" + f + "-deluxe")},
        {R::ofItem(c + "-" + f), none}, {R::ofGems(30), R::ofGems(80)},
        {R::ofGems(40), none},          {R::ofItem("fx-" + c), R::ofGems(100)},
        {R::ofGems(40), none},          {R::ofGems(70), R::ofItem(c + "-" + g + "-deluxe")},
        {R::ofGems(60), none},          {R::ofItem(c + "-" + g), R::ofItem("fx-" + c + "-gold")},
    };
    std::vector<Tier> track;
    for (int i = 0; i < 10; ++i) {
        // Adding 0.5 before floor rounds to the nearest point: in a 30-day season 25 becomes 16.67
        // and then 17, and 330 becomes 220.
        const int pts = std::max(1, int(std::floor(BASE_PTS[i] * scale + 0.5)));
        track.push_back({pts, rewards[std::size_t(i)].first, rewards[std::size_t(i)].second});
    }
    return track;
}

}  // namespace hollmar::meta
