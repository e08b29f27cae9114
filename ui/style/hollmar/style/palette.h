#pragma once
#include <QColor>
#include <QString>

namespace hollmar::style {

// The named colour tokens everything over the board is painted with.
struct PaletteToken {
    const char* name;
    QRgb rgb;
};

inline constexpr PaletteToken PALETTE[] = {
    {"bg", 0x131824},       {"panel", 0x1c2335}, {"panel2", 0x232c42},
    {"line", 0x33405e},     {"text", 0xf4f7ff},  {"muted", 0xaab6d0},
    {"brand-hi", 0xf3c86b}, {"gold", 0xf3c86b},  {"green", 0x3ccf86},
};

namespace palette {
inline const QColor bg{0x13, 0x18, 0x24};
inline const QColor panel{0x1c, 0x23, 0x35};
inline const QColor panel2{0x23, 0x2c, 0x42};
inline const QColor line{0x33, 0x40, 0x5e};
inline const QColor text{0xf4, 0xf7, 0xff};
inline const QColor muted{0xaa, 0xb6, 0xd0};
inline const QColor brandHi{0xf3, 0xc8, 0x6b};
inline const QColor gold{0xf3, 0xc8, 0x6b};
inline const QColor green{0x3c, 0xcf, 0x86};
}  // namespace palette

// Looks a token up by its name ("brand-hi"); an unknown name gives an invalid colour.
QColor paletteColor(const QString& token);

// (red, green, blue, opacity) as the style tables write translucent colours.
inline QColor rgba(int r, int g, int b, double a) {
    return QColor(r, g, b, qRound(a * 255));
}

}  // namespace hollmar::style
