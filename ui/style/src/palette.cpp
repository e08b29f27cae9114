/*
 * Looks up a palette colour by name; an unknown name gives an invalid QColor.
 */
#include "hollmar/style/palette.h"

namespace hollmar::style {

QColor paletteColor(const QString& token) {
    for (const auto& t : PALETTE)
        if (token == QLatin1String(t.name)) return QColor::fromRgb(t.rgb);
    return QColor();
}

}  // namespace hollmar::style
