/*
 * Finds the folder of the running executable and joins folder and file name, adding a slash only
 * where the folder does not end in one.
 */
#include "zarvo/gui/program_files.h"

#include <QCoreApplication>

namespace zarvo::gui {

QString ProgramFolder() {
    return QCoreApplication::applicationDirPath();
}

QString JoinFolder(const QString& folder, const QString& fileName) {
    if (folder.endsWith(QLatin1Char('/')))
        return folder + fileName;
    return folder + QLatin1Char('/') + fileName;
}

} // namespace zarvo::gui
