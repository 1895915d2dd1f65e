// sertester2 / sertester1: the serial printer tester. One source, two builds: the build
// switch ZARVO_SERTESTER1 makes the older build.
#include "frm_zarvo.h"
#include "zarvo/common/port_options.h"
#include "zarvo/gui/tester_start.h"
#include "zarvo/qt/tool_fonts.h"

#include <QApplication>

namespace {

#ifdef ZARVO_SERTESTER1
// The two builds define the same three names, so the code below needs no further build switch.
constexpr auto build = zarvo::sertester::TesterBuild::Older;
constexpr char kProgram[] = "sertester1";
constexpr char kSummary[] = "Try out a Zarvo serial printer on COM2: in a window (the older "
                            "build of the serial tester).";
#else
constexpr auto build = zarvo::sertester::TesterBuild::Current;
constexpr char kProgram[] = "sertester2";
constexpr char kSummary[] = "Try out a Zarvo serial printer on COM1: in a window.";
#endif

constexpr std::string_view kPortNames[] = {"COM1", "COM2", "COM3"};
constexpr zarvo::OptionSpec kOptions[] = {zarvo::kPortOption, zarvo::kListPortsOption,
                                          zarvo::gui::kLogOption};

} // namespace

int main(int argc, char** argv) {
    const zarvo::ProgramDescription program{
        kProgram, kSummary, kOptions, zarvo::kSerialPortEnvironment,
        std::string(zarvo::kPortFiles) +
            "  hp_id.prn, zts_test.txt                the test files, from the program's folder\n" +
            zarvo::kPortPrecedence};
    // Asked before QApplication exists, because constructing one can fail where there is no
    // display. A status here ends the program without a window.
    if (const auto status = zarvo::gui::AnswerBeforeWindow(argc, argv, program, kPortNames)) {
        return *status;
    }
    QApplication app(argc, argv);
    if (const auto status = zarvo::gui::StartFromCommandLine(argc, argv, program, kPortNames)) {
        return *status;
    }
    QApplication::setApplicationName(zarvo::sertester::ProgramName(build));
    zarvo::qt::LoadToolFonts();

    // Made after app, so it is destroyed before it; a widget needs a live QApplication for its
    // whole life.
    zarvo::sertester::FrmZarvo window(build);
    // With no answering printer the search makes 28 trials with a 100 ms wait in each, so the
    // window appears after at least about 2.8 seconds.
    window.Form_Load(); // finds the printer's line settings while the window is hidden
    window.show();
    return app.exec();
}
