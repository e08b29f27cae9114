/*
 * Turns font ids, or a folder of font files, into one regular and one bold face and builds sized
 * QFont objects from them. Later font() calls read whichever faces were set last; while a family
 * is empty, they fall back to the system's general font at the same weight and size.
 */
#include "hollmar/style/fonts.h"

#include <QDir>
#include <QFileInfo>
#include <QFontDatabase>
#include <cmath>

namespace hollmar::style {

namespace {
QString familyOf(int id) {
    if (id < 0) return QString();
    const QStringList families = QFontDatabase::applicationFontFamilies(id);
    return families.isEmpty() ? QString() : families.first();
}

// Goes on to woff when the woff2 file is missing or does not load. If neither works, the -1
// becomes an empty family in familyOf().
int registerWeight(const QDir& dir, int weight) {
    for (const char* ext : {"woff2", "woff"}) {
        const QString path = dir.filePath(
            QStringLiteral("fredoka-latin-%1-normal.%2").arg(weight).arg(QLatin1String(ext)));
        if (!QFileInfo::exists(path)) continue;
        const int id = QFontDatabase::addApplicationFont(path);
        if (id >= 0) return id;
    }
    return -1;
}
}  // namespace

void setFontPx(QFont& font, double px) {
    // setPixelSize() takes whole pixels, so a size such as 12.5 goes through points: 12.5 * 72 /
    // 96 = 9.375.
    if (std::abs(px - std::round(px)) < 1e-6)
        font.setPixelSize(int(std::round(px)));
    else
        font.setPointSizeF(px * 72.0 / 96.0);  // logical pixels at the standard 96 dpi
}

void Fonts::setFromFontIds(int id600, int id700) {
    regular_ = {familyOf(id600), 600};
    bold_ = {familyOf(id700), 700};
}

void Fonts::setFaces(FontFace regular, FontFace bold) {
    regular_ = std::move(regular);
    bold_ = std::move(bold);
}

bool Fonts::registerFromFolder(const QString& folder) {
    const QDir dir(folder);
    setFromFontIds(registerWeight(dir, 600), registerWeight(dir, 700));
    return loaded();
}

QFont Fonts::font(double px, bool bold) const {
    const FontFace& face = bold ? bold_ : regular_;
    QFont f = face.family.isEmpty() ? QFontDatabase::systemFont(QFontDatabase::GeneralFont)
                                    : QFont(face.family);
    f.setWeight(QFont::Weight(face.weight));
    f.setStyleStrategy(QFont::PreferAntialias);
    setFontPx(f, px);
    return f;
}

}  // namespace hollmar::style
