#include "common/gui/message_log.h"

#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTextCursor>
#include <QTextDocument>

namespace zarvo::gui {

MessageLog::MessageLog(QPlainTextEdit* box) : box_(box) {
    box_->setUndoRedoEnabled(false);
    box_->setLineWrapMode(QPlainTextEdit::NoWrap);
    box_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
}

void MessageLog::AddMessage(const QString& text) {
    QString line = text;
    line.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    line.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    line += QLatin1Char('\n');

    // The line goes in through a cursor of its own: an insertion through the box's cursor
    // would drag the view along to the end. The scroll bars are put back all the same, so
    // the user keeps looking where they were whatever the relayout does.
    QScrollBar* vertical = box_->verticalScrollBar();
    QScrollBar* horizontal = box_->horizontalScrollBar();
    const int top = vertical->value();
    const int left = horizontal->value();

    QTextCursor end(box_->document());
    end.movePosition(QTextCursor::End);
    end.insertText(line);

    vertical->setValue(top);
    horizontal->setValue(left);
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
