# The installed layout of the desktop program and its Debian package (CPack).
#
#   /usr/bin/ravik                          RUNPATH $ORIGIN/../lib/<triplet>/ravik
#   /usr/lib/<triplet>/ravik/libravik_videolib.so   private: no other program links it
#   /usr/share/ravik/                       pictures (GetResourceFolder finds them)
#   /usr/share/applications, icons/hicolor, metainfo, man, doc/ravik
#
# Only the program is installed: the simulator, the camera tool, tests and
# benchmarks stay in the build tree.  String tables are compiled into the
# program, so there is no file of theirs to install.

# The date of the release named by project(VERSION); move it with the version.
set(RAVIK_RELEASE_DATE 2026-12-13)
set(RAVIK_RELEASE_DATE_RFC2822 "Sun, 13 Dec 2026 00:00:00 +0000")
set(RAVIK_PACKAGE_MAINTAINER "Ravik developers <ravik-dev@example.org>"
    CACHE STRING "Maintainer field of the Debian package and its changelog")

add_subdirectory(packaging)

# Directories made by the install step are 0755 whatever the builder's umask.
set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

# The multiarch folder keeps the private library out of ldconfig's folders,
# so the package needs no ldconfig calls in its maintainer scripts.
if(CMAKE_LIBRARY_ARCHITECTURE)
  set(RAVIK_PRIVATE_LIB_DIR lib/${CMAKE_LIBRARY_ARCHITECTURE}/ravik)
else()
  set(RAVIK_PRIVATE_LIB_DIR lib/ravik)
endif()
set_target_properties(ravik PROPERTIES INSTALL_RPATH "$ORIGIN/../${RAVIK_PRIVATE_LIB_DIR}")
# Every symbol bound at start, so the relocations can be read-only after it.
target_link_options(ravik PRIVATE -Wl,-z,relro,-z,now)
target_link_options(ravik_videolib PRIVATE -Wl,-z,relro,-z,now)
install(TARGETS ravik RUNTIME DESTINATION bin)
install(TARGETS ravik_videolib LIBRARY DESTINATION ${RAVIK_PRIVATE_LIB_DIR})
install(DIRECTORY ${CMAKE_BINARY_DIR}/bin/Resources/ DESTINATION share/ravik)

set(RAVIK_PACKAGING_BUILD ${CMAKE_BINARY_DIR}/packaging)
install(FILES packaging/${RAVIK_DESKTOP_ID}.desktop DESTINATION share/applications)
install(FILES ${RAVIK_PACKAGING_BUILD}/${RAVIK_DESKTOP_ID}.metainfo.xml DESTINATION share/metainfo)
install(FILES packaging/ravik.svg DESTINATION share/icons/hicolor/scalable/apps)
install(DIRECTORY ${RAVIK_PACKAGING_BUILD}/icons/ DESTINATION share/icons/hicolor)
install(FILES ${RAVIK_PACKAGING_BUILD}/man/ravik.1.gz DESTINATION share/man/man1)
install(FILES packaging/copyright ${RAVIK_PACKAGING_BUILD}/doc/changelog.gz DESTINATION share/doc/ravik)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME ravik)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "Ravik developers")
set(CPACK_PACKAGE_CONTACT ${RAVIK_PACKAGE_MAINTAINER})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "desktop client for home Wi-Fi cameras")
set(CPACK_PACKAGE_DESCRIPTION
    "Ravik signs in to a cloud account and shows its cameras live in a grid of
one to sixteen panes. It plays a camera's sound, talks back, takes snapshots,
records MP4 files, changes each camera's settings and keeps itself up to date.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION video)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# What the binaries' links do not show: Qt's platform plug-ins (xcb,
# wayland) and the elevation helper of the self-upgrade's install command.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins, pkexec")
# The faces the windows ask for first; any sans-serif face still works.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "fonts-dejavu-core, fonts-wqy-microhei")
include(CPack)
