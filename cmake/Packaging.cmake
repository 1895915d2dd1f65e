# The Debian packages of the kit: `cpack -G DEB` in the build folder (or
# `cmake --build build --target package`) makes one .deb for each component of the install
# rules (cmake/Install.cmake), under the prefix /usr:
#
#   zarvo-kit              the six programs, their data, udev rule, menu entries, manual pages
#                          and the port map /etc/zarvo-kit/ports.conf (a conffile)
#   libzarvo1              libzarvo.so.1 and libzarvo_api.so.1
#   libzarvo-dev           headers, the unversioned links, zarvo.pc
#   zarvo-virtual-printer  the virtual printer; the only package that needs umockdev and GLib
#
# Their dependencies on other packages come from the files themselves: dpkg-shlibdeps
# (dpkg-dev) reads the shared libraries each program and library needs and names the Debian
# packages that hold them, with their lowest versions. What no ELF header shows is named
# here: the programs load libzarvo1's libraries by name at run time, and the virtual printer
# preloads umockdev's library into the program it runs.

set(CPACK_GENERATOR DEB)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL ${ZARVO_PACKAGES})
set(CPACK_PACKAGE_NAME zarvo-kit)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "Zarvo Systems")
set(CPACK_PACKAGE_CONTACT "Zarvo kit maintainers <kit@zarvo.invalid>")
# CPack puts this summary in front of every package's description unless it is CPack's own
# default; with the default, each description below starts with its package's own summary.
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${CMAKE_PROJECT_NAME} built using CMake")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
# Binaries go out stripped; their debug information is not shipped.
set(CPACK_STRIP_FILES ON)

# The Debian revision: the first packaging of each version of the kit.
set(CPACK_DEBIAN_PACKAGE_RELEASE 1)
set(ZARVO_DEBIAN_VERSION "${PROJECT_VERSION}-${CPACK_DEBIAN_PACKAGE_RELEASE}")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SOURCE zarvo-kit)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_ENABLE_COMPONENT_DEPENDS ON)
# A shlibs file for the packages with a library (libzarvo1): programs built against
# libzarvo.so.1 depend on this version or a later one of the same SONAME.
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS ON)
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS_POLICY ">=")

# Up to 1.0.0 the kit was one package, zarvo-kit, that also held the headers and the virtual
# printer: the packages that now hold those files take them over from such a zarvo-kit.
set(ZARVO_BEFORE_SPLIT "zarvo-kit (<< 1.0.0-1)")

