/*
 * zarvo.h - Zarvo USB access library, console flavour (libzarvo.so).
 *
 * Interface summary
 *   proc_address(module)          bind the eight operation variables below; 0 = done
 *   ordinal_9(table)              enumerate Zarvo printers into a PrinterEntry table; returns n
 *   Get_Handle(&var)              non-zero = library ready; 0 = failure (errno says why)
 *   Locate_Device(flag, row)      open the printer of a row of the last enumeration; 0 = failure
 *   Close_Port(handle)            close a printer
 *   USB_Status(handle)            printer port status byte (ZARVO_STATUS_*, protocol.h); -1
 *   Read_Data(h, buf, size, 130)  read a reply (ZARVO_MODE_COUNTED_READ); -1 = failure
 *   Write_Data(h, buf, len, 1)    send len bytes (ZARVO_MODE_WRITE, 0 allowed); -1 = failure
 *   Timeout_Port("r"|"w", ms)     set the read or write time-out for later transfers
 *   USB_Control(h, buf, size, s)  carry out the 8-byte setup packet s; bytes returned or -1
 *
 * The file name is fixed: a caller loads "libzarvo.so" with dlopen(). ELF has no ordinals, so
 * the enumeration entry is exported as the function ordinal_9. The eight operations are
 * exported variables holding function pointers; they are null until proc_address returned 0.
 * Every integer is int32_t; a handle is int32_t and 0 means none. Buffers belong to the caller.
 * Nothing is printed: the calling program owns the console. Only with ZARVO_DEBUG=1 in the
 * environment (read at every enumeration and by Get_Handle) is each open, close, transfer and
 * control request traced on standard error with its result and libusb's error text, lines
 * starting "zarvo usb: ", and libusb's own log runs at its debug level. Every entry may be
 * called from any thread; calls are carried out one at a time.
 *
 * Serial numbers come from the string the kernel keeps in sysfs
 * (/sys/bus/usb/devices/<bus>-<ports>/serial); only a printer for which sysfs has none is
 * opened to ask it. An enumeration therefore needs no access to the printers' device nodes.
 *
 * Which printers: the USB printer-class interfaces (class 7) of devices with the Zarvo vendor
 * id, ZARVO_VENDOR_ID = 0xf5a0 (protocol.h; a placeholder no well-known vendor uses). The
 * environment variable ZARVO_USB_VENDOR, read at every enumeration, chooses another vendor id
 * in hexadecimal ("04b8" or "0x04b8"), or "any" for the printer-class interfaces of every
 * vendor; any other value is ignored. The user needs access to the device nodes (see the
 * kit's udev rule).
 *
 * Handles: Locate_Device returns a positive number that stays valid until Close_Port, also
 * across later enumerations. Handle 0, a handle never returned, or one already closed make
 * every operation return -1 and touch nothing. A printer pulled out while open makes every
 * operation on its handle return -1; Close_Port still releases the handle, and the next
 * enumeration lists what is attached then.
 *
 * Time-outs: before any Timeout_Port call, reads wait 500 ms and writes 3000 ms. The setting
 * holds for every later transfer of every handle. Control requests (USB_Status, USB_Control)
 * wait at most 2000 ms, whatever is set.
 *
 * What -1 means: the request was refused (bad handle, argument or mode) or the USB transfer
 * failed (printer gone, endpoint stalled, time-out on a write). A read that ends at its
 * time-out with nothing received is not a failure. errno then says which: ENODEV the printer
 * is gone (unplugged or switched off: close the handle, it will not work again), ETIMEDOUT a
 * time-out, EPIPE a stalled request, EBADF a handle that is not open, EINVAL a refused
 * argument or mode, EOVERFLOW a reply larger than the transfer asked for, ENOMEM no memory,
 * EOPNOTSUPP a request the system cannot carry out, EINTR an interrupted transfer, EIO any
 * other failure. A failed Locate_Device leaves errno the same way (EACCES: no access to the
 * device node, EBUSY: held by another program).
 */
#ifndef ZARVO_H
#define ZARVO_H

