// tool_fonts.h - the fonts the windowed tools ask for by name, sharp at every screen scale.
//
// The windows ask for "MS Sans Serif" and "Comic Sans MS" in points. LoadToolFonts() makes
// both names give a fitting face on Debian: it loads the "MS Sans Serif" face that fonts-wine
// installs outside fontconfig's search path, with that package's Tahoma (the stand-in below),
// and maps "Comic Sans MS" to the look-alike "Comic Neue" (fonts-comic-neue). Without them Qt
// would pick poor stand-ins. Call it once, after the QApplication is made; it is harmless
// when the fonts are missing. true when the "MS Sans Serif" face was loaded.
//
// That "MS Sans Serif" is drawn in one fixed pixel size (13 pixels, whatever the points). It
// is sharp only where a pixel has the size it was drawn for, 96 dots per inch at one device
// pixel per pixel; on a scaled screen (QT_SCALE_FACTOR, QT_SCREEN_SCALE_FACTORS, a high-DPI
// desktop) Qt would spread its small glyphs over the larger grid ("C l e a r"). So a
// window's fonts are resolved at the scale of the screen it is on:
//   SetToolFont(widget, family, points, bold)
//                the widget asks for that font (children that ask for none inherit it) and
//                gets it resolved at its window's scale at once
//   AskedFont(widget)   the font the widget asked for; its font() when it asked for none
//   FollowScreenScale(window)
//                resolves the fonts of the window and of its controls again when it is shown
//                and each time it moves to another screen (a dialog of the window follows its
//                own screen)
//   ScaleOf(widget)     device pixels per pixel of 96 dots per inch where the widget shows
//   FontAtScale(asked, scale)
//                at scale 1, or for a face drawn at any size, the font asked for; for a
//                fixed-size face elsewhere, the scalable stand-in (Tahoma; DejaVu Sans
//                without it) in the same boldness, sized to draw capitals as tall as the
//                fixed face draws them at 1x, so text grows with the scale and the window
//                keeps its layout
#pragma once

#include <QFont>
#include <QString>

class QWidget;

namespace zarvo::qt {

inline const QString kMsSansSerif = QStringLiteral("MS Sans Serif");
inline const QString kComicSansMs = QStringLiteral("Comic Sans MS");

bool LoadToolFonts();

// A font of that family and point size (8.25, 9.75, 13.5, ...).
QFont ToolFont(const QString& family, double pointSize, bool bold = false);

void SetToolFont(QWidget& widget, const QString& family, double pointSize, bool bold = false);
QFont AskedFont(const QWidget& widget);
void FollowScreenScale(QWidget& window);
double ScaleOf(const QWidget& widget);
QFont FontAtScale(const QFont& asked, double scale);

} // namespace zarvo::qt
