/*
 * Sets one colour role in a widget's palette and has the widget fill its own background only when
 * that role is Window.
 */
#include "zarvo/gui/control_paint.h"

#include <QWidget>

namespace zarvo::gui {

void PaintBackground(QWidget& widget, QPalette::ColorRole role, const QColor& colour) {
    QPalette palette = widget.palette();
    palette.setColor(role, colour);
    widget.setPalette(palette);
    widget.setAutoFillBackground(role == QPalette::Window);
}

} // namespace zarvo::gui
