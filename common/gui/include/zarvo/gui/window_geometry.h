// window_geometry.h - placing the testers' windows and controls: twips, outer size, centring,
// and the order in which Tab visits the controls.
//
// Each window is laid out in the unit its layout was drawn in: the serial testers' in twips
// at 15 twips a pixel (96 dots per inch), usbtester's in pixels. Both make a control in one
// call, Make<Kind>(window, "Name", place), with the place in pixels: Twips(...) turns twips
// into them. Window sizes are outer sizes, frame included. The frame's margins are known only once
// a window is shown, so the outer size is fitted then; where the platform draws no frame
// (offscreen, for top-level windows) the client size is the outer size.
#pragma once

#include <QRect>
#include <QSize>
#include <QString>
#include <initializer_list>

class QWidget;

namespace zarvo::gui {

// Twips to pixels: 15 twips a pixel, rounded to the nearest.
constexpr int Tw(int twips) {
    return (twips + 7) / 15;
}

// A place given in twips (left, top, width, height), in pixels.
constexpr QRect Twips(int left, int top, int width, int height) {
    return {Tw(left), Tw(top), Tw(width), Tw(height)};
}

// A control of the window at its place in pixels, named as tests and tools look it up.
template <class Control> Control* Make(QWidget* parent, const char* name, const QRect& place) {
    auto* control = new Control(parent);
    control->setObjectName(QString::fromLatin1(name));
    control->setGeometry(place);
    return control;
}

// The Tab key visits the controls in this order (the order of the window's layout, top
// to bottom, left to right), Shift+Tab the other way.
void ChainTabOrder(std::initializer_list<QWidget*> controls);

// Makes a shown window's outer (frame) size outer: the client area is made smaller by the
// frame's margins; without a frame the size is left as it is.
void FitOuterSize(QWidget& window, QSize outer);

// FitOuterSize, and the outer rectangle centred on the window's screen.
void PlaceOuterCentred(QWidget& window, QSize outer);

} // namespace zarvo::gui
