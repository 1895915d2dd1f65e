// window_geometry.h - placing the testers' windows and controls: twips, outer size, centring.
//
// The windows are laid out in twips at 15 twips a pixel (96 dots per inch), and their sizes
// are outer sizes, frame included. The frame's margins are known only once a window is
// shown, so the outer size is fitted then; where the platform draws no frame (offscreen, for
// top-level windows) the client size is the outer size.
#pragma once

#include <QRect>
#include <QSize>
#include <QString>

class QWidget;

namespace zarvo::gui {

// Twips to pixels: 15 twips a pixel, rounded to the nearest.
constexpr int Tw(int twips) {
    return (twips + 7) / 15;
}

// A control of the window, named as tests and tools look it up.
template <class Control> Control* Make(QWidget* parent, const char* name) {
    auto* control = new Control(parent);
    control->setObjectName(QString::fromLatin1(name));
    return control;
}

// Sets a control's geometry given in twips.
void Place(QWidget* control, int left, int top, int width, int height);

// Makes a shown window's outer (frame) size outer: the client area is made smaller by the
// frame's margins; without a frame the size is left as it is.
void FitOuterSize(QWidget& window, QSize outer);

// FitOuterSize, and the outer rectangle centred on the window's screen.
void PlaceOuterCentred(QWidget& window, QSize outer);

} // namespace zarvo::gui
