// A missing library or library function: the whole run of usbtester (the body of its main())
// with a copy of libzarvo_api.so that lacks a function, or with none at all. Each case runs in
// its own test process, whose LD_LIBRARY_PATH offers that copy.
#include "box_watcher.h"
#include "scripted_double.h"
#include "usbtester_app.h"

#include <QApplication>
#include <QPushButton>
#include <QTest>
#include <QTimer>

using namespace zarvo::usbtester;
using zarvo::usbtester::test::BoxWatcher;
using zarvo::usbtester::test::ScriptedDouble;

namespace {

QWidget* MainWindow() {
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (w->objectName() == u"FrmZarvo") {
            return w;
        }
    }
    return nullptr;
}

// Clicks a button of the main window once the event loop runs.
void ClickWhenRunning(const char* button) {
    QTimer::singleShot(0, [button] {
        QWidget* window = MainWindow();
        QVERIFY(window != nullptr);
        auto* b = window->findChild<QPushButton*>(QString::fromLatin1(button));
        QVERIFY(b != nullptr);
        b->click();
    });
}

// A user who closes the window, should the run not end by itself.
void CloseLater() {
    QTimer::singleShot(5000, [] {
        if (QWidget* window = MainWindow()) {
            window->close();
        }
    });
}

} // namespace

class TestUsbtesterFailure : public QObject {
    Q_OBJECT
private slots:
    void libraryMissing() {
        BoxWatcher watcher;
        QCOMPARE(RunUsbTester(*qApp), 1);
        QCOMPARE(watcher.boxes.size(), 1);
        QCOMPARE(watcher.boxes[0].icon, QMessageBox::Critical);
        QVERIFY2(watcher.boxes[0].text.contains(u"libzarvo_api.so"),
                 qPrintable(watcher.boxes[0].text));
        QCOMPARE(MainWindow(), nullptr);
    }

    // Status_USB is first needed after a printer is open: the printer is closed, then the run
    // ends with status 1.
    void functionMissingWhileOpen() {
        ScriptedDouble lib;
        QVERIFY2(lib.Loaded(), qPrintable(lib.LoadError()));
        lib.Reset();
        lib.AddPrinters(2);
        BoxWatcher watcher;
        ClickWhenRunning("CmdStatus");
        CloseLater();
        QCOMPARE(RunUsbTester(*qApp), 1);
        QCOMPARE(watcher.boxes.size(), 1);
        QCOMPARE(watcher.boxes[0].icon, QMessageBox::Critical);
        QVERIFY2(watcher.boxes[0].text.contains(u"Status_USB"), qPrintable(watcher.boxes[0].text));
        QCOMPARE(lib.OpenHandles(), 0);
        QCOMPARE(lib.Calls().mid(4), QStringList{"USB_Close(101)"});
        QCOMPARE(MainWindow(), nullptr);
    }

    // Without USB_Close no printer is opened at all: it could not be closed again.
    void closeMissing() {
        ScriptedDouble lib;
        QVERIFY2(lib.Loaded(), qPrintable(lib.LoadError()));
        lib.Reset();
        lib.AddPrinters(1);
        BoxWatcher watcher;
        QCOMPARE(RunUsbTester(*qApp), 1);
        QCOMPARE(watcher.boxes.size(), 1);
        QVERIFY2(watcher.boxes[0].text.contains(u"USB_Close"), qPrintable(watcher.boxes[0].text));
        QCOMPARE(lib.Calls(), QStringList{"USB_Find"});
        QCOMPARE(lib.OpenHandles(), 0);
    }

    // Without USB_Find the start-up stops at its first call; nothing else reaches the library.
    void findMissing() {
        ScriptedDouble lib;
        QVERIFY2(lib.Loaded(), qPrintable(lib.LoadError()));
        lib.Reset();
        lib.AddPrinters(1);
        BoxWatcher watcher;
        QCOMPARE(RunUsbTester(*qApp), 1);
        QCOMPARE(watcher.boxes.size(), 1);
        QVERIFY2(watcher.boxes[0].text.contains(u"USB_Find"), qPrintable(watcher.boxes[0].text));
        QCOMPARE(lib.Calls(), QStringList());
    }

    // With every function there, closing the window ends the run with status 0, the printer
    // closed.
    void normalRunEndsWithZero() {
        ScriptedDouble lib;
        QVERIFY2(lib.Loaded(), qPrintable(lib.LoadError()));
        lib.Reset();
        lib.AddPrinters(1);
        BoxWatcher watcher;
        QTimer::singleShot(0, [] { MainWindow()->close(); });
        QCOMPARE(RunUsbTester(*qApp), 0);
        QCOMPARE(watcher.boxes.size(), 0);
        QCOMPARE(lib.Calls().last(), QStringLiteral("USB_Close(101)"));
        QCOMPARE(lib.OpenHandles(), 0);
    }
};

QTEST_MAIN(TestUsbtesterFailure)
#include "tst_usbtester_failure.moc"
