// frm_zarvo.h - the serial tester's main window.
//
// Controls, private to the window; tests and tools find them by their object names:
//   LblCmd, TxtCmd, LblCount, LstProcedure, TxtCount, CmdClear ("Clear Screen"),
//   CmdRead ("Read Buffer"), Label1, Label2, TxtBaud, TxtParity, TxtBits (read-only: the
//   line settings in force), CmdBaud ("Change Baud"), txtmsg (the MessageLog), and the
//   invisible Timer1 (the waits) and CommonDialog1 (the file-open dialog of "Send File").
// Geometry is given in twips at 15 twips a pixel; the window is centred on the screen when
// first shown; its fonts are drawn at its screen's scale (zarvo/qt/tool_fonts.h). The settings
// dialog hands its choice back through FrmComm::okClicked, and the window runs the baud change
// (ModSupport::ChangeBaud) on it.
// Keys: typing starts in TxtCmd; Tab follows the layout; Alt+E, Alt+F, Alt+U, Alt+P go to the
// boxes their labels name, Alt+C, Alt+R, Alt+B click the buttons. Screen readers hear each
// control by its caption or the label beside it, in the order of the layout.
//
// Form_Load() runs InitComm and then FindBaud; call it once before the window is shown
// (main.cpp does). Every handler but Clear Screen takes the window's turn (procedure_guard.h):
// a click while another procedure runs (a read's wait, a file send, the baud change's pause,
// the start-up search) only beeps. TxtCmd takes a text of any length. Closing the window hides the
// settings dialog first; the port closes with the window's serial control.
#pragma once

#include "mod_support.h"
#include "settings_boxes.h"
#include "tester_build.h"
#include "zarvo/gui/message_log.h"
#include "zarvo/gui/procedure_guard.h"
#include "zarvo/gui/procedure_list.h"
#include "zarvo/gui/waits.h"
#include "zarvo/line/line_settings.h"
#include "zarvo/qt/common_dialog.h"
#include "zarvo/qt/serial_control.h"

#include <QWidget>
#include <memory>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace zarvo::sertester {

class FrmComm;

class FrmZarvo : public QWidget, private SupportView {
    Q_OBJECT
public:
    // line: the serial line behind the port (the system's when null).
    explicit FrmZarvo(TesterBuild build, std::unique_ptr<qt::SerialLine> line = nullptr);
    ~FrmZarvo() override;

    void Form_Load();

    void CmdRead_Click();
    void CmdClear_Click();
    void CmdBaud_Click();

    TesterBuild build() const { return build_; }
    ModSupport& modSupport() { return *mod_; }
    gui::MessageLog& messageLog() { return log_; }
    gui::ProcedureList& procedureList() { return *procedures_; }
    gui::Waits& waits() { return waits_; }
    // One procedure of the window at a time (procedure_guard.h); the dialog shares it.
    gui::ProcedureGuard& guard() { return guard_; }
    qt::SerialControl& ComPort() { return comPort_; }
    qt::CommonDialog& CommonDialog1() { return commonDialog_; }
    // The settings dialog; null until "Change Baud" first shows it.
    FrmComm* frmComm() const { return frmComm_; }

    // The outer size the window is meant to have, in pixels.
    QSize OuterSize() const;

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void AddMessage(const QString& text) override;
    void ShowSettingsInForce(const LineSettings& settings) override;
    void SetUpKeysAndNames();
    void FrmComm_OK(const LineSettings& chosen);
    SettingsBoxes SettingsInForce() const { return {TxtBaud, TxtParity, TxtBits}; }

    TesterBuild build_;
    gui::ProcedureGuard guard_;
    qt::SerialControl comPort_;
    gui::Waits waits_;
    gui::LogView* txtmsg; // made first: log_ is made over it
    gui::MessageLog log_;
    QLabel* LblCmd = nullptr;
    QLineEdit* TxtCmd = nullptr;
    QLabel* LblCount = nullptr;
    QComboBox* LstProcedure = nullptr;
    QLineEdit* TxtCount = nullptr;
    QPushButton* CmdClear = nullptr;
    QPushButton* CmdRead = nullptr;
    QLabel* Label1 = nullptr;
    QLabel* Label2 = nullptr;
    QLineEdit* TxtBaud = nullptr;
    QLineEdit* TxtParity = nullptr;
    QLineEdit* TxtBits = nullptr;
    QPushButton* CmdBaud = nullptr;
    qt::CommonDialog commonDialog_;
    std::unique_ptr<ModSupport> mod_;
    gui::ProcedureList* procedures_ = nullptr;
    FrmComm* frmComm_ = nullptr;
    bool shownBefore_ = false;
};

} // namespace zarvo::sertester
