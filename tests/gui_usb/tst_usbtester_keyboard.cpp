// usbtester without a mouse, over the real binding and the scripted libzarvo_api.so: real key
// events from the window system reach the window that has the focus. Typing starts in the
// command box, the log takes no typing, Tab follows the layout, the mnemonics reach their
// boxes, and every button and the numeric dialog work from the keyboard alone.
#include "find_control.h"
#include "frm_num.h"
#include "frm_zarvo.h"
#include "key_steps.h"
#include "scripted_double.h"
#include "zarvo/qt/beep.h"
#include "zarvo_api_library.h"

#include <QLineEdit>
#include <QTest>
#include <memory>

using namespace zarvo::usbtester;
using namespace zarvo::testing;
using zarvo::usbtester::test::ScriptedDouble;

class TestUsbtesterKeyboard : public QObject {
    Q_OBJECT

    ScriptedDouble lib_;
    std::unique_ptr<ZarvoApiLibrary> api_;
    std::unique_ptr<FrmZarvo> window_;
    int beeps_ = 0;

    // The window loaded over `printers` printers and active; the calls so far forgotten.
    void Start(int printers) {
        lib_.AddPrinters(printers);
        window_->Form_Load();
        QVERIFY(ActivateWindow(*window_));
        window_->log().ClearMessages();
        callsBefore_ = static_cast<int>(lib_.Calls().size());
    }
    QStringList NewCalls() const { return lib_.Calls().mid(callsBefore_); }
    QString Log() const { return window_->log().Text(); }
    int callsBefore_ = 0;

private slots:
    void initTestCase() { QVERIFY2(lib_.Loaded(), qPrintable(lib_.LoadError())); }
    void init() {
        lib_.Reset();
        beeps_ = 0;
        zarvo::qt::SetBeepHandler([this] { ++beeps_; });
        api_ = std::make_unique<ZarvoApiLibrary>();
        window_ = std::make_unique<FrmZarvo>(*api_, QCoreApplication::applicationDirPath());
    }
    void cleanup() {
        window_.reset();
        api_.reset();
        zarvo::qt::SetBeepHandler({});
    }

    void typingStartsInTheCommandBoxAndTheLogTakesNone() {
        Start(1);
        QCOMPARE(FocusedName(*window_), QString("TxtCmd"));
        Type("hello");
        QCOMPARE(Find<QLineEdit>(*window_, "TxtCmd")->text(), QString("hello"));
        window_->log().AddMessage("a line");
        Press(Qt::Key_Backtab, Qt::ShiftModifier);
        QCOMPARE(FocusedName(*window_), QString("txtmsg"));
        Type("typed");
        QCOMPARE(Log(), QString("a line\r\n"));
    }

    void tabFollowsTheLayout() {
        Start(2); // Pick A Printer is enabled with more than one printer
        const QStringList order = {"LstProcedure", "TxtCount", "CmdClear",  "CmdRead", "CmdPick",
                                   "CmdScan",      "CmdTime",  "CmdStatus", "txtmsg",  "TxtCmd"};
        QStringList visited;
        for (int i = 0; i < order.size(); ++i) {
            Press(Qt::Key_Tab);
            visited << FocusedName(*window_);
        }
        QCOMPARE(visited, order);
        Press(Qt::Key_Backtab, Qt::ShiftModifier);
        QCOMPARE(FocusedName(*window_), QString("txtmsg"));
    }

    void mnemonicsReachTheirBoxes_data() {
        QTest::addColumn<int>("key");
        QTest::addColumn<QString>("control");
        QTest::newRow("Alt+E: the command box") << int(Qt::Key_E) << "TxtCmd";
        QTest::newRow("Alt+O: the copies box") << int(Qt::Key_O) << "TxtCount";
    }
    void mnemonicsReachTheirBoxes() {
        QFETCH(int, key);
        QFETCH(QString, control);
        Start(1);
        Press(Qt::Key_Backtab, Qt::ShiftModifier); // start from the log
        Press(Qt::Key(key), Qt::AltModifier);
        QCOMPARE(FocusedName(*window_), control);
    }

