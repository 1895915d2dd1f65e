/*
 * Renders a status report as a sentence for a person or as a JSON object, which JsonLine then
 * writes out.
 */
#include "status_report.h"

#include "zarvo/common/iso_time.h"

namespace zarvo::cli {

std::string StatusLine(const StatusReport& report) {
    return report.printer + ": " + StateName(report.reading.state) + " (" + report.reading.text +
           ")";
}

nlohmann::ordered_json StatusJson(const StatusReport& report) {
    // The ordered object keeps this order of keys. "code" starts as null so that filling it in
    // later leaves its place before "time".
    nlohmann::ordered_json object = {
        {"printer", report.printer},
        {"device", report.device},
        {"kind", KindName(report.kind)},
        {"state", StateName(report.reading.state)},
        {"text", report.reading.text},
        {"code", nullptr},
        {"time", IsoTime(report.time)},
    };
    if (report.reading.code) {
        object["code"] = *report.reading.code;
    }
    return object;
}

std::string JsonLine(const nlohmann::ordered_json& value) {
    // Without the replace handler, dump throws on bytes that are not valid UTF-8.
    return value.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

} // namespace zarvo::cli