#include "zarvo/printer_entry.h"
#include "zarvo/protocol.h"

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Binds the eight operation variables. `module` is the handle dlopen() returned for this
 * library; it is not needed on Linux and may be null. Returns 0. */
int32_t proc_address(void* module);

/* Enumerates the attached Zarvo printers into `table` (ZARVO_PRINTER_TABLE_ROWS rows, see
 * printer_entry.h) and returns their number n, 0..127; rows 0..n-1 become the rows that
 * Locate_Device opens. Returns 0 when `table` is null or USB cannot be used. Printers already
 * open keep their handles. */
int32_t ordinal_9(PrinterEntry* table);

/* Makes the library ready (starts its USB context), stores 1 in *var and returns 1. On failure
 * stores 0, returns 0 and leaves the reason in errno (EINVAL for a null var). */
extern int32_t (*Get_Handle)(int32_t* var);

/* Opens the printer of `row` (0-based) of the last enumeration: claims its printer interface,
 * detaching the kernel's printer driver (usblp) while the kit holds it. Returns its handle, or
 * 0 when the row is outside the last enumeration, the printer is gone, busy (already open) or
 * not accessible (errno says which). `flag` (1: the caller opened row 0 by itself; 0: the user
 * picked the row) changes nothing. */
extern int32_t (*Locate_Device)(int32_t flag, int32_t row);

/* Releases the interface, gives it back to the kernel's printer driver so that the system's
 * printing works again, and ends the handle. 0, or -1 for an unknown handle. */
extern int32_t (*Close_Port)(int32_t handle);

/* The printer class GET_PORT_STATUS request: the status byte as the printer sends it
 * (0x18 = 24 ready, 0x20 = 32 paper empty, 0x10 = 16), or -1 when it does not answer. */
extern int32_t (*USB_Status)(int32_t handle);

/* Mode 130, the only mode: reads the bulk IN endpoint under the read time-out into a buffer
 * of `size` bytes. Byte 0 receives the number n of reply bytes, bytes 1..n the reply; n is at
 * most size - 1 and at most 255, and nothing is written past byte n. Returns n + 1 when n > 0,
 * 0 when nothing came before the time-out (byte 0 is then 0), -1 when the transfer failed or
 * the handle is not open (byte 0 is then 0 as well), and -1 without touching the buffer when
 * buffer is null, size < 2 or mode is not 130. Reply bytes that do not fit wait for the next
 * read. */
extern int32_t (*Read_Data)(int32_t handle, uint8_t* buffer, int32_t size, int32_t mode);

/* Mode 1, the only mode: sends `length` bytes in one bulk OUT transfer under the write
 * time-out. A length of 0 is a valid (empty) write, and buffer may then be null. Returns
 * length, or -1 when not every byte was taken, or for length < 0 or another mode. */
extern int32_t (*Write_Data)(int32_t handle, const uint8_t* buffer, int32_t length, int32_t mode);

/* `which` "r" sets the read time-out, "w" the write time-out, in milliseconds, for every later
 * transfer; no handle is needed. 0 means the shortest wait (1 ms), never an endless one.
 * Returns 0, or -1 (nothing changed) for another text or ms < 0. */
extern int32_t (*Timeout_Port)(const char* which, int32_t ms);

/* Carries out the 8-byte setup packet `setup` (bmRequestType, bRequest, wValue, wIndex,
 * wLength; little-endian) as a control transfer. For a request from the device (bit 7 of
 * bmRequestType set) the answer goes to buffer; otherwise buffer holds the wLength bytes to
 * send. wLength must not exceed `size`. Returns the number of bytes of the data stage, or -1
 * when the printer stalls or is gone, or setup is null, or wLength > size. Example: usbcon's
 * factory serial number, {0x80, 0x06, 0x03, 0x03, 0x00, 0x00, 0x16, 0x00} with size 22,
 * returns the serial-number string descriptor (its length, 3, then UTF-16LE text). */
extern int32_t (*USB_Control)(int32_t handle, uint8_t* buffer, int32_t size, const uint8_t* setup);

#ifdef __cplusplus
}
#endif

#endif
