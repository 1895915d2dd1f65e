// The serial testers on a real tty driver: run inside the test machine by serial_check.sh,
// with the gadget face's serial function at 19200,O,7 behind /dev/ttyACM0 (ZARVO_COM1 for
// sertester2, ZARVO_COM2 for sertester1). cdc_acm takes parity and 7 data bits, so the
// start-up search stops at the one trial the printer hears, and a baud change reaches both
// the printer and the port. ZARVO_RECORD names the face's record of what it received, and
// ZARVO_GADGET_CONTROL its control FIFO.
#include "find_control.h"
#include "frm_comm.h"
#include "frm_zarvo.h"
#include "gadget_control.h"
#include "list_pick.h"
#include "zarvo/qt/beep.h"

#include <QComboBox>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <sys/resource.h>

using zarvo::testing::Find;

using zarvo::sertester::FrmZarvo;
using zarvo::sertester::ModSupport;
using zarvo::sertester::TesterBuild;

namespace {

QByteArray Recorded() {
    QFile record(qEnvironmentVariable("ZARVO_RECORD"));
    return record.open(QIODevice::ReadOnly) ? record.readAll() : QByteArray();
}

// Picks `text` in a list of the settings dialog as a user does.
void Pick(QComboBox* list, const QString& text) {
    const int index = list->findText(text);
    QVERIFY2(index >= 0, qPrintable(text));
    zarvo::testing::PickInList(list, index);
}

double CpuMs() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1000.0 +
           (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1000.0;
}

} // namespace

class SertesterAcmTest : public QObject {
    Q_OBJECT
private slots:
    void searchStopsAtThePrintersSettings_data();
    void searchStopsAtThePrintersSettings();
    void unplugDuringASend_data() { searchStopsAtThePrintersSettings_data(); }
    void unplugDuringASend();
};

void SertesterAcmTest::searchStopsAtThePrintersSettings_data() {
    QTest::addColumn<TesterBuild>("build");
    QTest::newRow("sertester2, COM1") << TesterBuild::Current;
    QTest::newRow("sertester1, COM2") << TesterBuild::Older;
}

