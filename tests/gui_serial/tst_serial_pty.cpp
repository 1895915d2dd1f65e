// The serial control and the tester over a real pseudo-terminal, with the virtual printer on
// its other side: line settings as the kernel sees them, bytes both ways, the discard after a
// send, exclusive use against a console tool, the start-up search and the baud change.
// A Linux pseudo-terminal takes any speed but always runs 8 data bits without parity.
#include "find_control.h"
#include "frm_comm.h"
#include "frm_zarvo.h"
#include "list_pick.h"
#include "modal_helper.h"
#include "pty_pair.h"
#include "zarvo/gui/log_view.h"
#include "zarvo/ports/port.h"
#include "zarvo/qt/beep.h"
#include "zarvo/qt/serial_control.h"
#include "zarvo/qt/serial_line.h"
#include "zarvo/vp/serial_printer_thread.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QElapsedTimer>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSerialPort>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <functional>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <unistd.h>

using zarvo::testing::Find;

using namespace std::chrono_literals;
using zarvo::LineSettings;
using zarvo::Parity;
using zarvo::qt::SerialControl;
using zarvo::sertester::FrmZarvo;
using zarvo::sertester::TesterBuild;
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
    void refusedPartsAreReadBack_data();
    void refusedPartsAreReadBack();
    void bytesBothWaysAndTheDiscard();
    void missingDeviceStaysClosed();
    void aNameUnderDevOpensAsTheLibraryFindsIt();
    void failedOpenKeepsTheReasonAndTheLibrarysText_data();
    void failedOpenKeepsTheReasonAndTheLibrarysText();
    void exclusiveAgainstAConsoleTool();
    void findBaudAgainstAPrinterOnAPty();
    void findBaudWithNoPrinterFallsBack();
    void baudChangeSwitchesPrinterAndPort();
    void largeFileGoesOutWhole();
    void lostPortClosesOnceAndSaysWhy();
    void lostPortFoundByTheNextStepWithoutEvents_data();
    void lostPortFoundByTheNextStepWithoutEvents();
    void bytesTakenInAndStillWaitingComeInOrder();
    void lostPortOpensAgainWhenTheNameComesBack_data();
    void lostPortOpensAgainWhenTheNameComesBack();
    void aPtyNumberIsNotWaitedFor();
    void printerThatStopsReadingStopsTheFile();
    void windowStaysLiveDuringAFileSend();
};

void SerialPtyTest::settingsGivenBeforeOpenApplyAtOpen() {
    PtyPrinter pty({19200, Parity::None, 8});
    SerialControl control;
    control.SetSettings({19200, Parity::None, 8, 1});
    QCOMPARE(QString::fromStdString(control.Settings().Text()), QString("19200,N,8"));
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
    control.SetSettings({2400, Parity::Even, 7, 1}); // parity and 7 bits are refused by a pty
    QVERIFY(control.PortOpen());
    QCOMPARE(pty.Host(), QString("2400,N,8")); // the speed went on all the same
    control.Output("after");
    QVERIFY(pty.printer.WaitForReceived(5, 2s));
    control.SetSettings({115200, Parity::None, 8, 1});
    QCOMPARE(pty.Host(), QString("115200,N,8"));
}

void SerialPtyTest::refusedPartsAreReadBack_data() {
    QTest::addColumn<QString>("before"); // settings given first, if any
    QTest::addColumn<QString>("asked");
    QTest::addColumn<QString>("host");
    QTest::addColumn<QStringList>("refused");
    const QStringList even7{"7 data bits", "parity E"};
    // A change the pty takes nothing of is one the C library calls invalid: it is no failure
    // of the line, and the parts are read back as for any other.
    QTest::newRow("new speed, with parity and 7 bits") << ""
                                                       << "2400,E,7"
                                                       << "2400,N,8" << even7;
    QTest::newRow("parity and 7 bits alone") << ""
                                             << "9600,E,7"
                                             << "9600,N,8" << even7;
    QTest::newRow("odd after even, both refused")
        << "9600,E,7"
        << "9600,O,7"
        << "9600,N,8" << QStringList{"7 data bits", "parity O"};
    QTest::newRow("all taken after a refusal") << "9600,E,7"
                                               << "19200,N,8"
                                               << "19200,N,8" << QStringList{};
}

