#include "line_finder.h"

#include "zarvo/ports/port_failure.h"

namespace zarvo::cli {

namespace {

constexpr std::chrono::milliseconds kTrialWait{100};

class PortSearchLine final : public SearchLine {
public:
    PortSearchLine(ports::Port& port, const PrinterName& printer, std::FILE* err)
        : port_(port), printer_(printer), err_(err) {}

    TrialSetup Prepare(const LineSettings& trial) override {
        if (!port_.IsOpen() && !opened_) {
            opened_ = true;
            if (!port_.OpenDevice(printer_.devicePath, ports::PortAccess::ReadWrite)) {
                Tell(port_.LastFailure());
                return TrialSetup::Taken; // the send gives up
            }
        }
        if (!port_.IsOpen()) {
            return TrialSetup::Taken;
        }
        ports::PortTimeouts timeouts;
        timeouts.readPerByte = std::chrono::milliseconds(0);
        timeouts.readConstant = kTrialWait;
        const bool configured = static_cast<bool>(port_.Configure(trial, timeouts));
        const std::optional<LineSettings> inForce = port_.LineInForce();
        if (configured && inForce == trial) {
            return TrialSetup::Taken;
        }
        if (!refusalTold_) {
            refusalTold_ = true;
            std::fprintf(err_, "zarvo: %s cannot take %s (it runs at %s): such trials count as "
                               "not answered\n",
                         printer_.devicePath.c_str(), trial.Text().c_str(),
                         inForce ? inForce->Text().c_str() : "settings of its own");
        }
        return TrialSetup::Refused;
    }

    TrialSend SendStatusRequest() override {
        if (!port_.IsOpen()) {
            return TrialSend::GiveUp;
        }
        port_.DiscardInput();
        const auto* request = reinterpret_cast<const std::uint8_t*>(kStatusRequest.data());
        if (port_.Write(request, kStatusRequest.size()) < kStatusRequest.size()) {
            Tell(port_.LastFailure());
            return TrialSend::GiveUp;
        }
        return TrialSend::Done;
    }

    std::optional<std::uint8_t> AwaitFirstByte() override {
        std::uint8_t reply[16];
        if (port_.Read(reply, sizeof reply) == 0) {
            return std::nullopt;
        }
        return reply[0];
    }

private:
    void Tell(const ports::PortFailure& failure) {
        const std::string shown = printer_.portName.empty() ? printer_.text : printer_.portName;
        std::fprintf(err_, "%s\n",
                     ports::DescribePortFailure(shown, failure.device, failure.action,
                                                failure.reason)
                         .c_str());
    }

    ports::Port& port_;
    const PrinterName& printer_;
    std::FILE* err_;
    bool opened_ = false;
    bool refusalTold_ = false;
};

} // namespace

LineSearchResult FindLine(Devices& devices, const PrinterName& printer, std::FILE* err) {
    const std::unique_ptr<ports::Port> port = devices.NewPort();
    PortSearchLine line(*port, printer, err);
    LineSearchResult result = SearchLineSettings(line);
    port->Close();
    return result;
}

} // namespace zarvo::cli
