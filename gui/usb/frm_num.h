// frm_num.h - FrmNum, the small dialog that takes a device number or two time-outs.
//
// It keeps no state of its own: before each showing the caller sets its caption, labels and
// boxes (ShowForPick, ShowForTimeouts). It does not block the main window. OK hides it and
// emits okClicked; Cancel, Escape and closing its window only hide it.
#pragma once

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;

namespace zarvo::usbtester {

class FrmNum final : public QDialog {
    Q_OBJECT
public:
    static constexpr int kOuterWidth = 312;
    static constexpr int kOuterHeight = 213;

    explicit FrmNum(QWidget* parent = nullptr);

    // "Pick a Printer by Device Number": one box, "Device Number".
    void ShowForPick();
    // "USB R/W Timeout - milliseconds": "Write Timeout" and "Read Timeout".
    void ShowForTimeouts();

    QString TextNum1() const;
    QString TextNum2() const;

signals:
    void okClicked();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void ShowAndFocus();
    void CmdOK_Click();

    QLabel* LblNum1;
    QLineEdit* TxtNum1;
    QLabel* LblNum2;
    QLineEdit* TxtNum2;
    QPushButton* CmdOK;
    QPushButton* CmdCancel;
    bool placed_ = false;
};

} // namespace zarvo::usbtester
