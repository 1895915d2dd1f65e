// The settings dialog and the baud change, over a serial line double: what is sent, the
// 1.5 s pause with both windows live but refusing a second procedure, the switch of the port,
// Cancel, and a dialog closed through its frame.
#include "frm_comm.h"
#include "tester_fixture.h"

#include <QAbstractItemView>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

using namespace zarvo::testing;
using zarvo::sertester::FrmComm;
using zarvo::sertester::TesterBuild;

namespace {
// The item is found by its text, so a test names the value it wants and not its place in the list.
// The wait at the end lets the drop-down close first, so that the next pick or click does not land
// while it is still up.
void PickFrom(QComboBox* list, const QString& item) {
    const int position = list->findText(item);
    QVERIFY(position >= 0);
    zarvo::testing::PickInList(list, position);
    QTRY_VERIFY(!list->view()->window()->isVisible());
}

// Both windows name their three boxes alike, so one helper reads either, in the order baud,
// parity, bits.
QStringList Boxes(const QWidget& window) {
    return {Find<QLineEdit>(window, "TxtBaud")->text(),
            Find<QLineEdit>(window, "TxtParity")->text(),
            Find<QLineEdit>(window, "TxtBits")->text()};
}

// The base has already run the start-up search, which ends at its first trial, 9600,E,7, and has
// emptied the record of writes. So each test starts with the port and the main boxes at 9600,E,7,
// and what it finds in state.writes was sent after that.
struct DialogFixture : TesterFixture {
    DialogFixture() : TesterFixture(TesterBuild::Current) {
        window->show();
        if (!QTest::qWaitForWindowExposed(window.get()))
            qWarning("main window not exposed");
        // The dialog is opened as a user would, by the button, and its pointer is fetched only
        // after that click.
        QTest::mouseClick(Find<QPushButton>(*window, "CmdBaud"), Qt::LeftButton);
        dialog = window->frmComm();
        // okClicked is recorded beside whatever the main window does with it, so a test can tell
        // an OK that was handed back from one that was refused.
        QObject::connect(dialog, &FrmComm::okClicked, [this](const zarvo::LineSettings& chosen) {
            handedBack << chosen.Text();
        });
    }
    QStringList MainBoxes() const { return Boxes(*window); }
    QStringList DialogBoxes() const { return Boxes(*dialog); }
    FrmComm* dialog = nullptr;
    QList<std::string> handedBack; // what each OK handed back to the main window
};
} // namespace

class FrmCommTest : public QObject {
    Q_OBJECT
private slots:
    void showsTheSettingsInForce();
    void baudChangeSendsPausesThenSwitches();
    void okWithoutPicksResendsTheSettingsInForce();
    void pickOfNoItemPutsTheMainValueBack();
    void cancelLeavesEverything();
    void closedThroughItsFrameLoadsAfresh();
    void clickDuringThePauseIsRefused_data();
    void clickDuringThePauseIsRefused();
    void mainWindowCloseUnloadsTheDialog();
    void refusedSettingsAreTold();
    void typingInAListSetsNothing();
};

void FrmCommTest::showsTheSettingsInForce() {
    DialogFixture f;
    QVERIFY(f.dialog);
    QVERIFY(f.dialog->isVisible());
    QVERIFY(!f.dialog->isModal());
    QCOMPARE(f.dialog->windowTitle(), QString("Communication Rates"));
    QCOMPARE(f.DialogBoxes(), (QStringList{"9600", "E", "7"}));
    QCOMPARE(Find<QComboBox>(*f.dialog, "LstBaud")->currentText(), QString("Baud Rate"));
    QCOMPARE(Find<QComboBox>(*f.dialog, "LstParity")->currentText(), QString("Parity"));
    QCOMPARE(Find<QComboBox>(*f.dialog, "LstBits")->currentText(), QString("Data Bits"));
    // The main window stays usable while the dialog shows.
    Find<QLineEdit>(*f.window, "TxtCmd")->setText("x");
    // With "x" in TxtCmd this pick sends it, which shows that a procedure of the main window runs
    // while the dialog is up. The bytes are compared joined, so the number of writes does not
    // matter.
    f.PickWithMouse(2);
    QTRY_COMPARE(f.state.AllWritten(), QByteArray("x"));
}

