// usbtester over the real libzarvo_api.so and libusb, against two virtual USB printers. The
// test runs under the virtual printer's USB face, which it steers through its control socket
// (ZARVO_VIRTUAL_USB_CONTROL): what a printer received, its answers, its paper.
#include "frm_num.h"
#include "frm_zarvo.h"
#include "usbtester_window_steps.h"
#include "zarvo_api_library.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <memory>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

using namespace zarvo::usbtester;

namespace {

// One command to the virtual printers; their answer line.
QString Control(const QString& command) {
    const QByteArray path = qgetenv("ZARVO_VIRTUAL_USB_CONTROL");
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // The path must be shorter than sun_path: the zeroed address then still holds a terminating
    // zero after the copy.
    if (fd < 0 || path.isEmpty() || path.size() >= int(sizeof address.sun_path)) {
        return QStringLiteral("error no control socket");
    }
    std::memcpy(address.sun_path, path.constData(), static_cast<std::size_t>(path.size()));
    QByteArray answer;
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) {
        const QByteArray line = command.toLatin1() + '\n';
        // A partial write is treated as a failure and leaves the answer empty.
        if (::write(fd, line.constData(), static_cast<std::size_t>(line.size())) == line.size()) {
            char c = 0;
            // Reads byte by byte up to the newline, which is dropped. It blocks until the printers
            // answer or close the connection.
            while (::read(fd, &c, 1) == 1 && c != '\n') {
                answer.append(c);
            }
        }
    }
    ::close(fd);
    return QString::fromLatin1(answer);
}

// Pads to 64 characters, the width in which the tool lists a model name: "Model 63 - ZTS" has 14,
// so 50 blanks follow.
QString Padded(const QString& model) {
    return model.leftJustified(64, QLatin1Char(' '));
}

} // namespace

// The cases share one running tester and the state of both printers, and Qt Test runs them in the
// order declared. Later cases build on earlier ones, so moving or removing one can change what the
// others find.
class TestUsbtesterEndToEnd : public QObject {
    Q_OBJECT

    testing::RealTester tester_;

    QStringList Log() const { return zarvo::usbtester::testing::LogLines(*tester_.window); }
    void Pick(int position) { zarvo::usbtester::testing::PickProcedure(*tester_.window, position); }
    void SendString(const QString& text) {
        zarvo::usbtester::testing::SendString(*tester_.window, text);
    }
    void Click(const char* name) { zarvo::usbtester::testing::ClickButton(*tester_.window, name); }

private slots:
    // A failure here makes Qt Test skip the remaining cases, so none runs without the printers or
    // a started tester.
    void initTestCase() {
        QVERIFY2(!qEnvironmentVariableIsEmpty("ZARVO_VIRTUAL_USB_CONTROL"),
                 "run under zarvo-virtual-printer usb");
        tester_.Start();
        QCOMPARE(tester_.failure, QString());
    }

    void startUpListsAndOpens() {
        // The serial column is padded with zeros to six digits: 42 appears as 000042, while
        // 1234567 keeps its seven digits.
        QCOMPARE(Log(), (QStringList{"Found 2 Zarvo Systems USB printer(s)", "", "Device\tSerial",
                                     "Number\tNumber\tName", "======\t======\t==================",
                                     "1\t000042\t" + Padded("Model 63 - ZTS"),
                                     "2\t1234567\t" + Padded("Model 61 - ZTS/PCL4")}));
        QVERIFY(tester_.window->support().currentHandle() != 0);
        QVERIFY(tester_.window->findChild<QPushButton*>("CmdPick")->isEnabled());
        // usbfs is the kernel's driver name for an interface that a user-space program has
        // claimed, so this shows from the device side that the tool holds the first printer.
        QCOMPARE(Control("driver 0"), QStringLiteral("ok usbfs"));
    }

