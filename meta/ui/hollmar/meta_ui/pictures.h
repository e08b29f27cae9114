#pragma once
// Pictures of the layer's items and seasons: the game's own preview of a look where it
// draws one, else the tile of the item's motif in its colours.
#include <functional>
#include <string>

#include "hollmar/game/meta_layer.h"
#include "hollmar/meta_ui/motifs.h"
#include "hollmar/meta/catalogue.h"
#include "hollmar/meta/seasons.h"

class QPainter;

namespace hollmar::metaui {

// Draws an item's picture itself (the game's `preview`); false leaves it to the tile.
using PreviewFn = std::function<bool(const std::string& slot, const LookItem& item,
                                     PreviewCanvas& canvas, double width, double height)>;

// A season's or look's colours, ready to draw with.
MotifPalette motifPalette(const meta::SeasonPalette& p);

// Fills (0, 0, w, h) with the item's picture.
void drawItemPicture(QPainter& p, double w, double h, const meta::CosmeticItem& item,
                     const PreviewFn& preview);
// Fills (0, 0, w, h) with the season's tile.
void drawSeasonPicture(QPainter& p, double w, double h, const meta::Season& season);

}  // namespace hollmar::metaui
