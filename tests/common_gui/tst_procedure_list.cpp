// The shared procedure list over a recording link: what each pick sends and logs, in which
// order, under both rule sets.
#include "list_pick.h"
#include "modal_helper.h"
#include "zarvo/gui/log_view.h"
#include "zarvo/gui/message_log.h"
#include "zarvo/gui/procedure_list.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>

using namespace zarvo::gui;
using Rules = zarvo::gui::ProcedureRules;
// Test data columns keep their values by metatype, so addColumn<Rules> and QFETCH(Rules, ...) need
// the enum declared. The macro has to stand at global scope with the qualified name, which is why
// it comes before the anonymous namespace.
Q_DECLARE_METATYPE(zarvo::gui::ProcedureRules)

namespace {
// The widgets of a main window and a link that records what happens, in order: the log
// lines as "log:<text>", sends as "send:<bytes in hex>", files as "file:<path>", "beep".
struct Fixture {
    // Fills in the link's callbacks before the list is built from it. The callbacks capture this,
    // so a Fixture has to stay where it was constructed.
    explicit Fixture(Rules rules) {
        // An empty send is still recorded, as a bare "send:", so it differs from no send at all.
        // "ABC" is recorded as "send:414243".
        link.sendString = [this](const QByteArray& b) { events << "send:" + b.toHex(); };
        // Reports success for each file, so the tests here follow the path on which the file could
        // be sent.
        link.sendFile = [this](const QString& p) {
            events << "file:" + p;
            return true;
        };
        // Reads chosenFile at the time of the call, so a test can set it after construction. Left
        // empty, it stands for a cancelled dialog.
        link.chooseFile = [this] { return chosenFile; };
        link.beep = [this] { events << "beep"; };
        list = new ProcedureList(&lstProcedure, &txtCmd, &txtCount, &log, link, &window, rules);
        // The test ticket files are expected under this folder, for example
        // /opt/zarvo/bin/zts_test.txt.
        list->SetProgramFolder("/opt/zarvo/bin");
        // Log lines join the event record so their order against the sends shows.
        QObject::connect(&box, &LogView::textAppended, [this] {
            // Runs inside the append itself, as sender and receiver share a thread, so a line
            // enters events before a send that follows it. Each log line ends in a line break, so
            // the last piece of the split is empty: "A\r\nB\r\n" gives three pieces, of which the
            // first two are lines.
            const QStringList lines = log.Text().split("\r\n");
            for (int i = seenLines; i < lines.size() - 1; ++i)
                events << "log:" + lines[i];
            // Follows the text down as well as up: a cleared log splits into one empty piece, the
            // count returns to 0, and the next line is recorded again from index 0.
            seenLines = qMax(0, lines.size() - 1);
        });
    }
    // Calls the handler directly, without the combo box's own signals, so the tests that use it
    // need no open list and no keyboard focus.
    void Pick(int position) { list->LstProcedure_Click(position); }

    // Has to be declared before the widgets that name it as parent. Members are destroyed in
    // reverse order, so the children detach themselves first; a window destroyed earlier would try
    // to delete them, although they are not heap objects.
    QWidget window;
    QComboBox lstProcedure{&window};
    QLineEdit txtCmd{&window};
    // One copy is the starting value for tests that do not set the box.
    QLineEdit txtCount{"1", &window};
    LogView box{&window};
    MessageLog log{&box};
    ProcedureLink link;
    ProcedureList* list = nullptr;
    QString chosenFile;
    QStringList events;
    // Number of complete log lines already copied into events.
    int seenLines = 0;
};

// Builds the same text as the sendString callback, so expected and recorded sends compare as
// strings: "<p>" becomes "send:3c703e".
QString Hex(const QByteArray& bytes) {
    return "send:" + bytes.toHex();
}
} // namespace

