/*
 * Lets the user compose baud rate, parity and data bits before anything reaches the printer. A
 * list pick passes through Pick into one of the dialog's own boxes; CmdOK_Click alone carries the
 * boxes on to the main window, the printer and the port. The handlers for picks and buttons share
 * the main window's guard, so they do nothing while another procedure runs. The loaded_ flag
 * decides whether the next show copies the main window's values again or keeps the boxes as they
 * are.
 */
#include "frm_comm.h"

#include "frm_zarvo.h"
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
using gui::Place;
using gui::Tw;

namespace {

// The list is editable so that it can show a caption that is not one of its items, and NoInsert
// keeps typed text from becoming an item. The ListPicks object made here is the one PicksOf looks
// up later.
QComboBox* MakeList(QWidget* parent, const char* name, const QStringList& items,
                    const QString& tip) {
    auto* list = Make<QComboBox>(parent, name);
    list->setEditable(true);
    list->setInsertPolicy(QComboBox::NoInsert);
    list->addItems(items);
    list->setToolTip(tip);
    new gui::ListPicks(list);
    return list;
}

// Relies on MakeList having attached a ListPicks as a direct child; for a list made any other way
// the result is null.
gui::ListPicks* PicksOf(QComboBox* list) {
    return list->findChild<gui::ListPicks*>(QString(), Qt::FindDirectChildrenOnly);
}

} // namespace

// Qt::Dialog makes this a window of its own although it has a parent, and the parent still deletes
// it. That ownership keeps owner_ valid for the dialog's whole life.
FrmComm::FrmComm(FrmZarvo* owner) : QWidget(owner, Qt::Dialog), owner_(owner) {
    setObjectName(QStringLiteral("FrmComm"));
    setWindowTitle(QStringLiteral("Communication Rates"));
    setFont(qt::ToolFont(qt::kMsSansSerif, 8.25));
    const QFont bold = qt::ToolFont(qt::kMsSansSerif, 8.25, true);

    Label1 = Make<QLabel>(this, "Label1");
    Label1->setText(QStringLiteral("    Current"));
    Place(Label1, 1080, 120, 975, 255);
    Label1->setFont(bold);
    Label2 = Make<QLabel>(this, "Label2");
    Label2->setText(QStringLiteral("Baud          Parity             #DB"));
    Place(Label2, 360, 360, 2775, 255);
    Label2->setFont(bold);

    TxtBaud = Make<QLineEdit>(this, "TxtBaud");
    Place(TxtBaud, 240, 720, 735, 285);
    TxtBaud->setAlignment(Qt::AlignCenter);
    TxtParity = Make<QLineEdit>(this, "TxtParity");
    Place(TxtParity, 1560, 720, 255, 285);
    TxtParity->setAlignment(Qt::AlignCenter);
    TxtBits = Make<QLineEdit>(this, "TxtBits");
    Place(TxtBits, 2760, 720, 255, 285);
    // Read-only stops typing but not setText, so a value gets in only through code, from a list
    // item or a main window box.
    for (QLineEdit* box : {TxtBaud, TxtParity, TxtBits}) {
        box->setReadOnly(true);
        box->setTextMargins(0, 0, 0, 0);
    }

    LstBaud =
        MakeList(this, "LstBaud",
                 {"1200", "2400", "4800", "9600", "19200", "28800", "38400", "57600", "115200"},
                 QStringLiteral("Change Baud Rate"));
    Place(LstBaud, 960, 1200, 1455, 315);
    LstParity =
        MakeList(this, "LstParity", {"N", "E", "O"}, QStringLiteral("Change Type of Parity"));
    Place(LstParity, 960, 1680, 1455, 315);
    LstBits = MakeList(this, "LstBits", {"7", "8"}, QStringLiteral("Change # of Data Bits"));
    Place(LstBits, 960, 2160, 1455, 315);
    ResetLists();

    CmdOK = Make<gui::WrapButton>(this, "CmdOK");
    CmdOK->setText(QStringLiteral("OK"));
    Place(CmdOK, 240, 2760, 855, 495);
    CmdOK->setFont(bold);
    CmdOK->setToolTip(QStringLiteral("Accept Current Values"));
    CmdCancel = Make<gui::WrapButton>(this, "CmdCancel");
    CmdCancel->setText(QStringLiteral("Cancel"));
    Place(CmdCancel, 2160, 2760, 855, 495);
    CmdCancel->setFont(bold);
    CmdCancel->setToolTip(QStringLiteral("Return to Previous Values"));

    resize(OuterSize());

    // These need the lists to exist with their ListPicks attached, so they come after the MakeList
    // calls.
    connect(PicksOf(LstBaud), &gui::ListPicks::picked, this, &FrmComm::LstBaud_Click);
    connect(PicksOf(LstParity), &gui::ListPicks::picked, this, &FrmComm::LstParity_Click);
    connect(PicksOf(LstBits), &gui::ListPicks::picked, this, &FrmComm::LstBits_Click);
    connect(CmdOK, &QPushButton::clicked, this, &FrmComm::CmdOK_Click);
    connect(CmdCancel, &QPushButton::clicked, this, &FrmComm::CmdCancel_Click);
}

