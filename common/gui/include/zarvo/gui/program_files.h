// program_files.h - the data files the windowed tools send from their program folder.
//
// The program folder is the folder that holds the program's executable. The ZTS test ticket
// is "zts_test.txt" there, the HP test file "hp_id.prn". A folder and a file name are joined
// with one '/'.
#pragma once

#include <QString>

namespace zarvo::gui {

inline const QString kZtsTestFileName = QStringLiteral("zts_test.txt");
inline const QString kHpTestFileName = QStringLiteral("hp_id.prn");

// The folder of the running program's executable (needs a QCoreApplication).
QString ProgramFolder();

// folder + "/" + fileName; a folder that already ends with '/' gets no second one.
QString JoinFolder(const QString& folder, const QString& fileName);

} // namespace zarvo::gui
