// Line settings text ("9600,N,8", from --line, the control FIFO, "<br...>" and transcripts):
// whatever Parse takes holds values a line can have and comes back from its Text(); whatever
// it refuses names the field at fault.
#include "fuzz_check.h"
#include "zarvo/line/line_settings.h"

using zarvo::LineSettings;
using zarvo::LineSettingsError;
using zarvo::fuzz::Check;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text = zarvo::fuzz::Text(data, size);
    // Two sentinels: a refusal must overwrite both.
    LineSettingsError first = LineSettingsError::FieldCount;
    LineSettingsError second = LineSettingsError::StopBits;
    const auto parsed = LineSettings::Parse(text, &first);
    const auto again = LineSettings::Parse(text, &second);
    Check(parsed == again, "Parse gives the same text the same answer");
    if (!parsed) {
        Check(first == second, "a refusal names one field, whatever error held before");
        return 0;
    }
    Check(parsed->baud > 0, "a positive baud");
    Check(parsed->dataBits == 7 || parsed->dataBits == 8, "7 or 8 data bits");
    Check(parsed->stopBits == 1 || parsed->stopBits == 2, "1 or 2 stop bits");
    const std::string written = parsed->Text();
    Check(LineSettings::Parse(written) == parsed, "Parse(Text()) gives the settings back");
    Check(written.size() <= text.size(), "Text() is never longer than a text that parsed");
    return 0;
}