QSize FrmComm::OuterSize() {
    return {Tw(3255), Tw(3390)};
}

// The index is cleared first because that also changes the edit text; done the other way round,
// the caption could be lost.
void FrmComm::ResetLists() {
    const std::pair<QComboBox*, const char*> lists[] = {
        {LstBaud, "Baud Rate"}, {LstParity, "Parity"}, {LstBits, "Data Bits"}};
    for (const auto& [list, shows] : lists) {
        list->setCurrentIndex(-1);
        list->setEditText(QString::fromLatin1(shows));
    }
}

// Setting loaded_ makes this run once per load: hiding through OK or Cancel leaves the flag set,
// and the next show skips the copy.
void FrmComm::Form_Load() {
    TxtBaud->setText(owner_->TxtBaud()->text());
    TxtBits->setText(owner_->TxtBits()->text());
    TxtParity->setText(owner_->TxtParity()->text());
    ResetLists();
    loaded_ = true;
}

// `last` is the highest position that counts as an item. The baud list has nine items, so its
// caller passes 8: position 8 gives "115200", while -1 copies the main window's box. An item added
// to a list needs its caller's limit raised too, or picking it would count as no pick.
void FrmComm::Pick(QComboBox* list, int position, int last, QLineEdit* box, QLineEdit* mainBox) {
    if (position >= 0 && position <= last)
        box->setText(list->itemText(position));
    else
        box->setText(mainBox->text());
}

// The turn lasts until the handler returns, so it has to stay a named local. The same holds for
// the handlers below.
void FrmComm::LstBaud_Click(int position) {
    const auto turn = owner_->guard().Begin();
    if (!turn)
        return;
    Pick(LstBaud, position, 8, TxtBaud, owner_->TxtBaud());
}
void FrmComm::LstParity_Click(int position) {
    const auto turn = owner_->guard().Begin();
    if (!turn)
        return;
    Pick(LstParity, position, 2, TxtParity, owner_->TxtParity());
}
void FrmComm::LstBits_Click(int position) {
    const auto turn = owner_->guard().Begin();
    if (!turn)
        return;
    Pick(LstBits, position, 1, TxtBits, owner_->TxtBits());
}

void FrmComm::CmdOK_Click() {
    const auto turn = owner_->guard().Begin();
    if (!turn)
        return;
    // Written before SettingsInForce is called, since that parses the main window's boxes and not
    // the dialog's.
    owner_->TxtBaud()->setText(TxtBaud->text());
    owner_->TxtBits()->setText(TxtBits->text());
    owner_->TxtParity()->setText(TxtParity->text());
    // The start-up search fills the main boxes, and the dialog's take only list items and
    // theirs: they hold line settings once the window has loaded.
    const std::optional<LineSettings> chosen = owner_->SettingsInForce();
    if (!chosen) {
        hide();
        return;
    }
    ModSupport& mod = owner_->modSupport();
    // For 9600, N and 8 the printer receives "<br9600,N,8>". The command has to leave before
    // SetSettings, as the printer still listens at the old rate, and the pause separates the two.
    mod.SendString(QByteArray::fromStdString("<br" + chosen->Text() + ">"));
    mod.Pause(1.5); // the window's turn is held: no other procedure starts meanwhile
    owner_->ComPort().SetSettings(*chosen);
    mod.ReportRefusedSettings();
    hide();
}

// Overwrites any picks with the values in force. loaded_ stays true, so the boxes must be right
// already when the dialog is shown again.
void FrmComm::CmdCancel_Click() {
    const auto turn = owner_->guard().Begin();
    if (!turn)
        return;
    TxtBaud->setText(owner_->TxtBaud()->text());
    TxtBits->setText(owner_->TxtBits()->text());
    TxtParity->setText(owner_->TxtParity()->text());
    hide();
}

void FrmComm::Unload() {
    loaded_ = false;
    hide();
}

// The boxes are filled before the base class handles the event. The position is computed from
// OuterSize, so the window is fitted to that size first and then centred on the main window; this
// happens at each show, wherever the dialog was moved before.
void FrmComm::showEvent(QShowEvent* event) {
    if (!loaded_)
        Form_Load();
    QWidget::showEvent(event);
    gui::FitOuterSize(*this, OuterSize());
    QRect outer(QPoint(0, 0), OuterSize());
    outer.moveCenter(owner_->frameGeometry().center());
    move(outer.topLeft());
}

void FrmComm::closeEvent(QCloseEvent* event) {
    loaded_ = false; // closed through its frame: the choice is dropped
    event->accept();
}

} // namespace zarvo::sertester