    // A mnemonic clicks as the mouse does, a moment after the key.
    void buttonsByTheirMnemonics_data() {
        QTest::addColumn<int>("key");
        QTest::addColumn<QStringList>("calls");
        QTest::addColumn<QString>("log");
        QTest::newRow("Alt+R: Read Buffer") << int(Qt::Key_R) << QStringList{"Read_USB(101,32,130)"}
                                            << "Nothing read from the print buffer, this time.  If "
                                               "you were expecting data, try again.\r\n";
        QTest::newRow("Alt+U: USB Status")
            << int(Qt::Key_U) << QStringList{"Status_USB(101)"} << "Printer Ready\r\n";
    }
    void buttonsByTheirMnemonics() {
        QFETCH(int, key);
        QFETCH(QStringList, calls);
        QFETCH(QString, log);
        Start(1);
        lib_.QueueStatus(24);
        Press(Qt::Key(key), Qt::AltModifier);
        QTRY_COMPARE(Log(), log);
        QCOMPARE(NewCalls(), calls);
    }

    void scanAndClearByTheirMnemonics() {
        Start(1);
        Press(Qt::Key_S, Qt::AltModifier);
        QTRY_VERIFY(Log().startsWith("Found 1 Zarvo Systems USB printer(s)"));
        QCOMPARE(NewCalls().mid(0, 2), (QStringList{"USB_Close(101)", "USB_Find"}));
        Press(Qt::Key_C, Qt::AltModifier);
        QTRY_COMPARE(Log(), QString());
    }

    void timeoutsFromTheKeyboard() {
        Start(1);
        Press(Qt::Key_T, Qt::AltModifier);
        FrmNum& dialog = window_->frmNum();
        QTRY_VERIFY(dialog.isVisible());
        QVERIFY(KeysReach(dialog));
        QCOMPARE(FocusedName(dialog), QString("TxtNum1"));
        Type("1000");
        Press(Qt::Key_R, Qt::AltModifier); // the read time-out's label goes to its box
        QCOMPARE(FocusedName(dialog), QString("TxtNum2"));
        Type("250");
        Press(Qt::Key_Return); // OK is the dialog's default button
        QTRY_VERIFY(!dialog.isVisible());
        QCOMPARE(NewCalls(), (QStringList{"USB_Timeout(w,1000)", "USB_Timeout(r,250)"}));
    }

    void printerChoiceFromTheKeyboard() {
        Start(3);
        Press(Qt::Key_P, Qt::AltModifier);
        FrmNum& dialog = window_->frmNum();
        QTRY_VERIFY(dialog.isVisible());
        QVERIFY(KeysReach(dialog));
        Type("2");
        Press(Qt::Key_O, Qt::AltModifier);
        QTRY_VERIFY(!dialog.isVisible());
        QTRY_COMPARE(NewCalls().mid(0, 2),
                     (QStringList{"USB_Close(101)", "USB_LocateAndOpenDevice(0,1)"}));

        // Escape closes the dialog and changes nothing.
        QVERIFY(ActivateWindow(*window_));
        callsBefore_ = static_cast<int>(lib_.Calls().size());
        Press(Qt::Key_P, Qt::AltModifier);
        QTRY_VERIFY(dialog.isVisible());
        QVERIFY(KeysReach(dialog));
        Type("1");
        Press(Qt::Key_Escape);
        QTRY_VERIFY(!dialog.isVisible());
        QCOMPARE(NewCalls(), QStringList());
    }

    void sendStringFromTheKeyboard() {
        Start(1);
        Type("ABC");
        Press(Qt::Key_Tab);
        PickWithKeys(2);
        QTRY_COMPARE(lib_.Writes(), QList<QByteArray>{"ABC"});
        QCOMPARE(Log(), QString("Sent String to Printer - ABC\r\n"));
    }
};

QTEST_MAIN(TestUsbtesterKeyboard)
#include "tst_usbtester_keyboard.moc"
