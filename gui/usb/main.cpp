// usbtester: a window for trying out a Zarvo USB printer by hand.
#include "usbtester_app.h"
#include "zarvo/common/usb_help.h"
#include "zarvo/gui/tester_start.h"

#include <QApplication>

namespace {

constexpr zarvo::OptionSpec kOptions[] = {zarvo::gui::kLogOption};

} // namespace

int main(int argc, char* argv[]) {
    const zarvo::ProgramDescription program{
        "usbtester", "Try out a Zarvo USB printer in a window.", kOptions, zarvo::kUsbEnvironment,
        "  libzarvo_api.so          the USB library, from LD_LIBRARY_PATH, the program's ../lib\n"
        "                           or the system\n"
        "  hp_id.prn, zts_test.txt  the test files, from the program's folder\n"};
    // An answer here ends the program before QApplication is constructed, so it needs no display.
    if (const auto status = zarvo::gui::AnswerBeforeWindow(argc, argv, program, {})) {
        return *status;
    }
    QApplication app(argc, argv);
    // This second check runs with the application object in place; a status from it still ends the
    // program before RunUsbTester loads the USB library.
    if (const auto status = zarvo::gui::StartFromCommandLine(argc, argv, program, {})) {
        return *status;
    }
    // Set before RunUsbTester, whose failure box takes its title from the application name.
    QApplication::setApplicationName(QStringLiteral("usbtester"));
    return zarvo::usbtester::RunUsbTester(app);
}
