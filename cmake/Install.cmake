# Install layout of the kit, for `cmake --install` and for the Debian packages built from it
# (paths relative to the install prefix, <libdir> being lib/<multiarch triplet>, such as
# lib/x86_64-linux-gnu):
#
#   bin/                        usbcon, sercon, parcon, zarvo-virtual-printer, and links to the
#                               windowed tools
#   libexec/zarvo-kit/          the program folder of the windowed tools: sertester2,
#                               sertester1 and usbtester with hp_id.prn and zts_test.txt beside
#                               them, since they read both from the folder of their executable
#   <libdir>/                   libzarvo.so.1.0.0 and libzarvo_api.so.1.0.0 with their SONAME
#                               links (.so.1); the unversioned links (.so) for building
#                               against them, and zarvo.pc in <libdir>/pkgconfig
#   <libdir>/zarvo-kit/         the programs' own unversioned links libzarvo.so and
#                               libzarvo_api.so: usbcon and usbtester load the libraries by
#                               those names, and their run path leads here, so they need
#                               nothing of the development files
#   include/zarvo/              the libraries' public headers
#   share/zarvo-kit/            hp_id.prn and zts_test.txt; the console tools read hp_id.prn
#                               from the working directory, so they are run from here (or the
#                               file is copied to where they run)
#   lib/udev/rules.d/           the udev rule that opens the printers to users
#   share/man/man1/             the manual pages
#   share/bash-completion/completions/   zarvo's bash completion
#   lib/systemd/system/         zarvo-watch@.service, the watch of one printer
#   share/applications/         the windowed tools' desktop entries
#   share/icons/hicolor/scalable/apps/   their icon
#   /etc/zarvo-kit/ports.conf   the system's port map, a commented template; absolute, since
#                               the programs read that very file whatever the prefix
#
# Every rule names the Debian package (CPack component, cmake/Packaging.cmake) its files go
# to: zarvo-kit, libzarvo1, libzarvo-dev or zarvo-virtual-printer.
# Each program's rules are guarded by if(TARGET ...): a program this tree does not build is
# left out, with a status line saying so.

include(${CMAKE_CURRENT_LIST_DIR}/InstallLayout.cmake)

set(ZARVO_CONSOLE_PROGRAMS usbcon sercon parcon)
# zarvo, by its target name (the library libzarvo.so has the name zarvo).
set(ZARVO_COMMAND_TARGET zarvo-cli)
set(ZARVO_WINDOWED_PROGRAMS sertester2 sertester1 usbtester)
# libzarvo.so and libzarvo_api.so, by their target names.
set(ZARVO_USB_LIBRARIES zarvo zarvo_api)
set(ZARVO_DATA_FILES hp_id.prn zts_test.txt)

# Installs a relative symbolic link <link_dir>/<name> to <target> (both relative to the
# prefix) into a component, so the installed tree can be moved or unpacked anywhere and still
# hold together.
function(zarvo_install_link component link_dir name target)
    file(RELATIVE_PATH relative "/${link_dir}" "/${target}")
    set(staged "${PROJECT_BINARY_DIR}/install-links/${link_dir}/${name}")
    get_filename_component(staged_dir "${staged}" DIRECTORY)
    file(MAKE_DIRECTORY "${staged_dir}")
    file(CREATE_LINK "${relative}" "${staged}" SYMBOLIC)
    install(FILES "${staged}" DESTINATION "${link_dir}" COMPONENT ${component})
endfunction()

# Installs <source> compressed with gzip -9n (no name, no time stamp: the same bytes on every
# build) as <destination>/<name>.gz, as Debian ships manual pages and changelogs.
set(ZARVO_COMPRESSED_FILES)
function(zarvo_install_compressed component source destination name)
    set(copy "${PROJECT_BINARY_DIR}/compressed/${component}/${name}")
    add_custom_command(
        OUTPUT "${copy}.gz"
        COMMAND ${CMAKE_COMMAND} -E copy "${source}" "${copy}"
        COMMAND gzip -9nf "${copy}"
        DEPENDS "${source}"
        COMMENT "Compressing ${name} for ${component}"
        VERBATIM)
    install(FILES "${copy}.gz" DESTINATION "${destination}" COMPONENT ${component})
    set(ZARVO_COMPRESSED_FILES ${ZARVO_COMPRESSED_FILES} "${copy}.gz" PARENT_SCOPE)
endfunction()

