// The serial testers without a mouse: real key events from the window system reach the
// window that has the focus. Typing starts in the command box, the log takes no typing but
// selects and copies, Tab follows the layout, the mnemonics reach their controls, and every
// procedure of the window and the settings dialog runs from the keyboard alone.
#include "frm_comm.h"
#include "key_steps.h"
#include "keyed_modals.h"
#include "tester_fixture.h"

#include <QClipboard>
#include <QLineEdit>

using namespace zarvo::testing;
using zarvo::sertester::FrmComm;
using zarvo::sertester::TesterBuild;
Q_DECLARE_METATYPE(zarvo::sertester::TesterBuild)

namespace {

struct KeyboardFixture : TesterFixture {
    explicit KeyboardFixture(TesterBuild build = TesterBuild::Current) : TesterFixture(build) {
        if (!ActivateWindow(*window))
            qWarning("the main window did not become active");
    }
    QString Log() const { return window->messageLog().Text(); }
};

void AddBuilds() {
    QTest::addColumn<TesterBuild>("build");
    QTest::newRow("sertester2") << TesterBuild::Current;
    QTest::newRow("sertester1") << TesterBuild::Older;
}

} // namespace

class SertesterKeyboardTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() {
        qputenv("ZARVO_COM1", "/nonexistent/com1");
        qputenv("ZARVO_COM2", "/nonexistent/com2");
    }

    void typingStartsInTheCommandBox_data() { AddBuilds(); }
    void typingStartsInTheCommandBox() {
        QFETCH(TesterBuild, build);
        KeyboardFixture f(build);
        QCOMPARE(FocusedName(*f.window), QString("TxtCmd"));
        Type("hello");
        QCOMPARE(Find<QLineEdit>(*f.window, "TxtCmd")->text(), QString("hello"));
        QCOMPARE(f.Log(), QString());
    }

    void theLogTakesNoTypingButSelectsAndCopies() {
        KeyboardFixture f;
        f.window->messageLog().AddMessage("first line");
        f.window->messageLog().AddMessage("second line");
        Press(Qt::Key_Backtab, Qt::ShiftModifier); // from the command box back round to the log
        QCOMPARE(FocusedName(*f.window), QString("txtmsg"));
        Type("typed");
        Press(Qt::Key_Return);
        Press(Qt::Key_Backspace);
        QCOMPARE(f.Log(), QString("first line\r\nsecond line\r\n"));
        Press(Qt::Key_A, Qt::ControlModifier);
        Press(Qt::Key_C, Qt::ControlModifier);
        QCOMPARE(QGuiApplication::clipboard()->text(), QString("first line\nsecond line\n"));
        // A line that comes in while the user has selected text still goes at the end.
        f.window->messageLog().AddMessage("third line");
        QCOMPARE(f.Log(), QString("first line\r\nsecond line\r\nthird line\r\n"));
        Press(Qt::Key_Tab);
        QCOMPARE(FocusedName(*f.window), QString("TxtCmd")); // Tab leaves the log
    }

    void tabFollowsTheLayout_data() { AddBuilds(); }
    void tabFollowsTheLayout() {
        QFETCH(TesterBuild, build);
        KeyboardFixture f(build);
        const QStringList order = {"LstProcedure", "TxtCount", "CmdClear", "CmdRead", "TxtBaud",
                                   "TxtParity",    "TxtBits",  "CmdBaud",  "txtmsg",  "TxtCmd"};
        QStringList visited;
        for (int i = 0; i < order.size(); ++i) {
            Press(Qt::Key_Tab);
            visited << FocusedName(*f.window);
        }
        QCOMPARE(visited, order);
        Press(Qt::Key_Backtab, Qt::ShiftModifier);
        QCOMPARE(FocusedName(*f.window), QString("txtmsg"));
    }

    void mnemonicsReachTheirBoxes_data() {
        QTest::addColumn<TesterBuild>("build");
        QTest::addColumn<int>("key");
        QTest::addColumn<QString>("control");
        for (const auto& [build, program] :
             {std::pair{TesterBuild::Current, "sertester2"}, {TesterBuild::Older, "sertester1"}}) {
            QTest::addRow("%s Alt+E: the command box", program)
                << build << int(Qt::Key_E) << "TxtCmd";
            QTest::addRow("%s Alt+F: the copies box", program)
                << build << int(Qt::Key_F) << "TxtCount";
            QTest::addRow("%s Alt+U: the baud in force", program)
                << build << int(Qt::Key_U) << "TxtBaud";
            QTest::addRow("%s Alt+P: the parity in force", program)
                << build << int(Qt::Key_P) << "TxtParity";
        }
    }
    void mnemonicsReachTheirBoxes() {
        QFETCH(TesterBuild, build);
        QFETCH(int, key);
        QFETCH(QString, control);
        KeyboardFixture f(build);
        Press(Qt::Key_Backtab, Qt::ShiftModifier); // start from the log
        Press(Qt::Key(key), Qt::AltModifier);
        QCOMPARE(FocusedName(*f.window), control);
    }

    // The procedure list from the keyboard: Tab to it, open it, pick.
    void everyProcedureFromTheKeyboard_data() {
        QTest::addColumn<int>("position");
        QTest::addColumn<QByteArray>("sent");
        QTest::addColumn<QString>("log");
        QTest::newRow("ZTS Test Ticket")
            << 0 << QByteArray("ZTS") << "Sent 1 ZTS Test Tickets to Printer\r\n";
        QTest::newRow("HP Test Ticket")
            << 1 << QByteArray("HP") << "Sent 1 HP Test Tickets to Printer\r\n";
        QTest::newRow("Send String")
            << 2 << QByteArray("ABC") << "Sent String to Printer - ABC\r\n";
        QTest::newRow("ZTS Form Feed")
            << 5 << QByteArray("<p>") << "Sent ZTS Form Feed command <p> to Printer\r\n";
        QTest::newRow("HP Form Feed")
            << 6 << QByteArray("\x0c") << "Sent HP Form Feed to Printer\r\n";
    }
    void everyProcedureFromTheKeyboard() {
        QFETCH(int, position);
        QFETCH(QByteArray, sent);
        QFETCH(QString, log);
        KeyboardFixture f;
        WriteFile(f.File("zts_test.txt"), "ZTS");
        WriteFile(f.File("hp_id.prn"), "HP");
        Type("ABC");
        Press(Qt::Key_Tab);
        PickWithKeys(position);
        QTRY_COMPARE(f.state.AllWritten(), sent);
        QCOMPARE(f.Log(), log);
    }

    void sendAsciiFromTheKeyboard() {
        KeyboardFixture f;
        Type("65");
        Press(Qt::Key_Tab);
        PickWithKeys(3);
        QTRY_COMPARE(f.state.AllWritten(), QByteArray("A"));
        QCOMPARE(f.Log(), QString("Sent ASCII 65 to Printer\r\n"));
    }

    void sendFileFromTheKeyboard() {
        // Two copies typed into the copies box, the file named in the dialog by keys.
        KeyboardFixture f;
        const QString path = f.File("ticket.txt");
        WriteFile(path, "TICKET");
        Press(Qt::Key_F, Qt::AltModifier);
        Press(Qt::Key_A, Qt::ControlModifier);
        Type("2");
        Press(Qt::Key_Backtab, Qt::ShiftModifier); // back to the list
        QCOMPARE(FocusedName(*f.window), QString("LstProcedure"));
        const auto typed = NameFileInNextDialog(path);
        PickWithKeys(4);
        QTRY_VERIFY(*typed);
        QTRY_COMPARE(f.state.AllWritten(), QByteArray("TICKETTICKET"));
        QCOMPARE(f.Log(), "Sending 2 copies of " + path + " to the printer.\r\n");
    }

    // Escape cancels the file dialog; the "No procedure selected" box of a name typed into
    // the list that names no procedure takes the keys and closes with Enter.
    void cancelAndBoxFromTheKeyboard_data() { AddBuilds(); }
    void cancelAndBoxFromTheKeyboard() {
        QFETCH(TesterBuild, build);
        KeyboardFixture f(build);
        const auto escaped = EscapeNextFileDialog();
        Press(Qt::Key_Tab);
        PickWithKeys(4);
        QTRY_VERIFY(*escaped);
        QTRY_COMPARE(f.Log(), QString("Download File Canceled\r\n"));

        // The window system gives the keys back to the window; the offscreen one needs asking.
        QVERIFY(ActivateWindow(*f.window));
        QCOMPARE(FocusedName(*f.window), QString("LstProcedure"));
        const auto box = CloseNextBoxWith(Qt::Key_Return);
        Press(Qt::Key_A, Qt::ControlModifier);
        Type("Print Nothing");
        Press(Qt::Key_Return);
        QTRY_VERIFY(box->closed);
        QCOMPARE(box->text, QString("No procedure selected"));
        QCOMPARE(f.state.AllWritten(), QByteArray());
        QCOMPARE(f.Log(), QString("Download File Canceled\r\n"));
    }

    void readAndClearByTheirMnemonics() {
        KeyboardFixture f;
        f.state.input = "K";
        Press(Qt::Key_R, Qt::AltModifier);
        QTRY_VERIFY(f.Log().contains("Byte #1\t75 \tK"));
        QCOMPARE(f.beeps, 1);
        Press(Qt::Key_C, Qt::AltModifier); // a mnemonic clicks as a mouse does, a moment later
        QTRY_COMPARE(f.Log(), QString());
    }

    void theDialogsTabFollowsItsLayout() {
        KeyboardFixture f;
        Press(Qt::Key_B, Qt::AltModifier);
        QTRY_VERIFY(f.window->frmComm());
        FrmComm* dialog = f.window->frmComm();
        QVERIFY(KeysReach(*dialog));
        const QStringList order = {"LstParity", "LstBits",   "CmdOK",   "CmdCancel",
                                   "TxtBaud",   "TxtParity", "TxtBits", "LstBaud"};
        QStringList visited;
        for (int i = 0; i < order.size(); ++i) {
            Press(Qt::Key_Tab);
            visited << FocusedName(*dialog);
        }
        QCOMPARE(visited, order);
        Press(Qt::Key_Backtab, Qt::ShiftModifier);
        QCOMPARE(FocusedName(*dialog), QString("TxtBits"));
        Press(Qt::Key_C, Qt::AltModifier);
        QTRY_VERIFY(!dialog->isVisible());
        QCOMPARE(f.state.writes, QList<QByteArray>());
    }

    void baudChangeFromTheKeyboard() {
        KeyboardFixture f;
        Press(Qt::Key_B, Qt::AltModifier);
        QTRY_VERIFY(f.window->frmComm());
        FrmComm* dialog = f.window->frmComm();
        QVERIFY(KeysReach(*dialog));
        QCOMPARE(FocusedName(*dialog), QString("LstBaud"));
        PickWithKeys(4); // 19200
        Press(Qt::Key_Tab);
        PickWithKeys(0); // N
        Press(Qt::Key_Tab);
        PickWithKeys(1); // 8
        QCOMPARE(Find<QLineEdit>(*dialog, "TxtBaud")->text(), QString("19200"));
        Press(Qt::Key_O, Qt::AltModifier);
        QTRY_COMPARE(f.state.writes, (QList<QByteArray>{"<br19200,N,8>"}));
        QTRY_VERIFY_WITH_TIMEOUT(!dialog->isVisible(), 5000); // after the pause of 1.5 s
        QCOMPARE(f.state.Settings(), QString("19200,N,8"));

        // Again, and Cancel by its mnemonic: nothing changes.
        QVERIFY(ActivateWindow(*f.window));
        Press(Qt::Key_B, Qt::AltModifier);
        QTRY_VERIFY(dialog->isVisible());
        QVERIFY(KeysReach(*dialog));
        PickWithKeys(0); // 1200
        Press(Qt::Key_C, Qt::AltModifier);
        QTRY_VERIFY(!dialog->isVisible());
        QCOMPARE(f.state.writes.size(), 1);
        QCOMPARE(Find<QLineEdit>(*f.window, "TxtBaud")->text(), QString("19200"));
    }
};

QTEST_MAIN(SertesterKeyboardTest)
#include "tst_sertester_keyboard.moc"
