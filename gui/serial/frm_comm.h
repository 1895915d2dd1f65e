// frm_comm.h - the settings dialog "Communication Rates": it gathers line settings and hands
// them back; the main window runs the baud change on them.
//
// Shown by the main window's "Change Baud" without blocking it, over the settings in force
// (Show). Its three read-only boxes hold the choice being made; the main window's boxes hold
// the settings in force. Its controls are private; tests find them by their object names
// (Label1, Label2, TxtBaud, TxtParity, TxtBits, LstBaud, LstParity, LstBits, CmdOK,
// CmdCancel).
//   load (first show, or the first show after the dialog was closed through its frame):
//               the settings in force are copied into its boxes
//   LstBaud, LstParity, LstBits: a pick of an item puts it into the box; a pick of no item
//               puts the value in force back
//   CmdOK:      okClicked with the choice in its boxes (the main window's baud change: see
//               ModSupport::ChangeBaud), then the dialog hides. Boxes that hold no line
//               settings (only before the start-up search has filled them) hand back nothing.
//   CmdCancel:  the settings in force are copied back, and the dialog hides.
// Every handler but the load takes the main window's turn: during the pause, a file send or
// a read, a pick or button here only beeps; okClicked comes inside the OK's turn.
// Closed through its frame, the choice in it is dropped; the next show loads it afresh.
#pragma once

#include "settings_boxes.h"
#include "zarvo/gui/procedure_guard.h"
#include "zarvo/line/line_settings.h"

#include <QWidget>
#include <optional>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace zarvo::sertester {

class FrmComm : public QWidget {
    Q_OBJECT
public:
    // owner: the main window, on which the dialog is centred; guard: its procedures' turn.
    FrmComm(QWidget* owner, gui::ProcedureGuard& guard);

    // Shows the dialog (and raises it) for the settings in force; nullopt: none yet.
    void Show(const std::optional<LineSettings>& inForce);

    void Form_Load();
    void LstBaud_Click(int position);
    void LstParity_Click(int position);
    void LstBits_Click(int position);
    void CmdOK_Click();
    void CmdCancel_Click();
    // Unloads the dialog: hidden, and loaded afresh at its next show.
    void Unload();

    static QSize OuterSize();

signals:
    void okClicked(const zarvo::LineSettings& chosen);

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void Pick(QComboBox* list, int position, int last, QLineEdit* box, const QString& inForce);
    void ResetLists();
    void SetUpKeysAndNames();
    SettingsBoxes Choice() const { return {TxtBaud, TxtParity, TxtBits}; }

    QWidget* owner_;
    gui::ProcedureGuard& guard_;
    std::optional<LineSettings> inForce_;
    bool loaded_ = false;

    QLabel* Label1;
    QLabel* Label2;
    QLineEdit* TxtBaud;
    QLineEdit* TxtParity;
    QLineEdit* TxtBits;
    QComboBox* LstBaud;
    QComboBox* LstParity;
    QComboBox* LstBits;
    QPushButton* CmdOK;
    QPushButton* CmdCancel;
};

} // namespace zarvo::sertester
