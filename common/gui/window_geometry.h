// window_geometry.h - placing the tool's windows: outer size and centring.
#pragma once

#include <QSize>

class QWidget;

namespace zarvo::usbtester {

// Gives the window the outer size (frame included) and centres it on its screen. Call it when
// the window is shown: the frame is known only then; where there is no frame (the offscreen
// platform) the inner size is the outer size.
void PlaceOuterCentred(QWidget& window, QSize outer);

} // namespace zarvo::usbtester
