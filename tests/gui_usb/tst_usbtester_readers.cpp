// usbtester as a screen reader hears it, through Qt's accessibility interface: every control
// of the main window and of both forms of the numeric dialog has a name (its caption, or the
// label beside it) and a description.
#include "frm_num.h"
#include "frm_zarvo.h"
#include "heard.h"
#include "scripted_double.h"
#include "zarvo_api_library.h"

#include <QTest>
#include <memory>

using namespace zarvo::usbtester;
using namespace zarvo::testing;
using zarvo::usbtester::test::ScriptedDouble;

class TestUsbtesterReaders : public QObject {
    Q_OBJECT

    ScriptedDouble lib_;
    std::unique_ptr<ZarvoApiLibrary> api_;
    std::unique_ptr<FrmZarvo> window_;

private slots:
    void initTestCase() {
        QVERIFY2(lib_.Loaded(), qPrintable(lib_.LoadError()));
        lib_.Reset();
        lib_.AddPrinters(2);
        api_ = std::make_unique<ZarvoApiLibrary>();
        window_ = std::make_unique<FrmZarvo>(*api_, QCoreApplication::applicationDirPath());
        window_->Form_Load();
        QVERIFY(QTest::qWaitForWindowExposed(window_.get()));
    }
    void cleanupTestCase() {
        window_.reset();
        api_.reset();
    }

    void mainWindowControls() {
        VerifyHeard(*window_, {"LblCmd",       "Enter String (or Ascii Decimal Value)  Here",
                               "TxtCmd",       "Enter String (or Ascii Decimal Value)  Here",
                               "LblCount",     "# of Copies",
                               "LstProcedure", "Choose Procedure",
                               "TxtCount",     "# of Copies",
                               "CmdClear",     "Clear Screen",
                               "CmdRead",      "Read Buffer",
                               "CmdPick",      "Pick A Printer",
                               "CmdScan",      "Scan for Printers",
                               "CmdTime",      "USB Timeout",
                               "CmdStatus",    "USB Status",
                               "txtmsg",       "Messages"});
    }

    void numDialogControls_data() {
        QTest::addColumn<bool>("pick");
        QTest::addColumn<QStringList>("names");
        QTest::newRow("pick") << true << QStringList{"LblNum1",       "Device Number", "TxtNum1",
                                                     "Device Number", "CmdOK",         "OK",
                                                     "CmdCancel",     "Cancel"};
        QTest::newRow("timeouts") << false << QStringList{"LblNum1",   "Write Timeout",
                                                          "TxtNum1",   "Write Timeout",
                                                          "LblNum2",   "Read Timeout",
                                                          "TxtNum2",   "Read Timeout",
                                                          "CmdOK",     "OK",
                                                          "CmdCancel", "Cancel"};
    }
    void numDialogControls() {
        QFETCH(bool, pick);
        QFETCH(QStringList, names);
        FrmNum& dialog = window_->frmNum();
        pick ? dialog.ShowForPick() : dialog.ShowForTimeouts();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        VerifyHeard(dialog, names);
        dialog.hide();
    }
};

QTEST_MAIN(TestUsbtesterReaders)
#include "tst_usbtester_readers.moc"
