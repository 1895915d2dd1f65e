#include "frm_zarvo.h"

#include "frm_comm.h"
#include "zarvo/gui/choose_file.h"
#include "zarvo/gui/control_paint.h"
#include "zarvo/gui/log_view.h"
#include "zarvo/gui/shared_controls.h"
#include "zarvo/gui/window_geometry.h"
#include "zarvo/gui/wrap_button.h"
#include "zarvo/qt/beep.h"
#include "zarvo/qt/tool_fonts.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <limits>

namespace zarvo::sertester {

using gui::Make;
using gui::Tw;
using gui::Twips;

namespace {

// Sets the Window role, which suits labels and the window itself; an edit field takes its
// background from Base, as TxtCount does below.
void Paint(QWidget* control, const QColor& colour) {
    gui::PaintBackground(*control, QPalette::Window, colour);
}

QRect LogPlace(TesterBuild build) {
    return build == TesterBuild::Older ? Twips(0, 3000, 10215, 2175)
                                       : Twips(120, 3000, 10215, 3735);
}

} // namespace

FrmZarvo::FrmZarvo(TesterBuild build, std::unique_ptr<qt::SerialLine> line)
    : QWidget(nullptr), build_(build), guard_([] { qt::Beep(); }), comPort_(std::move(line)),
      waits_(this), txtmsg(Make<gui::LogView>(this, "txtmsg", LogPlace(build))), log_(txtmsg) {
    setObjectName(QStringLiteral("FrmZarvo"));
    const bool older = build_ == TesterBuild::Older;
    setWindowTitle(older ? QStringLiteral("Serial Port Tester")
                         : QStringLiteral("Zarvo Systems Serial Printer Port Tester V 2.0"));
    qt::SetToolFont(*this, qt::kMsSansSerif, 8.25); // the font of every control not set below
    const QColor lightBlue(192, 192, 255);
    if (!older)
        Paint(this, lightBlue);

    const auto label = [](QWidget* control) { qt::SetToolFont(*control, qt::kMsSansSerif, 9.75); };
    const auto large = [](QWidget* control) { qt::SetToolFont(*control, qt::kMsSansSerif, 13.5); };
    const auto boldSmall = [](QWidget* control) {
        qt::SetToolFont(*control, qt::kMsSansSerif, 8.25, true);
    };

    LblCmd = Make<QLabel>(this, "LblCmd", Twips(120, 240, 3975, 255));
    LblCmd->setText(QStringLiteral("&Enter String (or Ascii Decimal Value)  Here"));
    Paint(LblCmd, Qt::white);
    label(LblCmd);

    TxtCmd = Make<QLineEdit>(this, "TxtCmd", Twips(120, 480, 9975, 495));
    large(TxtCmd);
    TxtCmd->setToolTip(QStringLiteral("Enter string here and then select Send String, below."));
    TxtCmd->setMaxLength(std::numeric_limits<int>::max()); // a pasted text goes out whole

    LblCount = Make<QLabel>(this, "LblCount", Twips(4800, 1080, 1455, 255));
    LblCount->setText(QStringLiteral("# of &File Copies"));
    LblCount->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    Paint(LblCount, Qt::white);
    label(LblCount);

    LstProcedure = Make<QComboBox>(this, "LstProcedure", Twips(120, 1320, 4455, 480));
    // Editable here, so that its edit field takes its place in the Tab order with it.
    LstProcedure->setEditable(true);
    LstProcedure->setInsertPolicy(QComboBox::NoInsert);
    large(LstProcedure);
    LstProcedure->setToolTip(QStringLiteral("Pick an example procedure from this list"));

    TxtCount = Make<QLineEdit>(this, "TxtCount", Twips(4800, 1320, 1455, 465));
    TxtCount->setText(QStringLiteral("1"));
    large(TxtCount);
    gui::PaintBackground(*TxtCount, QPalette::Base, Qt::white);
    TxtCount->setToolTip(QStringLiteral("Enter # of copies here and then select Send File."));

    CmdClear = Make<gui::WrapButton>(this, "CmdClear", Twips(6600, 1320, 1335, 495));
    CmdClear->setText(QStringLiteral("&Clear Screen"));
    CmdClear->setToolTip(QStringLiteral("Clear out messages"));

    CmdRead = Make<gui::WrapButton>(this, "CmdRead", Twips(8280, 1320, 1215, 495));
    CmdRead->setText(QStringLiteral("&Read Buffer"));
    CmdRead->setToolTip(QStringLiteral("Click here to read the printer buffer."));

    Label1 = Make<QLabel>(this, "Label1", Twips(7560, 1920, 975, 255));
    Label1->setText(QStringLiteral(" C&urrent"));
    boldSmall(Label1);

    Label2 = Make<QLabel>(this, "Label2", Twips(6600, 2160, 2775, 255));
    Label2->setText(QStringLiteral("Baud          &Parity  #DB"));
    boldSmall(Label2);
    if (!older) {
        Paint(Label1, lightBlue);
        Paint(Label2, lightBlue);
    }

    TxtBaud = Make<QLineEdit>(this, "TxtBaud", Twips(6600, 2370, 975, 285));
    TxtParity = Make<QLineEdit>(this, "TxtParity", Twips(7800, 2370, 255, 285));
    TxtBits = Make<QLineEdit>(this, "TxtBits", Twips(8280, 2370, 255, 285));
    for (QLineEdit* box : {TxtBaud, TxtParity, TxtBits}) {
        box->setReadOnly(true);
        box->setTextMargins(0, 0, 0, 0);
    }

    CmdBaud = Make<gui::WrapButton>(this, "CmdBaud", Twips(8760, 2160, 735, 495));
    CmdBaud->setText(QStringLiteral("Change &Baud"));

    txtmsg->setToolTip(QStringLiteral("Messages are displayed here"));

    resize(OuterSize());

    mod_ = std::make_unique<ModSupport>(comPort_, static_cast<SupportView&>(*this), waits_,
                                        older ? 2 : 1);

    gui::ProcedureLink link;
    link.sendString = [this](const QByteArray& bytes) { mod_->SendString(bytes); };
    link.sendFile = [this](const QString& path) { return mod_->SendFile(path); };
    link.portReady = [this] { return mod_->PortReady(); };
    link.chooseFile = [this] { return gui::ChooseFile(commonDialog_, this); };
    link.beep = [] { qt::Beep(); };
    procedures_ = new gui::ProcedureList(
        LstProcedure, TxtCmd, TxtCount, &log_, std::move(link), this,
        older ? gui::ProcedureRules::OlderSerial : gui::ProcedureRules::Standard);
    procedures_->SetGuard(&guard_);

    connect(CmdRead, &QPushButton::clicked, this, &FrmZarvo::CmdRead_Click);
    connect(CmdClear, &QPushButton::clicked, this, &FrmZarvo::CmdClear_Click);
    connect(CmdBaud, &QPushButton::clicked, this, &FrmZarvo::CmdBaud_Click);

    SetUpKeysAndNames();
    qt::FollowScreenScale(*this);
}

// The keyboard reaches every control: the labels' mnemonics go to the boxes they name, Tab
// follows the layout, and typing starts in the command box. Screen readers hear each
// control by its caption or the label beside it; the tool tips describe the rest.
void FrmZarvo::SetUpKeysAndNames() {
    gui::SetUpSharedControls({LblCmd, TxtCmd, LblCount, TxtCount, LstProcedure, txtmsg});
    Label1->setBuddy(TxtBaud);
    Label2->setBuddy(TxtParity);
    gui::ChainTabOrder({TxtCmd, LstProcedure, TxtCount, CmdClear, CmdRead, TxtBaud, TxtParity,
                        TxtBits, CmdBaud, txtmsg});
    Label1->setAccessibleDescription(QStringLiteral("Heading of the line settings in force"));
    Label2->setAccessibleDescription(
        QStringLiteral("Headings of the baud, parity and data bits in force"));
    SettingsInForce().Describe(QStringLiteral("in force"));
    CmdBaud->setAccessibleDescription(QStringLiteral(
        "Shows Communication Rates, to change the line settings of printer and port"));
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

void FrmZarvo::ShowSettingsInForce(const LineSettings& settings) {
    SettingsInForce().Show(settings);
}

// Takes no turn, so messages can be cleared even while a procedure is running.
void FrmZarvo::CmdClear_Click() {
    log_.ClearMessages();
}

void FrmZarvo::CmdBaud_Click() {
    const auto turn = guard_.Begin();
    if (!turn)
        return;
    if (!frmComm_) {
        frmComm_ = new FrmComm(this, guard_);
        connect(frmComm_, &FrmComm::okClicked, this, &FrmZarvo::FrmComm_OK);
    }
    frmComm_->Show(SettingsInForce().Read());
}

// Runs inside the dialog's turn: the dialog hides once the change has run.
void FrmZarvo::FrmComm_OK(const LineSettings& chosen) {
    mod_->ChangeBaud(chosen);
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
