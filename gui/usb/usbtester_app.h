// usbtester_app.h - the whole run of usbtester inside an application object.
//
// RunUsbTester loads libzarvo_api.so, builds the main window, runs its load and then the
// event loop, and returns the program's exit status: 0 when the user closed the window, 1
// when the library or one of its functions could not be found. In that case a message box
// names what is missing, the open printer (if any) is closed first, and the run ends as soon
// as the box is closed.
#pragma once

class QApplication;

namespace zarvo::usbtester {

int RunUsbTester(QApplication& app);

} // namespace zarvo::usbtester
