/*
 * Fills an editable combo box with printer procedures and runs the one picked. A pick from the
 * list, or a typed text that names no item, reaches LstProcedure_Click, which takes a turn from
 * the guard if there is one and passes the position to Run. Nothing is sent before PortReady has
 * agreed; bytes, text and files then go out through the callbacks in link_. The value of rules_
 * decides the log wording, how copies are counted and whether the list is reset after a run.
 */
#include "zarvo/gui/procedure_list.h"

#include "zarvo/gui/code_page.h"
#include "zarvo/gui/copies_rule.h"
#include "zarvo/gui/file_pieces.h"
#include "zarvo/gui/list_picks.h"
#include "zarvo/gui/message_log.h"
#include "zarvo/gui/program_files.h"
#include "zarvo/gui/typed_number.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QLineEdit>
#include <QMessageBox>
#include <QTimer>

namespace zarvo::gui {

namespace {
// The values are the row numbers of Items(), so the two must keep the same order: row 3, "Send
// Ascii", has to be kSendAscii.
enum Position {
    kZtsTestTicket,
    kHpTestTicket,
    kSendString,
    kSendAscii,
    kSendFile,
    kZtsFormFeed,
    kHpFormFeed
};
} // namespace

const QStringList& ProcedureList::Items() {
    static const QStringList items = {
        QStringLiteral("ZTS Test Ticket"), QStringLiteral("HP Test Ticket"),
        QStringLiteral("Send String"),     QStringLiteral("Send Ascii"),
        QStringLiteral("Send File"),       QStringLiteral("ZTS Form Feed"),
        QStringLiteral("HP Form Feed")};
    return items;
}

ProcedureList::ProcedureList(QComboBox* lstProcedure, QLineEdit* txtCmd, QLineEdit* txtCount,
                             MessageLog* log, ProcedureLink link, QWidget* boxParent,
                             ProcedureRules rules)
    : QObject(lstProcedure), lstProcedure_(lstProcedure), txtCmd_(txtCmd), txtCount_(txtCount),
      log_(log), link_(std::move(link)), boxParent_(boxParent), rules_(rules),
      programFolder_(ProgramFolder()) {
    lstProcedure_->setEditable(true);
    lstProcedure_->setInsertPolicy(QComboBox::NoInsert);
    lstProcedure_->addItems(Items());
    // Adding items to an empty combo box selects the first one. Clearing the selection also
    // empties the edit field, so the placeholder text is set after it.
    lstProcedure_->setCurrentIndex(-1);
    lstProcedure_->setEditText(Placeholder());
    connect(new ListPicks(lstProcedure_), &ListPicks::picked, this,
            &ProcedureList::LstProcedure_Click);
    // The combo box itself picks a typed item name on Enter; a text naming no item is a pick
    // of nothing. The edit field reports one Enter twice (once through the combo box), so the
    // pick runs once, from the event loop.
    connect(lstProcedure_->lineEdit(), &QLineEdit::returnPressed, this, [this] {
        if (returnPending_)
            return;
        returnPending_ = true;
        // The zero timer has this object as its context, so the pick is dropped if the object is
        // destroyed first. The flag is cleared before the pick runs, so an Enter pressed while the
        // pick is still at work is queued anew and left to the guard.
        QTimer::singleShot(0, this, [this] {
            returnPending_ = false;
            if (lstProcedure_ && lstProcedure_->findText(lstProcedure_->currentText()) < 0)
                LstProcedure_Click(-1);
        });
    });
}

void ProcedureList::LstProcedure_Click(int position) {
    // The turn lives until this function returns, so it covers the run, the beep and the reset of
    // the list. A click that gets no turn is dropped without a message.
    std::optional<ProcedureGuard::Turn> turn;
    if (guard_) {
        turn.emplace(guard_->Begin());
        if (!*turn)
            return;
    }
    Run(position);
    // Run may open a modal box, whose event loop can process other events, so the list is tested
    // again before it is touched.
    if (rules_ == ProcedureRules::OlderSerial) {
        link_.beep();
        if (lstProcedure_) {
            lstProcedure_->setCurrentIndex(-1);
            lstProcedure_->setEditText(Placeholder());
        }
    }
}

void ProcedureList::Run(int position) {
    const bool older = rules_ == ProcedureRules::OlderSerial;
    switch (position) {
    case kZtsTestTicket:
        TestTicket(kZtsTestFileName, QStringLiteral(" ZTS Test Tickets to Printer"));
        break;
    case kHpTestTicket:
        TestTicket(kHpTestFileName, QStringLiteral(" HP Test Tickets to Printer"));
        break;
    case kSendString:
        if (!PortReady())
            break;
        if (older)
            log_->AddMessage(QStringLiteral("Attempting to send String to Printer"));
        else
            log_->AddMessage(QStringLiteral("Sent String to Printer - ") + txtCmd_->text());
        // When sendText is set it takes the text unconverted. Otherwise the text is encoded to
        // single bytes here, and a message is logged if characters had to be replaced; the bytes
        // are sent all the same.
        if (link_.sendText) {
            link_.sendText(txtCmd_->text());
        } else {
            const EncodedText encoded = ToSingleByteCodePage(txtCmd_->text());
            if (encoded.replaced)
                log_->AddMessage(NoCodeMessage());
            link_.sendString(encoded.bytes);
        }
        break;
    case kSendAscii:
        SendAscii();
        break;
    case kSendFile:
        SendFileProcedure();
        break;
    case kZtsFormFeed:
        if (!PortReady())
            break;
        log_->AddMessage(older ? QStringLiteral("Attempting to send ZTS Form Feed to Printer")
                               : QStringLiteral("Sent ZTS Form Feed command <p> to Printer"));
        link_.sendString(QByteArrayLiteral("<p>"));
        break;
    case kHpFormFeed:
        if (!PortReady())
            break;
        log_->AddMessage(older ? QStringLiteral("Attempting to send HP Form Feed to Printer")
                               : QStringLiteral("Sent HP Form Feed to Printer"));
        link_.sendString(QByteArray(1, '\x0c'));
        break;
    // Position -1, from a typed text that names no item, ends here.
    default:
        NoProcedureBox();
        break;
    }
}

// Under the Standard rules the copies rule runs before the message is built, so the message shows
// the count as the field stands after the rule. The test functions apply the rule again to get the
// number itself.
void ProcedureList::TestTicket(const QString& fileName, const QString& what) {
    if (!PortReady())
        return;
    if (rules_ == ProcedureRules::Standard) {
        ApplyCopiesRuleOrOne(txtCount_);
        log_->AddMessage(QStringLiteral("Sent ") + txtCount_->text() + what);
    }
    if (fileName == kZtsTestFileName)
        zts_test();
    else
        hp_test();
}

void ProcedureList::zts_test() {
    // The OlderSerial rules send one test ticket whatever the count field says.
    const int copies = rules_ == ProcedureRules::OlderSerial ? 1 : ApplyCopiesRuleOrOne(txtCount_);
    SendFileCopies(JoinFolder(programFolder_, kZtsTestFileName), copies, link_.sendFile);
}

void ProcedureList::hp_test() {
    const int copies = rules_ == ProcedureRules::OlderSerial ? 1 : ApplyCopiesRuleOrOne(txtCount_);
    SendFileCopies(JoinFolder(programFolder_, kHpTestFileName), copies, link_.sendFile);
}

// Sends one byte given as a typed number. An empty field is filled with 7 first, and that stays in
// the field even when nothing is sent. The number is checked before the port, so a bad number is
// reported whether or not the port is ready.
void ProcedureList::SendAscii() {
    if (txtCmd_->text().isEmpty())
        txtCmd_->setText(QStringLiteral("7"));
    const QString text = txtCmd_->text();
    const std::optional<double> number = ParseTypedNumber(text);
    // The range is checked after rounding halves to even: "254.5" becomes 254 and is sent, "255.5"
    // becomes 256 and is refused, and "-0.5" becomes 0 and is sent.
    const double value = number ? RoundHalfEven(*number) : -1;
    if (!number || value < 0 || value > 255) {
        log_->AddMessage(QStringLiteral("Nothing sent: \"") + text +
                         QStringLiteral("\" is not a number from 0 to 255"));
        return;
    }
    if (!PortReady())
        return;
    // The step through unsigned char keeps 128 to 255 valid where char is signed; converting such
    // a double straight to a signed char is undefined.
    link_.sendString(QByteArray(1, static_cast<char>(static_cast<unsigned char>(value))));
    if (rules_ == ProcedureRules::OlderSerial)
        log_->AddMessage(QStringLiteral("Sent ASCII to Printer"));
    else
        log_->AddMessage(QStringLiteral("Sent ASCII ") + text + QStringLiteral(" to Printer"));
}

// The order is file, copies, port. An empty path or a refused copies rule logs the cancel message
// and ends before the port is looked at, and the "Sending" line is logged only once the port is
// ready.
void ProcedureList::SendFileProcedure() {
    const QString canceled = QStringLiteral("Download File Canceled");
    const QString path = link_.chooseFile();
    if (path.isEmpty()) {
        log_->AddMessage(canceled);
        return;
    }
    int copies = 1;
    QString line;
    if (rules_ == ProcedureRules::OlderSerial) {
        const std::optional<OlderCopies> older = ApplyOlderCopiesRule(txtCount_);
        if (!older) {
            log_->AddMessage(canceled);
            return;
        }
        // The plural flag of the rule picks the wording, while the number of sends comes from
        // copies; the text of the count field is only shown.
        copies = older->copies;
        line =
            older->plural
                ? QStringLiteral("Sending ") + txtCount_->text() + QStringLiteral(" copies of ") +
                      path + QStringLiteral(" to the printer.")
                : QStringLiteral("Sending 1 copy of ") + path + QStringLiteral(" to the printer.");
    } else {
        const std::optional<int> standard = ApplyCopiesRule(txtCount_);
        if (!standard) {
            log_->AddMessage(canceled);
            return;
        }
        copies = *standard;
        line = QStringLiteral("Sending ") + txtCount_->text() + QStringLiteral(" copies of ") +
               path + QStringLiteral(" to the printer.");
    }
    if (!PortReady())
        return;
    log_->AddMessage(line);
    SendFileCopies(path, copies, link_.sendFile);
}

// Blocks until the user answers. The caller still holds the guard's turn meanwhile, if there is a
// guard.
void ProcedureList::NoProcedureBox() {
    QMessageBox box(QMessageBox::NoIcon, QCoreApplication::applicationName(),
                    QStringLiteral("No procedure selected"), QMessageBox::Ok, boxParent_.data());
    box.setObjectName(QStringLiteral("NoProcedureBox"));
    box.exec();
}

} // namespace zarvo::gui
