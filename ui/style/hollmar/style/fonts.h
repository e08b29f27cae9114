#pragma once
#include <QFont>
#include <QString>

namespace hollmar::style {

// One registered face: the family name Qt gave the font file and the weight to ask for.
struct FontFace {
    QString family;
    int weight = 600;
};

// Which faces the kit sets its text in. The shell registers the packaged font files and
// hands over whatever family names Qt reported for them; until then (or when a file did
// not load) the system's interface font stands in.
class Fonts {
  public:
    // Faces from fonts registered with QFontDatabase::addApplicationFont*; an id of -1
    // (a failed registration) leaves that face on the fallback.
    void setFromFontIds(int id600, int id700);
    void setFaces(FontFace regular, FontFace bold);

    // Registers the font files fredoka-latin-{600,700}-normal from a folder (WOFF2, else
    // WOFF) and uses them. Returns false when either weight could not be loaded.
    bool registerFromFolder(const QString& folder);

    // Text at px logical pixels (fractions allowed); bold picks the 700 face, anything
    // else the 600 face.
    QFont font(double px, bool bold = false) const;

    const FontFace& regular() const { return regular_; }
    const FontFace& bold() const { return bold_; }
    bool loaded() const { return !regular_.family.isEmpty() && !bold_.family.isEmpty(); }

  private:
    FontFace regular_{QString(), 600};
    FontFace bold_{QString(), 700};
};

// Sets a font's size in logical pixels, fractional sizes included.
void setFontPx(QFont& font, double px);

}  // namespace hollmar::style
