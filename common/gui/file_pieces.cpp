/*
 * Sends a file through a callback one piece at a time, so the whole file is never held in memory
 * here, and repeats a whole-file send for a number of copies. Either loop ends as soon as its
 * callback returns false.
 */
#include "zarvo/gui/file_pieces.h"

#include <QFile>
#include <QFileInfo>

namespace zarvo::gui {

FileSendResult SendFilePieces(const QString& path, const SendPiece& sendPiece) {
    FileSendResult result;
    // A device or pipe picked in the file dialog (/dev/zero, a FIFO) may never end: only
    // regular files are sent.
    if (const QFileInfo info(path); info.exists() && !info.isFile() && !info.isDir()) {
        result.outcome = FileSendResult::Outcome::OpenFailed;
        result.errorText = QStringLiteral("Not a regular file");
        return result;
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        result.outcome = FileSendResult::Outcome::OpenFailed;
        result.errorText = file.errorString();
        return result;
    }
    result.fileSize = file.size();
    for (;;) {
        const QByteArray piece = file.read(kFilePieceSize);
        // An empty piece means either the end of the file or a failed read; only the file's error
        // state tells them apart.
        if (piece.isEmpty()) {
            if (file.error() != QFileDevice::NoError) {
                result.outcome = FileSendResult::Outcome::ReadFailed;
                result.errorText = file.errorString();
            }
            break;
        }
        // A refused piece is not added to bytesSent, which counts only pieces the callback
        // accepted.
        if (!sendPiece(piece)) {
            result.outcome = FileSendResult::Outcome::Stopped;
            break;
        }
        result.bytesSent += piece.size();
    }
    return result;
}

void SendFileCopies(const QString& path, int copies,
                    const std::function<bool(const QString&)>& sendFile) {
    // A count of zero or less sends nothing.
    for (int k = 1; k <= copies; ++k) {
        if (!sendFile(path))
            return;
    }
}

} // namespace zarvo::gui
