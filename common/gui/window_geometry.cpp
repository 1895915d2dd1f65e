#include "zarvo/gui/window_geometry.h"

#include <QScreen>
#include <QWidget>

namespace zarvo::gui {

void ChainTabOrder(std::initializer_list<QWidget*> controls) {
    QWidget* previous = nullptr;
    for (QWidget* control : controls) {
        if (previous)
            QWidget::setTabOrder(previous, control);
        previous = control;
    }
}

void FitOuterSize(QWidget& window, QSize outer) {
    const QSize frame = window.frameGeometry().size() - window.size();
    // An outer size of 400x300 with a frame of 10x40 gives an inner size of 390x260. Without a
    // frame the size is left alone.
    if (frame.width() > 0 || frame.height() > 0)
        window.resize(outer - frame);
}

void PlaceOuterCentred(QWidget& window, QSize outer) {
    FitOuterSize(window, outer);
    if (const QScreen* screen = window.screen()) {
        QRect outerRect(QPoint(0, 0), outer);
        outerRect.moveCenter(screen->availableGeometry().center());
        window.move(outerRect.topLeft());
    }
}

} // namespace zarvo::gui
