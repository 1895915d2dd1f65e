#include "zarvo/common/write_menu.h"

#include "zarvo/common/code_page.h"
#include "zarvo/common/log_file.h"

#include <cstdio>
#include <cstring>
#include <langinfo.h>
#include <string>

namespace zarvo {
namespace {

// How a number prompt ends the asking: Send when a number was read.
WriteMenuAnswer AfterNumber(InputStatus status) {
    switch (status) {
    case InputStatus::EndOfInput:
        return WriteMenuAnswer::InputEnded;
    case InputStatus::NotANumber:
        std::fputs(kNotANumberText, stdout);
        return WriteMenuAnswer::PassOver;
    case InputStatus::Ok:
    case InputStatus::Truncated:
        break;
    }
    return WriteMenuAnswer::Send;
}

// Typed text in a UTF-8 terminal goes out in the kit's code page, as the windows send it; in
// any other locale (the C locale of a script) its bytes pass unchanged.
bool TypedTextIsUtf8() {
    const char* codeset = nl_langinfo(CODESET);
    return codeset != nullptr && std::strcmp(codeset, "UTF-8") == 0;
}

void ToPrinterCodePage(IoBuffer& buffer) {
    const std::string typed(reinterpret_cast<const char*>(buffer.bytes), TextLength(buffer));
    const EncodedBytes encoded = Utf8ToWindows1252(typed);
    ClearIoBuffer(buffer); // never longer than what was typed
    std::memcpy(buffer.bytes, encoded.bytes.data(), encoded.bytes.size());
    if (encoded.replaced) {
        std::fflush(stdout);
        std::fprintf(stderr, "%s\n", kNoCodeMessage);
        WriteLog(kNoCodeMessage);
    }
}

} // namespace

WriteMenuAnswer AskWhatToWrite(ConsoleInput& input, IoBuffer& buffer, std::int32_t& writeChoice) {
    std::fputs("\n\nChoose Write Function\n"
               "==========================\n"
               " 1. Send Text\n"
               " 2. Send ASCII value\n"
               " 3. Print ZTS Test Ticket\n"
               " 4. Print HP Test Ticket\n"
               "99. Exit\n"
               "\nChoose function: ",
               stdout);
    if (WriteMenuAnswer answer = AfterNumber(input.ReadDecimal(writeChoice));
        answer != WriteMenuAnswer::Send) {
        return answer;
    }
    // A choice typed as the very last input still counts; the next prompt ends the run.
    input.DiscardRestOfLine(buffer);

    switch (writeChoice) {
    case kWriteText: {
        ClearIoBuffer(buffer);
        std::fputs("\n\nEnter Text: ", stdout);
        const InputStatus status = input.ReadLine(buffer);
        if (status == InputStatus::EndOfInput) {
            return WriteMenuAnswer::InputEnded;
        }
        if (status == InputStatus::Truncated) {
            ClearIoBuffer(buffer); // nothing of an overlong text goes out
            std::fputs(kTextTooLongText, stdout);
            return WriteMenuAnswer::PassOver;
        }
        if (TypedTextIsUtf8()) {
            ToPrinterCodePage(buffer);
        }
        return WriteMenuAnswer::Send;
    }
    case kWriteByteValue: {
        ClearIoBuffer(buffer);
        std::fputs("\n\nEnter Decimal ASCII Value: ", stdout);
        std::int32_t value = 0;
        if (WriteMenuAnswer answer = AfterNumber(input.ReadDecimal(value));
            answer != WriteMenuAnswer::Send) {
            return answer;
        }
        buffer.bytes[0] = static_cast<std::uint8_t>(value & 0xFF);
        return WriteMenuAnswer::Send;
    }
    case kWriteTestTicket:
    case kWriteHpTestFile:
        return WriteMenuAnswer::Send;
    default:
        return WriteMenuAnswer::Exit;
    }
}

void SendWriteChoice(std::int32_t writeChoice, IoBuffer& buffer, PrinterLink& link) {
    switch (writeChoice) {
    case kWriteText:
    case kWriteByteValue:
        link.WriteText(buffer);
        break;
    case kWriteTestTicket:
        SendTestTicket(buffer, link);
        break;
    case kWriteHpTestFile:
        SendHpTestFile(buffer, link);
        break;
    default:
        break;
    }
}

} // namespace zarvo
