/*
 * Registers the two bundled font weights with Qt and reports their ids and family names. For each
 * weight the packed files are tried in order: loaded, unpacked from their web format and given to
 * the font database, until one is accepted. A weight for which this fails keeps the id -1 but
 * still gets a usable family, the system's general font.
 */
#include "hollmar/platform/fonts.h"

#include <QFontDatabase>
#include <QStringList>
#include <initializer_list>
#include <string_view>

#include "hollmar/platform/web_font.h"
#include "hollmar/resources/resources.h"

namespace hollmar {

namespace {

// The fallback file is only unpacked when the preferred one fails.
int registerWeight(std::initializer_list<std::string_view> paths) {
    for (std::string_view path : paths) {
        const auto r = loadResource(path);
        if (!r) continue;
        // Passes one candidate per call, so the next file is not even loaded unless this one was
        // refused.
        const int id = registerFirstFont({QByteArray(r->bytes.data(), qsizetype(r->bytes.size()))});
        if (id >= 0) return id;
    }
    return -1;
}

QString familyOf(int id) {
    if (id >= 0) {
        const QStringList families = QFontDatabase::applicationFontFamilies(id);
        // One file can hold several families; the first one listed is used.
        if (!families.isEmpty()) return families.first();
    }
    return QFontDatabase::systemFont(QFontDatabase::GeneralFont).family();
}

}  // namespace

// Stops at the first font Qt accepts, so later candidates are not registered. An empty list, or
// one in which nothing can be used, gives -1.
int registerFirstFont(const std::vector<QByteArray>& candidates) {
    for (const QByteArray& data : candidates) {
        // Qt gets the plain TrueType file: its Windows back-ends cannot read WOFF/WOFF2,
        // and only FreeType would unpack them by itself.
        const auto font =
            unpackWebFont(std::string_view(data.constData(), std::size_t(data.size())));
        if (!font) continue;
        const int id = QFontDatabase::addApplicationFontFromData(
            QByteArray(font->data(), qsizetype(font->size())));
        if (id >= 0) return id;
    }
    return -1;
}

AppFonts loadAppFonts() {
    AppFonts fonts;
    fonts.id600 = registerWeight({"/assets/fredoka-latin-600-normal-C4zohCW5.woff2",
                                  "/assets/fredoka-latin-600-normal-CcrEjrB4.woff"});
    fonts.id700 = registerWeight({"/assets/fredoka-latin-700-normal-BOIZVyIN.woff2",
                                  "/assets/fredoka-latin-700-normal-C8FeHd3X.woff"});
    fonts.family600 = familyOf(fonts.id600);
    fonts.family700 = familyOf(fonts.id700);
    return fonts;
}

}  // namespace hollmar
