// usbtester on a real USB stack: run inside the test machine by printer_check.sh, over the
// real libzarvo_api.so and libusb against the gadget face's printer function. The face is
// steered through its control FIFO (ZARVO_GADGET_CONTROL), reports each command on its
// standard error (ZARVO_GADGET_ERR) and records what it received (ZARVO_RECORD).
#include "frm_zarvo.h"
#include "gadget_face_steps.h"
#include "usbtester_window_steps.h"
#include "zarvo_api_library.h"

#include <QComboBox>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <memory>

using namespace zarvo::usbtester;
using zarvo::test::Control;
using zarvo::test::Recorded;

class UsbtesterGadgetTest : public QObject {
    Q_OBJECT

    testing::RealTester tester_;

    QStringList Log() const { return testing::LogLines(*tester_.window); }
    void Pick(int position) { testing::PickProcedure(*tester_.window, position); }
    void SendString(const QString& text) { testing::SendString(*tester_.window, text); }
    void Click(const char* name) { testing::ClickButton(*tester_.window, name); }
    void OpenWindow() { tester_.OpenWindow(); }

private slots:
    void initTestCase() {
        tester_.Start();
        QCOMPARE(tester_.failure, QString());
    }

    void startUpListsAndOpens() {
        QCOMPARE(Log(),
                 (QStringList{"Found 1 Zarvo Systems USB printer(s)", "", "Device\tSerial",
                              "Number\tNumber\tName", "======\t======\t==================",
                              "1\t123407\t" + QString("Model 63 - PCL4").leftJustified(64)}));
        QVERIFY(tester_.window->support().currentHandle() != 0);
        // usbfs holds the interface now: usblp gave it up.
        QVERIFY(!QFile::exists("/dev/usb/lp0"));
    }

    void sendAndReadBack() {
        tester_.window->log().ClearMessages();
        const qsizetype before = Recorded().size();
        SendString(QStringLiteral("<S1>"));
        QTRY_COMPARE(Recorded().mid(before), QByteArray("<S1>"));
        Click("CmdRead");
        QCOMPARE(Log(), (QStringList{"Sent String to Printer - <S1>",
                                     "1 byte(s) read from printer buffer.",
                                     "Byte #1 is 0x11 which is a X-On"}));
    }

    void status_data() {
        QTest::addColumn<QByteArray>("paper");
        QTest::addColumn<QString>("line");
        QTest::newRow("out") << QByteArray("out") << "Printer Out of Paper";
        QTest::newRow("jam") << QByteArray("jam") << "General Printer Error";
        QTest::newRow("ready") << QByteArray("ready") << "Printer Ready";
    }
    void status() {
        QFETCH(QByteArray, paper);
        QFETCH(QString, line);
        QVERIFY(Control("paper " + paper));
        tester_.window->log().ClearMessages();
        Click("CmdStatus");
        QCOMPARE(Log(), QStringList{line});
    }

    void closingGivesThePrinterBackToUsblp() {
        tester_.window->close();
        QCOMPARE(tester_.window->support().currentHandle(), 0);
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists("/dev/usb/lp0"), 10000);
        QCOMPARE(tester_.failure, QString());
    }

    // The kernel's events of the gadget going and coming back reach the log, one line each
    // with the printer's serial number string; the list changes at a scan only. (Under
    // emulation the host hears of a plug seconds late, so the 1 s bound is not timed here.)
    void plugAndUnplugAreToldInTheLog() {
        OpenWindow();
        QVERIFY(tester_.window->support().currentHandle() != 0);
        const auto listed = tester_.window->support().printerCount();
        tester_.window->log().ClearMessages();
        QVERIFY(Control("unplug"));
        QTRY_COMPARE_WITH_TIMEOUT(Log(), QStringList{"USB printer ZV00123407 unplugged"}, 15000);
        QVERIFY(Control("plug"));
        QTRY_COMPARE_WITH_TIMEOUT(Log(),
                                  (QStringList{"USB printer ZV00123407 unplugged",
                                               "USB printer ZV00123407 plugged in; Scan for "
                                               "Printers lists it"}),
                                  30000);
        QCOMPARE(tester_.window->support().printerCount(), listed);
        // Told once each: no line follows for the same event.
        QTest::qWait(1000);
        QCOMPARE(Log().size(), 2);
        tester_.window->close();
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists("/dev/usb/lp0"), 10000);
    }

    // The printer goes: a read ends at once with nothing, the status is no answer, and
    // nothing hangs.
    void unplugDuringUse() {
        OpenWindow();
        QVERIFY(tester_.window->support().currentHandle() != 0);
        QVERIFY(Control("unplug"));
        tester_.window->log().ClearMessages();
        QElapsedTimer took;
        took.start();
        Click("CmdRead");
        QVERIFY2(took.elapsed() < 3000, qPrintable(QString::number(took.elapsed())));
        QCOMPARE(Log(), QStringList{"Nothing read from the print buffer, this time.  If you "
                                    "were expecting data, try again."});
        tester_.window->log().ClearMessages();
        Click("CmdStatus");
        QCOMPARE(Log(), QStringList{"No Response from Printer"});
        tester_.window->close();
        QVERIFY(Control("plug"));
    }
};

QTEST_MAIN(UsbtesterGadgetTest)
#include "tst_usbtester_gadget.moc"
