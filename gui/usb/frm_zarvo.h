// frm_zarvo.h - FrmZarvo, the main window of usbtester.
//
// The window holds the controls, routes their events to the procedures of ModSupport and
// shows what they report. Form_Load runs the start-up (InitUsb, the first scan, which shows
// the window, and opening the first printer); closing the window closes the printer and the
// numeric dialog. Every handler but Clear Screen takes the window's turn
// (procedure_guard.h): one that comes while another runs only beeps. TxtCmd takes a text of
// any length. The controls are private; tests find them by their object names.
// Keys: typing starts in TxtCmd; Tab follows the layout; Alt+E and Alt+O go to the boxes
// their labels name, Alt+C, Alt+R, Alt+P, Alt+S, Alt+T, Alt+U click the buttons. Screen
// readers hear each control by its caption or the label beside it, in the order of the
// layout. Its fonts are drawn at its screen's scale (zarvo/qt/tool_fonts.h).
#pragma once

#include "mod_support.h"
#include "zarvo/gui/message_log.h"
#include "zarvo/gui/procedure_guard.h"
#include "zarvo/qt/common_dialog.h"

#include <QString>
#include <QWidget>
#include <memory>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace zarvo::gui {
class ProcedureList;
}

namespace zarvo::usbtester {

class FrmNum;

class FrmZarvo final : public QWidget, private SupportView {
    Q_OBJECT
public:
    static constexpr int kOuterWidth = 696;
    static constexpr int kOuterHeight = 414;

    // programFolder: the folder of the executable, where the test files are found.
    FrmZarvo(UsbApi& api, QString programFolder, QWidget* parent = nullptr);
    ~FrmZarvo() override;

    void Form_Load();

    ModSupport& support() { return support_; }
    gui::MessageLog& log() { return log_; }
    gui::ProcedureList& procedures() { return *procedures_; }
    FrmNum& frmNum() { return *frmNum_; }
    gui::ProcedureGuard& guard() { return guard_; }

protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void AddMessage(const QString& text) override;
    void EnablePick() override;
    void ShowMainWindow() override;
    void ShowDownloadFileBox(const QString& errorDescription) override;

    void SetUpKeysAndNames();
    void InitUsb();
    void Form_Unload();
    void CmdRead_Click();
    void CmdClear_Click();
    void CmdPick_Click();
    void CmdScan_Click();
    void CmdTime_Click();
    void CmdStatus_Click();
    void FrmNum_OK();

    QString programFolder_;
    ModSupport support_;
    gui::ProcedureGuard guard_;
    bool placed_ = false;

    gui::LogView* txtmsg; // made first: log_ is made over it
    gui::MessageLog log_;
    QLabel* LblCmd;
    QLineEdit* TxtCmd;
    QLabel* LblCount;
    QComboBox* LstProcedure;
    QLineEdit* TxtCount;
    QPushButton* CmdClear;
    QPushButton* CmdRead;
    QPushButton* CmdPick;
    QPushButton* CmdScan;
    QPushButton* CmdTime;
    QPushButton* CmdStatus;
    FrmNum* frmNum_;
    qt::CommonDialog CommonDialog1;
    gui::ProcedureList* procedures_;
};

} // namespace zarvo::usbtester
