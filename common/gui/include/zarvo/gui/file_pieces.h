// file_pieces.h - sending a file to a printer in pieces of 128 bytes.
//
// SendFilePieces reads the file as raw bytes, from the first to the last, and hands them to
// the send operation of the caller's link in pieces: every piece but the last holds exactly
// 128 bytes, the last 1 to 128; the file's bytes go out unchanged and in order, with no
// delay between pieces. Any file size goes out whole (there is no 32,767-byte limit). An
// empty file sends nothing.
// A file that does not exist or cannot be opened, or that is no regular file (a device such
// as /dev/zero, a pipe), sends nothing; a read error part-way ends
// the transfer after the pieces already sent. The result says which, with the system's
// description of the error, so each tool can report it its own way (the serial tester says
// nothing; the USB tester shows a box).
// The send operation says whether the printer took the piece whole within its write bound.
// At the first piece it did not take, the transfer stops (Outcome::Stopped): nothing after
// the gap is sent, so a printer never prints a file with a hole in it. bytesSent then counts
// the pieces handed over before it; the tool corrects it by what the link never sent.
//
// SendFileCopies runs the tool's SendFile copies times (nothing for copies below 1) and
// stops at the first copy that stopped part-way (SendFile gives false).
#pragma once

#include <QByteArray>
#include <QString>
#include <functional>

namespace zarvo::gui {

inline constexpr int kFilePieceSize = 128;

struct FileSendResult {
    enum class Outcome { Sent, OpenFailed, ReadFailed, Stopped };
    Outcome outcome = Outcome::Sent;
    QString errorText; // the system's description of the failure; empty when sent
    qint64 bytesSent = 0;
    qint64 fileSize = 0;

    bool ok() const { return outcome == Outcome::Sent; }
};

// Sends one piece; true when the printer took it whole.
using SendPiece = std::function<bool(const QByteArray&)>;

FileSendResult SendFilePieces(const QString& path, const SendPiece& sendPiece);

void SendFileCopies(const QString& path, int copies,
                    const std::function<bool(const QString&)>& sendFile);

} // namespace zarvo::gui