void SerialPtyTest::refusedPartsAreReadBack() {
    QFETCH(QString, before);
    QFETCH(QString, asked);
    QFETCH(QString, host);
    QFETCH(QStringList, refused);
    PtyPrinter pty;
    SerialControl control;
    control.SetPortOpen(true);
    QVERIFY(control.PortOpen());
    for (const QString& text : {before, asked}) {
        if (text.isEmpty())
            continue;
        const auto settings = LineSettings::Parse(text.toStdString());
        QVERIFY(settings);
        control.SetSettings(*settings);
    }
    QVERIFY(control.PortOpen());
    QCOMPARE(pty.Host(), host);
    QCOMPARE(control.RefusedSettings(), refused);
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

    // The discard after a send throws away what came before it, and keeps the answer to it
    // even when that is back first.
    control.Output("<p>");
    QTest::qWait(200); // the answer has come in
    control.Output("x");
    control.SetInBufferCount(0);
    QCOMPARE(ReadAfter(control, 200), QByteArray());
    control.Output("<p>");
    QTest::qWait(200);
    control.SetInBufferCount(0);
    QCOMPARE(control.Input(), QByteArray("ACK"));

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
    control.SetSettings({4800, Parity::None, 8, 1});
}

// A name that is no path ("pts/3", "ttyUSB0") is found under /dev, as the serial library has
// always found it; one that is not there stays closed with a reason.
void SerialPtyTest::aNameUnderDevOpensAsTheLibraryFindsIt() {
    PtyPrinter pty;
    const QString path =
        QFileInfo(QString::fromStdString(pty.printer.DevicePath())).canonicalFilePath();
    QVERIFY2(path.startsWith(QStringLiteral("/dev/")), qPrintable(path));
    auto line = zarvo::qt::CreateSystemSerialLine();
    QVERIFY2(line->Open(path.mid(5)), line->LastFailure().lineText.c_str());
    line->Close();
    QVERIFY(!line->Open(QStringLiteral("zarvo-no-such-port")));
    QVERIFY(line->LastFailure().reason);
}

void SerialPtyTest::failedOpenKeepsTheReasonAndTheLibrarysText_data() {
    QTest::addColumn<bool>("heldByConsole");
    QTest::addColumn<QByteArray>("action");
    QTest::addColumn<int>("reason");
    QTest::newRow("missing device") << false << QByteArray("open") << ENOENT;
    QTest::newRow("held by a console tool") << true << QByteArray("lock") << EAGAIN;
}

void SerialPtyTest::failedOpenKeepsTheReasonAndTheLibrarysText() {
    QFETCH(bool, heldByConsole);
    QFETCH(QByteArray, action);
    QFETCH(int, reason);
    PtyPrinter pty;
    const QString device = heldByConsole ? QString::fromStdString(pty.printer.DevicePath())
                                         : QStringLiteral("/nonexistent/zarvo-port");
    auto console = zarvo::ports::CreateSystemPort();
    if (heldByConsole)
        QVERIFY(console->OpenDevice(device.toStdString(), zarvo::ports::PortAccess::ReadWrite));
    auto line = zarvo::qt::CreateSystemSerialLine();
    QVERIFY(!line->Open(device));
    const zarvo::qt::LineFailure failure = line->LastFailure();
    QCOMPARE(QByteArray::fromStdString(failure.action), action);
    QCOMPARE(failure.reason.value(), reason);
    // The library's own words, as a plain QSerialPort on the same device gives them.
    QSerialPort plain(device);
    QVERIFY(!plain.open(QIODevice::ReadWrite));
    QVERIFY(!plain.errorString().isEmpty());
    QCOMPARE(QString::fromStdString(failure.lineText), plain.errorString());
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
    PtyPrinter pty({38400, Parity::None, 8});
    FrmZarvo window(TesterBuild::Current);
    window.Form_Load();
    // Trials 1 to 21 go unanswered; the first 38400 trial asks for E,7, which the pty
    // refuses, so the line runs 38400,N,8 and the printer answers there.
    QCOMPARE(pty.Count("<S1>"), 22);
    QCOMPARE(Find<QLineEdit>(window, "TxtBaud")->text(), QString("38400"));
    QCOMPARE(Find<QLineEdit>(window, "TxtParity")->text(), QString("E"));
    QCOMPARE(Find<QLineEdit>(window, "TxtBits")->text(), QString("7"));
    QCOMPARE(pty.Host(), QString("38400,N,8"));
    QCOMPARE(window.messageLog().Text(), QString());
}