// The order matters to a printer: it can read the command only at the settings it still runs at,
// so the port may switch only after the command is out and the pause is over.
void FrmCommTest::baudChangeSendsPausesThenSwitches() {
    DialogFixture f;
    PickFrom(Find<QComboBox>(*f.dialog, "LstBaud"), "19200");
    PickFrom(Find<QComboBox>(*f.dialog, "LstParity"), "N");
    PickFrom(Find<QComboBox>(*f.dialog, "LstBits"), "8");
    QCOMPARE(f.DialogBoxes(), (QStringList{"19200", "N", "8"}));
    QCOMPARE(f.MainBoxes(), (QStringList{"9600", "E", "7"})); // not yet

    QString portDuringPause;
    QElapsedTimer clock;
    // This fires 1.2 s into the 1.5 s pause, and only if the OK handler keeps the event loop
    // running while it waits. A handler that blocked would leave portDuringPause empty and fail
    // the comparison below.
    QTimer::singleShot(1200, [&] { portDuringPause = f.state.Settings(); });
    clock.start();
    QTest::mouseClick(Find<QPushButton>(*f.dialog, "CmdOK"), Qt::LeftButton);
    const qint64 took = clock.elapsed();

    QCOMPARE(f.state.writes, (QList<QByteArray>{"<br19200,N,8>"}));
    QCOMPARE(f.state.settingsAtWrite.first(), QString("9600,E,7")); // at the old settings
    QCOMPARE(portDuringPause, QString("9600,E,7"));
    // The lower bound gives the 1500 ms pause 20 ms of timer slack; the upper one leaves room for
    // a slow machine.
    QVERIFY2(took >= 1480 && took < 4000, qPrintable(QString::number(took)));
    QCOMPARE(f.state.Settings(), QString("19200,N,8"));
    QCOMPARE(QString::fromStdString(f.window->ComPort().Settings().Text()),
             QString("19200,N,8")); // one stop bit: no ",2"
    QCOMPARE(f.MainBoxes(), (QStringList{"19200", "N", "8"}));
    QVERIFY(!f.dialog->isVisible());
    QCOMPARE(f.window->messageLog().Text(), QString());
    QCOMPARE(f.handedBack, (QList<std::string>{"19200,N,8"}));
}

// An OK with nothing picked is still a full change: the command goes out with the values in force
// and the pause is kept, though the port ends where it began.
void FrmCommTest::okWithoutPicksResendsTheSettingsInForce() {
    DialogFixture f;
    QElapsedTimer clock;
    clock.start();
    f.dialog->CmdOK_Click();
    QVERIFY(clock.elapsed() >= 1480);
    QCOMPARE(f.state.writes, (QList<QByteArray>{"<br9600,E,7>"}));
    QCOMPARE(f.state.Settings(), QString("9600,E,7"));
}

// The handlers are called directly, since a mouse cannot pick position -1. The baud box first
// holds a picked 2400, so the 9600 after the call can only be the main window's value; parity and
// bits were not picked before and must still show E and 7.
void FrmCommTest::pickOfNoItemPutsTheMainValueBack() {
    DialogFixture f;
    PickFrom(Find<QComboBox>(*f.dialog, "LstBaud"), "2400");
    QCOMPARE(Find<QLineEdit>(*f.dialog, "TxtBaud")->text(), QString("2400"));
    f.dialog->LstBaud_Click(-1);
    QCOMPARE(Find<QLineEdit>(*f.dialog, "TxtBaud")->text(), QString("9600"));
    f.dialog->LstParity_Click(3);
    QCOMPARE(Find<QLineEdit>(*f.dialog, "TxtParity")->text(), QString("E"));
    f.dialog->LstBits_Click(0);
    QCOMPARE(Find<QLineEdit>(*f.dialog, "TxtBits")->text(), QString("7"));
}

