/*
 * Lays out the tester's main window and ties its buttons to ModSupport, which does the USB work
 * and reports back through the SupportView methods implemented here, mostly as log lines. The
 * numeric dialog works in two steps: CmdPick_Click or CmdTime_Click shows it and records the
 * question in numDialogMode, and FrmNum_OK later uses that mode to decide what the typed texts
 * mean. The constructor neither scans nor opens a printer; Form_Load has to be called for that.
 */
#include "frm_zarvo.h"

#include "frm_num.h"
#include "zarvo/gui/choose_file.h"
#include "zarvo/gui/control_paint.h"
#include "zarvo/gui/log_view.h"
#include "zarvo/gui/procedure_list.h"
#include "zarvo/gui/shared_controls.h"
#include "zarvo/gui/window_geometry.h"
#include "zarvo/qt/beep.h"
#include "zarvo/qt/tool_fonts.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <limits>

namespace zarvo::usbtester {

using gui::Make;

namespace {

const QString& kComic = qt::kComicSansMs;
const QString& kSansSerif = qt::kMsSansSerif;
const QColor kLightBlue(192, 192, 255);

} // namespace

// support_ gets *this as its view while the window is still under construction. That works because
// the ModSupport constructor only stores the reference; a call to the view from there would reach
// controls that do not exist yet. The programFolder parameter is moved from, so the body uses
// programFolder_.
FrmZarvo::FrmZarvo(UsbApi& api, QString programFolder, QWidget* parent)
    : QWidget(parent), programFolder_(std::move(programFolder)), support_(api, *this),
      guard_([] { qt::Beep(); }),
      txtmsg(Make<gui::LogView>(this, "txtmsg", QRect(8, 168, 681, 233))), log_(txtmsg) {
    setObjectName(QStringLiteral("FrmZarvo"));
    setWindowTitle(QStringLiteral("Zarvo Systems USB Printer Test Tool V 3.0"));
    qt::SetToolFont(*this, kComic, 8.25);
    gui::PaintBackground(*this, QPalette::Window, kLightBlue);
    resize(kOuterWidth, kOuterHeight);

    LblCmd = Make<QLabel>(this, "LblCmd", QRect(8, 16, 265, 17));
    LblCmd->setText(QStringLiteral("&Enter String (or Ascii Decimal Value)  Here"));
    qt::SetToolFont(*LblCmd, kComic, 9.75);
    gui::PaintBackground(*LblCmd, QPalette::Window, Qt::white);

    TxtCmd = Make<QLineEdit>(this, "TxtCmd", QRect(8, 32, 665, 33));
    qt::SetToolFont(*TxtCmd, kSansSerif, 13.5);
    TxtCmd->setToolTip(
        QStringLiteral("Enter string or ASCII # here and then choose procedure below."));
    // QLineEdit otherwise cuts its text at 32767 characters.
    TxtCmd->setMaxLength(std::numeric_limits<int>::max()); // a pasted text goes out whole

    LblCount = Make<QLabel>(this, "LblCount", QRect(320, 72, 97, 17));
    LblCount->setText(QStringLiteral("# &of Copies"));
    LblCount->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    qt::SetToolFont(*LblCount, kComic, 9.75);
    gui::PaintBackground(*LblCount, QPalette::Window, Qt::white);

    LstProcedure = Make<QComboBox>(this, "LstProcedure", QRect(8, 88, 297, 34));
    // Editable here, so that its edit field takes its place in the Tab order with it.
    LstProcedure->setEditable(true);
    // Without this, pressing Enter in the edit field would add the typed text to the list as a new
    // entry.
    LstProcedure->setInsertPolicy(QComboBox::NoInsert);
    qt::SetToolFont(*LstProcedure, kComic, 14.25);
    LstProcedure->setToolTip(QStringLiteral("Pick an example procedure from this list"));

    TxtCount = Make<QLineEdit>(this, "TxtCount", QRect(320, 88, 97, 31));
    TxtCount->setText(QStringLiteral("1"));
    qt::SetToolFont(*TxtCount, kSansSerif, 13.5);
    TxtCount->setToolTip(QStringLiteral("Enter # of copies here and then select Procedure"));
    gui::PaintBackground(*TxtCount, QPalette::Base, Qt::white);

    CmdClear = Make<QPushButton>(this, "CmdClear", QRect(440, 88, 89, 33));
    CmdClear->setText(QStringLiteral("&Clear Screen"));
    CmdClear->setToolTip(QStringLiteral("Clear out messages"));

    CmdRead = Make<QPushButton>(this, "CmdRead", QRect(552, 88, 89, 33));
    CmdRead->setText(QStringLiteral("&Read Buffer"));
    CmdRead->setToolTip(QStringLiteral("Click here to read the printer buffer."));

    CmdPick = Make<QPushButton>(this, "CmdPick", QRect(216, 128, 89, 33));
    CmdPick->setText(QStringLiteral("&Pick A Printer"));
    // Stays disabled until a scan finds more than one printer, when RefreshPrinterList calls
    // EnablePick.
    CmdPick->setEnabled(false);

    CmdScan = Make<QPushButton>(this, "CmdScan", QRect(328, 128, 89, 33));
    CmdScan->setText(QStringLiteral("&Scan for Printers"));

    CmdTime = Make<QPushButton>(this, "CmdTime", QRect(440, 128, 89, 33));
    CmdTime->setText(QStringLiteral("USB &Timeout"));
    CmdTime->setToolTip(QStringLiteral("Set USB R/W timeout period"));
    qt::SetToolFont(*CmdTime, kComic, 6.75, true);

    CmdStatus = Make<QPushButton>(this, "CmdStatus", QRect(552, 128, 89, 33));
    CmdStatus->setText(QStringLiteral("&USB Status"));
    CmdStatus->setToolTip(QStringLiteral("Check USB Interface Status"));
    qt::SetToolFont(*CmdStatus, kComic, 6.75, true);

    txtmsg->setToolTip(QStringLiteral("Messages are displayed here"));

    frmNum_ = new FrmNum(this);

    // The list runs its procedures through this tool's sends.
    gui::ProcedureLink link;
    // The names cross over: sendString carries finished bytes and goes to SendBytes, whose answer
    // is dropped, while sendText carries text that SendString first converts to the code page. Of
    // the three sends only sendFile hands its answer back.
    link.sendString = [this](const QByteArray& bytes) { support_.SendBytes(bytes); };
    link.sendText = [this](const QString& text) { support_.SendString(text); };
    link.sendFile = [this](const QString& path) { return support_.SendFile(path); };
    link.chooseFile = [this] { return gui::ChooseFile(CommonDialog1, this); };
    link.beep = [] { qt::Beep(); };
    // Made after the combo box, both edit boxes and log_, since it is given pointers to them.
    procedures_ =
        new gui::ProcedureList(LstProcedure, TxtCmd, TxtCount, &log_, std::move(link), this);
    procedures_->SetProgramFolder(programFolder_);
    // The list gets the same guard as the button handlers, so that its procedures and the buttons
    // share one turn.
    procedures_->SetGuard(&guard_);
    connect(CmdRead, &QPushButton::clicked, this, &FrmZarvo::CmdRead_Click);
    connect(CmdClear, &QPushButton::clicked, this, &FrmZarvo::CmdClear_Click);
    connect(CmdPick, &QPushButton::clicked, this, &FrmZarvo::CmdPick_Click);
    connect(CmdScan, &QPushButton::clicked, this, &FrmZarvo::CmdScan_Click);
    connect(CmdTime, &QPushButton::clicked, this, &FrmZarvo::CmdTime_Click);
    connect(CmdStatus, &QPushButton::clicked, this, &FrmZarvo::CmdStatus_Click);
    connect(frmNum_, &FrmNum::okClicked, this, &FrmZarvo::FrmNum_OK);

    SetUpKeysAndNames();
    qt::FollowScreenScale(*this);
}

// The keyboard reaches every control: the labels' mnemonics go to the boxes they name, Tab
// follows the layout, and typing starts in the command box. Screen readers hear each
// control by its caption or the label beside it; the tool tips describe the rest.
void FrmZarvo::SetUpKeysAndNames() {
    gui::SetUpSharedControls({LblCmd, TxtCmd, LblCount, TxtCount, LstProcedure, txtmsg});
    gui::ChainTabOrder({TxtCmd, LstProcedure, TxtCount, CmdClear, CmdRead, CmdPick, CmdScan,
                        CmdTime, CmdStatus, txtmsg});
    CmdPick->setAccessibleDescription(
        QStringLiteral("Shows Pick a Printer by Device Number, to open another printer found"));
    CmdScan->setAccessibleDescription(QStringLiteral(
        "Scans for Zarvo Systems USB printers, lists them and opens the current one again"));
}

FrmZarvo::~FrmZarvo() = default;

// The order matters: InitUsb sets the first device number and starts the plug watch, the scan
// fills the table and the printer count, and OpenPrinter checks its position against that count.
// The turn is held throughout because the scan already shows the window, and with it the buttons,
// before a printer is open.
void FrmZarvo::Form_Load() {
    const auto turn = guard_.Begin();
    if (!turn) {
        return;
    }
    InitUsb();
    support_.RefreshPrinterList();
    support_.OpenPrinter(true, 0);
}

void FrmZarvo::InitUsb() {
    CommonDialog1.InitDir = programFolder_;
    // This changes the current folder of the whole process, so relative file names resolve against
    // the program folder from here on.
    QDir::setCurrent(programFolder_);
    support_.InitUsb();
}

void FrmZarvo::closeEvent(QCloseEvent* event) {
    Form_Unload();
    event->accept();
}

void FrmZarvo::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Show events also arrive when a minimised window is restored; only the first one may set the
    // position.
    if (!placed_) {
        placed_ = true;
        gui::PlaceOuterCentred(*this, QSize(kOuterWidth, kOuterHeight));
    }
}

