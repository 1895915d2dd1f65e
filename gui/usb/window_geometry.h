// window_geometry.h - placing the tool's windows as laid out: outer size and centring.
#pragma once

#include <QFont>
#include <QSize>
#include <QString>

class QWidget;

namespace zarvo::usbtester {

// Gives the window the outer size (frame included) and centres it on its screen. Call it when
// the window is shown: the frame is known only then; where there is no frame (the offscreen
// platform) the inner size is the outer size.
void PlaceOuterCentred(QWidget& window, QSize outer);

// A font by family name and a point size such as 8.25.
QFont MakeFont(const QString& family, double pointSize, bool bold = false);

} // namespace zarvo::usbtester
