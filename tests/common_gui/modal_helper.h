// modal_helper.h - lets a test answer the modal box or dialog a handler is about to show.
//
// WhenModal(action) runs action on the next modal widget that appears (polled every 10 ms
// from the event loop the modal widget runs), so a test can check and close a QMessageBox
// or drive a QFileDialog that a procedure opens with exec().
#pragma once

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <memory>

namespace zarvo::testing {

inline void WhenModal(std::function<void(QWidget*)> action) {
    auto* timer = new QTimer;
    timer->setInterval(10);
    auto shared = std::make_shared<std::function<void(QWidget*)>>(std::move(action));
    QObject::connect(timer, &QTimer::timeout, [timer, shared] {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal)
            return;
        timer->stop();
        timer->deleteLater();
        (*shared)(modal);
    });
    timer->start();
}

// What a message box showed, filled in when the test closes it with OK.
struct SeenBox {
    bool shown = false;
    QString title;
    QString text;
    int buttons = 0;
};

inline std::shared_ptr<SeenBox> AcceptNextBox() {
    auto seen = std::make_shared<SeenBox>();
    WhenModal([seen](QWidget* modal) {
        if (auto* box = qobject_cast<QMessageBox*>(modal)) {
            seen->shown = true;
            seen->title = box->windowTitle();
            seen->text = box->text();
            seen->buttons = box->buttons().size();
            box->button(QMessageBox::Ok)->click();
        } else {
            modal->close();
        }
    });
    return seen;
}

} // namespace zarvo::testing
