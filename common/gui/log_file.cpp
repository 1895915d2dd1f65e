#include "zarvo/gui/log_file.h"

#include "zarvo/common/log_file.h"

#include <QFile>

namespace zarvo::gui {

bool StartLogFile(const QString& path, const QString& header, const char* program) {
    return zarvo::StartLogFile(QFile::encodeName(path).toStdString(), header.toStdString(),
                               program);
}

void MirrorToLogFile(const QString& text) {
    if (zarvo::LogFileOpen()) {
        zarvo::WriteLog(text.toStdString());
    }
}

QString TakeLogFileNotice() {
    return QString::fromStdString(zarvo::TakeLogFileNotice());
}

void StopLogFile() {
    zarvo::StopLogFile();
}

} // namespace zarvo::gui
