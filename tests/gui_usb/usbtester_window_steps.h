// usbtester_window_steps.h - what a user does in usbtester's main window, for the tests that
// drive the real window against a printer: start it on the real library, read the log, pick a
// procedure, send a text, click.
#pragma once

#include "frm_zarvo.h"
#include "list_pick.h"
#include "zarvo_api_library.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QStringList>
#include <QTest>
#include <memory>
#include <string>

namespace zarvo::usbtester::testing {

// The real libzarvo_api.so and a main window on it, started as usbtester starts them;
// `failure` holds what the library reported, if anything. It stays where it was made: the
// library's failure handler points back at it.
struct RealTester {
    std::unique_ptr<ZarvoApiLibrary> api;
    std::unique_ptr<FrmZarvo> window;
    QString failure;

    void Start() {
        api = std::make_unique<ZarvoApiLibrary>();
        api->SetFailureHandler(
            [this](const std::string& message) { failure = QString::fromStdString(message); });
        OpenWindow();
    }
    // A new window on the same library (the old one, if any, closes first).
    void OpenWindow() {
        window.reset();
        window = std::make_unique<FrmZarvo>(*api, QCoreApplication::applicationDirPath());
        window->Form_Load();
    }
};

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
