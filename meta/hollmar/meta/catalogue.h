#pragma once
// Everything a player can own: a look for one of the game's slots or an ambient effect.
// The catalogue is generated, never stored: from the seasons of the active file, four
// fixed shop looks and the supporter set. The season track (ten tiers, free and gold
// columns) is generated for the running season with thresholds scaled to its length.
#include <optional>
#include <string>
#include <vector>

#include "hollmar/game/meta_layer.h"
#include "hollmar/meta/reward.h"
#include "hollmar/meta/seasons.h"

namespace hollmar::meta {

inline constexpr const char* FX_SLOT = "fx";

struct CosmeticItem {
    std::string id;
    std::string slot;  // a slot of the game, or "fx"
    std::string name;
    SeasonPalette palette;
    std::string motif;
    std::string style;                // "season", "night", "deluxe", "shop" or "supporter"
    std::string season;               // season id; empty for shop and supporter items
    std::optional<int> gems;          // price; none for items that cannot be bought
    std::optional<std::string> note;  // shown while not owned; none for shop and supporter

    // What the game needs of it to put the look into effect.
    LookItem look() const { return {id, slot, name, style, palette}; }
};

struct ShopLook {
    const char* id;
    const char* name;
    SeasonPalette palette;
    const char* motif;
    int gems;
};

const SeasonPalette& goldPalette();
SeasonPalette nightPalette(const SeasonPalette& p);
const std::vector<ShopLook>& shopLooks();
const std::vector<std::string>& supporterItemIds();

inline constexpr int SEASON_LOOK_PRICE = 350;
inline constexpr int SEASON_EFFECT_PRICE = 250;

std::vector<CosmeticItem> buildCatalogue(const std::vector<MetaSlot>& slots,
                                         const std::vector<Season>& seasons);
// The first item with the id, or null.
const CosmeticItem* findItem(const std::vector<CosmeticItem>& items, const std::string& id);

// Ten tiers for the running season; the game's first two slots carry its looks.
std::vector<Tier> buildTrack(const CurrentSeason& season, const std::vector<MetaSlot>& slots);

}  // namespace hollmar::meta
