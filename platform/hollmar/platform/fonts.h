#pragma once
#include <QByteArray>
#include <QString>
#include <vector>

namespace hollmar {

// The interface font, registered from the packaged resources: for each weight the WOFF2
// file first, the WOFF file when that fails. A weight that loads from neither is left to
// the system's sans-serif face (its id stays -1, its family is the system's).
struct AppFonts {
    int id600 = -1;
    int id700 = -1;
    QString family600;  // the family names Qt registered for the files
    QString family700;
};

AppFonts loadAppFonts();

// Registers the first of the font files (WOFF2, WOFF, TrueType or OpenType) that unpacks
// and that Qt accepts; -1 when none does.
int registerFirstFont(const std::vector<QByteArray>& candidates);

}  // namespace hollmar
