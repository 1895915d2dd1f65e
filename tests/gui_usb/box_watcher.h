// box_watcher.h - answers the modal message boxes a test provokes, and remembers them.
//
// While a BoxWatcher lives, every modal QMessageBox that opens is recorded (title, text,
// icon) and closed with its first button, so tests run the real boxes without a user.
#pragma once

#include <QList>
#include <QMessageBox>
#include <QObject>
#include <QString>
#include <QTimer>

namespace zarvo::usbtester::test {

struct SeenBox {
    QString title;
    QString text;
    QMessageBox::Icon icon;
};

class BoxWatcher final : public QObject {
    Q_OBJECT
public:
    BoxWatcher();
    QList<SeenBox> boxes;

private:
    void Look();
    QTimer timer_;
};

} // namespace zarvo::usbtester::test
