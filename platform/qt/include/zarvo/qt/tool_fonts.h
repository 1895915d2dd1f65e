// tool_fonts.h - the fonts the windowed tools ask for by name.
//
// The windows name "MS Sans Serif" and "Comic Sans MS". LoadToolFonts() makes both names
// give a fitting face on Debian: it loads the "MS Sans Serif" face that fonts-wine installs
// outside fontconfig's search path, and maps "Comic Sans MS" to the look-alike "Comic Neue"
// (fonts-comic-neue). Without them Qt would pick poor stand-ins. Call it once, after the
// QApplication is made; it is harmless when the fonts are missing. true when the "MS Sans
// Serif" face was loaded.
#pragma once

#include <QFont>
#include <QString>

namespace zarvo::qt {

inline const QString kMsSansSerif = QStringLiteral("MS Sans Serif");
inline const QString kComicSansMs = QStringLiteral("Comic Sans MS");

bool LoadToolFonts();

// A font of that family and point size (8.25, 9.75, 13.5, ...).
QFont ToolFont(const QString& family, double pointSize, bool bold = false);

} // namespace zarvo::qt
