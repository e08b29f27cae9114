#pragma once
#include <QColor>

namespace hollmar::style {

// The named colour tokens everything over the board is painted with.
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

// (red, green, blue, opacity) as the style tables write translucent colours.
inline QColor rgba(int r, int g, int b, double a) {
    return QColor(r, g, b, qRound(a * 255));
}

// The colour a fraction t of the way from a to b, every channel and the opacity alike.
inline QColor mix(const QColor& a, const QColor& b, double t) {
    return QColor::fromRgbF(float(a.redF() + (b.redF() - a.redF()) * t),
                            float(a.greenF() + (b.greenF() - a.greenF()) * t),
                            float(a.blueF() + (b.blueF() - a.blueF()) * t),
                            float(a.alphaF() + (b.alphaF() - a.alphaF()) * t));
}

}  // namespace hollmar::style