// Takes no turn, so closing the window is not refused while a handler runs. ClosePrinter does
// nothing when no printer is open, so a repeated close is harmless. The numeric dialog is a window
// of its own and is closed along with this one.
void FrmZarvo::Form_Unload() {
    support_.ClosePrinter();
    frmNum_->close();
}

void FrmZarvo::AddMessage(const QString& text) {
    log_.AddMessage(text);
}

void FrmZarvo::EnablePick() {
    CmdPick->setEnabled(true);
}

// Called by every scan, not just the first; on a window that is already visible show has no
// effect.
void FrmZarvo::ShowMainWindow() {
    show();
}

void FrmZarvo::ShowDownloadFileBox(const QString& errorDescription) {
    QMessageBox box(QMessageBox::Information, errorDescription, QStringLiteral("Download File"),
                    QMessageBox::Ok, this);
    // Waits in an event loop of its own until the user answers, so the file send that raised the
    // box does not return before then.
    box.exec();
}

void FrmZarvo::CmdRead_Click() {
    const auto turn = guard_.Begin();
    if (!turn) {
        return;
    }
    // 0 lies outside 1..31, so ReadBuffer asks for its full 32 bytes.
    support_.ReadBuffer(0);
    qt::Beep();
}

void FrmZarvo::CmdClear_Click() {
    // Works without the turn, since it touches only the log; the screen can be cleared while
    // another handler holds it.
    log_.ClearMessages();
}

