// zarvo_api_double.h - the script and the record of the scripted libzarvo_api.so.
//
// The double exports the library's seven functions (less any left out at build time with
// ZARVO_DOUBLE_WITHOUT_<function>) and these control functions. A test loads it by the
// library's own name, gives it a script of printers, open results, statuses and replies, runs
// the tool, and then reads back every call the tool made, in order, with its arguments.
#pragma once

#include <stdint.h>

extern "C" {

// Forgets the script and the record.
void ZarvoDouble_Reset(void);

// One more attached printer; USB_Find reports them in the order they were added.
void ZarvoDouble_AddPrinter(int32_t serialNumber, int32_t productId);
// USB_Find reports this count instead of the number of printers (the rows stay as added).
void ZarvoDouble_SetFindCount(int16_t count);
// The handle USB_LocateAndOpenDevice returns for a position; 0 makes the open fail. Without
// a setting, position p of the list opens with handle 101 + p.
void ZarvoDouble_SetOpenHandle(int16_t position, int32_t handle);
// The results of the next Write_USB calls, in order (a printer that stops taking: -1); a
// write with none queued returns its count.
void ZarvoDouble_QueueWriteResult(int32_t result);
// The next answer of Status_USB; 24 when none is queued.
void ZarvoDouble_QueueStatus(int32_t status);
// The next reply of Read_USB: up to the requested count of the bytes go to positions 1..,
// and position 0 is set to reportedCount (count < 0: the number of bytes stored).
void ZarvoDouble_QueueReply(const uint8_t* bytes, int32_t count, int32_t reportedCount);

// The record: every call as "name(arg,arg,...)", e.g. "Write_USB(101,3,1)",
// "USB_Timeout(w,3000)", "Read_USB(101,32,130)". A Read_USB whose buffer did not start with 0
// is recorded with " dirty" after it.
int32_t ZarvoDouble_CallCount(void);
const char* ZarvoDouble_Call(int32_t index);
// The bytes handed to the Write_USB call at that index (count returned, 0 for other calls).
int32_t ZarvoDouble_CallBytes(int32_t index, const uint8_t** bytes);
// Handles opened and not closed.
int32_t ZarvoDouble_OpenHandles(void);
}
