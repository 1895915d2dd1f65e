// usbtester_window_steps.h - what a user does in usbtester's main window, for the tests that
// drive the real window against a printer: read the log, pick a procedure, send a text, click.
#pragma once

#include "frm_zarvo.h"
#include "list_pick.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QStringList>
#include <QTest>

namespace zarvo::usbtester::testing {

// The log's lines, without the last line end.
inline QStringList LogLines(FrmZarvo& window) {
    QString text = window.log().Text();
    text.chop(2);
    return text.isEmpty() ? QStringList() : text.split(QStringLiteral("\r\n"));
}

inline void PickProcedure(FrmZarvo& window, int position) {
    zarvo::testing::PickInList(window.findChild<QComboBox*>("LstProcedure"), position);
}

// "Send String" with `text` in the command box.
inline void SendString(FrmZarvo& window, const QString& text) {
    window.findChild<QLineEdit*>("TxtCmd")->setText(text);
    PickProcedure(window, 2);
}

inline void ClickButton(FrmZarvo& window, const char* name) {
    QTest::mouseClick(window.findChild<QPushButton*>(QString::fromLatin1(name)), Qt::LeftButton);
}

} // namespace zarvo::usbtester::testing
