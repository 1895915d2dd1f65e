// The serial testers as a screen reader hears them, through Qt's accessibility interface:
// every control has a name (its caption, or the label beside it) and a description, in both
// builds' main windows and in the settings dialog.
#include "frm_comm.h"
#include "heard.h"
#include "tester_fixture.h"

using namespace zarvo::testing;
using zarvo::sertester::TesterBuild;
Q_DECLARE_METATYPE(zarvo::sertester::TesterBuild)

namespace {

const QStringList kMainNames = {"LblCmd",       "Enter String (or Ascii Decimal Value)  Here",
                                "TxtCmd",       "Enter String (or Ascii Decimal Value)  Here",
                                "LblCount",     "# of File Copies",
                                "LstProcedure", "Choose Procedure",
                                "TxtCount",     "# of File Copies",
                                "CmdClear",     "Clear Screen",
                                "CmdRead",      "Read Buffer",
                                "Label1",       " Current",
                                "Label2",       "Baud          Parity  #DB",
                                "TxtBaud",      "Current Baud",
                                "TxtParity",    "Current Parity",
                                "TxtBits",      "Current #DB",
                                "CmdBaud",      "Change Baud",
                                "txtmsg",       "Messages"};

const QStringList kDialogNames = {
    "Label1",    "    Current",  "Label2",    "Baud          Parity             #DB",
    "TxtBaud",   "Current Baud", "TxtParity", "Current Parity",
    "TxtBits",   "Current #DB",  "LstBaud",   "Baud Rate",
    "LstParity", "Parity",       "LstBits",   "Data Bits",
    "CmdOK",     "OK",           "CmdCancel", "Cancel"};

} // namespace

class SertesterReadersTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() {
        qputenv("ZARVO_COM1", "/nonexistent/com1");
        qputenv("ZARVO_COM2", "/nonexistent/com2");
    }

    void mainWindowControls_data() {
        QTest::addColumn<TesterBuild>("build");
        QTest::newRow("sertester2") << TesterBuild::Current;
        QTest::newRow("sertester1") << TesterBuild::Older;
    }
    void mainWindowControls() {
        QFETCH(TesterBuild, build);
        TesterFixture f(build);
        f.window->show();
        QVERIFY(QTest::qWaitForWindowExposed(f.window.get()));
        VerifyHeard(*f.window, kMainNames);
        // The list keeps its name when it shows a picked procedure.
        f.window->procedureList().LstProcedure_Click(5);
        QCOMPARE(Heard(Find<QWidget>(*f.window, "LstProcedure"), QAccessible::Name),
                 QString("Choose Procedure"));
        // The descriptions the tool tips do not give.
        QCOMPARE(Heard(Find<QWidget>(*f.window, "TxtParity"), QAccessible::Description),
                 QString("The parity in force: N none, E even, O odd"));
        QCOMPARE(Heard(Find<QWidget>(*f.window, "TxtCmd"), QAccessible::Description),
                 QString("Enter string here and then select Send String, below."));
    }

    void settingsDialogControls() {
        TesterFixture f(TesterBuild::Current);
        f.window->show();
        f.window->CmdBaud_Click();
        QVERIFY(QTest::qWaitForWindowExposed(f.window->frmComm()));
        VerifyHeard(*f.window->frmComm(), kDialogNames);
        QCOMPARE(Heard(Find<QWidget>(*f.window->frmComm(), "TxtBaud"), QAccessible::Description),
                 QString("The baud chosen"));
    }
};

QTEST_MAIN(SertesterReadersTest)
#include "tst_sertester_readers.moc"
