#include "gui/usb/window_geometry.h"

#include <QScreen>
#include <QWidget>

namespace zarvo::usbtester {

void PlaceOuterCentred(QWidget& window, QSize outer) {
    const QSize frame = window.frameGeometry().size() - window.geometry().size();
    window.resize(outer - frame);
    if (const QScreen* screen = window.screen()) {
        QRect outerRect(QPoint(0, 0), outer);
        outerRect.moveCenter(screen->availableGeometry().center());
        window.move(outerRect.topLeft());
    }
}

} // namespace zarvo::usbtester
