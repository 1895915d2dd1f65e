/*
 * Builds a modeless dialog that collects baud rate, parity and data bits in three read-only boxes
 * and emits them as line settings on OK. A pick in a list goes through Pick into its box; OK reads
 * the boxes, and Cancel writes the settings in force back. inForce_ is what the boxes fall back
 * to, and loaded_ decides whether the next show copies it into them again. The pick and button
 * handlers first ask the shared guard for a turn and do nothing without one.
 */
#include "frm_comm.h"

#include "zarvo/gui/list_picks.h"
#include "zarvo/gui/window_geometry.h"
#include "zarvo/gui/wrap_button.h"
#include "zarvo/qt/tool_fonts.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace zarvo::sertester {

using gui::Make;
using gui::Tw;
using gui::Twips;

namespace {

// The list is editable so that it can show a caption that is no item. NoInsert keeps typed text
// from becoming an item, which would shift the positions the handlers check.
QComboBox* MakeList(QWidget* parent, const char* name, const QRect& place, const QStringList& items,
                    const QString& tip) {
    auto* list = Make<QComboBox>(parent, name, place);
    list->setEditable(true);
    list->setInsertPolicy(QComboBox::NoInsert);
    list->addItems(items);
    list->setToolTip(tip);
    new gui::ListPicks(list);
    return list;
}

// Relies on the ListPicks that MakeList attaches as a direct child, so it is meant for lists made
// there.
gui::ListPicks* PicksOf(QComboBox* list) {
    return list->findChild<gui::ListPicks*>(QString(), Qt::FindDirectChildrenOnly);
}

} // namespace

FrmComm::FrmComm(QWidget* owner, gui::ProcedureGuard& guard)
    : QWidget(owner, Qt::Dialog), owner_(owner), guard_(guard) {
    setObjectName(QStringLiteral("FrmComm"));
    setWindowTitle(QStringLiteral("Communication Rates"));
    qt::SetToolFont(*this, qt::kMsSansSerif, 8.25);
    const auto bold = [](QWidget* control) {
        qt::SetToolFont(*control, qt::kMsSansSerif, 8.25, true);
    };

    Label1 = Make<QLabel>(this, "Label1", Twips(1080, 120, 975, 255));
    Label1->setText(QStringLiteral("    C&urrent"));
    bold(Label1);
    Label2 = Make<QLabel>(this, "Label2", Twips(360, 360, 2775, 255));
    Label2->setText(QStringLiteral("Baud          &Parity             #DB"));
    bold(Label2);

    TxtBaud = Make<QLineEdit>(this, "TxtBaud", Twips(240, 720, 735, 285));
    TxtBaud->setAlignment(Qt::AlignCenter);
    TxtParity = Make<QLineEdit>(this, "TxtParity", Twips(1560, 720, 255, 285));
    TxtParity->setAlignment(Qt::AlignCenter);
    TxtBits = Make<QLineEdit>(this, "TxtBits", Twips(2760, 720, 255, 285));
    for (QLineEdit* box : {TxtBaud, TxtParity, TxtBits}) {
        box->setReadOnly(true);
        box->setTextMargins(0, 0, 0, 0);
    }

    LstBaud =
        MakeList(this, "LstBaud", Twips(960, 1200, 1455, 315),
                 {"1200", "2400", "4800", "9600", "19200", "28800", "38400", "57600", "115200"},
                 QStringLiteral("Change Baud Rate"));
    LstParity = MakeList(this, "LstParity", Twips(960, 1680, 1455, 315), {"N", "E", "O"},
                         QStringLiteral("Change Type of Parity"));
    LstBits = MakeList(this, "LstBits", Twips(960, 2160, 1455, 315), {"7", "8"},
                       QStringLiteral("Change # of Data Bits"));
    // Filling an empty combo box selects its first item; this undoes that, so the lists open with
    // their captions.
    ResetLists();

    CmdOK = Make<gui::WrapButton>(this, "CmdOK", Twips(240, 2760, 855, 495));
    CmdOK->setText(QStringLiteral("&OK"));
    bold(CmdOK);
    CmdOK->setToolTip(QStringLiteral("Accept Current Values"));
    CmdCancel = Make<gui::WrapButton>(this, "CmdCancel", Twips(2160, 2760, 855, 495));
    CmdCancel->setText(QStringLiteral("&Cancel"));
    bold(CmdCancel);
    CmdCancel->setToolTip(QStringLiteral("Return to Previous Values"));

    resize(OuterSize());

    // Connected after the lists are filled and reset, so nothing emitted while building reaches
    // the handlers.
    connect(PicksOf(LstBaud), &gui::ListPicks::picked, this, &FrmComm::LstBaud_Click);
    connect(PicksOf(LstParity), &gui::ListPicks::picked, this, &FrmComm::LstParity_Click);
    connect(PicksOf(LstBits), &gui::ListPicks::picked, this, &FrmComm::LstBits_Click);
    connect(CmdOK, &QPushButton::clicked, this, &FrmComm::CmdOK_Click);
    connect(CmdCancel, &QPushButton::clicked, this, &FrmComm::CmdCancel_Click);

    SetUpKeysAndNames();
    qt::FollowScreenScale(*this);
}

