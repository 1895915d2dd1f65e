// frm_zarvo.h - the serial tester's main window.
//
// Controls (named as the objects are, for tests and tools that look them up):
//   LblCmd, TxtCmd, LblCount, LstProcedure, TxtCount, CmdClear ("Clear Screen"),
//   CmdRead ("Read Buffer"), Label1, Label2, TxtBaud, TxtParity, TxtBits (read-only: the
//   line settings in force), CmdBaud ("Change Baud"), txtmsg (the MessageLog), and the
//   invisible Timer1 (the waits) and CommonDialog1 (the file-open dialog of "Send File").
// Geometry is given in twips at 15 twips a pixel; the window is centred on the screen when
// first shown.
//
// Form_Load() runs InitComm and then FindBaud; call it once before the window is shown
// (main.cpp does). Every handler but Clear Screen takes the window's turn (procedure_guard.h):
// a click while another procedure runs (a read's wait, a file send, the baud change's pause,
// the start-up search) only beeps. TxtCmd takes a text of any length. Closing the window hides the
// settings dialog first; the port closes with the window's serial control.
#pragma once

#include "mod_support.h"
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
#include <optional>

class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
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

    // The controls, for the settings dialog and for tests.
    QLabel* LblCmd() const { return lblCmd_; }
    QLineEdit* TxtCmd() const { return txtCmd_; }
    QLabel* LblCount() const { return lblCount_; }
    QComboBox* LstProcedure() const { return lstProcedure_; }
    QLineEdit* TxtCount() const { return txtCount_; }
    QPushButton* CmdClear() const { return cmdClear_; }
    QPushButton* CmdRead() const { return cmdRead_; }
    QLabel* Label2() const { return label2_; }
    QLineEdit* TxtBaud() const { return txtBaud_; }
    QLineEdit* TxtParity() const { return txtParity_; }
    QLineEdit* TxtBits() const { return txtBits_; }
    QPushButton* CmdBaud() const { return cmdBaud_; }
    QPlainTextEdit* txtmsg() const { return txtmsg_; }
    // The line settings TxtBaud, TxtParity and TxtBits show, with one stop bit; nullopt
    // when the boxes hold no such settings.
    std::optional<LineSettings> SettingsInForce() const;

    // The outer size the window is meant to have, in pixels.
    QSize OuterSize() const;

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void AddMessage(const QString& text) override;
    void ShowSettingsInForce(const LineSettings& settings) override;

    // Declared before log_, which is made over txtmsg_.
    QLabel* lblCmd_ = nullptr;
    QLineEdit* txtCmd_ = nullptr;
    QLabel* lblCount_ = nullptr;
    QComboBox* lstProcedure_ = nullptr;
    QLineEdit* txtCount_ = nullptr;
    QPushButton* cmdClear_ = nullptr;
    QPushButton* cmdRead_ = nullptr;
    QLabel* label1_ = nullptr;
    QLabel* label2_ = nullptr;
    QLineEdit* txtBaud_ = nullptr;
    QLineEdit* txtParity_ = nullptr;
    QLineEdit* txtBits_ = nullptr;
    QPushButton* cmdBaud_ = nullptr;
    QPlainTextEdit* txtmsg_ = nullptr;
    TesterBuild build_;
    gui::ProcedureGuard guard_;
    qt::SerialControl comPort_;
    gui::Waits waits_;
    gui::MessageLog log_;
    qt::CommonDialog commonDialog_;
    std::unique_ptr<ModSupport> mod_;
    gui::ProcedureList* procedures_ = nullptr;
    FrmComm* frmComm_ = nullptr;
    bool shownBefore_ = false;
};

} // namespace zarvo::sertester