    void sendAndReadBack() {
        tester_.window->log().ClearMessages();
        SendString(QStringLiteral("<S1>"));
        // The answer gives the byte count and the bytes in hex: 3c 53 31 3e is "<S1>", sent with
        // nothing added.
        QCOMPARE(Control("received 0"), QStringLiteral("ok 4 3c53313e"));
        Click("CmdRead");
        QCOMPARE(Log(), (QStringList{"Sent String to Printer - <S1>",
                                     "1 byte(s) read from printer buffer.",
                                     "Byte #1 is 0x11 which is a X-On"}));
    }

    void readListsRunsAndControls() {
        // Makes printer 0 answer <S2> with 10 4f 4b 0d. The expected log names the control bytes
        // 0x10 and 0x0D one by one and joins the printable run 4f 4b into "OK".
        QCOMPARE(Control("reply 0 <S2> 104f4b0d"), QStringLiteral("ok"));
        tester_.window->log().ClearMessages();
        SendString(QStringLiteral("<S2>"));
        Click("CmdRead");
        QCOMPARE(Log(), (QStringList{"Sent String to Printer - <S2>",
                                     "4 byte(s) read from printer buffer.",
                                     "Byte #1 is 0x10 which is a Out of Tickets",
                                     "2 Bytes returned as string = OK",
                                     "Byte #4 is 0xD which is a Carriage Return"}));
        tester_.window->log().ClearMessages();
        Click("CmdRead"); // waits the read time-out of 500 ms for nothing
        QCOMPARE(Log(), QStringList{"Nothing read from the print buffer, this time.  If you were "
                                    "expecting data, try again."});
    }

    // The first column is the word sent in the paper command, the second the line the tool must
    // log. The row order leaves printer 0 ready for the cases that follow.
    void status_data() {
        QTest::addColumn<QString>("paper");
        QTest::addColumn<QString>("line");
        QTest::newRow("out") << "out"
                             << "Printer Out of Paper";
        QTest::newRow("jam") << "jam"
                             << "General Printer Error";
        QTest::newRow("ready") << "ready"
                               << "Printer Ready";
    }
    void status() {
        QFETCH(QString, paper);
        QFETCH(QString, line);
        QCOMPARE(Control("paper 0 " + paper), QStringLiteral("ok"));
        tester_.window->log().ClearMessages();
        Click("CmdStatus");
        QCOMPARE(Log(), QStringList{line});
    }

    void pickTheSecondPrinter() {
        Click("CmdPick");
        // Device numbers in the tool start at 1 and printer numbers in the control commands at 0,
        // so device 2 is printer 1.
        tester_.window->frmNum().findChild<QLineEdit*>("TxtNum1")->setText(QStringLiteral("2"));
        QTest::mouseClick(tester_.window->frmNum().findChild<QPushButton*>("CmdOK"),
                          Qt::LeftButton);
        QCOMPARE(tester_.window->support().deviceNumber(), 2);
        Pick(5); // ZTS Form Feed
        // 3c 70 3e is "<p>", the form feed, and it arrived at the newly picked printer.
        QCOMPARE(Control("received 1"), QStringLiteral("ok 3 3c703e"));
        // Received bytes add up over the whole run: printer 0 still shows "<S1><S2>" from the
        // earlier cases and nothing of the form feed.
        QCOMPARE(Control("received 0"), QStringLiteral("ok 8 3c53313e3c53323e"));
    }

    // Has to stay last, because it closes the window and the printer the other cases use.
    void closingReleasesThePrinter() {
        tester_.window->close();
        QCOMPARE(tester_.window->support().currentHandle(), 0);
        // Printer 1 is asked because it was the one picked last; its interface must no longer be
        // claimed through usbfs.
        QVERIFY(Control("driver 1") != QStringLiteral("ok usbfs"));
        QCOMPARE(tester_.failure, QString());
    }
};

QTEST_MAIN(TestUsbtesterEndToEnd)
#include "tst_usbtester_end_to_end.moc"
