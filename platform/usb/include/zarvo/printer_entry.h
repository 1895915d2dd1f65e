/*
 * printer_entry.h - the printer table row that both Zarvo USB libraries fill.
 *
 * A caller hands the enumeration entry (ordinal_9 of libzarvo.so, USB_Find of libzarvo_api.so)
 * the address of row 0 of a table of ZARVO_PRINTER_TABLE_ROWS rows. The library fills
 * serialNumber and productId of rows 0..n-1, sets their handle to 0, and leaves every other
 * row as it was; the caller writes handle when it opens or closes a printer.
 *
 * One row stands for one printer-class interface (USB class 7) of a Zarvo device, in bus
 * order (bus number, then device address).
 *
 * serialNumber is derived from the device's serial-number string descriptor: the decimal
 * digits of the string, in order, read as one decimal number, every other character skipped
 * ("ZV-0042-7" gives 427). Only the last nine digits count, so the value is never negative.
 * A device without a serial-number string, or one that cannot be opened (no access), gives 0.
 */
#ifndef ZARVO_PRINTER_ENTRY_H
#define ZARVO_PRINTER_ENTRY_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Rows in a printer table; an enumeration never reports more. */
#define ZARVO_PRINTER_TABLE_ROWS 127

typedef struct PrinterEntry {
    int32_t handle;       /* handle of the open printer; 0 = not open */
    int32_t serialNumber; /* the printer's serial number, signed, shown in decimal */
    int32_t productId;    /* the USB product id */
} PrinterEntry;

#ifdef __cplusplus
}
static_assert(sizeof(PrinterEntry) == 12, "PrinterEntry is three int32_t back to back");
#endif

#endif