// Qt Test calls a slot ending in _data first and then runs the slot of the same name once per row.
// Each run builds its own Fixture, so no box text, log line or event carries over from one row to
// the next.
class ProcedureListTest : public QObject {
    Q_OBJECT
private slots:
    void fillsTheListAndShowsChooseProcedure();
    void procedures_data();
    void procedures();
    void sendFileCopies_data();
    void sendFileCopies();
    void cancelledDialog_data();
    void cancelledDialog();
    void noProcedureSelected_data();
    void noProcedureSelected();
    void pickingByTheListRunsAndKeepsOrResetsTheItem();
    void typedTextThatNamesNoItemIsAPickOfNothing();
};

void ProcedureListTest::fillsTheListAndShowsChooseProcedure() {
    Fixture f(Rules::Standard);
    QStringList items;
    for (int i = 0; i < f.lstProcedure.count(); ++i)
        items << f.lstProcedure.itemText(i);
    // The order is part of the contract, as the other tests pick by position: 0 and 1 are the
    // tickets, 4 is Send File, 5 and 6 are the form feeds.
    QCOMPARE(items, (QStringList{"ZTS Test Ticket", "HP Test Ticket", "Send String", "Send Ascii",
                                 "Send File", "ZTS Form Feed", "HP Form Feed"}));
    // Only an editable combo box can show a text that is none of its items. "Choose Procedure" is
    // such a text, hence the index of -1 beside it.
    QVERIFY(f.lstProcedure.isEditable());
    QCOMPARE(f.lstProcedure.currentText(), QString("Choose Procedure"));
    QCOMPARE(f.lstProcedure.currentIndex(), -1);
}

