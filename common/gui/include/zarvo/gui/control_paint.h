// control_paint.h - the colours the testers give their windows and controls.
#pragma once

#include <QColor>
#include <QPalette>

class QWidget;

namespace zarvo::gui {

// Gives the widget's role (Window: the background, which it then fills; Base: the entry
// area of a box) the colour.
void PaintBackground(QWidget& widget, QPalette::ColorRole role, const QColor& colour);

} // namespace zarvo::gui
