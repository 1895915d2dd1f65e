# The Debian package of the kit: `cpack -G DEB` in the build folder (or
# `cmake --build build --target package`) makes zarvo-kit_<version>_<arch>.deb from the install
# rules of cmake/Install.cmake, under the prefix /usr.
#
# Its dependencies come from the programs and libraries themselves: dpkg-shlibdeps (dpkg-dev)
# reads the shared libraries each one needs (Qt 6 Widgets and SerialPort, libusb-1.0, the C++
# runtime) and names the Debian packages that hold them, with their lowest versions.

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME zarvo-kit)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "Zarvo Systems")
set(CPACK_PACKAGE_CONTACT "Zarvo kit maintainers <kit@zarvo.invalid>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "test and sample tools for Zarvo ticket and label printers")
set(CPACK_PACKAGE_DESCRIPTION
    "Console tools (usbcon, sercon, parcon) and windowed testers (sertester2, sertester1,
usbtester) that send text, byte values, test tickets and files to a Zarvo printer over USB,
a serial or a parallel port, and show what it answers. Includes the USB access libraries
libzarvo.so and libzarvo_api.so with their headers, a udev rule for the printers, and a
virtual printer to try every tool without hardware.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES OFF)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# dpkg-shlibdeps follows the programs' run paths ($ORIGIN/../lib) into the staged tree, so
# the kit's own USB libraries are found there and need no other package.

# The virtual printer's USB face preloads umockdev's library into its program; that library
# comes with the umockdev package, which nothing else of the kit needs.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "umockdev")
# The windows ask for these faces by name; without them Qt picks another face.
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "fonts-wine, fonts-comic-neue")

include(CPack)
