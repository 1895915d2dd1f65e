#include "zarvo/gui/log_file.h"

#include "zarvo/files/output_file.h"

#include <QDateTime>
#include <QFile>
#include <QRegularExpression>
#include <cstdio>
#include <memory>
#include <unistd.h>

namespace zarvo::gui {
namespace {

struct LogFileState {
    std::unique_ptr<QFile> file;
    QString notice;
};

LogFileState& State() {
    static LogFileState state;
    return state;
}

QString Timestamp() {
    const QDateTime now = QDateTime::currentDateTime();
    return now.toOffsetFromUtc(now.offsetFromUtc()).toString(Qt::ISODateWithMs);
}

void WriteLines(const QString& text) {
    QFile* file = State().file.get();
    if (file == nullptr) {
        return;
    }
    static const QRegularExpression lineBreak(QStringLiteral("\r\n|\r|\n"));
    const QString stamp = Timestamp();
    QByteArray bytes;
    for (const QString& line : text.split(lineBreak)) {
        bytes += (stamp + QLatin1Char(' ') + line + QLatin1Char('\n')).toUtf8();
    }
    if (file->write(bytes) != bytes.size() || !file->flush()) {
        std::fprintf(stderr, "log file %s: cannot write: %s; logging stopped\n",
                     qPrintable(file->fileName()), qPrintable(file->errorString()));
        State().file.reset();
    }
}

} // namespace

bool StartLogFile(const QString& path, const QString& header, const char* program) {
    const files::OutputFile opened =
        files::OpenOutputFile(QFile::encodeName(path).toStdString(), files::WriteMode::kAppend);
    auto file = std::make_unique<QFile>(path);
    if (opened.fd < 0 || !file->open(opened.fd, QIODevice::WriteOnly | QIODevice::Append,
                                     QFileDevice::AutoCloseHandle)) {
        const QString reason =
            opened.fd < 0 ? QString::fromStdString(opened.reason) : file->errorString();
        if (opened.fd >= 0) {
            ::close(opened.fd);
        }
        const QString why = QStringLiteral("cannot write the log file %1: %2; running without it")
                                .arg(path, reason);
        std::fprintf(stderr, "%s: %s\n", program, qPrintable(why));
        State().notice = why;
        return false;
    }
    State().file = std::move(file);
    WriteLines(header);
    return State().file != nullptr;
}

void MirrorToLogFile(const QString& text) {
    WriteLines(text);
}

QString TakeLogFileNotice() {
    QString notice;
    notice.swap(State().notice);
    return notice;
}

void StopLogFile() {
    State().file.reset();
}

} // namespace zarvo::gui
