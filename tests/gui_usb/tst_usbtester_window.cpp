// usbtester's main window and numeric dialog driven like a user would, over the real binding
// and the scripted libzarvo_api.so: start-up, picking a printer, scanning again, time-outs,
// status, reading, and closing.
#include "box_watcher.h"
#include "frm_num.h"
#include "frm_zarvo.h"
#include "scripted_double.h"
#include "zarvo/qt/beep.h"
#include "zarvo_api_library.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <memory>

using namespace zarvo::usbtester;
using zarvo::usbtester::test::BoxWatcher;
using zarvo::usbtester::test::ScriptedDouble;

// A test here builds printers into the scripted library, opens a fresh window on it, works the
// buttons by object name and compares two records: the lines in the window's log and the calls
// that reached the library. The scripted library is one object shared by the whole run, so init
// resets it, while the binding and the window are rebuilt for each test or data row. Start comes
// first in a test. Forget follows once the set-up is done, so that the comparisons see just what
// the next action caused.
class TestUsbtesterWindow : public QObject {
    Q_OBJECT

    ScriptedDouble lib_;
    // Declared before window_ because the window is built on *api_: members are destroyed in
    // reverse order, so the window goes first here, as it does in cleanup.
    std::unique_ptr<ZarvoApiLibrary> api_;
    std::unique_ptr<FrmZarvo> window_;
    // Index into lib_.Calls() of the first call NewCalls returns; 0 means the whole list.
    int callsBefore_ = 0;

    // The printers must be in place before Form_Load, which searches for them and opens one. The
    // wait lets the simulated clicks that follow land on a window that is really on screen.
    void Start(int printers) {
        lib_.AddPrinters(printers);
        window_->Form_Load();
        QVERIFY(QTest::qWaitForWindowExposed(window_.get()));
    }
    QPushButton* Button(const char* name) const {
        return window_->findChild<QPushButton*>(QString::fromLatin1(name));
    }
    QLineEdit* DialogBox(const char* name) const {
        return window_->frmNum().findChild<QLineEdit*>(QString::fromLatin1(name));
    }
    void Click(const char* name) const { QTest::mouseClick(Button(name), Qt::LeftButton); }
    void DialogOK() const {
        QTest::mouseClick(window_->frmNum().findChild<QPushButton*>("CmdOK"), Qt::LeftButton);
    }
    // Drops the final line end before splitting, so "A\r\nB\r\n" gives two entries and not a
    // third, empty one. An empty log gives an empty list, where a plain split would give a list
    // holding one empty string.
    QStringList Log() const {
        QString text = window_->log().Text();
        if (text.endsWith(u"\r\n")) {
            text.chop(2);
        }
        return text.isEmpty() ? QStringList() : text.split(QStringLiteral("\r\n"));
    }
    // Empties the log but only marks a place in the library's call list. Call it after
    // lib_.Reset(), never before: Reset empties that list, and an older mark would then skip new
    // calls.
    void Forget() {
        window_->log().ClearMessages();
        callsBefore_ = static_cast<int>(lib_.Calls().size());
    }
    QStringList NewCalls() const { return lib_.Calls().mid(callsBefore_); }

private slots:
    // A failure here makes Qt Test skip the test functions, so a library that did not load is
    // reported once with its own error text.
    void initTestCase() { QVERIFY2(lib_.Loaded(), qPrintable(lib_.LoadError())); }
    void init() {
        lib_.Reset();
        callsBefore_ = 0;
        api_ = std::make_unique<ZarvoApiLibrary>();
        window_ = std::make_unique<FrmZarvo>(*api_, QCoreApplication::applicationDirPath());
    }
    // The window goes before the binding it uses, and both go before the next init resets the
    // script, so calls made during teardown cannot leak into the next test.
    void cleanup() {
        window_.reset();
        api_.reset();
    }

    void startUp_data() {
        QTest::addColumn<int>("printers");
        QTest::addColumn<bool>("pickEnabled");
        QTest::addColumn<int>("lines");
        QTest::newRow("none") << 0 << false << 1;
        QTest::newRow("one") << 1 << false << 6;
        QTest::newRow("three") << 3 << true << 8;
    }
    void startUp() {
        QFETCH(int, printers);
        QFETCH(bool, pickEnabled);
        QFETCH(int, lines);
        Start(printers);
        QCOMPARE(Button("CmdPick")->isEnabled(), pickEnabled);
        const QStringList log = Log();
        QCOMPARE(log.size(), lines);
        QCOMPARE(log.first(),
                 QStringLiteral("Found %1 Zarvo Systems USB printer(s)").arg(printers));
        // Expected in the row without printers too: the open is tried whatever the search found.
        QCOMPARE(lib_.Calls().mid(0, 2),
                 (QStringList{"USB_Find", "USB_LocateAndOpenDevice(-1,0)"}));
        QCOMPARE(window_->support().deviceNumber(), 1);
        QCOMPARE(lib_.OpenHandles(), printers > 0 ? 1 : 0);
        // The load made the program folder the working folder.
        QCOMPARE(QDir::currentPath(), QCoreApplication::applicationDirPath());
    }

