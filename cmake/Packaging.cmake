# Installing the program like a desktop program on Linux, and the Debian
# package made from that installation (`cmake --build <dir> --target package`).
#
#   /opt/limentor/               the executable and its charts module with the
#                                sample program folder (config.ini and Files/)
#                                beside them
#   /usr/bin/limentor            the command, a link to the executable
#   /usr/share/applications/     the menu entry
#   /usr/share/icons/hicolor/    the icon, scalable and 16 to 256 pixels
#   /usr/share/metainfo/         the AppStream description
#
# /opt/limentor is not writable for users: the program then works in a
# folder of each user's own, filled from the installed sample files. Nothing
# the program writes lies under a path the package owns, so removing or
# upgrading the package leaves every user's data in place; the package has no
# maintainer scripts.

# The layout is that of the package, so a plain `cmake --install` puts the
# files where the package would.
if(CMAKE_INSTALL_PREFIX_INITIALIZED_TO_DEFAULT)
    set(CMAKE_INSTALL_PREFIX "/" CACHE PATH "Install prefix" FORCE)
endif()
set(LIMENTOR_INSTALL_DIR "opt/limentor" CACHE STRING "Folder of the installed program, under the prefix")
set(LIMENTOR_INSTALL_BINDIR "usr/bin" CACHE STRING "Folder of the limentor command, under the prefix")
set(LIMENTOR_INSTALL_DATADIR "usr/share" CACHE STRING "Folder of the desktop files, under the prefix")

set(packaging ${CMAKE_SOURCE_DIR}/packaging)
set(generated ${CMAKE_BINARY_DIR}/packaging)

install(TARGETS limentor RUNTIME DESTINATION ${LIMENTOR_INSTALL_DIR})
# The charts module beside the executable, where the program looks for it.
install(TARGETS limentor_charts LIBRARY DESTINATION ${LIMENTOR_INSTALL_DIR}
        PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
install(FILES ${CMAKE_SOURCE_DIR}/program/config.ini DESTINATION ${LIMENTOR_INSTALL_DIR})
install(DIRECTORY ${CMAKE_SOURCE_DIR}/program/Files DESTINATION ${LIMENTOR_INSTALL_DIR}
        FILE_PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)

# The command on the PATH: a relative link, right under any prefix or DESTDIR.
# The program finds its folder through the link's target.
file(RELATIVE_PATH command_target "/${LIMENTOR_INSTALL_BINDIR}" "/${LIMENTOR_INSTALL_DIR}/limentor")
file(MAKE_DIRECTORY ${generated})
file(CREATE_LINK ${command_target} ${generated}/limentor SYMBOLIC)
install(FILES ${generated}/limentor DESTINATION ${LIMENTOR_INSTALL_BINDIR})

configure_file(${packaging}/limentor.desktop.in ${generated}/${LIMENTOR_APP_ID}.desktop @ONLY)
configure_file(${packaging}/limentor.metainfo.xml.in ${generated}/${LIMENTOR_APP_ID}.metainfo.xml @ONLY)
install(FILES ${generated}/${LIMENTOR_APP_ID}.desktop DESTINATION ${LIMENTOR_INSTALL_DATADIR}/applications)
install(FILES ${generated}/${LIMENTOR_APP_ID}.metainfo.xml DESTINATION ${LIMENTOR_INSTALL_DATADIR}/metainfo)

set(icons ${LIMENTOR_INSTALL_DATADIR}/icons/hicolor)
install(FILES ${packaging}/icons/limentor.svg DESTINATION ${icons}/scalable/apps RENAME ${LIMENTOR_APP_ID}.svg)
foreach(size 16 22 24 32 48 64 128 256)
    install(FILES ${packaging}/icons/${size}x${size}/limentor.png
            DESTINATION ${icons}/${size}x${size}/apps RENAME ${LIMENTOR_APP_ID}.png)
endforeach()

# The Debian package.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME limentor)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "Velmora")
set(CPACK_PACKAGE_CONTACT "Velmora <limentor@velmora.example>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "interview a teacher about professional competence")
# The long description; CPack puts the summary above it as the synopsis.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "Limentor (Лиментор) guides a methodologist through an interview with a
school teacher about professional competence, block by block, turns the
chosen training topics into an editable plan printed into a .docx template,
and gathers statistics over many teachers as charts and tables exported to
Excel 97-2003 workbooks or pictures. The interface is in Russian.")
set(CPACK_DEBIAN_PACKAGE_SECTION education)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "https://velmora.example/limentor")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_PACKAGING_INSTALL_PREFIX "/")
set(CPACK_STRIP_FILES ON)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
# The libraries the executable and the charts module link come from
# dpkg-shlibdeps. What it loads
# at run time cannot be seen there: Qt's platform plugins (the window system
# connection) and the fonts metric-compatible with Arial, the window font.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins, fonts-liberation")
# Opening an exported file, a printed plan or the developer's site goes
# through the desktop's default applications.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "xdg-utils")
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "libreoffice-writer, libreoffice-calc")
include(CPack)
