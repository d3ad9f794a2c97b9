# Installing helpqen and its Debian package:
#     cmake --build build --target package   ->  build/helpqen_<version>_amd64.deb
# The program in /usr/bin; its menu entry, icon, AppStream description and manual page; and
# the empty knowledge base that each user's own is made from at the first start.
include(GNUInstallDirs)
set(HELPQEN_PACKAGE_CONTACT "Helpdesk QEN <helpdesk@qen.example>" CACHE STRING "Maintainer of the Debian package")
set(packaging ${CMAKE_CURRENT_LIST_DIR})
set(staged ${CMAKE_BINARY_DIR}/packaging)

# Made fresh for the package, never the build's bin/dezizor.mdb, which someone may have filled.
add_custom_command(OUTPUT ${staged}/dezizor.mdb
    COMMAND ${CMAKE_COMMAND} -E rm -f ${staged}/dezizor.mdb
    COMMAND makekb ${staged}/dezizor.mdb
    DEPENDS makekb
    COMMENT "Empty knowledge base for the package")
# gzip -n: no name or time inside, so each build gives the same bytes.
foreach(page helpqen.1 changelog)
    add_custom_command(OUTPUT ${staged}/${page}.gz
        COMMAND gzip -9n -c ${packaging}/${page} > ${staged}/${page}.gz
        DEPENDS ${packaging}/${page})
endforeach()
add_custom_target(package_files ALL DEPENDS ${staged}/dezizor.mdb ${staged}/helpqen.1.gz ${staged}/changelog.gz)

# Relocations bound and made read-only at start, as Debian builds its programs.
target_link_options(helpqen PRIVATE -Wl,-z,relro -Wl,-z,now)
target_link_options(helpqen_window PRIVATE -Wl,-z,relro -Wl,-z,now)
install(TARGETS helpqen RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
# The window, loaded by helpqen from its own folder (app/cli/WindowLibrary.h).
install(TARGETS helpqen_window LIBRARY DESTINATION ${HELPQEN_WINDOW_LIBDIR})
install(FILES ${staged}/dezizor.mdb DESTINATION ${CMAKE_INSTALL_DATADIR}/helpqen)
install(FILES ${packaging}/nl.qen.helpqen.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${packaging}/nl.qen.helpqen.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
# The PNGs were rendered once from the SVG: rsvg-convert -w N -h N helpqen.svg -o helpqen-N.png
install(FILES ${packaging}/helpqen.svg DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
foreach(size 48 256)
    install(FILES ${packaging}/helpqen-${size}.png DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps
            RENAME helpqen.png)
endforeach()
install(FILES ${staged}/helpqen.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${packaging}/copyright ${staged}/changelog.gz DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/helpqen)

# Every option of the usage described in the manual page.
add_test(NAME tst_manualpage
    COMMAND ${CMAKE_COMMAND} -DPROGRAM=$<TARGET_FILE:helpqen> -DPAGE=${packaging}/helpqen.1 -P ${packaging}/check-manual.cmake)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME helpqen)
set(CPACK_PACKAGE_VENDOR "Helpdesk QEN")
set(CPACK_PACKAGE_CONTACT "${HELPQEN_PACKAGE_CONTACT}")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Electronische vraagbak QEN: kennisbank van de helpdesk")
string(CONCAT CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "De helpdesk houdt voor elke applicatie de problemen bij die gebruikers\n"
    "tegenkomen, elk met een uitwerking en een oplossing, en maakt daarvan een\n"
    "web site die via FTP of FTPS op een web server komt. Alleen of met het hele\n"
    "team op een PostgreSQL-database.")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# The libraries it links, as dpkg-shlibdeps finds them; beside them what Qt loads at run
# time: the database drivers and the Dutch texts of its dialogs.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libqt6sql6-sqlite, libqt6sql6-psql, qt6-translations-l10n")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "fonts-dejavu-core")
include(CPack)
