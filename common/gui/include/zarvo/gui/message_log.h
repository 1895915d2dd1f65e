// message_log.h - the windowed tools' message log, shown in the multi-line box txtmsg.
//
// Every report of a windowed tool goes here: each procedure adds a line, and replies are
// listed byte by byte. The box's whole text is the log:
//   AddMessage(text)  appends the text and a CR LF line end; the new line always goes at the
//                     end, whatever the user has selected in the box. Screen readers are
//                     told of it as text inserted into the box (a QAccessibleTextInsertEvent
//                     of the line, with U+2029 for each line end, which the box raises).
// The box is read-only to typing; the mouse and the keyboard select in it, Ctrl+C copies, and
// Tab leaves it (log_view.h).
//   ClearMessages()   empties the box; the next line starts it.
// The log sets no limit on its length (lines pile up until ClearMessages): the box keeps
// its lines in a compact store (line_store.h) and lays out only the lines in view, so
// 100,000 lines and more cost little beyond their text and stay quick to add.
// Nothing scrolls the box to its newest line: an append keeps the part of the log the user
// is looking at in view. The user scrolls.
//
// With --log FILE (log_file.h) every text added is also written to that file.
//
// In the box a CR LF (and a lone CR or LF) of a message is shown as a line break. Text()
// gives the log back as the tools write it: every line break as CR LF, so after
// AddMessage("a") and AddMessage("\r\nb") Text() is "a\r\n\r\nb\r\n".
#pragma once

#include <QString>

namespace zarvo::gui {

class LogView;

class MessageLog {
public:
    // Takes over the box (the caller keeps ownership); a --log file that could not be
    // written is told in it first.
    explicit MessageLog(LogView* box);

    void AddMessage(const QString& text);
    void ClearMessages();

    // The log with CR LF line ends.
    QString Text() const;

    LogView* box() const { return box_; }

private:
    LogView* box_;
};

} // namespace zarvo::gui