// cmd and count are the texts of the two boxes before the pick, cmdAfter and countAfter the texts
// they must hold afterwards. events is the complete record in order. Position 4 has no row here
// because it needs a chosen file; sendFileCopies covers it.
void ProcedureListTest::procedures_data() {
    QTest::addColumn<Rules>("rules");
    QTest::addColumn<int>("position");
    QTest::addColumn<QString>("cmd");
    QTest::addColumn<QString>("count");
    QTest::addColumn<QStringList>("events");
    QTest::addColumn<QString>("cmdAfter");
    QTest::addColumn<QString>("countAfter");
    const QString zts = "file:/opt/zarvo/bin/zts_test.txt";
    const QString hp = "file:/opt/zarvo/bin/hp_id.prn";
    const Rules s = Rules::Standard;
    const Rules o = Rules::OlderSerial;

    // Under the standard rules a ticket's log line comes first, followed by one file event per
    // copy.
    QTest::newRow("ZTS ticket, 2 copies")
        << s << 0 << ""
        << "2" << QStringList{"log:Sent 2 ZTS Test Tickets to Printer", zts, zts} << ""
        << "2";
    // The correction is written back to the box as well as used for the log line and the sends.
    QTest::newRow("ZTS ticket, copies 0 set to 1")
        << s << 0 << ""
        << "0" << QStringList{"log:Sent 1 ZTS Test Tickets to Printer", zts} << ""
        << "1";
    // Text that is no number counts as one copy for a ticket. Send File treats the same text as a
    // cancellation.
    QTest::newRow("ZTS ticket, copies abc as one")
        << s << 0 << ""
        << "abc" << QStringList{"log:Sent 1 ZTS Test Tickets to Printer", zts} << ""
        << "1";
    // The fraction stays in the log line and in the box; only the number of files is whole.
    QTest::newRow("ZTS ticket, copies 2.5 sends 2")
        << s << 0 << ""
        << "2.5" << QStringList{"log:Sent 2.5 ZTS Test Tickets to Printer", zts, zts} << ""
        << "2.5";
    QTest::newRow("HP ticket, 3 copies")
        << s << 1 << ""
        << "3" << QStringList{"log:Sent 3 HP Test Tickets to Printer", hp, hp, hp} << ""
        << "3";
    QTest::newRow("Send String ABC")
        << s << 2 << "ABC"
        << "1" << QStringList{"log:Sent String to Printer - ABC", Hex("ABC")} << "ABC"
        << "1";
    // An empty command is not refused: the line is logged and an empty string is handed to the
    // link.
    QTest::newRow("Send String empty")
        << s << 2 << ""
        << "1" << QStringList{"log:Sent String to Printer - ", Hex("")} << ""
        << "1";
    // The character U+00E9 must leave as the single byte e9. UTF-8 would give the two bytes c3 a9.
    QTest::newRow("Send String Latin-1 byte")
        << s << 2 << QString(QChar(0xe9)) << "1"
        << QStringList{"log:Sent String to Printer - " + QString(QChar(0xe9)), "send:e9"}
        << QString(QChar(0xe9)) << "1";
    // Here the send comes before its log line, the reverse of Send String. 27 is 0x1b.
    QTest::newRow("Send Ascii 27")
        << s << 3 << "27"
        << "1" << QStringList{"send:1b", "log:Sent ASCII 27 to Printer"} << "27"
        << "1";
    // A value above 127 still goes out as one byte: 200 is 0xc8.
    QTest::newRow("Send Ascii 200")
        << s << 3 << "200"
        << "1" << QStringList{"send:c8", "log:Sent ASCII 200 to Printer"} << "200"
        << "1";
    // Zero is a valid value and sends one zero byte, recorded as "send:00" and so distinct from an
    // empty send.
    QTest::newRow("Send Ascii 0") << s << 3 << "0"
                                  << "1" << QStringList{"send:00", "log:Sent ASCII 0 to Printer"}
                                  << "0"
                                  << "1";
    // An empty box is filled with 7 before the send, so the byte, the log line and the box agree
    // afterwards.
    QTest::newRow("Send Ascii empty becomes 7")
        << s << 3 << ""
        << "1" << QStringList{"send:07", "log:Sent ASCII 7 to Printer"} << "7"
        << "1";
    // Rounding gives 66, which is 0x42; cutting off the fraction would send 0x41. The log line
    // repeats the typed text, not the rounded value.
    QTest::newRow("Send Ascii 65.5 rounds to even 66")
        << s << 3 << "65.5"
        << "1" << QStringList{"send:42", "log:Sent ASCII 65.5 to Printer"} << "65.5"
        << "1";
    // The range applies to the rounded value: 255.4 is above 255 as typed but rounds to 255, which
    // is 0xff.
    QTest::newRow("Send Ascii 255.4 is 255")
        << s << 3 << "255.4"
        << "1" << QStringList{"send:ff", "log:Sent ASCII 255.4 to Printer"} << "255.4"
        << "1";
    // 255.5 rounds to 256 and is refused. The box keeps the refused text.
    QTest::newRow("Send Ascii 255.5 is out of range")
        << s << 3 << "255.5"
        << "1" << QStringList{"log:Nothing sent: \"255.5\" is not a number from 0 to 255"}
        << "255.5"
        << "1";
    QTest::newRow("Send Ascii 256")
        << s << 3 << "256"
        << "1" << QStringList{"log:Nothing sent: \"256\" is not a number from 0 to 255"} << "256"
        << "1";
    QTest::newRow("Send Ascii -1")
        << s << 3 << "-1"
        << "1" << QStringList{"log:Nothing sent: \"-1\" is not a number from 0 to 255"} << "-1"
        << "1";
    // Half to even takes -0.5 to 0, which is in range. Rounding halves away from zero would give
    // -1 and a refusal.
    QTest::newRow("Send Ascii -0.5 rounds to 0")
        << s << 3 << "-0.5"
        << "1" << QStringList{"send:00", "log:Sent ASCII -0.5 to Printer"} << "-0.5"
        << "1";
    // Only an empty box gets the default of 7; other text that is no number is refused.
    QTest::newRow("Send Ascii abc")
        << s << 3 << "abc"
        << "1" << QStringList{"log:Nothing sent: \"abc\" is not a number from 0 to 255"} << "abc"
        << "1";
    // The two form feeds differ in kind: ZTS gets the three characters <p>, HP the single control
    // byte 0x0c.
    QTest::newRow("ZTS Form Feed")
        << s << 5 << ""
        << "1" << QStringList{"log:Sent ZTS Form Feed command <p> to Printer", Hex("<p>")} << ""
        << "1";
    QTest::newRow("HP Form Feed") << s << 6 << ""
                                  << "1"
                                  << QStringList{"log:Sent HP Form Feed to Printer", "send:0c"}
                                  << ""
                                  << "1";

    // The older rules ignore the copies box for tickets: with 5 in it one file goes out, nothing
    // is logged and the box stays. The beep closes the pick.
    QTest::newRow("older ZTS ticket: no line, once") << o << 0 << ""
                                                     << "5" << QStringList{zts, "beep"} << ""
                                                     << "5";
    // A count of 0 is not corrected to 1 here, since the box is not consulted.
    QTest::newRow("older HP ticket: no line, once") << o << 1 << ""
                                                    << "0" << QStringList{hp, "beep"} << ""
                                                    << "0";
    // The line announces the attempt and leaves out the string itself, where the standard rules
    // append it.
    QTest::newRow("older Send String")
        << o << 2 << "ABC"
        << "1" << QStringList{"log:Attempting to send String to Printer", Hex("ABC"), "beep"}
        << "ABC"
        << "1";
    QTest::newRow("older Send Ascii")
        << o << 3 << "27"
        << "1" << QStringList{"send:1b", "log:Sent ASCII to Printer", "beep"} << "27"
        << "1";
    QTest::newRow("older Send Ascii empty")
        << o << 3 << ""
        << "1" << QStringList{"send:07", "log:Sent ASCII to Printer", "beep"} << "7"
        << "1";
    // A refused value still ends in the beep, so the beep marks the end of the pick and not a
    // successful send.
    QTest::newRow("older Send Ascii 300")
        << o << 3 << "300"
        << "1" << QStringList{"log:Nothing sent: \"300\" is not a number from 0 to 255", "beep"}
        << "300"
        << "1";
    QTest::newRow("older ZTS Form Feed")
        << o << 5 << ""
        << "1" << QStringList{"log:Attempting to send ZTS Form Feed to Printer", Hex("<p>"), "beep"}
        << ""
        << "1";
    QTest::newRow("older HP Form Feed")
        << o << 6 << ""
        << "1" << QStringList{"log:Attempting to send HP Form Feed to Printer", "send:0c", "beep"}
        << ""
        << "1";
}

