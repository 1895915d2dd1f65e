/*
 * zarvo_api.h - Zarvo USB access library, GUI flavour (libzarvo_api.so).
 *
 * Interface summary
 *   USB_Find(table)                         enumerate Zarvo printers; returns n (0..127)
 *   USB_LocateAndOpenDevice(flag, position) open a printer of the last enumeration; 0 = failure
 *   USB_Close(handle)                       close a printer
 *   USB_Timeout("w"|"r", ms)                set the write or read time-out for later transfers
 *   Write_USB(handle, bytes, count, 1)      send count bytes (ZARVO_MODE_WRITE)
 *   Read_USB(handle, buffer, count, 130)    buffer[0] = n reply bytes, buffer[1..n] = the bytes
 *                                           (ZARVO_MODE_COUNTED_READ)
 *   Status_USB(handle)                      printer port status byte (ZARVO_STATUS_*); -1
 *
 * A caller loads "libzarvo_api.so" with dlopen() and binds each function by its name.
 * Nothing is printed (but see ZARVO_DEBUG in zarvo.h). Every function may be called from any
 * thread; calls are carried out one at a time.
 *
 * The numbers of the protocol (vendor id, modes, status bytes) are those of protocol.h. The
 * rules of zarvo.h hold here as well, over the same USB core: which printers are listed
 * (class 7 interfaces, vendor id 0xf5a0 or ZARVO_USB_VENDOR), serialNumber (printer_entry.h,
 * read from sysfs), handles (positive; 0, unknown and closed handles give -1), unplugged
 * printers, the default time-outs (read 500 ms, write 3000 ms; control requests 2000 ms), what
 * -1 means and the errno it leaves, and the ZARVO_DEBUG trace.
 */
#ifndef ZARVO_API_H
#define ZARVO_API_H

#include "zarvo/printer_entry.h"
#include "zarvo/protocol.h"

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Fills rows 0..n-1 of `table` (see printer_entry.h) and returns n, 0..127; 0 also when table
 * is null or USB cannot be used. */
int16_t USB_Find(PrinterEntry* table);

/* Opens the printer at `position` (0-based) of the last USB_Find, detaching the kernel's
 * printer driver while it is open. Returns its handle, or 0 when the position is outside the
 * last enumeration (also when it found none) or the printer cannot be opened. `flag` (-1 on the
 * start-up call, 0 later) changes nothing. */
int32_t USB_LocateAndOpenDevice(int16_t flag, int16_t position);

/* Gives the interface back to the kernel's printer driver and ends the handle; 0, or -1 for
 * an unknown handle. */
int32_t USB_Close(int32_t handle);

/* "w" sets the write time-out, "r" the read time-out, in milliseconds, for all later
 * transfers; no printer need be open. 0 means 1 ms. Returns 0, or -1 (nothing changed) for
 * another text or a negative ms. */
int32_t USB_Timeout(const char* which, int16_t ms);

/* Mode 1, the only mode: sends `count` bytes (0 allowed) in one bulk OUT transfer under the
 * write time-out. Returns count, or -1 (failed transfer, count < 0, another mode). */
int32_t Write_USB(int32_t handle, const uint8_t* bytes, int32_t count, int32_t mode);

/* Mode 130, the only mode: reads at most `count` reply bytes (and at most 255) from the bulk
 * IN endpoint under the read time-out. The buffer must hold count + 1 bytes: byte 0 receives
 * the number n of reply bytes, bytes 1..n the reply, and nothing past byte n is written.
 * Returns n (0 when nothing came before the time-out), or -1 when the transfer failed (byte 0
 * is then 0) or buffer is null, count < 1 or mode is not 130. Reply bytes beyond count wait
 * for the next read. */
int32_t Read_USB(int32_t handle, uint8_t* buffer, int32_t count, int32_t mode);

/* The printer class GET_PORT_STATUS byte as the printer sends it (24 ready, 32 paper empty,
 * 16), or -1 when it does not answer. */
int32_t Status_USB(int32_t handle);

#ifdef __cplusplus
}
#endif

#endif
