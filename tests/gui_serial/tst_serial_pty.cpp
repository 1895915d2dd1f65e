// The serial control and the tester over a real pseudo-terminal, with the virtual printer on
// its other side: line settings as the kernel sees them, bytes both ways, the discard after a
// send, exclusive use against a console tool, the start-up search and the baud change.
// A Linux pseudo-terminal takes any speed but always runs 8 data bits without parity.
#include "gui/serial/frm_comm.h"
#include "gui/serial/frm_zarvo.h"
#include "list_pick.h"
#include "modal_helper.h"
#include "platform/ports/port.h"
#include "platform/qt/beep.h"
#include "platform/qt/serial_control.h"
#include "virtual_printer/serial/serial_printer_thread.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <chrono>

using namespace std::chrono_literals;
using zarvo::qt::SerialControl;
using zarvo::sertester::FrmZarvo;
using zarvo::sertester::TesterBuild;
using zarvo::vp::LineSettings;
using zarvo::vp::SerialPrinterThread;

namespace {
// A printer on a pty, mapped to COM1 and COM2 for the tools.
struct PtyPrinter {
    explicit PtyPrinter(LineSettings at = {}) {
        printer.model.lineSettings = at;
        // Answers come a little after the question, as on a wire; the tools throw away what
        // arrived before their send.
        printer.face.SetReplyDelay(20ms);
        printer.Start();
        qputenv("ZARVO_COM1", printer.DevicePath().c_str());
        qputenv("ZARVO_COM2", printer.DevicePath().c_str());
    }
    QString Host() const {
        const auto host = printer.face.HostLineSettings();
        return host ? QString::fromStdString(host->Text()) : QString("?");
    }
    int Count(const QByteArray& what) const {
        const auto r = printer.Received();
        return QByteArray(reinterpret_cast<const char*>(r.data()), qsizetype(r.size())).count(what);
    }
    QByteArray Received() const {
        const auto r = printer.Received();
        return QByteArray(reinterpret_cast<const char*>(r.data()), qsizetype(r.size()));
    }
    SerialPrinterThread printer;
};

QByteArray ReadAfter(SerialControl& control, int ms) {
    QTest::qWait(ms);
    return control.Input();
}
} // namespace

class SerialPtyTest : public QObject {
    Q_OBJECT
private slots:
    void settingsGivenBeforeOpenApplyAtOpen();
    void settingsWhileOpenAndRefusedParts();
    void bytesBothWaysAndTheDiscard();
    void missingDeviceStaysClosed();
    void exclusiveAgainstAConsoleTool();
    void findBaudAgainstAPrinterOnAPty();
    void findBaudWithNoPrinterFallsBack();
    void baudChangeSwitchesPrinterAndPort();
    void largeFileGoesOutWhole();
};

void SerialPtyTest::settingsGivenBeforeOpenApplyAtOpen() {
    PtyPrinter pty({19200, 'N', 8});
    SerialControl control;
    QVERIFY(control.SetSettings("19200,N,8,1"));
    QVERIFY(!control.SetSettings("19200,N,8")); // another form is refused
    QCOMPARE(control.Settings(), QString("19200,N,8,1"));
    control.SetPortOpen(true);
    QVERIFY(control.PortOpen());
    QCOMPARE(pty.Host(), QString("19200,N,8"));
    control.Output("<S1>");
    QCOMPARE(ReadAfter(control, 150), QByteArray("\x11"));
}

void SerialPtyTest::settingsWhileOpenAndRefusedParts() {
    PtyPrinter pty;
    SerialControl control;
    control.SetPortOpen(true);
    QCOMPARE(pty.Host(), QString("9600,N,8"));
    QVERIFY(control.SetSettings("2400,E,7,1")); // parity and 7 bits are refused by a pty
    QVERIFY(control.PortOpen());
    QCOMPARE(pty.Host(), QString("2400,N,8")); // the speed went on all the same
    control.Output("after");
    QVERIFY(pty.printer.WaitForReceived(5, 2s));
    QVERIFY(control.SetSettings("115200,N,8,1"));
    QCOMPARE(pty.Host(), QString("115200,N,8"));
}

void SerialPtyTest::bytesBothWaysAndTheDiscard() {
    PtyPrinter pty;
    pty.printer.model.SetReply("<p>", {'A', 'C', 'K'});
    SerialControl control;
    control.SetPortOpen(true);
    const QByteArray all = [] {
        QByteArray b;
        for (int i = 0; i < 256; ++i)
            b.append(char(i));
        return b;
    }();
    control.Output(all);
    QVERIFY(pty.printer.WaitForReceived(256, 2s));
    QCOMPARE(pty.Received(), all);

    control.Output("<p>");
    QTest::qWait(200); // the answer has come in
    control.SetInBufferCount(0);
    QCOMPARE(control.Input(), QByteArray());

    control.Output("<p>");
    QCOMPARE(ReadAfter(control, 200), QByteArray("ACK"));
    control.SetInputLen(2);
    control.Output("<p>");
    QCOMPARE(ReadAfter(control, 200), QByteArray("AC"));
    QCOMPARE(control.Input(), QByteArray("K"));
}

void SerialPtyTest::missingDeviceStaysClosed() {
    qputenv("ZARVO_COM1", "/nonexistent/zarvo-port");
    SerialControl control;
    control.SetPortOpen(true);
    QVERIFY(!control.PortOpen());
    control.Output("ignored");
    QCOMPARE(control.Input(), QByteArray());
    QVERIFY(control.SetSettings("4800,N,8,1"));
}

