// usbtester without a mouse, over the real binding and the scripted libzarvo_api.so: real key
// events from the window system reach the window that has the focus. Typing starts in the
// command box, the log takes no typing but selects and copies, Tab follows the layout, the
// mnemonics reach their boxes, and every procedure of the list, every button, the file
// dialog, the boxes and the numeric dialog work from the keyboard alone.
#include "find_control.h"
#include "frm_num.h"
#include "frm_zarvo.h"
#include "key_steps.h"
#include "keyed_modals.h"
#include "scripted_double.h"
#include "zarvo/qt/beep.h"
#include "zarvo_api_library.h"

#include <QClipboard>
#include <QFile>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

using namespace zarvo::usbtester;
using namespace zarvo::testing;
using zarvo::usbtester::test::ScriptedDouble;

namespace {

void WriteFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        qFatal("cannot write %s", qPrintable(path));
}

} // namespace

class TestUsbtesterKeyboard : public QObject {
    Q_OBJECT

    ScriptedDouble lib_;
    std::unique_ptr<QTemporaryDir> folder_; // the program folder, with the two test files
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
        folder_ = std::make_unique<QTemporaryDir>();
        WriteFile(folder_->filePath("zts_test.txt"), "ZTS");
        WriteFile(folder_->filePath("hp_id.prn"), "HP");
        api_ = std::make_unique<ZarvoApiLibrary>();
        window_ = std::make_unique<FrmZarvo>(*api_, folder_->path());
    }
    void cleanup() {
        window_.reset();
        api_.reset();
        folder_.reset();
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

    void theLogSelectsAndCopiesAndTabLeavesIt() {
        Start(1);
        window_->log().AddMessage("first line");
        window_->log().AddMessage("second line");
        Press(Qt::Key_Backtab, Qt::ShiftModifier);
        QCOMPARE(FocusedName(*window_), QString("txtmsg"));
        Press(Qt::Key_Return);
        Press(Qt::Key_Backspace);
        Press(Qt::Key_Delete);
        Press(Qt::Key_V, Qt::ControlModifier); // pasting is typing too
        QCOMPARE(Log(), QString("first line\r\nsecond line\r\n"));
        Press(Qt::Key_A, Qt::ControlModifier);
        Press(Qt::Key_C, Qt::ControlModifier);
        QCOMPARE(QGuiApplication::clipboard()->text(), QString("first line\nsecond line\n"));
        // The keyboard selects a part too: Ctrl+Home, then Shift+End over the first line.
        Press(Qt::Key_Home, Qt::ControlModifier);
        Press(Qt::Key_End, Qt::ShiftModifier);
        Press(Qt::Key_C, Qt::ControlModifier);
        QCOMPARE(QGuiApplication::clipboard()->text(), QString("first line"));
        Press(Qt::Key_Tab);
        QCOMPARE(FocusedName(*window_), QString("TxtCmd"));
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

    void theDialogsTabFollowsItsLayout() {
        Start(1);
        Press(Qt::Key_T, Qt::AltModifier);
        FrmNum& dialog = window_->frmNum();
        QTRY_VERIFY(dialog.isVisible());
        QVERIFY(KeysReach(dialog));
        const QStringList order = {"TxtNum2", "CmdOK", "CmdCancel", "TxtNum1"};
        QStringList visited;
        for (int i = 0; i < order.size(); ++i) {
            Press(Qt::Key_Tab);
            visited << FocusedName(dialog);
        }
        QCOMPARE(visited, order);
        Press(Qt::Key_Backtab, Qt::ShiftModifier);
        QCOMPARE(FocusedName(dialog), QString("CmdCancel"));
        Press(Qt::Key_Escape);
        QTRY_VERIFY(!dialog.isVisible());
        QCOMPARE(NewCalls(), QStringList());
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

    // The procedure list from the keyboard: type the command, Tab to the list, open it, pick.
    void everyProcedureFromTheKeyboard_data() {
        QTest::addColumn<QString>("command");
        QTest::addColumn<int>("position");
        QTest::addColumn<QList<QByteArray>>("writes");
        QTest::addColumn<QString>("log");
        QTest::newRow("ZTS Test Ticket")
            << "ABC" << 0 << QList<QByteArray>{"ZTS"} << "Sent 1 ZTS Test Tickets to Printer\r\n";
        QTest::newRow("HP Test Ticket")
            << "ABC" << 1 << QList<QByteArray>{"HP"} << "Sent 1 HP Test Tickets to Printer\r\n";
        QTest::newRow("Send String")
            << "ABC" << 2 << QList<QByteArray>{"ABC"} << "Sent String to Printer - ABC\r\n";
        QTest::newRow("Send Ascii")
            << "65" << 3 << QList<QByteArray>{"A"} << "Sent ASCII 65 to Printer\r\n";
        QTest::newRow("ZTS Form Feed") << "ABC" << 5 << QList<QByteArray>{"<p>"}
                                       << "Sent ZTS Form Feed command <p> to Printer\r\n";
        QTest::newRow("HP Form Feed")
            << "ABC" << 6 << QList<QByteArray>{"\x0c"} << "Sent HP Form Feed to Printer\r\n";
    }
    void everyProcedureFromTheKeyboard() {
        QFETCH(QString, command);
        QFETCH(int, position);
        QFETCH(QList<QByteArray>, writes);
        QFETCH(QString, log);
        Start(1);
        Type(command);
        Press(Qt::Key_Tab);
        PickWithKeys(position);
        QTRY_COMPARE(lib_.Writes(), writes);
        QCOMPARE(Log(), log);
    }

    // Two copies typed into the copies box, the file named in the dialog by keys.
    void sendFileFromTheKeyboard() {
        Start(1);
        const QString path = folder_->filePath("ticket.txt");
        WriteFile(path, "TICKET");
        Press(Qt::Key_O, Qt::AltModifier);
        Press(Qt::Key_A, Qt::ControlModifier);
        Type("2");
        Press(Qt::Key_Backtab, Qt::ShiftModifier); // back to the list
        QCOMPARE(FocusedName(*window_), QString("LstProcedure"));
        const auto typed = NameFileInNextDialog(path);
        PickWithKeys(4);
        QTRY_VERIFY(*typed);
        QTRY_COMPARE(lib_.Writes(), (QList<QByteArray>{"TICKET", "TICKET"}));
        QCOMPARE(Log(), "Sending 2 copies of " + path + " to the printer.\r\n");
    }

    void fileDialogCancelledByEscape() {
        Start(1);
        const auto escaped = EscapeNextFileDialog();
        Press(Qt::Key_Tab);
        PickWithKeys(4);
        QTRY_VERIFY(*escaped);
        QTRY_COMPARE(Log(), QString("Download File Canceled\r\n"));
        QCOMPARE(lib_.Writes(), QList<QByteArray>());
    }

    // The boxes a procedure shows take the keys and close with them: "Download File" for a
    // test file that cannot be read, "No procedure selected" for a name typed into the list
    // that names no procedure.
    void boxesCloseFromTheKeyboard() {
        QVERIFY(QFile::remove(folder_->filePath("hp_id.prn")));
        Start(1);
        const auto download = CloseNextBoxWith(Qt::Key_Return);
        Press(Qt::Key_Tab);
        PickWithKeys(1);
        QTRY_VERIFY(download->closed);
        QCOMPARE(download->text, QString("Download File"));
        QTRY_COMPARE(Log(), QString("Sent 1 HP Test Tickets to Printer\r\n"));

        // The window system gives the keys back to the window; the offscreen one needs asking.
        QVERIFY(ActivateWindow(*window_));
        QCOMPARE(FocusedName(*window_), QString("LstProcedure"));
        const auto none = CloseNextBoxWith(Qt::Key_Space);
        Press(Qt::Key_A, Qt::ControlModifier);
        Type("Print Nothing");
        Press(Qt::Key_Return);
        QTRY_VERIFY(none->closed);
        QCOMPARE(none->text, QString("No procedure selected"));
        QCOMPARE(lib_.Writes(), QList<QByteArray>());
    }
};

QTEST_MAIN(TestUsbtesterKeyboard)
#include "tst_usbtester_keyboard.moc"