// Compares the whole event list, so an extra, missing or misplaced event fails the row, not only a
// wrong one.
void ProcedureListTest::procedures() {
    QFETCH(Rules, rules);
    QFETCH(int, position);
    QFETCH(QString, cmd);
    QFETCH(QString, count);
    QFETCH(QStringList, events);
    QFETCH(QString, cmdAfter);
    QFETCH(QString, countAfter);
    Fixture f(rules);
    f.txtCmd.setText(cmd);
    f.txtCount.setText(count);
    f.Pick(position);
    QCOMPARE(f.events, events);
    QCOMPARE(f.txtCmd.text(), cmdAfter);
    QCOMPARE(f.txtCount.text(), countAfter);
}

// A count outside the accepted range becomes 1 and is not clamped to the nearest limit. The range
// is 1 to 100 under the standard rules and 1 to 99 under the older ones. copies is the number of
// file events expected after the log line.
void ProcedureListTest::sendFileCopies_data() {
    QTest::addColumn<Rules>("rules");
    QTest::addColumn<QString>("count");
    QTest::addColumn<QString>("line");
    QTest::addColumn<int>("copies");
    QTest::addColumn<QString>("countAfter");
    const QString p = "/tmp/ticket.txt";
    const Rules s = Rules::Standard;
    const Rules o = Rules::OlderSerial;
    QTest::newRow("0") << s << "0"
                       << "Sending 1 copies of " + p + " to the printer." << 1 << "1";
    // One above the upper limit falls back to 1, not to 100.
    QTest::newRow("101") << s << "101"
                         << "Sending 1 copies of " + p + " to the printer." << 1 << "1";
    QTest::newRow("-5") << s << "-5"
                        << "Sending 1 copies of " + p + " to the printer." << 1 << "1";
    QTest::newRow("2.5") << s << "2.5"
                         << "Sending 2.5 copies of " + p + " to the printer." << 2 << "2.5";
    // Text that is no number ends the procedure like a cancelled dialog, although a file was
    // chosen: no file is sent and the box is left alone.
    QTest::newRow("abc") << s << "abc"
                         << "Download File Canceled" << 0 << "abc";
    QTest::newRow("1") << s << "1"
                       << "Sending 1 copies of " + p + " to the printer." << 1 << "1";
    // The upper limit itself is accepted under the standard rules.
    QTest::newRow("100") << s << "100"
                         << "Sending 100 copies of " + p + " to the printer." << 100 << "100";
    QTest::newRow("3") << s << "3"
                       << "Sending 3 copies of " + p + " to the printer." << 3 << "3";

    // The older rules write "1 copy" in the singular where the standard ones write "1 copies".
    QTest::newRow("older 0") << o << "0"
                             << "Sending 1 copy of " + p + " to the printer." << 1 << "1";
    QTest::newRow("older 101") << o << "101"
                               << "Sending 1 copy of " + p + " to the printer." << 1 << "1";
    QTest::newRow("older -5") << o << "-5"
                              << "Sending 1 copy of " + p + " to the printer." << 1 << "1";
    QTest::newRow("older 2.5") << o << "2.5"
                               << "Sending 2.5 copies of " + p + " to the printer." << 2 << "2.5";
    QTest::newRow("older abc") << o << "abc"
                               << "Download File Canceled" << 0 << "abc";
    QTest::newRow("older 1") << o << "1"
                             << "Sending 1 copy of " + p + " to the printer." << 1 << "1";
    // 100 is already out of range here, unlike under the standard rules; the next row shows that
    // 99 is the last count kept.
    QTest::newRow("older 100") << o << "100"
                               << "Sending 1 copy of " + p + " to the printer." << 1 << "1";
    QTest::newRow("older 99") << o << "99"
                              << "Sending 99 copies of " + p + " to the printer." << 99 << "99";
}