void SertesterAcmTest::searchStopsAtThePrintersSettings() {
    QFETCH(TesterBuild, build);
    int beeps = 0;
    zarvo::qt::SetBeepHandler([&] { ++beeps; });
    const qsizetype before = Recorded().count("<S1>");
    {
        FrmZarvo window(build);
        window.Form_Load();
        // 19200,O,7 is trial 17: 9600, 115200, 1200, 2400 and 4800 at E,7, O,7 and N,8 come
        // first, then 19200,E,7.
        QCOMPARE(Recorded().count("<S1>") - before, 17);
        QCOMPARE(Find<QLineEdit>(window, "TxtBaud")->text(), QString("19200"));
        QCOMPARE(Find<QLineEdit>(window, "TxtParity")->text(), QString("O"));
        QCOMPARE(Find<QLineEdit>(window, "TxtBits")->text(), QString("7"));

        // The dialog moves printer and port to 9600,E,7 together; the printer still answers.
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QTest::mouseClick(Find<QPushButton>(window, "CmdBaud"), Qt::LeftButton);
        auto* dialog = window.frmComm();
        Pick(Find<QComboBox>(*dialog, "LstBaud"), "9600");
        Pick(Find<QComboBox>(*dialog, "LstParity"), "E");
        Pick(Find<QComboBox>(*dialog, "LstBits"), "7");
        QTest::mouseClick(Find<QPushButton>(*dialog, "CmdOK"), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(Recorded().endsWith("<br9600,E,7>"), 5000);
        Find<QLineEdit>(window, "TxtCmd")->setText("<S1>");
        zarvo::testing::PickInList(Find<QComboBox>(window, "LstProcedure"), 2);
        // The emulated machine may be slower than the read's 100 ms: read again, a few times.
        for (int reads = 0; reads < 10 && !window.messageLog().Text().contains("X-On"); ++reads) {
            QTest::mouseClick(Find<QPushButton>(window, "CmdRead"), Qt::LeftButton);
        }
        QVERIFY2(window.messageLog().Text().contains("Byte #1\t17 \tX-On\r\n"),
                 qPrintable(window.messageLog().Text()));
    }
    zarvo::qt::SetBeepHandler({});
}

// The printer holds its input (the face's "hold on") and the adapter goes during a 32 KiB
// send: the wait for room ends at the unplug, not at its 3 s bound; the loss is told once
// with its reason, the send stops with the part that went out, and the next action finds no
// port, without anything retrying in between. When the adapter is plugged again, the port
// opens again by itself and says so, and nothing of the cut send goes out again.
void SertesterAcmTest::unplugDuringASend() {
    QFETCH(TesterBuild, build);
    FrmZarvo window(build);
    window.Form_Load();
    QTemporaryDir folder;
    const QString path = folder.filePath("big.prn");
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QVERIFY(file.write(QByteArray(32768, 'Z')) == 32768);
    file.close();
    window.messageLog().ClearMessages();

    constexpr int kUnplugAtMs = 1000;
    bool told = false;
    QTimer::singleShot(kUnplugAtMs, [&] { told = zarvo::test::TellGadget("unplug"); });
    QElapsedTimer took;
    took.start();
    QVERIFY(!window.modSupport().SendFile(path));
    const qint64 sendMs = took.elapsed();
    QVERIFY(told);
    QVERIFY2(sendMs < kUnplugAtMs + ModSupport::kWriteBoundMs - 500,
             qPrintable(QString::number(sendMs) + " ms\n" + window.messageLog().Text()));

    const QString port = build == TesterBuild::Current ? "COM1" : "COM2";
    const QString device =
        qEnvironmentVariable(build == TesterBuild::Current ? "ZARVO_COM1" : "ZARVO_COM2");
    const QStringList lines = window.messageLog().Text().split("\r\n", Qt::SkipEmptyParts);
    QCOMPARE(lines.size(), 2);
    const QRegularExpression lost(
        "^" + port + ": cannot (read|write) " + QRegularExpression::escape(device) +
        ": .+; the port was lost and opens again when the device is back$");
    QVERIFY2(lost.match(lines[0]).hasMatch(), qPrintable(lines[0]));
    const QRegularExpression partial("^" + QRegularExpression::escape(path) +
                                     ": (\\d+) of 32768 bytes sent; the printer took no more, so "
                                     "the rest was not sent\\.$");
    const QRegularExpressionMatch sent = partial.match(lines[1]);
    QVERIFY2(sent.hasMatch(), qPrintable(lines[1]));
    QVERIFY(sent.captured(1).toInt() < 32768);
    QVERIFY(!window.ComPort().PortOpen());

    // Nothing retries or spins while the adapter is gone; the next action says it is gone.
    const double cpu = CpuMs();
    QTest::qWait(1000);
    QVERIFY2(CpuMs() - cpu < 300, qPrintable(QString::number(CpuMs() - cpu)));
    window.messageLog().ClearMessages();
    Find<QLineEdit>(window, "TxtCmd")->setText("<S1>");
    zarvo::testing::PickInList(Find<QComboBox>(window, "LstProcedure"), 2);
    QTRY_VERIFY(!window.messageLog().Text().isEmpty());
    QVERIFY2(window.messageLog().Text().startsWith(port + ": cannot open " + device + ": "),
             qPrintable(window.messageLog().Text()));

    // The adapter comes back: the port opens from the device event, without an action.
    window.messageLog().ClearMessages();
    // What the printer still held from before the unplug is taken first, so that what
    // arrives after the plug is only what the port sent again.
    QVERIFY(zarvo::test::TellGadget("hold off"));
    QTest::qWait(500);
    const qsizetype receivedBefore = Recorded().size();
    QVERIFY(zarvo::test::TellGadget("plug"));
    // Under emulation the host's enumeration and udev's rules can take seconds.
    QTRY_VERIFY_WITH_TIMEOUT(window.ComPort().PortOpen(), 30000);
    QTRY_COMPARE_WITH_TIMEOUT(window.messageLog().Text(), port + ": " + device + " is back\r\n",
                              5000);
    QTest::qWait(500);
    QCOMPARE(Recorded().size(), receivedBefore);
}

QTEST_MAIN(SertesterAcmTest)
#include "tst_sertester_acm.moc"
