// usbtester: a window for trying out a Zarvo USB printer by hand.
#include "gui/usb/usbtester_app.h"

#include <QApplication>

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("usbtester"));
    return zarvo::usbtester::RunUsbTester(app);
}
