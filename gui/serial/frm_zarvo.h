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

#include "common/gui/message_log.h"
#include "common/gui/procedure_guard.h"
#include "common/gui/procedure_list.h"
#include "common/gui/waits.h"
#include "gui/serial/mod_support.h"
#include "gui/serial/tester_build.h"
#include "platform/qt/common_dialog.h"
#include "platform/qt/serial_control.h"

#include <QWidget>
#include <memory>

class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace zarvo::sertester {

class FrmComm;

class FrmZarvo : public QWidget {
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

    QLabel* LblCmd;
    QLineEdit* TxtCmd;
    QLabel* LblCount;
    QComboBox* LstProcedure;
    QLineEdit* TxtCount;
    QPushButton* CmdClear;
    QPushButton* CmdRead;
    QLabel* Label1;
    QLabel* Label2;
    QLineEdit* TxtBaud;
    QLineEdit* TxtParity;
    QLineEdit* TxtBits;
    QPushButton* CmdBaud;
    QPlainTextEdit* txtmsg;

    // The outer size the window is meant to have, in pixels.
    QSize OuterSize() const;

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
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
