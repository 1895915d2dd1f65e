# Where the kit's files go, relative to the install prefix (the map is in cmake/Install.cmake),
# the Debian packages they go into, and where their control files are written; read by the
# install rules and by the install tests.
set(ZARVO_PROGRAM_DIR "${CMAKE_INSTALL_LIBEXECDIR}/zarvo-kit")
set(ZARVO_UDEV_RULES_DIR "lib/udev/rules.d" CACHE STRING
    "Folder, relative to the prefix, for the udev rule (udev reads /usr/lib/udev/rules.d)")
# Absolute: the programs read /etc/zarvo-kit/ports.conf whatever the prefix.
set(ZARVO_SYSTEM_CONFIG_DIR "/etc/zarvo-kit")
# Where bash-completion looks for a program's completion, and systemd for its units.
set(ZARVO_COMPLETION_DIR "${CMAKE_INSTALL_DATADIR}/bash-completion/completions")
set(ZARVO_SYSTEMD_UNIT_DIR "lib/systemd/system" CACHE STRING
    "Folder, relative to the prefix, for the systemd units (systemd reads /usr/lib/systemd/system)")
# Debian's multiarch folder, whatever the prefix; plain lib where the triplet is unknown.
if(CMAKE_LIBRARY_ARCHITECTURE)
    set(ZARVO_LIBRARY_DIR "lib/${CMAKE_LIBRARY_ARCHITECTURE}")
else()
    set(ZARVO_LIBRARY_DIR "lib")
endif()
set(ZARVO_PRIVATE_LIBRARY_DIR "${ZARVO_LIBRARY_DIR}/zarvo-kit")
set(ZARVO_SHARE_DIR "${CMAKE_INSTALL_DATADIR}/zarvo-kit")

set(ZARVO_DOC_ROOT "${CMAKE_INSTALL_DATAROOTDIR}/doc")
set(ZARVO_PACKAGES zarvo-kit libzarvo1 libzarvo-dev zarvo-virtual-printer)
set(ZARVO_PACKAGE_CONTROL_DIR "${PROJECT_BINARY_DIR}/debian")
