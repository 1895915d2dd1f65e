#include "mod_support.h"

#include "zarvo/common/line_search.h"
#include "zarvo/common/partial_send.h"
#include "zarvo/common/reply_meanings.h"
#include "zarvo/gui/file_pieces.h"
#include "zarvo/gui/log_file.h"
#include "zarvo/ports/port_failure.h"
#include "zarvo/text/shown_text.h"

#include <algorithm>
#include <cstdio>

namespace zarvo::sertester {

namespace {

// The start-up search's result, in one line of the --log file.
QString SearchResultLine(const LineSearchResult& result) {
    if (!result.answered)
        return QStringLiteral("no printer answered; %1 in force")
            .arg(QString::fromStdString(kLineSearchFallback.Text()));
    return QStringLiteral("printer answered at %1 (trial %2)")
        .arg(QString::fromStdString(result.answered->Text()))
        .arg(result.trials);
}

constexpr int kReadWaitMs = 100;
constexpr int kLastListedByte = 1023;
const QString kCrLf = QStringLiteral("\r\n");
const QChar kTab = QLatin1Char('\t');
} // namespace

ModSupport::ModSupport(qt::SerialControl& comPort, SupportView& view, gui::Waits& waits,
                       int commPort)
    : comPort_(comPort), view_(view), waits_(waits), commPort_(commPort) {
    comPort_.SetLossHandler([this](const qt::LineFailure& lost) {
        ReportFailure(QString::fromStdString(ports::DescribePortFailure(
                          PortName().toStdString(), comPort_.DevicePath().toStdString(),
                          lost.action, lost.reason)) +
                      (comPort_.WaitsForDevice()
                           ? QStringLiteral("; the port was lost and opens again when the "
                                            "device is back")
                           : QStringLiteral("; the port was lost and is closed until the next "
                                            "action")));
    });
    comPort_.SetBackHandler([this] {
        const std::string device = text::ShownText(comPort_.DevicePath().toStdString());
        ReportFailure(PortName() + QStringLiteral(": ") + QString::fromStdString(device) +
                      QStringLiteral(" is back"));
    });
}

QString ModSupport::PortName() const {
    return QStringLiteral("COM") + QString::number(commPort_);
}

void ModSupport::ReportFailure(const QString& line) {
    std::fprintf(stderr, "%s\n", line.toLocal8Bit().constData());
    view_.AddMessage(line);
}

bool ModSupport::PortReady() {
    if (comPort_.PortOpen())
        return true;
    comPort_.SetPortOpen(true);
    if (comPort_.PortOpen()) {
        ReportRefusedSettings();
        return true;
    }
    // Without this check an absent port would be reported once for each of up to 28 trials.
    if (searching_ && searchFailureTold_)
        return false;
    // Outside the search this stores false, so each failed open of an ordinary action is told.
    searchFailureTold_ = searching_;
    const qt::LineFailure failure = comPort_.OpenFailure();
    ReportFailure(QString::fromStdString(
        ports::DescribePortFailure(PortName().toStdString(), comPort_.DevicePath().toStdString(),
                                   failure.action, failure.reason)));
    return false;
}

void ModSupport::InitComm() {
    comPort_.SetCommPort(commPort_);
}

void ModSupport::ReportRefusedSettings() {
    const QStringList refused = comPort_.RefusedSettings();
    if (searching_ || refused.isEmpty() || !comPort_.PortOpen())
        return;
    // The port names the refused parts but gives no error code for them here, so not_supported
    // supplies the reason for the line.
    ReportFailure(QString::fromStdString(ports::DescribePortFailure(
                      PortName().toStdString(), comPort_.DevicePath().toStdString(), "configure",
                      std::make_error_code(std::errc::not_supported))) +
                  QStringLiteral(" (") + refused.join(QStringLiteral(", ")) + QLatin1Char(')'));
}

void ModSupport::SendString(const QByteArray& bytes) {
    if (!PortReady())
        return;
    comPort_.Output(bytes);
    // InputLen 0 lets the next Input() in ReadBuffer take the whole buffer instead of a set number
    // of bytes.
    comPort_.SetInputLen(0);
    comPort_.SetInBufferCount(0);
    comPort_.SetInputMode(qt::InputMode::Text);
}

bool ModSupport::SendFile(const QString& path) {
    if (!PortReady())
        return false;
    qint64 handed = 0;
    const gui::FileSendResult result = gui::SendFilePieces(path, [&](const QByteArray& piece) {
        // A port lost part-way stays closed: nothing after the gap may go.
        if (!comPort_.WaitForRoom(kWriteBoundMs))
            return false;
        handed += piece.size();
        if (!comPort_.Output(piece))
            return false;
        comPort_.SetInputLen(0);
        comPort_.SetInBufferCount(0);
        comPort_.SetInputMode(qt::InputMode::Text);
        return true;
    });
    // True means only that the send was not stopped part-way; it does not show that the file
    // existed or held anything.
    if (result.outcome != gui::FileSendResult::Outcome::Stopped)
        return true;
    // What the device never took did not leave; it is dropped, so nothing after the gap goes.
    const qint64 sent = std::max<qint64>(0, handed - comPort_.Unwritten());
    comPort_.DropOutput();
    view_.AddMessage(
        QString::fromStdString(PartialSendLine(path.toStdString(), static_cast<std::uint64_t>(sent),
                                               static_cast<std::uint64_t>(result.fileSize))));
    return false;
}

// Does not open the port: it waits and takes what is there. Old bytes are not wiped, so after a
// 3-byte reply position 5 may still hold a byte of a longer, earlier one. Check replyCount_ before
// trusting a position.
void ModSupport::ReadBuffer(ReadReport report) {
    waits_.WaitMilliseconds(kReadWaitMs);
    const QByteArray reply = comPort_.Input();
    replyCount_ = static_cast<qint32>(reply.size());
    // Shifts by one: reply[0] goes to position 1. A reply of 2000 bytes fills positions 1 to 1023,
    // while replyCount_ stays 2000.
    for (qint32 i = 1; i <= replyCount_ && i <= kLastListedByte; ++i)
        replyBytes_[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(reply[i - 1]);
    if (report == ReadReport::Quiet)
        return;
    if (replyCount_ > 0) {
        DecodeReply();
        return;
    }
    view_.AddMessage(QStringLiteral("Nothing read from the print buffer, this time."));
    view_.AddMessage(QStringLiteral("If you were expecting data, try again."));
}

void ModSupport::DecodeReply() {
    view_.AddMessage(kCrLf + QStringLiteral("Number") + kTab + QStringLiteral("Value") + kTab +
                     QStringLiteral("Meaning"));
    view_.AddMessage(QStringLiteral("=======") + kTab + QStringLiteral("=====") + kTab +
                     QStringLiteral("==============="));
    for (qint32 i = 1; i <= replyCount_ && i <= kLastListedByte; ++i) {
        const std::uint8_t b = replyBytes_[static_cast<std::size_t>(i)];
        // A byte of 65 as the first of the reply gives "Byte #1", tab, "65 ", tab, "A". The
        // meaning is passed with its length because the view need not end in a zero byte.
        const QString shown =
            (b < 32 || b > 126)
                ? QString::fromLatin1(ReplyMeaning(b).data(),
                                      static_cast<qsizetype>(ReplyMeaning(b).size()))
                : QString(QChar(b));
        view_.AddMessage(QStringLiteral("Byte #") + QString::number(i) + kTab + QString::number(b) +
                         QStringLiteral(" ") + kTab + shown);
    }
}

namespace {

// The search's trials through the tester's procedures: Settings, SendString, a quiet
// ReadBuffer. Settings the line refuses are skipped without a word and the trial goes on.
// A device that does not exist is not looked for again; the trial's wait stays.
class TesterSearchLine final : public SearchLine {
public:
    TesterSearchLine(ModSupport& support, qt::SerialControl& comPort, SupportView& view)
        : support_(support), comPort_(comPort), view_(view) {}

    TrialSetup Prepare(const LineSettings& trial) override {
        comPort_.SetInputLen(0);
        comPort_.SetInputMode(qt::InputMode::Text);
        comPort_.SetSettings(trial);
        return TrialSetup::Taken;
    }

    TrialSend SendStatusRequest() override {
        if (!support_.PortReady())
            return comPort_.OpenFailure().reason == std::errc::no_such_file_or_directory
                       ? TrialSend::DeviceMissing
                       : TrialSend::Done;
        support_.SendString(QByteArray(kStatusRequest.data(), kStatusRequest.size()));
        return TrialSend::Done;
    }

    std::optional<std::uint8_t> AwaitFirstByte() override {
        support_.ReadBuffer(ReadReport::Quiet);
        if (support_.ReplyCount() <= 0)
            return std::nullopt;
        return support_.ReplyByte(1);
    }

    void ShowFallback(const LineSettings& fallback) override {
        view_.ShowSettingsInForce(fallback);
    }

private:
    ModSupport& support_;
    qt::SerialControl& comPort_;
    SupportView& view_;
};

} // namespace

void ModSupport::FindBaud() {
    searching_ = true;
    searchFailureTold_ = false;
    const struct SearchEnd {
        bool& searching;
        ~SearchEnd() { searching = false; }
    } searchEnd{searching_};
    TesterSearchLine line(*this, comPort_, view_);
    const LineSearchResult result = SearchLineSettings(line);
    if (result.answered)
        view_.ShowSettingsInForce(*result.answered);
    // The window's log stays quiet; the --log file keeps what the search found.
    gui::MirrorToLogFile(SearchResultLine(result));
}

void ModSupport::ChangeBaud(const LineSettings& settings) {
    view_.ShowSettingsInForce(settings);
    SendString(QByteArray::fromStdString("<br" + settings.Text() + ">"));
    Pause(1.5);
    comPort_.SetSettings(settings);
    ReportRefusedSettings();
}

} // namespace zarvo::sertester
