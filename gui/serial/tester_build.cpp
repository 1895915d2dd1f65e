/*
 * Sizes a window so that frame and content together fill the wanted outer size, leaving a window
 * with no measured frame as it is.
 */
#include "gui/serial/tester_build.h"

#include <QWidget>

namespace zarvo::sertester {

void FitOuterSize(QWidget* window, QSize outer) {
    const QSize frame = window->frameGeometry().size() - window->size();
    if (frame.width() > 0 || frame.height() > 0)
        window->resize(outer - frame);
}

} // namespace zarvo::sertester
