// usbtester on a real USB stack: run inside the test machine by printer_check.sh, over the
// real libzarvo_api.so and libusb against the gadget face's printer function. The face is
// steered through its control FIFO (ZARVO_GADGET_CONTROL), reports each command on its
// standard error (ZARVO_GADGET_ERR) and records what it received (ZARVO_RECORD).
#include "frm_zarvo.h"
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

namespace {

QByteArray Slurp(const char* variable) {
    QFile file(qEnvironmentVariable(variable));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Sends one control command and waits until the face has carried it out.
bool Control(const QByteArray& command) {
    const QByteArray done = "gadget: " + command + ": ";
    const qsizetype before = Slurp("ZARVO_GADGET_ERR").count(done);
    QFile fifo(qEnvironmentVariable("ZARVO_GADGET_CONTROL"));
    if (!fifo.open(QIODevice::WriteOnly) || fifo.write(command + '\n') != command.size() + 1) {
        return false;
    }
    fifo.close();
    QElapsedTimer waited;
    waited.start();
    while (Slurp("ZARVO_GADGET_ERR").count(done) == before) {
        if (waited.elapsed() > 10000) {
            return false;
        }
        QTest::qWait(50);
    }
    return true;
}

} // namespace

class UsbtesterGadgetTest : public QObject {
    Q_OBJECT

    std::unique_ptr<ZarvoApiLibrary> api_;
    std::unique_ptr<FrmZarvo> window_;
    QString failure_;

    QStringList Log() const { return testing::LogLines(*window_); }
    void Pick(int position) { testing::PickProcedure(*window_, position); }
    void SendString(const QString& text) { testing::SendString(*window_, text); }
    void Click(const char* name) { testing::ClickButton(*window_, name); }
    void OpenWindow() {
        window_ = std::make_unique<FrmZarvo>(*api_, QCoreApplication::applicationDirPath());
        window_->Form_Load();
    }

private slots:
    void initTestCase() {
        api_ = std::make_unique<ZarvoApiLibrary>();
        api_->SetFailureHandler(
            [this](const std::string& message) { failure_ = QString::fromStdString(message); });
        OpenWindow();
        QCOMPARE(failure_, QString());
    }

    void startUpListsAndOpens() {
        QCOMPARE(Log(),
                 (QStringList{"Found 1 Zarvo Systems USB printer(s)", "", "Device\tSerial",
                              "Number\tNumber\tName", "======\t======\t==================",
                              "1\t123407\t" + QString("Model 63 - PCL4").leftJustified(64)}));
        QVERIFY(window_->support().currentHandle() != 0);
        // usbfs holds the interface now: usblp gave it up.
        QVERIFY(!QFile::exists("/dev/usb/lp0"));
    }

    void sendAndReadBack() {
        window_->log().ClearMessages();
        const qsizetype before = Slurp("ZARVO_RECORD").size();
        SendString(QStringLiteral("<S1>"));
        QTRY_COMPARE(Slurp("ZARVO_RECORD").mid(before), QByteArray("<S1>"));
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
        window_->log().ClearMessages();
        Click("CmdStatus");
        QCOMPARE(Log(), QStringList{line});
    }

    void closingGivesThePrinterBackToUsblp() {
        window_->close();
        QCOMPARE(window_->support().currentHandle(), 0);
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists("/dev/usb/lp0"), 10000);
        QCOMPARE(failure_, QString());
    }

    // The printer goes: a read ends at once with nothing, the status is no answer, and
    // nothing hangs.
    void unplugDuringUse() {
        OpenWindow();
        QVERIFY(window_->support().currentHandle() != 0);
        QVERIFY(Control("unplug"));
        window_->log().ClearMessages();
        QElapsedTimer took;
        took.start();
        Click("CmdRead");
        QVERIFY2(took.elapsed() < 3000, qPrintable(QString::number(took.elapsed())));
        QCOMPARE(Log(), QStringList{"Nothing read from the print buffer, this time.  If you "
                                    "were expecting data, try again."});
        window_->log().ClearMessages();
        Click("CmdStatus");
        QCOMPARE(Log(), QStringList{"No Response from Printer"});
        window_->close();
        QVERIFY(Control("plug"));
    }
};

QTEST_MAIN(UsbtesterGadgetTest)
#include "tst_usbtester_gadget.moc"
