/*
 * printer_entry.h - the printer table row that both Zarvo USB libraries fill.
 *
 * A caller hands the enumeration entry (ordinal_9 of libzarvo.so, USB_Find of libzarvo_api.so)
 * the address of row 0 of a table of ZARVO_PRINTER_TABLE_ROWS rows. The library fills
 * serialNumber and productId of rows 0..n-1 and leaves handle at 0; the caller writes handle
 * when it opens or closes a printer.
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
