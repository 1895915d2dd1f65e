// frm_comm.h - the settings dialog "Communication Rates" and the printer baud change.
//
// Shown by the main window's "Change Baud" without blocking it. Its three read-only boxes
// hold the choice being made; the main window's boxes hold the settings in force.
//   load (first show, or the first show after the dialog was closed through its frame):
//               the main window's TxtBaud, TxtBits, TxtParity are copied into its boxes
//   LstBaud, LstParity, LstBits: a pick of an item puts it into the box; a pick of no item
//               puts the main window's value back
//   CmdOK:      the baud change: the choice goes into the main window's boxes, the printer
//               is sent "<br" baud "," parity "," bits ">" at the old settings, Pause(1.5)
//               (both windows stay live), then the port takes the main boxes' settings,
//               with one stop bit, and the dialog hides. Nothing is logged or checked.
// Every handler but the load takes the main window's turn: during the pause, a file send or
// a read, a pick or button here only beeps.
//   CmdCancel:  the main window's boxes are copied back, and the dialog hides.
// Closed through its frame, the choice in it is dropped; the next show loads it afresh.
#pragma once

#include <QWidget>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace zarvo::sertester {

class FrmZarvo;

class FrmComm : public QWidget {
    Q_OBJECT
public:
    explicit FrmComm(FrmZarvo* owner);

    void Form_Load();
    void LstBaud_Click(int position);
    void LstParity_Click(int position);
    void LstBits_Click(int position);
    void CmdOK_Click();
    void CmdCancel_Click();
    // Unloads the dialog: hidden, and loaded afresh at its next show.
    void Unload();

    static QSize OuterSize();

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

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void Pick(QComboBox* list, int position, int last, QLineEdit* box, QLineEdit* mainBox);
    void ResetLists();

    FrmZarvo* owner_;
    bool loaded_ = false;
};

} // namespace zarvo::sertester
