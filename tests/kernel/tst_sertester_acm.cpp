// The serial testers on a real tty driver: run inside the test machine by serial_check.sh,
// with the gadget face's serial function at 19200,O,7 behind /dev/ttyACM0 (ZARVO_COM1 for
// sertester2, ZARVO_COM2 for sertester1). cdc_acm takes parity and 7 data bits, so the
// start-up search stops at the one trial the printer hears, and a baud change reaches both
// the printer and the port. ZARVO_RECORD names the face's record of what it received.
#include "frm_comm.h"
#include "frm_zarvo.h"
#include "list_pick.h"
#include "zarvo/qt/beep.h"

#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

using zarvo::sertester::FrmZarvo;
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

} // namespace

class SertesterAcmTest : public QObject {
    Q_OBJECT
private slots:
    void searchStopsAtThePrintersSettings_data();
    void searchStopsAtThePrintersSettings();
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
        QCOMPARE(window.TxtBaud()->text(), QString("19200"));
        QCOMPARE(window.TxtParity()->text(), QString("O"));
        QCOMPARE(window.TxtBits()->text(), QString("7"));

        // The dialog moves printer and port to 9600,E,7 together; the printer still answers.
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QTest::mouseClick(window.CmdBaud(), Qt::LeftButton);
        auto* dialog = window.frmComm();
        Pick(dialog->LstBaud, "9600");
        Pick(dialog->LstParity, "E");
        Pick(dialog->LstBits, "7");
        QTest::mouseClick(dialog->CmdOK, Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(Recorded().endsWith("<br9600,E,7>"), 5000);
        window.TxtCmd()->setText("<S1>");
        zarvo::testing::PickInList(window.LstProcedure(), 2);
        // The emulated machine may be slower than the read's 100 ms: read again, a few times.
        for (int reads = 0; reads < 10 && !window.messageLog().Text().contains("X-On"); ++reads) {
            QTest::mouseClick(window.CmdRead(), Qt::LeftButton);
        }
        QVERIFY2(window.messageLog().Text().contains("Byte #1\t17 \tX-On\r\n"),
                 qPrintable(window.messageLog().Text()));
    }
    zarvo::qt::SetBeepHandler({});
}

QTEST_MAIN(SertesterAcmTest)
#include "tst_sertester_acm.moc"
