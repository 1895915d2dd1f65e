# Install layout of the kit, for `cmake --install` and for the .deb built from it
# (paths relative to the install prefix):
#
#   bin/                        usbcon, sercon, parcon, zarvo-virtual-printer, and links to the
#                               windowed tools
#   lib/zarvo-kit/              the program folder of the windowed tools: sertester2,
#                               sertester1 and usbtester with hp_id.prn and zts_test.txt beside
#                               them, since they read both from the folder of their executable
#   <libdir>/                   libzarvo.so, libzarvo_api.so
#   include/zarvo/              their public headers
#   share/zarvo-kit/            hp_id.prn and zts_test.txt; the console tools read hp_id.prn
#                               from the working directory, so they are run from here (or the
#                               file is copied to where they run)
#   lib/udev/rules.d/           the udev rule that opens the printers to users
#   share/man/man1/             the manual pages
#   share/applications/         the windowed tools' desktop entries
#   share/icons/hicolor/scalable/apps/   their icon
#
# Each program's rules are guarded by if(TARGET ...): a program this tree does not build is
# left out, with a status line saying so.

set(ZARVO_PROGRAM_DIR "lib/zarvo-kit" CACHE STRING
    "Folder, relative to the prefix, holding the windowed tools and their data files")
set(ZARVO_UDEV_RULES_DIR "lib/udev/rules.d" CACHE STRING
    "Folder, relative to the prefix, for the udev rule (udev reads /usr/lib/udev/rules.d)")
set(ZARVO_SHARE_DIR "${CMAKE_INSTALL_DATADIR}/zarvo-kit")
set(ZARVO_DOC_DIR "${CMAKE_INSTALL_DATAROOTDIR}/doc/zarvo-kit")

set(ZARVO_CONSOLE_PROGRAMS usbcon sercon parcon zarvo-virtual-printer)
set(ZARVO_WINDOWED_PROGRAMS sertester2 sertester1 usbtester)
# libzarvo.so and libzarvo_api.so, by their target names.
set(ZARVO_USB_LIBRARIES zarvo zarvo_api)
set(ZARVO_DATA_FILES hp_id.prn zts_test.txt)

# Installs a relative symbolic link <link_dir>/<name> to <target> (both relative to the
# prefix), so the installed tree can be moved or unpacked anywhere and still hold together.
function(zarvo_install_link link_dir name target)
    file(RELATIVE_PATH relative "/${link_dir}" "/${target}")
    set(staged "${PROJECT_BINARY_DIR}/install-links/${link_dir}/${name}")
    get_filename_component(staged_dir "${staged}" DIRECTORY)
    file(MAKE_DIRECTORY "${staged_dir}")
    file(CREATE_LINK "${relative}" "${staged}" SYMBOLIC)
    install(FILES "${staged}" DESTINATION "${link_dir}")
endfunction()

# Manual pages go out compressed, as Debian ships them.
set(ZARVO_MAN_PAGES)
function(zarvo_install_man_page page)
    set(source "${PROJECT_SOURCE_DIR}/packaging/man/${page}")
    set(compressed "${PROJECT_BINARY_DIR}/man/${page}.gz")
    add_custom_command(
        OUTPUT "${compressed}"
        COMMAND ${CMAKE_COMMAND} -E copy "${source}" "${PROJECT_BINARY_DIR}/man/${page}"
        COMMAND gzip -9nf "${PROJECT_BINARY_DIR}/man/${page}"
        DEPENDS "${source}"
        COMMENT "Compressing manual page ${page}"
        VERBATIM)
    install(FILES "${compressed}" DESTINATION "${CMAKE_INSTALL_MANDIR}/man1")
    set(ZARVO_MAN_PAGES ${ZARVO_MAN_PAGES} "${compressed}" PARENT_SCOPE)
endfunction()

foreach(program IN LISTS ZARVO_CONSOLE_PROGRAMS)
    if(TARGET ${program})
        install(TARGETS ${program} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
        zarvo_install_man_page(${program}.1)
    else()
        message(STATUS "Install: ${program} is not built in this tree; left out")
    endif()
endforeach()

# The windowed tools live in their program folder; the run path there leads to the libraries.
file(RELATIVE_PATH ZARVO_PROGRAM_TO_LIB "/${ZARVO_PROGRAM_DIR}" "/${CMAKE_INSTALL_LIBDIR}")
set(ZARVO_HAVE_WINDOWED_PROGRAM OFF)
foreach(program IN LISTS ZARVO_WINDOWED_PROGRAMS)
    if(TARGET ${program})
        set_target_properties(${program} PROPERTIES INSTALL_RPATH "$ORIGIN/${ZARVO_PROGRAM_TO_LIB}")
        install(TARGETS ${program} RUNTIME DESTINATION ${ZARVO_PROGRAM_DIR})
        zarvo_install_link(${CMAKE_INSTALL_BINDIR} ${program} ${ZARVO_PROGRAM_DIR}/${program})
        install(FILES ${PROJECT_SOURCE_DIR}/packaging/desktop/${program}.desktop
                DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
        set(ZARVO_HAVE_WINDOWED_PROGRAM ON)
    else()
        message(STATUS "Install: ${program} is not built in this tree; left out")
    endif()
endforeach()

if(ZARVO_HAVE_WINDOWED_PROGRAM)
    install(FILES ${PROJECT_SOURCE_DIR}/packaging/icons/zarvo-printer-tester.svg
            DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
    foreach(file IN LISTS ZARVO_DATA_FILES)
        zarvo_install_link(${ZARVO_PROGRAM_DIR} ${file} ${ZARVO_SHARE_DIR}/${file})
    endforeach()
endif()

set(ZARVO_HAVE_USB_LIBRARY OFF)
foreach(library IN LISTS ZARVO_USB_LIBRARIES)
    if(TARGET ${library})
        install(TARGETS ${library} LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR})
        set(ZARVO_HAVE_USB_LIBRARY ON)
    else()
        message(STATUS "Install: library ${library} is not built in this tree; left out")
    endif()
endforeach()
if(ZARVO_HAVE_USB_LIBRARY)
    install(DIRECTORY ${PROJECT_SOURCE_DIR}/platform/usb/include/zarvo
            DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}
            FILES_MATCHING PATTERN "*.h")
endif()

file(GLOB ZARVO_UDEV_RULES CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/packaging/udev/*.rules)
if(ZARVO_UDEV_RULES)
    install(FILES ${ZARVO_UDEV_RULES} DESTINATION ${ZARVO_UDEV_RULES_DIR})
endif()

foreach(file IN LISTS ZARVO_DATA_FILES)
    install(FILES ${ZARVO_DATA_DIR}/${file} DESTINATION ${ZARVO_SHARE_DIR})
endforeach()
install(FILES ${PROJECT_SOURCE_DIR}/README.md DESTINATION ${ZARVO_DOC_DIR})
install(FILES ${ZARVO_DATA_DIR}/README.md DESTINATION ${ZARVO_DOC_DIR}
        RENAME data-files.md)

if(ZARVO_MAN_PAGES)
    add_custom_target(zarvo_man_pages ALL DEPENDS ${ZARVO_MAN_PAGES})
endif()
