// sertester2 / sertester1: the serial printer tester. One source, two builds: the build
// switch ZARVO_SERTESTER1 makes the older build.
#include "gui/serial/frm_zarvo.h"
#include "platform/qt/tool_fonts.h"

#include <QApplication>

int main(int argc, char** argv) {
#ifdef ZARVO_SERTESTER1
    constexpr auto build = zarvo::sertester::TesterBuild::Older;
#else
    constexpr auto build = zarvo::sertester::TesterBuild::Current;
#endif
    QApplication app(argc, argv);
    QApplication::setApplicationName(zarvo::sertester::ProgramName(build));
    zarvo::qt::LoadToolFonts();

    zarvo::sertester::FrmZarvo window(build);
    window.Form_Load(); // finds the printer's line settings while the window is hidden
    window.show();
    return app.exec();
}
