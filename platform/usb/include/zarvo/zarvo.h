/*
 * zarvo.h - Zarvo USB access library, console flavour (libzarvo.so).
 *
 * Interface summary
 *   proc_address(module)          bind the eight operation variables below; 0 = done
 *   ordinal_9(table)              enumerate Zarvo printers into a PrinterEntry table; returns n
 *   Get_Handle(&var)              non-zero = library ready; 0 = failure (errno says why)
 *   Locate_Device(flag, row)      open the printer of a row of the last enumeration; 0 = failure
 *   Close_Port(handle)            close a printer
 *   USB_Status(handle)            printer port status byte (24 ready, 32 paper out, 16); -1
 *   Read_Data(h, buf, size, 130)  read a reply; see below; -1 = failure
 *   Write_Data(h, buf, len, 1)    send len bytes (0 allowed); -1 = failure
 *   Timeout_Port("r"|"w", ms)     set the read or write time-out for later transfers
 *   USB_Control(h, buf, size, s)  carry out the 8-byte setup packet s; bytes returned or -1
 *
 * The file name is fixed: a caller loads "libzarvo.so" with dlopen(). ELF has no ordinals, so
 * the enumeration entry is exported as the function ordinal_9. The eight operations are
 * exported variables holding function pointers; they are null until proc_address returned 0.
 * Every integer is int32_t; a handle is int32_t and 0 means none. Buffers belong to the caller.
 * Nothing is ever printed: the calling program owns the console.
 *
 * The full contract of each operation (handles, time-outs, mode 130, what -1 means) is given
 * with its declaration below.
 */
#ifndef ZARVO_H
#define ZARVO_H

#include <stdint.h>

#include "zarvo/printer_entry.h"

#ifdef __cplusplus
extern "C" {
#endif

int32_t proc_address(void* module);
int32_t ordinal_9(PrinterEntry* table);

extern int32_t (*Get_Handle)(int32_t* var);
extern int32_t (*Locate_Device)(int32_t flag, int32_t row);
extern int32_t (*Close_Port)(int32_t handle);
extern int32_t (*USB_Status)(int32_t handle);
extern int32_t (*Read_Data)(int32_t handle, uint8_t* buffer, int32_t size, int32_t mode);
extern int32_t (*Write_Data)(int32_t handle, const uint8_t* buffer, int32_t length, int32_t mode);
extern int32_t (*Timeout_Port)(const char* which, int32_t ms);
extern int32_t (*USB_Control)(int32_t handle, uint8_t* buffer, int32_t size, const uint8_t* setup);

#ifdef __cplusplus
}
#endif

#endif
