// usbtester against two printers on a real USB stack: run inside the test machine by
// two_printers_check.sh, over the real libzarvo_api.so, with one gadget face playing two
// printers on two device controllers (dummy_hcd num=2), serial numbers ZV00123407 and
// ZV00123408. The window lists both; a pick of the second sends, reads and reports status
// with that one alone. The face's files are named as gadget_face_steps.h says.
#include "frm_num.h"
#include "frm_zarvo.h"
#include "gadget_face_steps.h"
#include "usbtester_window_steps.h"
#include "zarvo_api_library.h"

#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <memory>

using namespace zarvo::usbtester;
using zarvo::test::Control;
using zarvo::test::Recorded;

class UsbtesterTwoGadgetsTest : public QObject {
    Q_OBJECT

    testing::RealTester tester_;
    int secondDevice_ = 0; // the device number the window gave the second printer

    QStringList Log() const { return testing::LogLines(*tester_.window); }
    void Click(const char* name) { testing::ClickButton(*tester_.window, name); }

private slots:
    void initTestCase() {
        tester_.Start();
        QCOMPARE(tester_.failure, QString());
    }

    // Both are listed, each with its own serial number; which bus comes first is the
    // kernel's choice.
    void startUpListsBoth() {
        const QStringList log = Log();
        QCOMPARE(log.size(), 7);
        QCOMPARE(log.mid(0, 5),
                 (QStringList{"Found 2 Zarvo Systems USB printer(s)", "", "Device\tSerial",
                              "Number\tNumber\tName", "======\t======\t=================="}));
        const QString model = QString("Model 63 - PCL4").leftJustified(64);
        const QStringList rows = log.mid(5);
        const QStringList second{"1\t123408\t" + model, "2\t123408\t" + model};
        if (rows == QStringList{"1\t123407\t" + model, second[1]}) {
            secondDevice_ = 2;
        } else if (rows == QStringList{second[0], "2\t123407\t" + model}) {
            secondDevice_ = 1;
        }
        QVERIFY2(secondDevice_ != 0, qPrintable(log.join('\n')));
        QVERIFY(tester_.window->support().currentHandle() != 0);
    }

    void pickTheSecond() {
        Click("CmdPick");
        tester_.window->frmNum().findChild<QLineEdit*>("TxtNum1")->setText(
            QString::number(secondDevice_));
        QTest::mouseClick(tester_.window->frmNum().findChild<QPushButton*>("CmdOK"),
                          Qt::LeftButton);
        QCOMPARE(tester_.window->support().deviceNumber(), secondDevice_);
        QVERIFY(tester_.window->support().currentHandle() != 0);
    }

    // What the window sends reaches the second printer only, and its answer comes back.
    void sendAndReadBackWithTheSecond() {
        tester_.window->log().ClearMessages();
        const QByteArray first = Recorded(1);
        const qsizetype before = Recorded(2).size();
        testing::SendString(*tester_.window, QStringLiteral("<S1>"));
        QTRY_COMPARE(Recorded(2).mid(before), QByteArray("<S1>"));
        Click("CmdRead");
        QCOMPARE(Log(), (QStringList{"Sent String to Printer - <S1>",
                                     "1 byte(s) read from printer buffer.",
                                     "Byte #1 is 0x11 which is a X-On"}));
        testing::PickProcedure(*tester_.window, 5); // ZTS Form Feed
        QTRY_COMPARE(Recorded(2).mid(before), QByteArray("<S1><p>"));
        QCOMPARE(Recorded(1), first);
    }

    // The status is the second printer's: the first one's paper changes nothing.
    void statusOfTheSecond_data() {
        QTest::addColumn<int>("printer");
        QTest::addColumn<QByteArray>("paper");
        QTest::addColumn<QString>("line");
        QTest::newRow("second out") << 2 << QByteArray("out") << "Printer Out of Paper";
        QTest::newRow("second jam") << 2 << QByteArray("jam") << "General Printer Error";
        QTest::newRow("second ready") << 2 << QByteArray("ready") << "Printer Ready";
        QTest::newRow("first out") << 1 << QByteArray("out") << "Printer Ready";
    }
    void statusOfTheSecond() {
        QFETCH(int, printer);
        QFETCH(QByteArray, paper);
        QFETCH(QString, line);
        QVERIFY(Control("paper " + paper, printer));
        tester_.window->log().ClearMessages();
        Click("CmdStatus");
        QCOMPARE(Log(), QStringList{line});
    }

    void closingGivesBothToUsblp() {
        tester_.window->close();
        QCOMPARE(tester_.window->support().currentHandle(), 0);
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists("/dev/usb/lp0") && QFile::exists("/dev/usb/lp1"),
                                 10000);
        QCOMPARE(tester_.failure, QString());
    }
};

QTEST_MAIN(UsbtesterTwoGadgetsTest)
#include "tst_usbtester_two_gadgets.moc"
