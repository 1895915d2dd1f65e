/*
 * Builds one small dialog once and reuses it for two questions: which printer to open, or which
 * USB time-outs to set. The constructor leaves both labels without text; ShowForPick or
 * ShowForTimeouts then sets the captions, empties the boxes and shows or hides the second row
 * before handing over to ShowAndFocus. Nothing typed is checked here: after okClicked the receiver
 * reads the raw texts through TextNum1 and TextNum2.
 */
#include "frm_num.h"

#include "zarvo/gui/window_geometry.h"
#include "zarvo/qt/tool_fonts.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace zarvo::usbtester {

using gui::Make;

namespace {
const QString& kSansSerif = qt::kMsSansSerif;
}

FrmNum::FrmNum(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("FrmNum"));
    setWindowTitle(QStringLiteral("Numeric Data"));
    setModal(false);
    qt::SetToolFont(*this, kSansSerif, 8.25);
    resize(kOuterWidth, kOuterHeight);

    auto label = [this](const char* name, QRect place) {
        auto* l = Make<QLabel>(this, name, place);
        l->setAlignment(Qt::AlignRight | Qt::AlignTop);
        qt::SetToolFont(*l, kSansSerif, 8.25, true);
        return l;
    };
    auto box = [this](const char* name, QRect place) {
        auto* t = Make<QLineEdit>(this, name, place);
        qt::SetToolFont(*t, kSansSerif, 13.5);
        return t;
    };
    LblNum1 = label("LblNum1", QRect(8, 64, 137, 17));
    TxtNum1 = box("TxtNum1", QRect(160, 56, 137, 33));
    LblNum2 = label("LblNum2", QRect(8, 120, 137, 17));
    TxtNum2 = box("TxtNum2", QRect(160, 112, 137, 33));

    CmdOK = Make<QPushButton>(this, "CmdOK", QRect(48, 176, 73, 25));
    CmdOK->setText(QStringLiteral("&OK"));
    CmdOK->setDefault(true);
    CmdCancel = Make<QPushButton>(this, "CmdCancel", QRect(176, 176, 73, 25));
    CmdCancel->setText(QStringLiteral("&Cancel"));
    // Keeps Enter with OK even while Cancel has the focus; Space still presses Cancel.
    CmdCancel->setAutoDefault(false);

    connect(CmdOK, &QPushButton::clicked, this, &FrmNum::CmdOK_Click);
    connect(CmdCancel, &QPushButton::clicked, this, &QDialog::hide);

    // Each label's mnemonic goes to its box; Tab follows the layout.
    LblNum1->setBuddy(TxtNum1);
    LblNum2->setBuddy(TxtNum2);
    gui::ChainTabOrder({TxtNum1, TxtNum2, CmdOK, CmdCancel});
    for (QLabel* l : {LblNum1, LblNum2})
        l->setAccessibleDescription(QStringLiteral("Label of the box beside it"));
    CmdOK->setAccessibleDescription(QStringLiteral("Applies the numbers and closes the dialog"));
    CmdCancel->setAccessibleDescription(QStringLiteral("Closes the dialog and changes nothing"));
    qt::FollowScreenScale(*this);
}

void FrmNum::ShowForPick() {
    setWindowTitle(QStringLiteral("Pick a Printer by Device Number"));
    LblNum1->setText(QStringLiteral("&Device Number"));
    TxtNum1->setAccessibleDescription(
        QStringLiteral("The device number of the printer to open, as the scan listed it"));
    LblNum1->show();
    // An earlier time-out showing may have left "&Read Timeout" here; emptying the text also drops
    // its Alt+R.
    LblNum2->setText(QString());
    LblNum2->hide();
    TxtNum1->clear();
    TxtNum2->clear();
    TxtNum1->show();
    TxtNum2->hide();
    ShowAndFocus();
}

void FrmNum::ShowForTimeouts() {
    setWindowTitle(QStringLiteral("USB R/W Timeout - milliseconds"));
    LblNum1->setText(QStringLiteral("&Write Timeout"));
    LblNum2->setText(QStringLiteral("&Read Timeout"));
    TxtNum1->setAccessibleDescription(
        QStringLiteral("The write time-out in milliseconds; left empty, it stays"));
    TxtNum2->setAccessibleDescription(
        QStringLiteral("The read time-out in milliseconds; left empty, it stays"));
    LblNum1->show();
    LblNum2->show();
    // A number left from an earlier showing would be applied again on OK, while an empty box
    // leaves its time-out as it is.
    TxtNum1->clear();
    TxtNum2->clear();
    TxtNum1->show();
    TxtNum2->show();
    ShowAndFocus();
}

QString FrmNum::TextNum1() const {
    return TxtNum1->text();
}
QString FrmNum::TextNum2() const {
    return TxtNum2->text();
}

// The dialog is modeless and may already be open behind the main window, where show alone changes
// nothing; hence raise and activateWindow. The focus goes to TxtNum1 because both uses show that
// box.
void FrmNum::ShowAndFocus() {
    show();
    raise();
    activateWindow();
    TxtNum1->setFocus();
}

void FrmNum::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Only the first showing centres the dialog, so a place the user moved it to is kept.
    if (!placed_) {
        placed_ = true;
        gui::PlaceOuterCentred(*this, QSize(kOuterWidth, kOuterHeight));
    }
}

void FrmNum::CmdOK_Click() {
    // Hidden first, because a directly connected slot runs inside the emit and may take a while on
    // USB. The boxes keep their text while hidden, so the slot can still read it.
    hide();
    emit okClicked();
}

} // namespace zarvo::usbtester