    // A window started with one printer has this button disabled, as startUp checks, so the
    // enabled state here is left from the first scan, which found three.
    void pickStaysEnabledAfterAScanThatFindsOne() {
        Start(3);
        lib_.Reset();
        lib_.AddPrinters(1);
        Forget();
        Click("CmdScan");
        QVERIFY(Button("CmdPick")->isEnabled());
        QCOMPARE(Log().first(), QStringLiteral("Found 1 Zarvo Systems USB printer(s)"));
    }

    void scanKeepsTheDeviceNumber_data() {
        QTest::addColumn<int>("found");
        QTest::addColumn<int>("opened");
        QTest::newRow("device 3 still there") << 3 << 2;
        QTest::newRow("device 3 gone, device 1 opened") << 2 << 0;
    }
    void scanKeepsTheDeviceNumber() {
        QFETCH(int, found);
        QFETCH(int, opened);
        Start(3);
        Click("CmdPick");
        DialogBox("TxtNum1")->setText(QStringLiteral("3"));
        DialogOK();
        QCOMPARE(window_->support().deviceNumber(), 3);
        // Empties the call list but leaves the window holding handle 103 from the pick, which is
        // why the scan's first expected call closes 103.
        lib_.Reset();
        lib_.AddPrinters(found);
        Click("CmdScan");
        // The library counts devices from 0 and the window from 1. With three found, device 3 is
        // opened as index 2; with two found, 3 is out of range, so index 0 is opened and the
        // number falls back to 1.
        QCOMPARE(lib_.Calls(),
                 (QStringList{"USB_Close(103)", "USB_Find",
                              QStringLiteral("USB_LocateAndOpenDevice(0,%1)").arg(opened),
                              "USB_Timeout(w,3000)", "USB_Timeout(r,500)"}));
        QCOMPARE(int(window_->support().deviceNumber()), opened + 1);
    }

    void pickDialog() {
        Start(2);
        Click("CmdPick");
        FrmNum& dialog = window_->frmNum();
        QVERIFY(dialog.isVisible());
        QCOMPARE(window_->support().numDialogMode, NumDialogMode::PrinterChoice);
        QVERIFY(!DialogBox("TxtNum2")->isVisible());
        Forget();
        QTest::keyClicks(DialogBox("TxtNum1"), QStringLiteral("5"));
        DialogOK();
        QVERIFY(!dialog.isVisible());
        // 5 is past the two printers listed: device 1 is opened, with no scan and no message.
        QCOMPARE(NewCalls(), (QStringList{"USB_Close(101)", "USB_LocateAndOpenDevice(0,0)",
                                          "USB_Timeout(w,3000)", "USB_Timeout(r,500)"}));
        QCOMPARE(Log(), QStringList());
    }

    // The open printer is left alone: an empty box is refused before any close or open reaches the
    // library.
    void pickDialogWithAnEmptyBox() {
        Start(2);
        Click("CmdPick");
        Forget();
        DialogOK();
        QCOMPARE(NewCalls(), QStringList());
        QCOMPARE(Log(), QStringList{"No printer opened: enter a Device Number first"});
    }

    void timeoutDialogWithOneBox_data() {
        QTest::addColumn<QString>("box");
        QTest::addColumn<QString>("call");
        QTest::newRow("second box") << "TxtNum2"
                                    << "USB_Timeout(r,1200)";
        QTest::newRow("first box") << "TxtNum1"
                                   << "USB_Timeout(w,1200)";
    }
    // The first box sets the w time-out and the second the r one; a box left empty makes no call,
    // rather than sending 0. Starting without printers shows that the calls are made with no
    // printer open.
    void timeoutDialogWithOneBox() {
        QFETCH(QString, box);
        QFETCH(QString, call);
        Start(0);
        Click("CmdTime");
        QCOMPARE(window_->support().numDialogMode, NumDialogMode::Timeouts);
        QVERIFY(DialogBox("TxtNum2")->isVisible());
        Forget();
        QTest::keyClicks(DialogBox(qPrintable(box)), QStringLiteral("1200"));
        DialogOK();
        QCOMPARE(NewCalls(), QStringList{call});
        QCOMPARE(Log(), QStringList());
    }