function(zarvo_install_man_page component page)
    zarvo_install_compressed(${component} "${PROJECT_SOURCE_DIR}/packaging/man/${page}"
                             "${CMAKE_INSTALL_MANDIR}/man1" ${page})
    set(ZARVO_COMPRESSED_FILES ${ZARVO_COMPRESSED_FILES} PARENT_SCOPE)
endfunction()

# The run path of a program installed in <folder> that loads the USB libraries by their
# unversioned names (usbcon, zarvo, usbtester): the programs' own library links, then
# bin/../lib, where the build tree keeps the libraries. The program is linked with it
# (CMAKE_BUILD_WITH_INSTALL_RPATH), so one path without an empty entry serves both trees.
function(zarvo_loader_run_path target folder)
    file(RELATIVE_PATH relative "/${folder}" "/${ZARVO_PRIVATE_LIBRARY_DIR}")
    set_target_properties(${target} PROPERTIES INSTALL_RPATH "$ORIGIN/${relative}:$ORIGIN/../lib")
endfunction()

# ---- libraries ----------------------------------------------------------------------------

set(ZARVO_HAVE_USB_LIBRARY OFF)
foreach(library IN LISTS ZARVO_USB_LIBRARIES)
    if(TARGET ${library})
        # Shared libraries are not programs: no execute bits.
        install(TARGETS ${library}
                LIBRARY DESTINATION ${ZARVO_LIBRARY_DIR}
                        PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ
                        COMPONENT libzarvo1
                        NAMELINK_COMPONENT libzarvo-dev)
        get_target_property(output ${library} OUTPUT_NAME)
        get_target_property(soversion ${library} SOVERSION)
        zarvo_install_link(zarvo-kit ${ZARVO_PRIVATE_LIBRARY_DIR} lib${output}.so
                           ${ZARVO_LIBRARY_DIR}/lib${output}.so.${soversion})
        set(ZARVO_HAVE_USB_LIBRARY ON)
    else()
        message(STATUS "Install: library ${library} is not built in this tree; left out")
    endif()