void FrmCommTest::cancelLeavesEverything() {
    DialogFixture f;
    PickFrom(Find<QComboBox>(*f.dialog, "LstBaud"), "115200");
    PickFrom(Find<QComboBox>(*f.dialog, "LstParity"), "O");
    QTest::mouseClick(Find<QPushButton>(*f.dialog, "CmdCancel"), Qt::LeftButton);
    QVERIFY(!f.dialog->isVisible());
    QCOMPARE(f.MainBoxes(), (QStringList{"9600", "E", "7"}));
    QCOMPARE(f.state.writes.size(), 0);
    QCOMPARE(f.state.Settings(), QString("9600,E,7"));
    QVERIFY(f.handedBack.isEmpty());
    QTest::mouseClick(Find<QPushButton>(*f.window, "CmdBaud"), Qt::LeftButton);
    // The same object comes back, yet its boxes are filled again from the main window: the dropped
    // picks 115200 and O are gone.
    QCOMPARE(f.window->frmComm(), f.dialog); // hidden, not discarded
    QCOMPARE(f.DialogBoxes(), (QStringList{"9600", "E", "7"}));
}

void FrmCommTest::closedThroughItsFrameLoadsAfresh() {
    DialogFixture f;
    PickFrom(Find<QComboBox>(*f.dialog, "LstBaud"), "4800");
    f.dialog->close();
    QVERIFY(!f.dialog->isVisible());
    // Only the main window's box changes here, not the port, so the 2400 seen below shows that the
    // dialog reads the boxes when it opens.
    Find<QLineEdit>(*f.window, "TxtBaud")
        ->setText("2400"); // the settings in force changed meanwhile
    QTest::mouseClick(Find<QPushButton>(*f.window, "CmdBaud"), Qt::LeftButton);
    // The dialog is asked for again through the window, so the check does not depend on f.dialog
    // still being the current one after the close.
    QCOMPARE(Find<QLineEdit>(*f.window->frmComm(), "TxtBaud")->text(), QString("2400"));
    QCOMPARE(Find<QComboBox>(*f.window->frmComm(), "LstBaud")->currentText(), QString("Baud Rate"));
}

// Each row names the control to click. The two lists need a pick and have branches of their own; a
// button is looked for in the dialog first and then in the main window, so CmdOK and CmdCancel are
// the dialog's.
void FrmCommTest::clickDuringThePauseIsRefused_data() {
    QTest::addColumn<QString>("control");
    QTest::newRow("Read Buffer") << "CmdRead";
    QTest::newRow("a second OK") << "CmdOK";
    QTest::newRow("Cancel") << "CmdCancel";
    QTest::newRow("Change Baud") << "CmdBaud";
    QTest::newRow("a baud pick") << "LstBaud";
    QTest::newRow("a procedure pick") << "LstProcedure";
}

void FrmCommTest::clickDuringThePauseIsRefused() {
    // The pause keeps both windows live, but no second procedure may start inside it: the
    // click only beeps; nothing is sent or logged, and the change ends as it began.
    QFETCH(QString, control);
    DialogFixture f;
    PickFrom(Find<QComboBox>(*f.dialog, "LstBaud"), "19200");
    PickFrom(Find<QComboBox>(*f.dialog, "LstParity"), "N");
    PickFrom(Find<QComboBox>(*f.dialog, "LstBits"), "8");
    // With text here, a procedure pick that was let through would send "x" and show up in the
    // writes.
    Find<QLineEdit>(*f.window, "TxtCmd")->setText("x");
    bool clicked = false;
    // At 300 ms the click falls well inside the 1.5 s pause, after the command has been sent.
    QTimer::singleShot(300, [&] {
        // A waiting byte makes the empty log below mean something: a Read Buffer that was let
        // through would list it. It must also outlast the change, for the last click of the test
        // to read it.
        f.state.input = "K";
        if (control == "LstBaud")
            PickInList(Find<QComboBox>(*f.dialog, "LstBaud"),
                       Find<QComboBox>(*f.dialog, "LstBaud")->findText("2400"));
        else if (control == "LstProcedure")
            PickInList(Find<QComboBox>(*f.window, "LstProcedure"), 2);
        else if (auto* inDialog = f.dialog->findChild<QPushButton*>(control))
            QTest::mouseClick(inDialog, Qt::LeftButton);
        else
            QTest::mouseClick(f.window->findChild<QPushButton*>(control), Qt::LeftButton);
        clicked = true;
    });
    QElapsedTimer clock;
    clock.start();
    QTest::mouseClick(Find<QPushButton>(*f.dialog, "CmdOK"), Qt::LeftButton);
    const qint64 took = clock.elapsed();
    // Without this the other checks could pass with no click ever made during the pause.
    QVERIFY(clicked);
    QVERIFY2(took >= 1450, qPrintable(QString::number(took)));
    QCOMPARE(f.beeps, 1);
    QCOMPARE(f.handedBack, (QList<std::string>{"19200,N,8"})); // a refused OK hands back nothing
    QCOMPARE(f.state.writes, (QList<QByteArray>{"<br19200,N,8>"}));
    QCOMPARE(f.window->messageLog().Text(), QString());
    QCOMPARE(f.MainBoxes(), (QStringList{"19200", "N", "8"}));
    QCOMPARE(f.state.Settings(), QString("19200,N,8"));
    QVERIFY(!f.dialog->isVisible());
    // Once the change has ended, the same click runs again.
    QTest::mouseClick(Find<QPushButton>(*f.window, "CmdRead"), Qt::LeftButton);
    // 75 is the decimal code of "K", the byte put in at 300 ms.
    QVERIFY(f.window->messageLog().Text().contains("Byte #1\t75 \tK"));
}

