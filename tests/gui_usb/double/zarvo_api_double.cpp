// The scripted stand-in for libzarvo_api.so used by the usbtester tests.
#include "zarvo_api_double.h"

#include "zarvo/zarvo_api.h"

#include <algorithm>
#include <deque>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace {

struct Call {
    std::string text;
    std::vector<uint8_t> bytes;
};

struct Reply {
    std::vector<uint8_t> bytes;
    // Goes to buffer[0] of the read independently of bytes.size(), so a test can script a count
    // that contradicts the data.
    int32_t reported;
};

struct Double {
    std::vector<PrinterEntry> printers;
    // A flag of its own is needed because every int16_t, 0 and negatives included, is a count a
    // test may want reported.
    bool findCountSet = false;
    int16_t findCount = 0;
    std::map<int16_t, int32_t> openHandles;
    std::deque<int32_t> statuses;
    std::deque<int32_t> writeResults;
    std::deque<Reply> replies;
    // A set, so a handle opened twice counts once and one close removes it.
    std::set<int32_t> open;
    std::vector<Call> calls;
};

// The control functions and the USB functions share this one object, built on first use. Nothing
// locks it, so calls must not overlap between threads.
Double& State() {
    static Double state;
    return state;
}

void Record(std::string text, std::vector<uint8_t> bytes = {}) {
    State().calls.push_back({std::move(text), std::move(bytes)});
}

// Joins the arguments with commas: {"101", "3", "1"} becomes "(101,3,1)".
std::string Args(std::initializer_list<std::string> args) {
    std::string out = "(";
    bool first = true;
    for (const std::string& a : args) {
        out += (first ? "" : ",") + a;
        first = false;
    }
    return out + ")";
}

} // namespace

