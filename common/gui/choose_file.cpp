/*
 * Resets the dialog's name, filter and extension, shows it for opening, and returns the chosen
 * name, or an empty string when ShowOpen returns false.
 */
#include "zarvo/gui/choose_file.h"

namespace zarvo::gui {

QString ChooseFile(qt::CommonDialog& dialog, QWidget* parent) {
    dialog.FileName.clear();
    dialog.CancelError = true;
    dialog.DefaultExt = QStringLiteral("txt");
    dialog.Filter = QStringLiteral("all files(*.*)|*.*|text file(*.txt)|*.txt");
    if (!dialog.ShowOpen(parent))
        return {};
    return dialog.FileName;
}

} // namespace zarvo::gui
