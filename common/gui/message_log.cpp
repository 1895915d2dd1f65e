#include "zarvo/gui/message_log.h"

#include "zarvo/gui/log_file.h"

#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTextCursor>
#include <QTextDocument>

namespace zarvo::gui {

MessageLog::MessageLog(QPlainTextEdit* box) : box_(box) {
    box_->setUndoRedoEnabled(false);
    // Typing goes nowhere; the mouse and the keyboard still select, and Ctrl+C copies. Tab
    // leaves the box.
    box_->setReadOnly(true);
    box_->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    box_->setTabChangesFocus(true);
    // A vertical scroll bar only: long lines wrap at the box's width, as they always have in
    // this box, instead of hiding behind a horizontal scroll bar.
    box_->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    box_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    box_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // A --log file that could not be written is said where the user looks first.
    if (const QString notice = TakeLogFileNotice(); !notice.isEmpty()) {
        AddMessage(notice);
    }
}

void MessageLog::AddMessage(const QString& text) {
    QString line = text;
    line.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    line.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    line += QLatin1Char('\n');

    // The line goes in through a cursor of its own: an insertion through the box's cursor
    // would drag the view along to the end. The scroll bar is put back all the same, so the
    // user keeps looking where they were whatever the relayout does.
    QScrollBar* vertical = box_->verticalScrollBar();
    const int top = vertical->value();

    QTextCursor end(box_->document());
    end.movePosition(QTextCursor::End);
    end.insertText(line);

    vertical->setValue(top);
    MirrorToLogFile(text);
}

void MessageLog::ClearMessages() {
    box_->clear();
}

QString MessageLog::Text() const {
    QString text = box_->toPlainText();
    text.replace(QLatin1Char('\n'), QLatin1String("\r\n"));
    return text;
}

} // namespace zarvo::gui