void SerialPtyTest::findBaudWithNoPrinterFallsBack() {
    PtyPrinter pty({9600, Parity::Even, 7}); // never heard on a pty
    FrmZarvo window(TesterBuild::Older);     // COM2
    window.Form_Load();
    QCOMPARE(pty.Count("<S1>"), 28);
    QCOMPARE(Find<QLineEdit>(window, "TxtBaud")->text(), QString("9600"));
    QCOMPARE(Find<QLineEdit>(window, "TxtParity")->text(), QString("N"));
    QCOMPARE(Find<QLineEdit>(window, "TxtBits")->text(), QString("8"));
    QCOMPARE(pty.Host(), QString("9600,N,8"));
}

void SerialPtyTest::baudChangeSwitchesPrinterAndPort() {
    PtyPrinter pty({9600, Parity::None, 8});
    int beeps = 0;
    zarvo::qt::SetBeepHandler([&] { ++beeps; });
    FrmZarvo window(TesterBuild::Current);
    window.Form_Load();
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QTest::mouseClick(Find<QPushButton>(window, "CmdBaud"), Qt::LeftButton);
    auto* dialog = window.frmComm();
    zarvo::testing::PickInList(Find<QComboBox>(*dialog, "LstBaud"),
                               Find<QComboBox>(*dialog, "LstBaud")->findText("19200"));
    zarvo::testing::PickInList(Find<QComboBox>(*dialog, "LstParity"), 0);
    zarvo::testing::PickInList(Find<QComboBox>(*dialog, "LstBits"), 1);
    QTest::mouseClick(Find<QPushButton>(*dialog, "CmdOK"), Qt::LeftButton);

    QVERIFY(pty.Received().endsWith("<S1><br19200,N,8>"));
    QCOMPARE(pty.Host(), QString("19200,N,8"));

    // Printer and port now talk at 19200: a status request is answered.
    Find<QLineEdit>(window, "TxtCmd")->setText("<S1>");
    zarvo::testing::PickInList(Find<QComboBox>(window, "LstProcedure"), 2);
    QTest::mouseClick(Find<QPushButton>(window, "CmdRead"), Qt::LeftButton);
    QVERIFY2(window.messageLog().Text().contains("Byte #1\t17 \tX-On\r\n"),
             qPrintable(window.messageLog().Text()));
    QCOMPARE(beeps, 1);
    zarvo::qt::SetBeepHandler({});
    pty.printer.Stop();
    QVERIFY(pty.printer.model.lineSettings == (LineSettings{19200, Parity::None, 8}));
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
    Find<QLineEdit>(window, "TxtCount")->setText("2");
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

namespace {
// CPU time of this process so far, in milliseconds.
double CpuMs() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1000.0 +
           (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1000.0;
}

// A tester on a pty the test holds the other end of, as COM1 through the pair's own link.
struct HeldPty {
    HeldPty() {
        qputenv("ZARVO_COM1", pty.path.c_str());
        window.modSupport().InitComm();
    }
    // The printer goes away, and its name with it, as an unplugged adapter's does.
    void CloseOtherEnd() {
        ::close(pty.held);
        ::close(pty.master);
        pty.held = pty.master = -1;
        ::unlink(pty.path.c_str());
    }
    QString Log() const { return const_cast<FrmZarvo&>(window).messageLog().Text(); }
    zarvo::ports::testing::PtyPair pty;
    FrmZarvo window{TesterBuild::Current};
};

// Counts the paint events of the widget it watches.
class PaintCounter : public QObject {
public:
    explicit PaintCounter(std::function<void()> onPaint) : onPaint_(std::move(onPaint)) {}
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint)
            onPaint_();
        return false;
    }

private:
    std::function<void()> onPaint_;
};

QString WritePatternFile(const QTemporaryDir& dir, qsizetype size) {
    const QString path = dir.filePath("big.prn");
    QByteArray content(size, '\0');
    for (qsizetype i = 0; i < size; ++i)
        content[i] = static_cast<char>((i * 31 + 7) % 256);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(content) != size)
        qFatal("cannot write %s", qPrintable(path));
    return path;
}
} // namespace

