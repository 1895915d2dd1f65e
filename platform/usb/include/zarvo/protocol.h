/*
 * protocol.h - the numbers of the Zarvo USB protocol that callers of both libraries pass and
 * compare: the vendor id, the transfer modes and the status bytes. Plain C, usable from C and
 * C++; zarvo.h and zarvo_api.h include it, and a program may include it on its own.
 *
 * Interface summary
 *   ZARVO_VENDOR_ID               the USB vendor id the libraries look for by default
 *   ZARVO_MODE_WRITE              mode of Write_Data / Write_USB (raw bytes)
 *   ZARVO_MODE_COUNTED_READ       mode of Read_Data / Read_USB (byte 0 = count, then reply)
 *   ZARVO_STATUS_READY            USB_Status / Status_USB answers: 24 ready,
 *   ZARVO_STATUS_PAPER_OUT          32 paper empty,
 *   ZARVO_STATUS_ERROR              16 selected but in error (a jam or another fault),
 *   ZARVO_STATUS_NO_ANSWER          -1 the printer did not answer (errno says why)
 *
 * Any other status value is a byte the printer sent that has no name here; show it as a
 * number.
 */
#ifndef ZARVO_PROTOCOL_H
#define ZARVO_PROTOCOL_H

/* Placeholder vendor id of the Zarvo printers: no well-known vendor uses it. The variable
 * ZARVO_USB_VENDOR (see zarvo.h) chooses another one on a real installation. */
#define ZARVO_VENDOR_ID 0xF5A0

/* The last argument of the transfer calls. Each call accepts only its own mode and returns -1
 * (errno EINVAL) for any other. */
enum ZarvoTransferMode {
    ZARVO_MODE_WRITE = 1,         /* send the bytes as they are, in one bulk OUT transfer */
    ZARVO_MODE_COUNTED_READ = 130 /* byte 0 receives the count n, bytes 1..n the reply */
};

/* The printer class GET_PORT_STATUS byte: bit 3 set = no error, bit 4 = selected, bit 5 =
 * paper empty. The status calls return it as sent, or ZARVO_STATUS_NO_ANSWER. */
enum ZarvoStatus {
    ZARVO_STATUS_READY = 0x18,
    ZARVO_STATUS_PAPER_OUT = 0x20,
    ZARVO_STATUS_ERROR = 0x10,
    ZARVO_STATUS_NO_ANSWER = -1
};

#endif