# Description lines stay within 80 characters, as Debian asks.
set(CPACK_DEBIAN_ZARVO-KIT_PACKAGE_NAME zarvo-kit)
set(CPACK_DEBIAN_ZARVO-KIT_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_ZARVO-KIT_DESCRIPTION
    "test and sample tools for Zarvo ticket and label printers
Console tools (usbcon, sercon, parcon) and windowed testers (sertester2,
sertester1, usbtester) that send text, byte values, test tickets and files
to a Zarvo printer over USB, a serial or a parallel port, and show what it
answers. With a udev rule that opens the USB printers to the user at the
seat, and a system-wide map of port names to devices.")
set(CPACK_COMPONENT_ZARVO-KIT_DEPENDS libzarvo1)
# The windows ask for these faces by name; without them Qt picks another face.
set(CPACK_DEBIAN_ZARVO-KIT_PACKAGE_SUGGESTS "zarvo-virtual-printer, fonts-wine, fonts-comic-neue")

set(CPACK_DEBIAN_LIBZARVO1_PACKAGE_NAME libzarvo1)
set(CPACK_DEBIAN_LIBZARVO1_PACKAGE_SECTION libs)
set(CPACK_DEBIAN_LIBZARVO1_DESCRIPTION
    "USB access libraries for Zarvo ticket and label printers
libzarvo.so.1 (console flavour) and libzarvo_api.so.1 (windowed flavour)
find the Zarvo printers on the USB bus through libusb-1.0, open them, send
to them, read their replies and status, and set the transfer time-outs.")

set(CPACK_DEBIAN_LIBZARVO-DEV_PACKAGE_NAME libzarvo-dev)
set(CPACK_DEBIAN_LIBZARVO-DEV_PACKAGE_SECTION libdevel)
set(CPACK_DEBIAN_LIBZARVO-DEV_DESCRIPTION
    "USB access libraries for Zarvo printers - development files
The headers zarvo/zarvo.h and zarvo/zarvo_api.h, which state the contract
of libzarvo.so and libzarvo_api.so, zarvo/protocol.h with the vendor id,
transfer modes and status values both share, the unversioned links to
both libraries, and zarvo.pc for pkg-config.")
set(CPACK_COMPONENT_LIBZARVO-DEV_DEPENDS libzarvo1)
set(CPACK_DEBIAN_LIBZARVO-DEV_PACKAGE_BREAKS ${ZARVO_BEFORE_SPLIT})
set(CPACK_DEBIAN_LIBZARVO-DEV_PACKAGE_REPLACES ${ZARVO_BEFORE_SPLIT})

set(CPACK_DEBIAN_ZARVO-VIRTUAL-PRINTER_PACKAGE_NAME zarvo-virtual-printer)
set(CPACK_DEBIAN_ZARVO-VIRTUAL-PRINTER_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_ZARVO-VIRTUAL-PRINTER_DESCRIPTION
    "virtual Zarvo printer to try the Zarvo kit without hardware
Plays a Zarvo ticket printer for one program it runs: on a pseudo-terminal
that stands in for a serial or parallel port, or on an emulated USB bus
(umockdev) where the kit's USB libraries find it. It answers status
requests and form feeds as a printer does and can keep what it received.")
set(CPACK_DEBIAN_ZARVO-VIRTUAL-PRINTER_PACKAGE_DEPENDS umockdev)
set(CPACK_DEBIAN_ZARVO-VIRTUAL-PRINTER_PACKAGE_BREAKS ${ZARVO_BEFORE_SPLIT})
set(CPACK_DEBIAN_ZARVO-VIRTUAL-PRINTER_PACKAGE_REPLACES ${ZARVO_BEFORE_SPLIT})

# ---- documentation and maintainer scripts -------------------------------------------------

configure_file(${PROJECT_SOURCE_DIR}/packaging/debian/changelog.in
               ${ZARVO_PACKAGE_CONTROL_DIR}/changelog.Debian @ONLY)
foreach(package IN LISTS ZARVO_PACKAGES)
    install(FILES ${PROJECT_SOURCE_DIR}/packaging/debian/lintian-overrides
            DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/lintian/overrides
            COMPONENT ${package} RENAME ${package})
    zarvo_install_compressed(${package} ${ZARVO_PACKAGE_CONTROL_DIR}/changelog.Debian
                             ${ZARVO_DOC_ROOT}/${package} changelog.Debian)
endforeach()

# zarvo-kit reloads the udev rules when its rule comes and goes, for the vendor id the rule
# names.
file(STRINGS ${PROJECT_SOURCE_DIR}/packaging/udev/70-zarvo-printers.rules ZARVO_RULE
     REGEX "ATTR\\{idVendor\\}==")
string(REGEX MATCH "ATTR\\{idVendor\\}==\"([0-9a-f]+)\"" ZARVO_RULE "${ZARVO_RULE}")
set(ZARVO_USB_VENDOR_ID ${CMAKE_MATCH_1})
if(NOT ZARVO_USB_VENDOR_ID)
    message(FATAL_ERROR "packaging/udev/70-zarvo-printers.rules names no ATTR{idVendor}")
endif()
set(ZARVO_KIT_CONTROL ${ZARVO_PACKAGE_CONTROL_DIR}/zarvo-kit)
foreach(script_and_action IN ITEMS postinst:configure postrm:remove)
    string(REPLACE ":" ";" script_and_action ${script_and_action})
    list(GET script_and_action 0 ZARVO_SCRIPT)
    list(GET script_and_action 1 ZARVO_SCRIPT_ACTION)
    configure_file(${PROJECT_SOURCE_DIR}/packaging/debian/udev-reload.in
                   ${ZARVO_KIT_CONTROL}/${ZARVO_SCRIPT} @ONLY
                   FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ
                                    GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
endforeach()
file(WRITE ${ZARVO_KIT_CONTROL}/conffiles "${ZARVO_SYSTEM_CONFIG_DIR}/ports.conf\n")
set(CPACK_DEBIAN_ZARVO-KIT_PACKAGE_CONTROL_EXTRA
    "${ZARVO_KIT_CONTROL}/postinst;${ZARVO_KIT_CONTROL}/postrm;${ZARVO_KIT_CONTROL}/conffiles")

# libzarvo1 has the loader's cache renewed through libc's ldconfig trigger, once at the end
# of a dpkg run. It needs no scripts of its own, but CPack writes scripts that call ldconfig
# into any package with a library in /usr/lib unless the package names scripts of its own:
# naming scripts that do not exist keeps it from writing them (CPack notes each as a missing
# file and leaves it out).
set(ZARVO_LIBRARY_CONTROL ${ZARVO_PACKAGE_CONTROL_DIR}/libzarvo1)
file(WRITE ${ZARVO_LIBRARY_CONTROL}/triggers "activate-noawait ldconfig\n")
set(CPACK_DEBIAN_LIBZARVO1_PACKAGE_CONTROL_EXTRA
    "${ZARVO_LIBRARY_CONTROL}/triggers"
    "${ZARVO_LIBRARY_CONTROL}/none/postinst"
    "${ZARVO_LIBRARY_CONTROL}/none/postrm")

if(ZARVO_COMPRESSED_FILES)
    add_custom_target(zarvo_compressed_files ALL DEPENDS ${ZARVO_COMPRESSED_FILES})
endif()

include(CPack)
