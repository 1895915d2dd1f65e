/* A library someone put in a folder a user may cd into, under the name of one the kit
   needs (libusb-1.0.so.0): loaded, it says so and ends the program at once. */
#include <stdio.h>
#include <stdlib.h>

__attribute__((constructor)) static void Planted(void) {
    fputs("planted library loaded from the current folder\n", stderr);
    _Exit(97);
}
