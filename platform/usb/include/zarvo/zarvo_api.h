/*
 * zarvo_api.h - Zarvo USB access library, GUI flavour (libzarvo_api.so).
 *
 * Interface summary
 *   USB_Find(table)                         enumerate Zarvo printers; returns n (0..127)
 *   USB_LocateAndOpenDevice(flag, position) open a printer of the last enumeration; 0 = failure
 *   USB_Close(handle)                       close a printer
 *   USB_Timeout("w"|"r", ms)                set the write or read time-out for later transfers
 *   Write_USB(handle, bytes, count, 1)      send count bytes
 *   Read_USB(handle, buffer, count, 130)    buffer[0] = n reply bytes, buffer[1..n] = the bytes
 *   Status_USB(handle)                      printer port status byte (24 ready, ...); -1
 *
 * A caller loads "libzarvo_api.so" with dlopen() and binds each function by its name.
 * The full contract of each function is given with its declaration below.
 */
#ifndef ZARVO_API_H
#define ZARVO_API_H

#include <stdint.h>

#include "zarvo/printer_entry.h"

#ifdef __cplusplus
extern "C" {
#endif

int16_t USB_Find(PrinterEntry* table);
int32_t USB_LocateAndOpenDevice(int16_t flag, int16_t position);
int32_t USB_Close(int32_t handle);
int32_t USB_Timeout(const char* which, int16_t ms);
int32_t Write_USB(int32_t handle, const uint8_t* bytes, int32_t count, int32_t mode);
int32_t Read_USB(int32_t handle, uint8_t* buffer, int32_t count, int32_t mode);
int32_t Status_USB(int32_t handle);

#ifdef __cplusplus
}
#endif

#endif