endforeach()
if(ZARVO_HAVE_USB_LIBRARY)
    install(DIRECTORY ${PROJECT_SOURCE_DIR}/platform/usb/include/zarvo
            DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}
            COMPONENT libzarvo-dev
            FILES_MATCHING PATTERN "*.h")
    # pkg-config's file names the prefix it was installed under, so it is written at install
    # time, when that prefix is known (cmake --install --prefix, or cpack's /usr).
    install(CODE "
        set(ZARVO_PC_PREFIX \"\${CMAKE_INSTALL_PREFIX}\")
        set(ZARVO_PC_LIBDIR \"${ZARVO_LIBRARY_DIR}\")
        set(ZARVO_PC_INCLUDEDIR \"${CMAKE_INSTALL_INCLUDEDIR}\")
        set(ZARVO_PC_VERSION \"${PROJECT_VERSION}\")
        configure_file(\"${PROJECT_SOURCE_DIR}/packaging/pkgconfig/zarvo.pc.in\"
                       \"${PROJECT_BINARY_DIR}/pkgconfig/zarvo.pc\" @ONLY)"
        COMPONENT libzarvo-dev)
    install(FILES ${PROJECT_BINARY_DIR}/pkgconfig/zarvo.pc
            DESTINATION ${ZARVO_LIBRARY_DIR}/pkgconfig COMPONENT libzarvo-dev)
endif()

# ---- programs -----------------------------------------------------------------------------

foreach(program IN LISTS ZARVO_CONSOLE_PROGRAMS)
    if(TARGET ${program})
        install(TARGETS ${program} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR}
                COMPONENT zarvo-kit)
        zarvo_install_man_page(zarvo-kit ${program}.1)
    else()
        message(STATUS "Install: ${program} is not built in this tree; left out")
    endif()
endforeach()
if(TARGET usbcon)
    zarvo_loader_run_path(usbcon ${CMAKE_INSTALL_BINDIR})
endif()

# zarvo loads libzarvo.so as usbcon does, with the same run path; its completion and the
# systemd unit of its watch come with it.
if(TARGET ${ZARVO_COMMAND_TARGET})
    zarvo_loader_run_path(${ZARVO_COMMAND_TARGET} ${CMAKE_INSTALL_BINDIR})
    install(TARGETS ${ZARVO_COMMAND_TARGET} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR}
            COMPONENT zarvo-kit)
    zarvo_install_man_page(zarvo-kit zarvo.1)
    install(FILES ${PROJECT_SOURCE_DIR}/packaging/completion/zarvo
            DESTINATION ${ZARVO_COMPLETION_DIR} COMPONENT zarvo-kit)
    install(FILES ${PROJECT_SOURCE_DIR}/packaging/systemd/zarvo-watch@.service
            DESTINATION ${ZARVO_SYSTEMD_UNIT_DIR} COMPONENT zarvo-kit)
else()
    message(STATUS "Install: zarvo is not built in this tree; left out")
endif()

set(ZARVO_HAVE_WINDOWED_PROGRAM OFF)
foreach(program IN LISTS ZARVO_WINDOWED_PROGRAMS)
    if(TARGET ${program})
        if(program STREQUAL "usbtester") # the serial testers load no library
            zarvo_loader_run_path(${program} ${ZARVO_PROGRAM_DIR})
        endif()
        install(TARGETS ${program} RUNTIME DESTINATION ${ZARVO_PROGRAM_DIR} COMPONENT zarvo-kit)
        zarvo_install_link(zarvo-kit ${CMAKE_INSTALL_BINDIR} ${program}
                           ${ZARVO_PROGRAM_DIR}/${program})
        install(FILES ${PROJECT_SOURCE_DIR}/packaging/desktop/${program}.desktop
                DESTINATION ${CMAKE_INSTALL_DATADIR}/applications COMPONENT zarvo-kit)
        zarvo_install_man_page(zarvo-kit ${program}.1)
        set(ZARVO_HAVE_WINDOWED_PROGRAM ON)
    else()
        message(STATUS "Install: ${program} is not built in this tree; left out")
    endif()
endforeach()

if(ZARVO_HAVE_WINDOWED_PROGRAM)
    install(FILES ${PROJECT_SOURCE_DIR}/packaging/icons/zarvo-printer-tester.svg
            DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps
            COMPONENT zarvo-kit)
    foreach(file IN LISTS ZARVO_DATA_FILES)
        zarvo_install_link(zarvo-kit ${ZARVO_PROGRAM_DIR} ${file} ${ZARVO_SHARE_DIR}/${file})
    endforeach()
endif()

if(TARGET zarvo-virtual-printer)
    install(TARGETS zarvo-virtual-printer RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR}
            COMPONENT zarvo-virtual-printer)
    zarvo_install_man_page(zarvo-virtual-printer zarvo-virtual-printer.1)
else()
    message(STATUS "Install: zarvo-virtual-printer is not built in this tree; left out")
endif()

# ---- data, rules, configuration -----------------------------------------------------------

file(GLOB ZARVO_UDEV_RULES CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/packaging/udev/*.rules)
if(ZARVO_UDEV_RULES)
    install(FILES ${ZARVO_UDEV_RULES} DESTINATION ${ZARVO_UDEV_RULES_DIR} COMPONENT zarvo-kit)
endif()

foreach(file IN LISTS ZARVO_DATA_FILES)
    install(FILES ${ZARVO_DATA_DIR}/${file} DESTINATION ${ZARVO_SHARE_DIR} COMPONENT zarvo-kit)
endforeach()
install(FILES ${PROJECT_SOURCE_DIR}/packaging/config/ports.conf
        DESTINATION ${ZARVO_SYSTEM_CONFIG_DIR} COMPONENT zarvo-kit)

# The documentation folder of each package: its copyright file and Debian changelog
# (cmake/Packaging.cmake), and the kit's README with the pages it links and the description
# of the data files, in docs/ and data/ beside it as in the source tree, so the links hold.
install(FILES ${PROJECT_SOURCE_DIR}/README.md DESTINATION ${ZARVO_DOC_ROOT}/zarvo-kit
        COMPONENT zarvo-kit)
file(GLOB zarvo_doc_pages ${PROJECT_SOURCE_DIR}/docs/*.md)
install(FILES ${zarvo_doc_pages} DESTINATION ${ZARVO_DOC_ROOT}/zarvo-kit/docs COMPONENT zarvo-kit)
install(FILES ${PROJECT_SOURCE_DIR}/docs/zarvo.md DESTINATION ${ZARVO_DOC_ROOT}/zarvo-kit
        COMPONENT zarvo-kit)
install(FILES ${ZARVO_DATA_DIR}/README.md DESTINATION ${ZARVO_DOC_ROOT}/zarvo-kit/data
        COMPONENT zarvo-kit)
foreach(package IN LISTS ZARVO_PACKAGES)
    install(FILES ${PROJECT_SOURCE_DIR}/packaging/debian/copyright
            DESTINATION ${ZARVO_DOC_ROOT}/${package} COMPONENT ${package})
endforeach()
