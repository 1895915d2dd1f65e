// The serial face run as its own program, standing for a printer at a link of the test's:
// zarvo-virtual-printer serial --link LINK --control FIFO [more options], its standard error
// joined to its output, so a test waits for a command's report on the one pipe.
#pragma once

#include "port_tool_fixture.h"

#include <csignal>

namespace zarvo::testing {

class SerialPrinterProcess {
public:
    // Returns once the printer serves.
    SerialPrinterProcess(const std::string& link, const std::string& control,
                         std::vector<std::string> options, const std::string& workDir)
        : control_(control) {
        std::vector<std::string> argv = {"/bin/sh",
                                         "-c",
                                         "exec \"$0\" \"$@\" 2>&1",
                                         VIRTUAL_PRINTER_PATH,
                                         "serial",
                                         "--link",
                                         link,
                                         "--control",
                                         control};
        argv.insert(argv.end(), options.begin(), options.end());
        process_ = std::make_unique<ToolProcess>(argv, std::vector<std::string>{}, workDir);
        EXPECT_TRUE(process_->WaitForOutput("(Ctrl-C ends it)\n", kShort)) << Output();
    }

    // Writes one command and waits for the printer's report of it; returns the report
    // ("done", or the reason).
    std::string Tell(const std::string& command) {
        const std::size_t from = Output().size();
        {
            std::ofstream fifo(control_);
            fifo << command << "\n";
        }
        const std::string report = "zarvo-virtual-printer: " + command + ": ";
        if (!process_->WaitForOutput(report, kShort, from) ||
            !process_->WaitForOutput("\n", kShort, Output().find(report, from))) {
            return "no report: " + Output().substr(from);
        }
        const std::size_t at = Output().find(report, from) + report.size();
        return Output().substr(at, Output().find('\n', at) - at);
    }

    // SIGTERM ends a printer that serves alone; its exit status.
    int End() {
        ::kill(process_->Pid(), SIGTERM);
        return process_->Finish();
    }

    const std::string& Output() const { return process_->Output(); }
    ToolProcess& Process() { return *process_; }

private:
    std::string control_;
    std::unique_ptr<ToolProcess> process_;
};

} // namespace zarvo::testing
