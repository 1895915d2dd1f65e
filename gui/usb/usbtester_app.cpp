/*
 * Ties the USB library, the main window and the event loop together, with one failure handler that
 * closes the printer, shows the message and ends the run.
 */
#include "usbtester_app.h"

#include "frm_zarvo.h"
#include "zarvo/qt/tool_fonts.h"
#include "zarvo_api_library.h"

#include <QApplication>
#include <QMessageBox>
#include <memory>

namespace zarvo::usbtester {

int RunUsbTester(QApplication& app) {
    qt::LoadToolFonts();
    ZarvoApiLibrary library;
    // Declared after library so that it is destroyed first, as it holds a reference to it. It is
    // still null if Load fails.
    std::unique_ptr<FrmZarvo> window;
    bool failed = false;
    library.SetFailureHandler([&](const std::string& message) {
        failed = true;
        if (window) {
            window->support().ClosePrinter();
        }
        QMessageBox::critical(window.get(), QCoreApplication::applicationName(),
                              QString::fromStdString(message));
        QCoreApplication::exit(1);
    });
    if (!library.Load()) {
        return 1;
    }
    window = std::make_unique<FrmZarvo>(library, QCoreApplication::applicationDirPath());
    window->Form_Load();
    // QCoreApplication::exit has no effect before exec starts, so a failure during Form_Load must
    // be caught here.
    if (failed) {
        return 1;
    }
    const int status = app.exec();
    window->support().ClosePrinter();
    return failed ? 1 : status;
}

} // namespace zarvo::usbtester
