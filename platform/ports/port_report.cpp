/*
 * Passes port messages, prefixed with "port: ", to one reporter shared by the whole process;
 * without a reporter they are dropped.
 */
#include "zarvo/ports/port_report.h"

#include <string>

namespace zarvo::ports {
namespace {

struct Reporting {
    PortReporter reporter;
    bool tracing = false;
};

Reporting& Current() {
    static Reporting reporting;
    return reporting;
}

void Deliver(std::string_view line) {
    if (Current().reporter) {
        Current().reporter(std::string("port: ") + std::string(line));
    }
}

} // namespace

// Replaces both values together: a notice needs only the reporter, a trace needs tracing as well.
void SetPortReporter(PortReporter reporter, bool tracing) {
    Current() = {std::move(reporter), tracing};
}

void ReportPortNotice(std::string_view line) {
    Deliver(line);
}

bool PortTracing() {
    return Current().tracing && Current().reporter;
}

void TracePort(std::string_view line) {
    if (PortTracing()) {
        Deliver(line);
    }
}

} // namespace zarvo::ports