// The dialog is left with a pick not yet confirmed, which must not keep either window open.
void FrmCommTest::mainWindowCloseUnloadsTheDialog() {
    DialogFixture f;
    PickFrom(Find<QComboBox>(*f.dialog, "LstBaud"), "1200");
    f.window->close();
    QVERIFY(!f.dialog->isVisible());
    QVERIFY(!f.window->isVisible());
}

void FrmCommTest::refusedSettingsAreTold() {
    // A line that cannot run parity or 7 data bits (a pseudo-terminal) takes the rest; the
    // change says in one line what it could not set.
    DialogFixture f;
    // Set only now, after the fixture's search has brought the line to E,7. The double then
    // refuses any parity but N and any width but 8, even the values it already has.
    f.state.refuseParityAndSeven = true;
    PickFrom(Find<QComboBox>(*f.dialog, "LstBaud"), "2400");
    PickFrom(Find<QComboBox>(*f.dialog, "LstParity"), "E");
    PickFrom(Find<QComboBox>(*f.dialog, "LstBits"), "7");
    f.dialog->CmdOK_Click();
    QCOMPARE(f.window->messageLog().Text(),
             "COM1: cannot configure " + f.window->ComPort().DevicePath() +
                 ": Operation not supported (7 data bits, parity E)\r\n");
    // E,7 is what the search left on the line, not what the dialog set: both calls were refused
    // and the double kept its old values.
    QCOMPARE(f.state.Settings(), QString("2400,E,7")); // the baud changed; the rest stayed
    QVERIFY(f.window->ComPort().PortOpen());
}

void FrmCommTest::typingInAListSetsNothing() {
    // "5" typed into the baud list and Tab: no completion to 57600, no pick.
    DialogFixture f;
    f.dialog->activateWindow();
    // Key focus goes to a widget only in the active window, so the focus and the keys below have
    // to wait for it.
    QVERIFY(QTest::qWaitForWindowActive(f.dialog));
    Find<QComboBox>(*f.dialog, "LstBaud")->setFocus();
    // Selecting the text makes the typed "5" replace "Baud Rate" instead of being added to it.
    Find<QComboBox>(*f.dialog, "LstBaud")->lineEdit()->selectAll();
    QTest::keyClicks(Find<QComboBox>(*f.dialog, "LstBaud"), "5");
    QTest::keyClick(Find<QComboBox>(*f.dialog, "LstBaud"), Qt::Key_Tab);
    // Leaving the field is when an editable list would settle on an item, so the text and the
    // boxes are checked only once the focus has gone.
    QTRY_VERIFY(!Find<QComboBox>(*f.dialog, "LstBaud")->hasFocus());
    QCOMPARE(Find<QComboBox>(*f.dialog, "LstBaud")->currentText(), QString("5"));
    QCOMPARE(f.DialogBoxes(), (QStringList{"9600", "E", "7"}));
}

QTEST_MAIN(FrmCommTest)
#include "tst_frm_comm.moc"