extern "C" {

void ZarvoDouble_Reset(void) {
    // Replacing the whole object also empties the set of open handles and ends the life of
    // pointers handed out from the record.
    State() = Double{};
}

void ZarvoDouble_AddPrinter(int32_t serialNumber, int32_t productId) {
    State().printers.push_back(PrinterEntry{0, serialNumber, productId});
}

void ZarvoDouble_SetFindCount(int16_t count) {
    State().findCountSet = true;
    State().findCount = count;
}

void ZarvoDouble_SetOpenHandle(int16_t position, int32_t handle) {
    State().openHandles[position] = handle;
}

void ZarvoDouble_QueueWriteResult(int32_t result) {
    State().writeResults.push_back(result);
}

void ZarvoDouble_QueueStatus(int32_t status) {
    State().statuses.push_back(status);
}

void ZarvoDouble_QueueReply(const uint8_t* bytes, int32_t count, int32_t reportedCount) {
    // The bytes are copied, so the caller's buffer may go once this returns. A count of 0 gives an
    // empty reply; a negative one is not allowed.
    Reply reply{std::vector<uint8_t>(bytes, bytes + count), reportedCount};
    State().replies.push_back(std::move(reply));
}

int32_t ZarvoDouble_CallCount(void) {
    return static_cast<int32_t>(State().calls.size());
}

const char* ZarvoDouble_Call(int32_t index) {
    // The pointer leads into the record and holds only until the next recorded call or a reset,
    // since growth of the vector can move the texts. An index outside the record throws
    // std::out_of_range.
    return State().calls.at(static_cast<std::size_t>(index)).text.c_str();
}

int32_t ZarvoDouble_CallBytes(int32_t index, const uint8_t** bytes) {
    const Call& call = State().calls.at(static_cast<std::size_t>(index));
    *bytes = call.bytes.data();
    return static_cast<int32_t>(call.bytes.size());
}

int32_t ZarvoDouble_OpenHandles(void) {
    return static_cast<int32_t>(State().open.size());
}

#ifndef ZARVO_DOUBLE_WITHOUT_USB_Find
int16_t USB_Find(PrinterEntry* table) {
    Double& s = State();
    Record("USB_Find");
    // The cap keeps the writes inside the caller's table. A count set by the test is not capped,
    // so the returned number can exceed the rows filled in.
    const std::size_t rows = std::min<std::size_t>(s.printers.size(), ZARVO_PRINTER_TABLE_ROWS);
    for (std::size_t i = 0; i < rows; ++i) {
        table[i].serialNumber = s.printers[i].serialNumber;
        table[i].productId = s.printers[i].productId;
    }
    return s.findCountSet ? s.findCount : static_cast<int16_t>(rows);
}
#endif

#ifndef ZARVO_DOUBLE_WITHOUT_USB_LocateAndOpenDevice
int32_t USB_LocateAndOpenDevice(int16_t flag, int16_t position) {
    Double& s = State();
    Record("USB_LocateAndOpenDevice" + Args({std::to_string(flag), std::to_string(position)}));
    // A position outside the list fails before the scripted handles are looked at, so a handle set
    // for it has no effect without a matching printer.
    if (position < 0 || static_cast<std::size_t>(position) >= s.printers.size()) {
        return 0;
    }
    const auto set = s.openHandles.find(position);
    // Unscripted handles differ by position: position 0 gives 101, position 1 gives 102.
    const int32_t handle = set != s.openHandles.end() ? set->second : 101 + position;
    if (handle != 0) {
        s.open.insert(handle);
    }
    return handle;
}
#endif

#ifndef ZARVO_DOUBLE_WITHOUT_USB_Close
int32_t USB_Close(int32_t handle) {
    Record("USB_Close" + Args({std::to_string(handle)}));
    // Erasing an unknown handle changes nothing, and the call still reports 1.
    State().open.erase(handle);
    return 1;
}
#endif

#ifndef ZARVO_DOUBLE_WITHOUT_USB_Timeout
int32_t USB_Timeout(const char* which, int16_t ms) {
    // A std::string cannot be built from a null pointer, so null is recorded as a text.
    Record("USB_Timeout" + Args({which != nullptr ? which : "(null)", std::to_string(ms)}));
    return 1;
}
#endif

#ifndef ZARVO_DOUBLE_WITHOUT_Write_USB
int32_t Write_USB(int32_t handle, const uint8_t* bytes, int32_t count, int32_t mode) {
    // Recorded before the result is chosen, so a write scripted to fail still shows its bytes. The
    // max keeps the copied range valid when count is negative.
    Record("Write_USB" +
               Args({std::to_string(handle), std::to_string(count), std::to_string(mode)}),
           std::vector<uint8_t>(bytes, bytes + std::max(count, 0)));
    Double& s = State();
    if (s.writeResults.empty()) {
        return count;
    }
    const int32_t result = s.writeResults.front();
    s.writeResults.pop_front();
    return result;
}
#endif

#ifndef ZARVO_DOUBLE_WITHOUT_Read_USB
int32_t Read_USB(int32_t handle, uint8_t* buffer, int32_t count, int32_t mode) {
    Double& s = State();
    // buffer[0] is examined here, before a reply overwrites it, to show whether the caller cleared
    // it.
    Record("Read_USB" +
           Args({std::to_string(handle), std::to_string(count), std::to_string(mode)}) +
           (buffer[0] != 0 ? " dirty" : ""));
    // Without a reply the buffer stays as the caller left it.
    if (s.replies.empty()) {
        return 0;
    }
    const Reply reply = s.replies.front();
    s.replies.pop_front();
    // A 5-byte reply to a request for 3 stores 3 bytes, and the other 2 are lost because the reply
    // has left the queue. The data starts at buffer[1], so the caller needs room for count + 1
    // bytes.
    const int32_t stored = std::min<int32_t>(static_cast<int32_t>(reply.bytes.size()), count);
    std::copy_n(reply.bytes.begin(), stored, buffer + 1);
    // Position 0 holds one byte, so a reported count of 300 would arrive as 44. The return value
    // stays the number stored, whatever is reported.
    buffer[0] = static_cast<uint8_t>(reply.reported < 0 ? stored : reply.reported);
    return stored;
}
#endif

#ifndef ZARVO_DOUBLE_WITHOUT_Status_USB
int32_t Status_USB(int32_t handle) {
    Double& s = State();
    Record("Status_USB" + Args({std::to_string(handle)}));
    if (s.statuses.empty()) {
        return 24;
    }
    const int32_t status = s.statuses.front();
    s.statuses.pop_front();
    return status;
}
#endif
}