void SerialPtyTest::exclusiveAgainstAConsoleTool() {
    PtyPrinter pty;
    {
        auto console = zarvo::ports::CreateSystemPort();
        QVERIFY(console->OpenDevice(pty.printer.DevicePath(), zarvo::ports::PortAccess::ReadWrite));
        SerialControl tester;
        tester.SetPortOpen(true);
        QVERIFY(!tester.PortOpen()); // the console tool holds it
    }
    SerialControl tester;
    tester.SetPortOpen(true);
    QVERIFY(tester.PortOpen()); // free again once the console tool let go
    auto console = zarvo::ports::CreateSystemPort();
    QVERIFY(!console->OpenDevice(pty.printer.DevicePath(), zarvo::ports::PortAccess::ReadWrite));
    tester.SetPortOpen(false);
    QVERIFY(console->OpenDevice(pty.printer.DevicePath(), zarvo::ports::PortAccess::ReadWrite));
}

void SerialPtyTest::findBaudAgainstAPrinterOnAPty() {
    PtyPrinter pty({38400, 'N', 8});
    FrmZarvo window(TesterBuild::Current);
    window.Form_Load();
    // Trials 1 to 21 go unanswered; the first 38400 trial asks for E,7, which the pty
    // refuses, so the line runs 38400,N,8 and the printer answers there.
    QCOMPARE(pty.Count("<S1>"), 22);
    QCOMPARE(window.TxtBaud->text(), QString("38400"));
    QCOMPARE(window.TxtParity->text(), QString("E"));
    QCOMPARE(window.TxtBits->text(), QString("7"));
    QCOMPARE(pty.Host(), QString("38400,N,8"));
    QCOMPARE(window.messageLog().Text(), QString());
}

void SerialPtyTest::findBaudWithNoPrinterFallsBack() {
    PtyPrinter pty({9600, 'E', 7});      // never heard on a pty
    FrmZarvo window(TesterBuild::Older); // COM2
    window.Form_Load();
    QCOMPARE(pty.Count("<S1>"), 28);
    QCOMPARE(window.TxtBaud->text(), QString("9600"));
    QCOMPARE(window.TxtParity->text(), QString("N"));
    QCOMPARE(window.TxtBits->text(), QString("8"));
    QCOMPARE(pty.Host(), QString("9600,N,8"));
}

void SerialPtyTest::baudChangeSwitchesPrinterAndPort() {
    PtyPrinter pty({9600, 'N', 8});
    int beeps = 0;
    zarvo::qt::SetBeepHandler([&] { ++beeps; });
    FrmZarvo window(TesterBuild::Current);
    window.Form_Load();
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QTest::mouseClick(window.CmdBaud, Qt::LeftButton);
    auto* dialog = window.frmComm();
    zarvo::testing::PickInList(dialog->LstBaud, dialog->LstBaud->findText("19200"));
    zarvo::testing::PickInList(dialog->LstParity, 0);
    zarvo::testing::PickInList(dialog->LstBits, 1);
    QTest::mouseClick(dialog->CmdOK, Qt::LeftButton);

    QVERIFY(pty.Received().endsWith("<S1><br19200,N,8>"));
    QCOMPARE(pty.Host(), QString("19200,N,8"));

    // Printer and port now talk at 19200: a status request is answered.
    window.TxtCmd->setText("<S1>");
    zarvo::testing::PickInList(window.LstProcedure, 2);
    QTest::mouseClick(window.CmdRead, Qt::LeftButton);
    QVERIFY2(window.messageLog().Text().contains("Byte #1\t17 \tX-On\r\n"),
             qPrintable(window.messageLog().Text()));
    QCOMPARE(beeps, 1);
    zarvo::qt::SetBeepHandler({});
    pty.printer.Stop();
    QCOMPARE(pty.printer.model.lineSettings, (LineSettings{19200, 'N', 8}));
}

void SerialPtyTest::largeFileGoesOutWhole() {
    PtyPrinter pty;
    QTemporaryDir dir;
    const QString path = dir.filePath("big.prn");
    QByteArray content(100 * 1024, '\0');
    for (int i = 0; i < content.size(); ++i)
        content[i] = static_cast<char>((i * 31 + 7) % 256);
    {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QCOMPARE(file.write(content), content.size());
    }
    FrmZarvo window(TesterBuild::Current);
    window.Form_Load();
    window.show();
    const qsizetype before = pty.Received().size();
    window.TxtCount->setText("2");
    zarvo::testing::WhenModal([&](QWidget* modal) {
        auto* dialog = qobject_cast<QFileDialog*>(modal);
        QVERIFY(dialog);
        dialog->findChild<QLineEdit*>("fileNameEdit")->setText(path);
        static_cast<QDialog*>(dialog)->accept();
    });
    window.procedureList().LstProcedure_Click(4);
    QCOMPARE(window.messageLog().Text(), "Sending 2 copies of " + path + " to the printer.\r\n");
    // The port queues what the line cannot take at once and hands it over from the event loop.
    QTRY_COMPARE_WITH_TIMEOUT(pty.Received().size() - before, 2 * content.size(), 20000);
    QCOMPARE(pty.Received().mid(before), content + content);
}

QTEST_MAIN(SerialPtyTest)
#include "tst_serial_pty.moc"
