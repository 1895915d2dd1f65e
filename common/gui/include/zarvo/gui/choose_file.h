// choose_file.h - the file the testers' "Send File" procedures ask for.
#pragma once

#include "zarvo/qt/common_dialog.h"

#include <QString>

class QWidget;

namespace zarvo::gui {

// Shows the dialog as both testers set it up: any file or text files ("txt" added to a name
// typed without an extension), a cancel reported. The chosen path, or "" when cancelled.
QString ChooseFile(qt::CommonDialog& dialog, QWidget* parent);

} // namespace zarvo::gui
