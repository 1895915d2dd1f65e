// keyed_modals.h - the next modal dialog or box answered from the keyboard, as a user does.
//
// Each helper waits for the next modal widget (WhenModal) and, once the keys reach it,
// presses keys in it; a modal widget of another kind, or one the keys do not reach, is
// closed instead, so the test fails on what it checks rather than hanging on the dialog.
//   KeysInNextFileDialog(keys)  runs keys() in the next file dialog; the flag it returns
//                               turns true once they are pressed
//   NameFileInNextDialog(path)  types path into the next file dialog's name box and Enter
//   EscapeNextFileDialog()      cancels the next file dialog with Escape
//   CloseNextBoxWith(key)       closes the next message box with key, keeping its text
#pragma once

#include "key_steps.h"
#include "modal_helper.h"

#include <QFileDialog>
#include <QMessageBox>
#include <functional>
#include <memory>

namespace zarvo::testing {

inline std::shared_ptr<bool> KeysInNextFileDialog(std::function<void()> keys) {
    auto done = std::make_shared<bool>(false);
    WhenModal([done, keys = std::move(keys)](QWidget* modal) {
        if (!qobject_cast<QFileDialog*>(modal) || !KeysReach(*modal)) {
            modal->close();
            return;
        }
        keys();
        *done = true;
    });
    return done;
}

// The dialog's keys start in its file name box.
inline std::shared_ptr<bool> NameFileInNextDialog(const QString& path) {
    return KeysInNextFileDialog([path] {
        Type(path);
        Press(Qt::Key_Return);
    });
}

inline std::shared_ptr<bool> EscapeNextFileDialog() {
    return KeysInNextFileDialog([] { Press(Qt::Key_Escape); });
}

// What a modal box showed before the keys closed it.
struct KeyedBox {
    bool closed = false;
    QString text;
};

inline std::shared_ptr<KeyedBox> CloseNextBoxWith(Qt::Key key) {
    auto seen = std::make_shared<KeyedBox>();
    WhenModal([seen, key](QWidget* modal) {
        auto* box = qobject_cast<QMessageBox*>(modal);
        if (!box || !KeysReach(*box)) {
            modal->close();
            return;
        }
        seen->text = box->text();
        Press(key);
        seen->closed = true;
    });
    return seen;
}

} // namespace zarvo::testing
