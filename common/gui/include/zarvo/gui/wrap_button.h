// wrap_button.h - a push button whose caption wraps onto further lines when it is wider
// than the button, as the tools' buttons always have ("Change Baud" on a 49-pixel button
// shows "Change" over "Baud"). Otherwise a QPushButton: text(), clicks, tool tips, and a
// mnemonic ("Change &Baud": Alt+B clicks it, the B underlined).
#pragma once

#include <QPushButton>

namespace zarvo::gui {

class WrapButton : public QPushButton {
    Q_OBJECT
public:
    using QPushButton::QPushButton;

protected:
    void paintEvent(QPaintEvent* event) override;
};

} // namespace zarvo::gui