    // The caller sets the dialog up before every showing: the time-out button turns an open
    // choice dialog into the time-out dialog, and its OK then sets time-outs.
    void timeoutButtonTakesOverTheChoiceDialog() {
        Start(2);
        Click("CmdPick");
        QTest::keyClicks(DialogBox("TxtNum1"), QStringLiteral("2"));
        Click("CmdTime");
        // The 2 typed for the printer choice must be gone, or the next 2 would make it 22.
        QCOMPARE(DialogBox("TxtNum1")->text(), QString());
        QCOMPARE(window_->frmNum().windowTitle(), QStringLiteral("USB R/W Timeout - milliseconds"));
        Forget();
        QTest::keyClicks(DialogBox("TxtNum1"), QStringLiteral("2"));
        DialogOK();
        QCOMPARE(NewCalls(), QStringList{"USB_Timeout(w,2)"});
    }

    void cancelDoesNothing() {
        Start(2);
        Click("CmdPick");
        // A valid choice is typed first, so an OK by mistake would show up as a close and an open
        // among the new calls.
        QTest::keyClicks(DialogBox("TxtNum1"), QStringLiteral("2"));
        Forget();
        QTest::mouseClick(window_->frmNum().findChild<QPushButton*>("CmdCancel"), Qt::LeftButton);
        QVERIFY(!window_->frmNum().isVisible());
        Click("CmdTime");
        window_->frmNum().close(); // closing the dialog's window is a cancel too
        QVERIFY(!window_->frmNum().isVisible());
        QCOMPARE(NewCalls(), QStringList());
        QCOMPARE(Log(), QStringList());
    }

    void status_data() {
        QTest::addColumn<int>("printers");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("line");
        QTest::newRow("ready") << 1 << 24 << "Printer Ready";
        QTest::newRow("no answer") << 1 << -1 << "No Response from Printer";
        QTest::newRow("no printer") << 0 << 24 << "USB Status = 0";
    }
    void status() {
        QFETCH(int, printers);
        QFETCH(int, status);
        QFETCH(QString, line);
        Start(printers);
        lib_.QueueStatus(status);
        Forget();
        Click("CmdStatus");
        QCOMPARE(Log(), QStringList{line});
        // Without a printer the library is not asked at all, so the queued 24 stays unused and the
        // log shows 0.
        QCOMPARE(NewCalls().size(), printers > 0 ? 1 : 0);
    }

    void readListsTheReply() {
        Start(1);
        lib_.QueueReply(QByteArray("OK\r"));
        Forget();
        Click("CmdRead");
        QCOMPARE(NewCalls(), QStringList{"Read_USB(101,32,130)"});
        // The reply's three bytes are split up: the two printable ones come back as the string,
        // and the third is listed by position and hex value.
        QCOMPARE(Log(), (QStringList{"3 byte(s) read from printer buffer.",
                                     "2 Bytes returned as string = OK",
                                     "Byte #3 is 0xD which is a Carriage Return"}));
    }

    // The beep comes after the read has written its lines, with or without a printer.
    void readEndsWithABeep_data() {
        QTest::addColumn<int>("printers");
        QTest::addColumn<QStringList>("lines");
        QTest::newRow("printer open")
            << 1
            << QStringList{"Nothing read from the print buffer, this time.  If you were expecting "
                           "data, try again."};
        QTest::newRow("no printer") << 0 << QStringList{kUnableToLocate};
    }
    void readEndsWithABeep() {
        QFETCH(int, printers);
        QFETCH(QStringList, lines);
        Start(printers);
        Forget();
        QList<QStringList> logAtBeep;
        // Copies the log at the moment of the beep. A beep before the lines were written would
        // make the first copy empty; after two reads the second copy must hold the lines twice.
        zarvo::qt::SetBeepHandler([&] { logAtBeep.append(Log()); });
        Click("CmdRead");
        Click("CmdRead");
        // The handler refers to a local list, so it is removed before the comparison, which
        // returns early when it fails.
        zarvo::qt::SetBeepHandler({});
        QCOMPARE(logAtBeep, (QList<QStringList>{lines, lines + lines}));
    }

    void clearEmptiesTheLog() {
        // The start-up lines are left in place on purpose, so that the button has something to
        // clear.
        Start(1);
        Click("CmdClear");
        QCOMPARE(Log(), QStringList());
    }

    void closingClosesPrinterAndDialog() {
        Start(2);
        Click("CmdPick");
        QVERIFY(window_->frmNum().isVisible());
        Forget();
        // Closed with the dialog still open, and checked before cleanup destroys the window, so
        // the single USB_Close and the hidden dialog come from the close itself.
        window_->close();
        QCOMPARE(NewCalls(), QStringList{"USB_Close(101)"});
        QCOMPARE(lib_.OpenHandles(), 0);
        QVERIFY(!window_->frmNum().isVisible());
    }
};

QTEST_MAIN(TestUsbtesterWindow)
#include "tst_usbtester_window.moc"
