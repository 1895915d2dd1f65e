// procedure_list.h - the procedure list LstProcedure of the windowed testers' main window.
//
// The list offers seven procedures; picking an item runs the procedure of its position. The
// tool supplies how things reach its printer (ProcedureLink); the list supplies everything
// else: the order of the log lines and the sends, the copies rule, the file dialog steps and
// the "No procedure selected" box. The serial testers and the USB tester share it.
//
//  position  item               what happens, in order (Standard rules)
//  0         "ZTS Test Ticket"  copies rule (a text that is not a number counts as out of
//                               range: box "1"); AddMessage "Sent " + TxtCount +
//                               " ZTS Test Tickets to Printer"; zts_test()
//  1         "HP Test Ticket"   the same with " HP Test Tickets to Printer"; hp_test()
//  2         "Send String"      AddMessage "Sent String to Printer - " + TxtCmd; sendString
//                               with TxtCmd's text (no line end added)
//  3         "Send Ascii"       an empty TxtCmd becomes "7"; sendString with the one byte
//                               whose value is TxtCmd's number rounded (halves to even);
//                               then AddMessage "Sent ASCII " + TxtCmd + " to Printer".
//                               A text that is not a whole number 0..255 after rounding
//                               sends nothing and writes only
//                               "Nothing sent: \"<text>\" is not a number from 0 to 255"
//  4         "Send File"        chooseFile; cancelled or empty: AddMessage "Download File
//                               Canceled". Copies rule; a copies text that is not a number:
//                               "Download File Canceled". Else AddMessage "Sending " +
//                               TxtCount + " copies of " + path + " to the printer." and
//                               sendFile(path) copies times
//  5         "ZTS Form Feed"    AddMessage "Sent ZTS Form Feed command <p> to Printer";
//                               sendString "<p>"
//  6         "HP Form Feed"     AddMessage "Sent HP Form Feed to Printer"; sendString byte 12
//  other                        a modal box "No procedure selected" with one OK button,
//                               titled with the program's name
// After a pick the list keeps showing the picked item, and picking it again runs it again.
// Only a pick in the open list runs an item (list_picks.h): typed text, focus leaving the
// list and the wheel over the closed list never do. Typing a text that names no item into
// the list's edit field and pressing Enter counts as a pick of no item (the box).
// With a guard (SetGuard), a pick while another procedure of the window runs is refused: a
// beep, nothing sent, nothing logged.
// Before a procedure's first line or send, the link's portReady (when set) makes sure the
// printer's link can be used; when it cannot, the tool has logged why, and the procedure
// writes and sends nothing else (the older build still beeps and resets the list).
//
// OlderSerial rules (the older serial build) differ in: the test tickets write no line and
// send their file once; "Send String" writes "Attempting to send String to Printer" first;
// "Send Ascii" writes "Sent ASCII to Printer" after; "Send File" keeps a copies number above
// 1 and at most 99 ("Sending N copies of ...") and sets any other number to "1" ("Sending 1
// copy of " + path + " to the printer."); the form feeds write "Attempting to send ZTS Form
// Feed to Printer" / "Attempting to send HP Form Feed to Printer" first; and after every pick
// (the box and a cancelled dialog included) the system beeps and the list shows "Choose
// Procedure" again.
//
// Texts become bytes by the testers' code page (code_page.h); a text with a character that
// has no code logs NoCodeMessage() after the procedure's line.
#pragma once

#include "zarvo/gui/procedure_guard.h"

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <functional>

class QComboBox;
class QLineEdit;
class QWidget;

namespace zarvo::gui {

class MessageLog;

enum class ProcedureRules { Standard, OlderSerial };

// What the tool does for the list. Every member but sendText and portReady must be set.
struct ProcedureLink {
    // The tool's SendString: sends exactly these bytes (it writes its own log lines, if any).
    std::function<void(const QByteArray&)> sendString;
    // Optional: the tool's SendString for the text of TxtCmd ("Send String"), for a tool that
    // encodes and reports the text itself. Unset: the text goes to sendString in the code
    // page, after NoCodeMessage() where a character had no code.
    std::function<void(const QString&)> sendText;
    // The tool's SendFile: sends the file at path once; false when it stopped part-way (the
    // remaining copies are then not sent).
    std::function<bool(const QString& path)> sendFile;
    // Optional: opens the printer's link if needed; false when it cannot be used (the tool
    // has logged why).
    std::function<bool()> portReady;
    // Shows the tool's file-open dialog; the chosen path, or an empty text when cancelled.
    std::function<QString()> chooseFile;
    // The system beep.
    std::function<void()> beep;
};

class ProcedureList : public QObject {
    Q_OBJECT
public:
    // Fills lstProcedure (editable, showing "Choose Procedure") and runs the picked
    // procedure from then on. The widgets and the log must outlive the list; boxParent
    // owns the "No procedure selected" box; the box title is the application's name.
    ProcedureList(QComboBox* lstProcedure, QLineEdit* txtCmd, QLineEdit* txtCount, MessageLog* log,
                  ProcedureLink link, QWidget* boxParent,
                  ProcedureRules rules = ProcedureRules::Standard);

    static const QStringList& Items();
    static QString Placeholder() { return QStringLiteral("Choose Procedure"); }

    // Where zts_test and hp_test find their files; ProgramFolder() unless set.
    void SetProgramFolder(const QString& folder) { programFolder_ = folder; }
    QString programFolder() const { return programFolder_; }
    // The window's guard; none by default.
    void SetGuard(ProcedureGuard* guard) { guard_ = guard; }

    // The pick of an item: Run, then (older rules) the beep and "Choose Procedure".
    void LstProcedure_Click(int position);
    // The procedure of a position alone.
    void Run(int position);

    // SendFileCopies of "zts_test.txt" / "hp_id.prn" in the program folder with the copies
    // of TxtCount (older rules: once).
    void zts_test();
    void hp_test();

private:
    bool PortReady() const { return !link_.portReady || link_.portReady(); }
    void TestTicket(const QString& fileName, const QString& what);
    void SendFileProcedure();
    void SendAscii();
    void NoProcedureBox();

    QPointer<QComboBox> lstProcedure_;
    QPointer<QLineEdit> txtCmd_;
    QPointer<QLineEdit> txtCount_;
    MessageLog* log_;
    ProcedureLink link_;
    QPointer<QWidget> boxParent_;
    ProcedureRules rules_;
    QString programFolder_;
    ProcedureGuard* guard_ = nullptr;
    bool returnPending_ = false;
};

} // namespace zarvo::gui