void ProcedureListTest::sendFileCopies() {
    QFETCH(Rules, rules);
    QFETCH(QString, count);
    QFETCH(QString, line);
    QFETCH(int, copies);
    QFETCH(QString, countAfter);
    Fixture f(rules);
    f.chosenFile = "/tmp/ticket.txt";
    f.txtCount.setText(count);
    f.Pick(4);
    QStringList expected{"log:" + line};
    // With copies at 0, as in the abc rows, only the log line is expected.
    for (int i = 0; i < copies; ++i)
        expected << "file:/tmp/ticket.txt";
    // The older rules beep after the last file, and also when nothing was sent.
    if (rules == Rules::OlderSerial)
        expected << "beep";
    QCOMPARE(f.events, expected);
    QCOMPARE(f.txtCount.text(), countAfter);
}

void ProcedureListTest::cancelledDialog_data() {
    QTest::addColumn<Rules>("rules");
    QTest::newRow("standard") << Rules::Standard;
    QTest::newRow("older") << Rules::OlderSerial;
}

// chosenFile stays empty here, which makes the link's chooseFile report a cancelled dialog.
void ProcedureListTest::cancelledDialog() {
    QFETCH(Rules, rules);
    Fixture f(rules);
    f.txtCount.setText("0"); // the copies rule comes after the dialog: the box stays
    f.Pick(4);
    QStringList expected{"log:Download File Canceled"};
    if (rules == Rules::OlderSerial)
        expected << "beep";
    QCOMPARE(f.events, expected);
    QCOMPARE(f.txtCount.text(), QString("0"));
}

void ProcedureListTest::noProcedureSelected_data() {
    // Needs the same two rows, one for each rule set.
    cancelledDialog_data();
}

