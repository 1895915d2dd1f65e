/*
 * Builds the main window of the serial tester and connects its controls to the port, the message
 * log and the list of example procedures. Clicks go to ModSupport, which does the serial work, and
 * results come back through AddMessage and ShowSettingsInForce. The baud, parity and data bits
 * boxes are shared state: this class and the settings dialog write them, and SettingsInForce reads
 * them back as text. One guard covers the port work, the dialog and the procedure list, so that
 * one procedure runs at a time.
 */
#include "frm_zarvo.h"

#include "frm_comm.h"
#include "zarvo/gui/choose_file.h"
#include "zarvo/gui/control_paint.h"
#include "zarvo/gui/window_geometry.h"
#include "zarvo/gui/wrap_button.h"
#include "zarvo/qt/beep.h"
#include "zarvo/qt/tool_fonts.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <limits>

namespace zarvo::sertester {

using gui::Make;
using gui::Place;
using gui::Tw;

namespace {

// Sets the Window role, which suits labels and the window itself; an edit field takes its
// background from Base, as TxtCount does below.
void Paint(QWidget* control, const QColor& colour) {
    gui::PaintBackground(*control, QPalette::Window, colour);
}

} // namespace

// The message box is created inside the initialiser of log_, which needs it at once; its name,
// place and tip follow further down. The guard is handed the beep as its callback, and the port
// object takes over ownership of the line.
FrmZarvo::FrmZarvo(TesterBuild build, std::unique_ptr<qt::SerialLine> line)
    : QWidget(nullptr), build_(build), guard_([] { qt::Beep(); }), comPort_(std::move(line)),
      waits_(this), log_(txtmsg_ = new QPlainTextEdit(this)) {
    setObjectName(QStringLiteral("FrmZarvo"));
    // Chosen once for the life of the window: it decides the title, colours, size, message box
    // placement, the number given to ModSupport and the procedure rules.
    const bool older = build_ == TesterBuild::Older;
    setWindowTitle(older ? QStringLiteral("Serial Port Tester")
                         : QStringLiteral("Zarvo Systems Serial Printer Port Tester V 2.0"));
    setFont(qt::ToolFont(qt::kMsSansSerif, 8.25)); // the font of every control not set below
    const QColor lightBlue(192, 192, 255);
    if (!older)
        Paint(this, lightBlue);

    const QFont label = qt::ToolFont(qt::kMsSansSerif, 9.75);
    const QFont large = qt::ToolFont(qt::kMsSansSerif, 13.5);
    const QFont boldSmall = qt::ToolFont(qt::kMsSansSerif, 8.25, true);

    lblCmd_ = Make<QLabel>(this, "LblCmd");
    lblCmd_->setText(QStringLiteral("Enter String (or Ascii Decimal Value)  Here"));
    Place(lblCmd_, 120, 240, 3975, 255);
    Paint(lblCmd_, Qt::white);
    lblCmd_->setFont(label);

    txtCmd_ = Make<QLineEdit>(this, "TxtCmd");
    Place(txtCmd_, 120, 480, 9975, 495);
    txtCmd_->setFont(large);
    txtCmd_->setToolTip(QStringLiteral("Enter string here and then select Send String, below."));
    // QLineEdit stops at 32767 characters by default, which would cut a longer paste.
    txtCmd_->setMaxLength(std::numeric_limits<int>::max()); // a pasted text goes out whole

    lblCount_ = Make<QLabel>(this, "LblCount");
    lblCount_->setText(QStringLiteral("# of File Copies"));
    lblCount_->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    Place(lblCount_, 4800, 1080, 1455, 255);
    Paint(lblCount_, Qt::white);
    lblCount_->setFont(label);

    lstProcedure_ = Make<QComboBox>(this, "LstProcedure");
    Place(lstProcedure_, 120, 1320, 4455, 480);
    lstProcedure_->setFont(large);
    lstProcedure_->setToolTip(QStringLiteral("Pick an example procedure from this list"));

    txtCount_ = Make<QLineEdit>(this, "TxtCount");
    txtCount_->setText(QStringLiteral("1"));
    Place(txtCount_, 4800, 1320, 1455, 465);
    txtCount_->setFont(large);
    gui::PaintBackground(*txtCount_, QPalette::Base, Qt::white);
    txtCount_->setToolTip(QStringLiteral("Enter # of copies here and then select Send File."));

    cmdClear_ = Make<gui::WrapButton>(this, "CmdClear");
    cmdClear_->setText(QStringLiteral("Clear Screen"));
    Place(cmdClear_, 6600, 1320, 1335, 495);
    cmdClear_->setToolTip(QStringLiteral("Clear out messages"));

    cmdRead_ = Make<gui::WrapButton>(this, "CmdRead");
    cmdRead_->setText(QStringLiteral("Read Buffer"));
    Place(cmdRead_, 8280, 1320, 1215, 495);
    cmdRead_->setToolTip(QStringLiteral("Click here to read the printer buffer."));

    label1_ = Make<QLabel>(this, "Label1");
    label1_->setText(QStringLiteral(" Current"));
    Place(label1_, 7560, 1920, 975, 255);
    label1_->setFont(boldSmall);

    label2_ = Make<QLabel>(this, "Label2");
    label2_->setText(QStringLiteral("Baud          Parity  #DB"));
    Place(label2_, 6600, 2160, 2775, 255);
    label2_->setFont(boldSmall);
    // Painted like the window behind them, so only the build with the light blue background needs
    // it.
    if (!older) {
        Paint(label1_, lightBlue);
        Paint(label2_, lightBlue);
    }

    txtBaud_ = Make<QLineEdit>(this, "TxtBaud");
    Place(txtBaud_, 6600, 2370, 975, 285);
    txtParity_ = Make<QLineEdit>(this, "TxtParity");
    Place(txtParity_, 7800, 2370, 255, 285);
    txtBits_ = Make<QLineEdit>(this, "TxtBits");
    Place(txtBits_, 8280, 2370, 255, 285);
    // The user cannot type here, so the text SettingsInForce parses comes from code alone.
    for (QLineEdit* box : {txtBaud_, txtParity_, txtBits_}) {
        box->setReadOnly(true);
        box->setTextMargins(0, 0, 0, 0);
    }

    cmdBaud_ = Make<gui::WrapButton>(this, "CmdBaud");
    cmdBaud_->setText(QStringLiteral("Change Baud"));
    Place(cmdBaud_, 8760, 2160, 735, 495);

    txtmsg_->setObjectName(QStringLiteral("txtmsg"));
    if (older)
        Place(txtmsg_, 0, 3000, 10215, 2175);
    else
        Place(txtmsg_, 120, 3000, 10215, 3735);
    txtmsg_->setToolTip(QStringLiteral("Messages are displayed here"));

    const QSize outer = OuterSize();
    resize(outer);

    // Created before the procedure list, whose callbacks below go through mod_. The window passes
    // itself as the view, so it has to outlive this object.
    mod_ = std::make_unique<ModSupport>(comPort_, static_cast<SupportView&>(*this), waits_,
                                        older ? 2 : 1);

    // The callbacks capture the window and reach mod_ only when called. The procedure list
    // therefore needs no knowledge of the port or of ModSupport.
    gui::ProcedureLink link;
    link.sendString = [this](const QByteArray& bytes) { mod_->SendString(bytes); };
    link.sendFile = [this](const QString& path) { return mod_->SendFile(path); };
    link.portReady = [this] { return mod_->PortReady(); };
    link.chooseFile = [this] { return gui::ChooseFile(commonDialog_, this); };
    link.beep = [] { qt::Beep(); };
    procedures_ = new gui::ProcedureList(
        lstProcedure_, txtCmd_, txtCount_, &log_, std::move(link), this,
        older ? gui::ProcedureRules::OlderSerial : gui::ProcedureRules::Standard);
    // Sharing the window's own guard is what makes a listed procedure and a button click exclude
    // each other; a separate guard would let both use the port at once.
    procedures_->SetGuard(&guard_);

    connect(cmdRead_, &QPushButton::clicked, this, &FrmZarvo::CmdRead_Click);
    connect(cmdClear_, &QPushButton::clicked, this, &FrmZarvo::CmdClear_Click);
    connect(cmdBaud_, &QPushButton::clicked, this, &FrmZarvo::CmdBaud_Click);
}

// Defined here because deleting what a std::unique_ptr holds needs the complete type, which this
// source file has.
FrmZarvo::~FrmZarvo() = default;

QSize FrmZarvo::OuterSize() const {
    return build_ == TesterBuild::Older ? QSize(Tw(10290), Tw(5205)) : QSize(Tw(10485), Tw(6960));
}

// Neither the constructor nor showEvent runs this, so the creator of the window has to. The turn
// spans both calls, and a click during the baud search is refused. InitComm comes first because
// the search needs a port that is set up.
void FrmZarvo::Form_Load() {
    const auto turn = guard_.Begin();
    if (!turn)
        return;
    mod_->InitComm();
    mod_->FindBaud();
}

// Length and mode are set on every click, so the read does not depend on what an earlier procedure
// left behind. The beep sounds whether or not the port was ready.
void FrmZarvo::CmdRead_Click() {
    const auto turn = guard_.Begin();
    if (!turn)
        return;
    comPort_.SetInputLen(0);
    comPort_.SetInputMode(qt::InputMode::Text);
    if (mod_->PortReady())
        mod_->ReadBuffer();
    qt::Beep();
}

void FrmZarvo::AddMessage(const QString& text) {
    log_.AddMessage(text);
}

// Each value gets its own box: 9600 baud, 8 data bits and no parity show as "9600", "8" and "N".
// SettingsInForce depends on this form when it puts them together again.
void FrmZarvo::ShowSettingsInForce(const LineSettings& settings) {
    txtBaud_->setText(QString::number(settings.baud));
    txtBits_->setText(QString::number(settings.dataBits));
    txtParity_->setText(QString(QLatin1Char(ParityLetter(settings.parity))));
}

// Joins the boxes in the order baud, parity, data bits, so "9600", "N" and "8" become "9600,N,8".
// An empty result tells the caller that the boxes do not hold valid settings, and CmdOK_Click then
// sends nothing.
std::optional<LineSettings> FrmZarvo::SettingsInForce() const {
    const QString text = txtBaud_->text() + QLatin1Char(',') + txtParity_->text() +
                         QLatin1Char(',') + txtBits_->text();
    return LineSettings::Parse(text.toStdString());
}

// Takes no turn, so messages can be cleared even while a procedure is running.
void FrmZarvo::CmdClear_Click() {
    log_.ClearMessages();
}

// The dialog is made at the first click and reused, which keeps its loaded state between shows.
// show returns at once and the turn ends with this handler, so the dialog's own handlers can get
// theirs; raise brings forward a dialog that is already open.
void FrmZarvo::CmdBaud_Click() {
    const auto turn = guard_.Begin();
    if (!turn)
        return;
    if (!frmComm_)
        frmComm_ = new FrmComm(this);
    frmComm_->show();
    frmComm_->raise();
}

// Centres the window at its first show only, so a position the user chose survives hiding and
// showing again.
void FrmZarvo::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (shownBefore_)
        return;
    shownBefore_ = true;
    gui::PlaceOuterCentred(*this, OuterSize());
}

// The pointer is null if the dialog was never opened. Otherwise it is hidden along with the main
// window, and its next show starts from the main window's values.
void FrmZarvo::closeEvent(QCloseEvent* event) {
    if (frmComm_)
        frmComm_->Unload();
    event->accept();
}

} // namespace zarvo::sertester