void FrmZarvo::CmdPick_Click() {
    const auto turn = guard_.Begin();
    if (!turn) {
        return;
    }
    frmNum_->ShowForPick();
    // ShowForPick returns at once because the dialog is modeless, so the mode is set before a
    // click on OK can be handled. If the dialog was open for time-outs, both its captions and the
    // mode change here together. The turn ends with this handler; FrmNum_OK takes a new one.
    support_.numDialogMode = NumDialogMode::PrinterChoice;
}

void FrmZarvo::CmdScan_Click() {
    const auto turn = guard_.Begin();
    if (!turn) {
        return;
    }
    // Device numbers count from 1, table positions from 0. With device 3 current the position is
    // 2; if the new scan finds only two printers, OpenPrinter falls back to position 0, which is
    // device 1.
    const auto position = static_cast<std::int16_t>(support_.deviceNumber() - 1);
    support_.RefreshPrinterList();
    support_.OpenPrinter(false, position);
}

void FrmZarvo::CmdTime_Click() {
    const auto turn = guard_.Begin();
    if (!turn) {
        return;
    }
    frmNum_->ShowForTimeouts();
    // The mode must match the captions just shown, or FrmNum_OK would take a write time-out for a
    // device number.
    support_.numDialogMode = NumDialogMode::Timeouts;
}

void FrmZarvo::CmdStatus_Click() {
    const auto turn = guard_.Begin();
    if (!turn) {
        return;
    }
    support_.ReportStatus();
}

// The dialog has already hidden itself when this runs. If the turn is refused, nothing is applied
// and the user has to open the dialog again.
void FrmZarvo::FrmNum_OK() {
    const auto turn = guard_.Begin();
    if (!turn) {
        return;
    }
    // The mode is not reset afterwards; each showing from a button sets it anew. None means that
    // neither button has been used yet, and OK then does nothing.
    switch (support_.numDialogMode) {
    case NumDialogMode::Timeouts:
        support_.ApplyTimeouts(frmNum_->TextNum1(), frmNum_->TextNum2());
        break;
    case NumDialogMode::PrinterChoice:
        support_.ApplyPrinterChoice(frmNum_->TextNum1());
        break;
    case NumDialogMode::None:
        break;
    }
}

} // namespace zarvo::usbtester