void SerialPtyTest::lostPortClosesOnceAndSaysWhy() {
    HeldPty t;
    t.window.show();
    Find<QLineEdit>(t.window, "TxtCmd")->setText("A");
    zarvo::testing::PickInList(Find<QComboBox>(t.window, "LstProcedure"), 2);
    QTRY_VERIFY(t.window.ComPort().PortOpen());
    t.pty.Take();
    t.window.messageLog().ClearMessages();

    t.CloseOtherEnd(); // the printer goes away
    const QString device = QString::fromStdString(t.pty.path);
    QTRY_VERIFY(t.Log().contains("the port was lost"));
    QCOMPARE(t.Log(), "COM1: cannot read " + device +
                          ": Input/output error; the port was lost and opens again when the "
                          "device is back\r\n");
    QCOMPARE(t.Log().count("\r\n"), 1);
    QVERIFY(!t.window.ComPort().PortOpen());
    // Nothing retries or spins while the port is gone.
    const double cpu = CpuMs();
    QTest::qWait(1000);
    QVERIFY2(CpuMs() - cpu < 300, qPrintable(QString::number(CpuMs() - cpu)));
    QCOMPARE(t.Log().count("\r\n"), 1);

    // The next action opens again; the device is gone, so it says so and claims nothing.
    t.window.messageLog().ClearMessages();
    zarvo::testing::PickInList(Find<QComboBox>(t.window, "LstProcedure"), 0);
    QTRY_VERIFY(!t.Log().isEmpty());
    QCOMPARE(t.Log(),
             "COM1: cannot open " + device + ": No such file or directory; see --list-ports\r\n");
}

// A step that finds the device gone before the event loop has seen it: the line's own write
// or read meets the hang-up and the port closes with the reason, as when the events tell it.
void SerialPtyTest::lostPortFoundByTheNextStepWithoutEvents_data() {
    QTest::addColumn<bool>("send");
    QTest::addColumn<QString>("action");
    QTest::newRow("a send") << true << "write";
    QTest::newRow("a read") << false << "read";
}

void SerialPtyTest::lostPortFoundByTheNextStepWithoutEvents() {
    QFETCH(bool, send);
    QFETCH(QString, action);
    HeldPty t;
    SerialControl& port = t.window.ComPort();
    port.SetPortOpen(true);
    QVERIFY(port.PortOpen());
    t.window.messageLog().ClearMessages();

    t.CloseOtherEnd();
    if (send)
        QVERIFY(!port.line().Write("A"));
    else
        QCOMPARE(port.Input(), QByteArray());
    QVERIFY(!port.PortOpen());
    QCOMPARE(t.Log(), "COM1: cannot " + action + " " + QString::fromStdString(t.pty.path) +
                          ": Input/output error; the port was lost and opens again when the "
                          "device is back\r\n");
}

// Bytes the event loop took in already come before those still waiting at the device.
void SerialPtyTest::bytesTakenInAndStillWaitingComeInOrder() {
    HeldPty t;
    SerialControl& port = t.window.ComPort();
    port.SetPortOpen(true);
    QVERIFY(port.PortOpen());
    // The tty's input is one queue for every file of it: the test's end sees the port's take.
    const auto waiting = [&] {
        int bytes = -1;
        ::ioctl(t.pty.held, FIONREAD, &bytes);
        return bytes;
    };
    // The test's own end of the line sees bytes arrive, while nothing of the port's runs.
    const auto arrive = [&] {
        pollfd line{t.pty.held, POLLIN, 0};
        return ::poll(&line, 1, 2000) == 1;
    };
    t.pty.Send({'A', 'B'});
    QVERIFY(arrive());
    QTRY_COMPARE(waiting(), 0); // the event loop took them in
    t.pty.Send({'C', 'D'});
    QVERIFY(arrive());
    QCOMPARE(port.Input(), QByteArray("ABCD"));
}