void ProcedureListTest::noProcedureSelected() {
    QFETCH(Rules, rules);
    Fixture f(rules);
    f.window.show();
    QCoreApplication::setApplicationName("sertester2");
    // Has to be armed before the pick, because the result is checked right after Pick returns,
    // without waiting: the box opens and closes within that call.
    auto seen = zarvo::testing::AcceptNextBox();
    // -1 is the index of a combo box with no current item.
    f.Pick(-1);
    QVERIFY(seen->shown);
    QCOMPARE(seen->text, QString("No procedure selected"));
    QCOMPARE(seen->title, QString("sertester2"));
    QCOMPARE(seen->buttons, 1);
    // The message box leaves no line in the log; the older rules beep even for an empty pick.
    QCOMPARE(f.events, rules == Rules::OlderSerial ? QStringList{"beep"} : QStringList{});
}

// Goes through the real widget, unlike Pick, and so covers the connection from the combo box to
// the handler. The standard rules leave the picked item showing; the older ones put the prompt
// text back.
void ProcedureListTest::pickingByTheListRunsAndKeepsOrResetsTheItem() {
    for (const Rules rules : {Rules::Standard, Rules::OlderSerial}) {
        Fixture f(rules);
        f.window.show();
        // Popup and keyboard events need a window that is really on screen.
        QVERIFY(QTest::qWaitForWindowExposed(&f.window));
        f.lstProcedure.setFocus();
        // A keyboard pick in the open list: Down opens it, Down moves, Return picks.
        f.lstProcedure.setCurrentIndex(5);
        // Drops whatever setting the index may have recorded, so the check below sees only what
        // opening the list does.
        f.events.clear();
        QTest::keyClick(&f.lstProcedure, Qt::Key_Down);
        QTRY_VERIFY(f.lstProcedure.view()->isVisible());
        QCOMPARE(f.events, QStringList{}); // opening the list runs nothing
        QTest::keyClick(f.lstProcedure.view(), Qt::Key_Down);
        // The list opened at row 5 and Down moved to row 6, so this picks the HP form feed, whose
        // byte is 0c.
        QTest::keyClick(f.lstProcedure.view(), Qt::Key_Return); // "HP Form Feed"
        QTRY_VERIFY(f.events.contains("send:0c"));
        if (rules == Rules::Standard) {
            QCOMPARE(f.lstProcedure.currentText(), QString("HP Form Feed"));
            // Without this the check after the second pick would pass on the byte left from the
            // first.
            f.events.clear();
            // The current index does not change on this pick, so a handler tied only to index
            // changes would miss it.
            zarvo::testing::PickInList(&f.lstProcedure, 6); // the same item again runs again
            QTRY_VERIFY(f.events.contains("send:0c"));
        } else {
            QCOMPARE(f.lstProcedure.currentText(), QString("Choose Procedure"));
            QCOMPARE(f.events.last(), QString("beep"));
        }
    }
}

// Enter on free text in the edit field must lead to the same message as picking index -1.
void ProcedureListTest::typedTextThatNamesNoItemIsAPickOfNothing() {
    Fixture f(Rules::Standard);
    f.window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&f.window));
    f.lstProcedure.lineEdit()->setText("Print it");
    auto seen = zarvo::testing::AcceptNextBox();
    int boxes = 0;
    QTest::keyClick(f.lstProcedure.lineEdit(), Qt::Key_Return);
    QTRY_VERIFY(seen->shown);
    QCOMPARE(seen->text, QString("No procedure selected"));
    // One Enter, one box: a second box would still be open now.
    QTest::qWait(100);
    // Adds 1 if a modal box is open after the wait, during which the event loop could have shown a
    // late one.
    boxes += QApplication::activeModalWidget() != nullptr;
    QCOMPARE(boxes, 0);
}

// Supplies a main() with a QApplication, which the widgets need before they can be created.
QTEST_MAIN(ProcedureListTest)
#include "tst_procedure_list.moc"