// As in the main window: mnemonics to the boxes, Tab after the layout, names after the
// captions and headings.
void FrmComm::SetUpKeysAndNames() {
    // Through the labels' mnemonics Alt+U goes to the baud box and Alt+P to the parity box.
    Label1->setBuddy(TxtBaud);
    Label2->setBuddy(TxtParity);
    gui::ChainTabOrder(
        {TxtBaud, TxtParity, TxtBits, LstBaud, LstParity, LstBits, CmdOK, CmdCancel});

    Label1->setAccessibleDescription(QStringLiteral("Heading of the line settings chosen"));
    Label2->setAccessibleDescription(
        QStringLiteral("Headings of the baud, parity and data bits chosen"));
    Choice().Describe(QStringLiteral("chosen"));
    LstBaud->setAccessibleName(QStringLiteral("Baud Rate"));
    LstParity->setAccessibleName(QStringLiteral("Parity"));
    LstBits->setAccessibleName(QStringLiteral("Data Bits"));
}

// In twips, 1440 to the inch: at 96 dpi, 15 to a pixel, this makes 217 by 226 pixels.
QSize FrmComm::OuterSize() {
    return {Tw(3255), Tw(3390)};
}

void FrmComm::ResetLists() {
    const std::pair<QComboBox*, const char*> lists[] = {
        {LstBaud, "Baud Rate"}, {LstParity, "Parity"}, {LstBits, "Data Bits"}};
    for (const auto& [list, shows] : lists) {
        // The index goes first: clearing it also empties the edit text and would wipe a caption
        // set before it.
        list->setCurrentIndex(-1);
        list->setEditText(QString::fromLatin1(shows));
    }
}

void FrmComm::Show(const std::optional<LineSettings>& inForce) {
    // Stored before show(), because the show event may run Form_Load, which copies inForce_ into
    // the boxes.
    inForce_ = inForce;
    show();
    raise();
    activateWindow();
    LstBaud->setFocus(); // the keys go to the first choice to make
}

void FrmComm::Form_Load() {
    Choice().Show(inForce_);
    ResetLists();
    loaded_ = true;
}

// last is the highest item index that counts as a pick. In the baud list position 3 puts 9600 into
// the box, while -1 brings back the rate in force.
void FrmComm::Pick(QComboBox* list, int position, int last, QLineEdit* box,
                   const QString& inForce) {
    if (position >= 0 && position <= last)
        box->setText(list->itemText(position));
    else
        box->setText(inForce);
}

void FrmComm::LstBaud_Click(int position) {
    const auto turn = guard_.Begin();
    if (!turn)
        return;
    // 8 is the index of 115200, the ninth item. It must grow with the list, or a pick of an added
    // item would bring back the value in force.
    Pick(LstBaud, position, 8, TxtBaud, SettingsTexts::Of(inForce_).baud);
}
void FrmComm::LstParity_Click(int position) {
    const auto turn = guard_.Begin();
    if (!turn)
        return;
    Pick(LstParity, position, 2, TxtParity, SettingsTexts::Of(inForce_).parity);
}
void FrmComm::LstBits_Click(int position) {
    const auto turn = guard_.Begin();
    if (!turn)
        return;
    Pick(LstBits, position, 1, TxtBits, SettingsTexts::Of(inForce_).bits);
}

void FrmComm::CmdOK_Click() {
    const auto turn = guard_.Begin();
    if (!turn)
        return;
    // The boxes take only the settings in force and list items: they hold line settings once
    // the start-up search has filled the main window's.
    if (const std::optional<LineSettings> chosen = Choice().Read()) {
        // The choice becomes the new fallback before the signal goes out. The signal carries the
        // local copy, so a slot that calls Show and changes inForce_ does not alter the settings
        // it was handed.
        inForce_ = chosen;
        emit okClicked(*chosen);
    }
    hide();
}

void FrmComm::CmdCancel_Click() {
    const auto turn = guard_.Begin();
    if (!turn)
        return;
    // Hiding leaves loaded_ true, so the next show does not reload the boxes; the dropped choice
    // has to be overwritten here.
    Choice().Show(inForce_);
    hide();
}

void FrmComm::Unload() {
    loaded_ = false;
    hide();
}

void FrmComm::showEvent(QShowEvent* event) {
    // Loading comes before the base handler, so the boxes are filled by the time the dialog
    // appears. A dialog that was merely hidden keeps its contents.
    if (!loaded_)
        Form_Load();
    QWidget::showEvent(event);
    gui::FitOuterSize(*this, OuterSize());
    QRect outer(QPoint(0, 0), OuterSize());
    // Centred on the owner's frame, title bar included, since move() also places a window by its
    // frame. This is done at every show event, so a position the user dragged it to is not kept.
    outer.moveCenter(owner_->frameGeometry().center());
    move(outer.topLeft());
}

void FrmComm::closeEvent(QCloseEvent* event) {
    loaded_ = false; // closed through its frame: the choice is dropped
    event->accept();
}

} // namespace zarvo::sertester