namespace {
// The virtual printer program on a pty under a link of the test's own, pulled out and
// plugged in through its control FIFO; what it receives goes to its record file.
struct LinkedPrinter {
    explicit LinkedPrinter(const QString& line) {
        process.setProgram(QStringLiteral(VIRTUAL_PRINTER_PROGRAM));
        process.setArguments(
            {"serial", "--link", link, "--control", control, "--record", record, "--line", line});
        process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process.start();
        // It prints the port's line once the link and the FIFO are there.
        while (!process.readAllStandardOutput().contains("ZARVO_COM1="))
            if (!process.waitForReadyRead(5000))
                qFatal("the virtual printer did not start");
    }
    ~LinkedPrinter() {
        process.terminate();
        process.waitForFinished(5000);
    }
    void Command(const QByteArray& command) {
        QFile fifo(control);
        if (!fifo.open(QIODevice::WriteOnly) || fifo.write(command + "\n") < 0)
            qFatal("cannot command the virtual printer");
    }
    QByteArray Received() const {
        QFile file(record);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    QTemporaryDir dir;
    const QString link = dir.filePath("printer");
    const QString control = dir.filePath("control");
    const QString record = dir.filePath("record");
    QProcess process;
};
} // namespace

void SerialPtyTest::lostPortOpensAgainWhenTheNameComesBack_data() {
    QTest::addColumn<TesterBuild>("build");
    QTest::addColumn<QString>("port");
    QTest::newRow("sertester2, COM1") << TesterBuild::Current << "COM1";
    QTest::newRow("sertester1, COM2") << TesterBuild::Older << "COM2";
}

void SerialPtyTest::lostPortOpensAgainWhenTheNameComesBack() {
    QFETCH(TesterBuild, build);
    QFETCH(QString, port);
    // The printer hears only 19200 baud: what comes after the plug shows the settings in force.
    LinkedPrinter printer("19200,N,8");
    const QByteArray variable = "ZARVO_" + port.toLatin1();
    const QByteArray before = qgetenv(variable.constData());
    const bool wasSet = qEnvironmentVariableIsSet(variable.constData());
    qputenv(variable.constData(), printer.link.toLocal8Bit());
    const auto restore = qScopeGuard([&] {
        if (wasSet)
            qputenv(variable.constData(), before);
        else
            qunsetenv(variable.constData());
    });
    FrmZarvo window{build};
    window.modSupport().InitComm();
    window.ComPort().SetSettings({19200, Parity::None, 8, 1});
    const auto log = [&] { return window.messageLog().Text(); };
    Find<QLineEdit>(window, "TxtCmd")->setText("A");
    zarvo::testing::PickInList(Find<QComboBox>(window, "LstProcedure"), 2);
    QTRY_COMPARE(printer.Received(), QByteArray("A"));
    window.messageLog().ClearMessages();

    // The loss and the return are each told within 1 s; the checks allow as much again for
    // a loaded machine.
    constexpr qint64 kToldWithinMs = 1000 + 1000;
    QElapsedTimer took;
    took.start();
    printer.Command("unplug");
    QTRY_VERIFY_WITH_TIMEOUT(log().contains("the port was lost"), 5000);
    QVERIFY2(took.elapsed() < kToldWithinMs, qPrintable(QString::number(took.elapsed())));
    QCOMPARE(log(), port + ": cannot read " + printer.link +
                        ": Input/output error; the port was lost and opens again when the "
                        "device is back\r\n");
    QVERIFY(!window.ComPort().PortOpen());

    took.restart();
    printer.Command("plug");
    QTRY_VERIFY_WITH_TIMEOUT(log().count("\r\n") == 2, 5000);
    QVERIFY2(took.elapsed() < kToldWithinMs, qPrintable(QString::number(took.elapsed())));
    QVERIFY(window.ComPort().PortOpen());
    QVERIFY2(log().endsWith(port + ": " + printer.link + " is back\r\n"), qPrintable(log()));
    QTest::qWait(300);
    QCOMPARE(printer.Received(), QByteArray("A")); // nothing asked before the loss goes again

    Find<QLineEdit>(window, "TxtCmd")->setText("B");
    zarvo::testing::PickInList(Find<QComboBox>(window, "LstProcedure"), 2);
    QTRY_COMPARE(printer.Received(), QByteArray("AB"));
    QCOMPARE(log().count("was lost"), 1);
    QCOMPARE(log().count(port + ": " + printer.link + " is back"), 1);
}

void SerialPtyTest::aPtyNumberIsNotWaitedFor() {
    // Mapped to /dev/pts/N itself: a new pseudo-terminal never comes back under that number,
    // and another program's may; the port stays closed until the next action.
    zarvo::ports::testing::PtyPair pty;
    qputenv("ZARVO_COM1", pty.device.c_str());
    FrmZarvo window{TesterBuild::Current};
    window.modSupport().InitComm();
    QVERIFY(window.modSupport().PortReady());
    window.messageLog().ClearMessages();
    ::close(pty.held);
    ::close(pty.master);
    pty.held = pty.master = -1;
    QTRY_VERIFY(window.messageLog().Text().contains("the port was lost"));
    QCOMPARE(window.messageLog().Text(),
             "COM1: cannot read " + QString::fromStdString(pty.device) +
                 ": Input/output error; the port was lost and is closed until the next "
                 "action\r\n");
}

void SerialPtyTest::printerThatStopsReadingStopsTheFile() {
    // The other end reads nothing: the line takes what fits and then no more. The file stops
    // there; what did leave is the file's start, whole, and nothing follows it. (The flush of
    // the untaken rest also drops part of what a pty's other end has not read yet, so on a
    // pty fewer bytes than counted may arrive; never more, never out of order.)
    HeldPty t;
    QTemporaryDir dir;
    constexpr qsizetype kSize = 1024 * 1024;
    const QString path = WritePatternFile(dir, kSize);
    QElapsedTimer clock;
    clock.start();
    QVERIFY(!t.window.modSupport().SendFile(path));
    QVERIFY2(clock.elapsed() >= 2900, qPrintable(t.Log()));
    const QStringList lines = t.Log().split("\r\n", Qt::SkipEmptyParts);
    QCOMPARE(lines.size(), 1);
    const QRegularExpression partial("^" + QRegularExpression::escape(path) +
                                     ": (\\d+) of 1048576 bytes sent; the printer took no more, "
                                     "so the rest was not sent\\.$");
    const QRegularExpressionMatch match = partial.match(lines[0]);
    QVERIFY2(match.hasMatch(), qPrintable(lines[0]));
    const qsizetype sent = match.captured(1).toLongLong();
    QVERIFY(sent > 0 && sent < kSize);
    const std::vector<std::uint8_t> arrived = t.pty.Take(1000);
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QVERIFY(!arrived.empty());
    QVERIFY(qsizetype(arrived.size()) <= sent);
    QCOMPARE(QByteArray(reinterpret_cast<const char*>(arrived.data()), qsizetype(arrived.size())),
             file.read(qsizetype(arrived.size())));
    QCOMPARE(t.pty.Take(300).size(), std::size_t(0));
}

void SerialPtyTest::windowStaysLiveDuringAFileSend() {
    // A printer that reads slowly: the send waits for it in the event loop, so the window
    // paints, Clear Screen clears, and the bytes still arrive whole and in order.
    HeldPty t;
    t.window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&t.window));
    QTemporaryDir dir;
    constexpr qsizetype kSize = 256 * 1024;
    const QString path = WritePatternFile(dir, kSize);
    std::vector<std::uint8_t> arrived;
    QTimer reader;
    QObject::connect(&reader, &QTimer::timeout, [&] {
        std::uint8_t block[8192];
        const ssize_t got = ::read(t.pty.master, block, sizeof block);
        if (got > 0)
            arrived.insert(arrived.end(), block, block + got);
    });
    ::fcntl(t.pty.master, F_SETFL, ::fcntl(t.pty.master, F_GETFL) | O_NONBLOCK);
    reader.start(5);
    bool cleared = false;
    int paintsDuringSend = 0;
    bool sending = false;
    PaintCounter counter([&] { paintsDuringSend += sending; });
    Find<zarvo::gui::LogView>(t.window, "txtmsg")->viewport()->installEventFilter(&counter);
    QTimer::singleShot(200, [&] {
        t.window.messageLog().AddMessage("old line");
        QTest::mouseClick(Find<QPushButton>(t.window, "CmdClear"), Qt::LeftButton);
        cleared = Find<zarvo::gui::LogView>(t.window, "txtmsg")->ToPlainText().isEmpty();
    });
    sending = true;
    QVERIFY(t.window.modSupport().SendFile(path));
    sending = false;
    QVERIFY(cleared);
    QVERIFY(paintsDuringSend > 0);
    QTRY_COMPARE_WITH_TIMEOUT(arrived.size(), std::size_t(kSize), 20000);
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(QByteArray(reinterpret_cast<const char*>(arrived.data()), kSize), file.readAll());
}

QTEST_MAIN(SerialPtyTest)
#include "tst_serial_pty.moc"
