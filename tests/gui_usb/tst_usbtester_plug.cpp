// usbtester while printers are plugged in and unplugged: the events of a testbed machine
// (umockdev, run under its preload) reach the tool's log as they happen, one line each,
// while the printer list waits for the next scan.
#include "mod_support.h"
#include "scripted_double.h"
#include "testbed.h"
#include "zarvo_api_library.h"

#include <QElapsedTimer>
#include <QTest>
#include <memory>

using namespace zarvo::usbtester;
using zarvo::devices::testing::Testbed;
using zarvo::devices::testing::ZarvoVendorText;
using zarvo::usbtester::test::RecordingView;

class TestUsbtesterPlug : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void pluggingIsToldInOneLineEach();
};

void TestUsbtesterPlug::pluggingIsToldInOneLineEach() {
    Testbed bed; // before the tool starts, so that its events are the testbed's
    ZarvoApiLibrary api;
    RecordingView view;
    ModSupport support(api, view);
    support.InitUsb();

    // Each is told within 1 s of the kernel's event; the checks allow as much again for a
    // loaded machine.
    constexpr qint64 kToldWithinMs = 1000 + 1000;
    QElapsedTimer took;
    took.start();
    const std::string printer =
        bed.AddUsbDevice("2-1", ZarvoVendorText(), "0001", "Zarvo TTP 2030", "ZV00123401", 2, 5);
    QTRY_COMPARE(view.lines,
                 QStringList{"USB printer ZV00123401 plugged in; Scan for Printers lists it"});
    QVERIFY2(took.elapsed() < kToldWithinMs, qPrintable(QString::number(took.elapsed())));
    bed.AddUsbDevice("2-2", "046d", "c52b", "Receiver", "", 2, 6); // no printer: no line
    const std::string nameless = bed.AddUsbDevice("2-3", ZarvoVendorText(), "0001", "", "", 2, 7);
    QTRY_COMPARE(view.lines.size(), 2);
    QCOMPARE(view.lines[1],
             QString("USB printer on bus 2 device 7 plugged in; Scan for Printers lists it"));

    took.restart();
    bed.Unplug(printer);
    bed.Unplug(nameless);
    QTRY_COMPARE(view.lines.size(), 4);
    QVERIFY2(took.elapsed() < kToldWithinMs, qPrintable(QString::number(took.elapsed())));
    QCOMPARE(view.lines[2], QString("USB printer ZV00123401 unplugged"));
    QCOMPARE(view.lines[3], QString("USB printer on bus 2 device 7 unplugged"));
    QCOMPARE(support.printerCount(), std::int16_t(0)); // the list changes at a scan only
}

QTEST_MAIN(TestUsbtesterPlug)
#include "tst_usbtester_plug.moc"
