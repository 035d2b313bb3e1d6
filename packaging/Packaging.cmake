# Where `cmake --install` puts the game, in the layout a Debian package uses
# (the game finds its data beside its binary, in ../share/vornel-slots, so the
# same tree works unpacked anywhere), and the CPack settings of the .deb.

include(GNUInstallDirs)

set(VORNEL_SHARE ${CMAKE_INSTALL_DATADIR}/vornel-slots)
set(VORNEL_DOC ${CMAKE_INSTALL_DATADIR}/doc/vornel-slots)

# Debian keeps games in /usr/games; the data stays in /usr/share/vornel-slots,
# which is ../share/vornel-slots from there too.
install(TARGETS vornel-slots vornel-sim RUNTIME DESTINATION games)
install(FILES config/vornel-slots.ini DESTINATION ${VORNEL_SHARE})
# DSEG7 is only the source of the counters' narrowed face: the game never reads it.
install(DIRECTORY assets/Images assets/Fonts assets/Sounds DESTINATION ${VORNEL_SHARE}/assets
        PATTERN DSEG7Classic-Bold.ttf EXCLUDE)
install(FILES assets/manifest.json assets/LICENSES.md DESTINATION ${VORNEL_SHARE}/assets)

# The desktop: menu entry, icons, software-centre metadata, manual pages.
install(FILES packaging/com.dorvik.vornel.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES packaging/com.dorvik.vornel.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
foreach(size 16 24 32 48 64 128 256 512)
  install(FILES packaging/icons/${size}/vornel-slots.png
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps)
endforeach()
install(FILES packaging/icons/scalable/vornel-slots.svg
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)

# Manual pages and the changelog, compressed as Debian ships them.
find_program(GZIP_TOOL gzip REQUIRED)
set(VORNEL_COMPRESSED ${CMAKE_BINARY_DIR}/packaging)
file(MAKE_DIRECTORY ${VORNEL_COMPRESSED})
foreach(name vornel-slots.6 vornel-sim.6 changelog)
  if(name STREQUAL "changelog")
    set(source ${PROJECT_SOURCE_DIR}/packaging/changelog)
  else()
    set(source ${PROJECT_SOURCE_DIR}/packaging/man/${name})
  endif()
  add_custom_command(OUTPUT ${VORNEL_COMPRESSED}/${name}.gz
                     COMMAND ${GZIP_TOOL} -9 -n -c ${source} > ${VORNEL_COMPRESSED}/${name}.gz
                     DEPENDS ${source} VERBATIM)
  list(APPEND VORNEL_COMPRESSED_FILES ${VORNEL_COMPRESSED}/${name}.gz)
endforeach()
add_custom_target(vornel-compressed-docs ALL DEPENDS ${VORNEL_COMPRESSED_FILES})
install(FILES ${VORNEL_COMPRESSED}/vornel-slots.6.gz ${VORNEL_COMPRESSED}/vornel-sim.6.gz
        DESTINATION ${CMAKE_INSTALL_MANDIR}/man6)
install(FILES ${VORNEL_COMPRESSED}/changelog.gz packaging/copyright DESTINATION ${VORNEL_DOC})

# The .deb (scripts/package).
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME vornel-slots)
set(CPACK_PACKAGE_VENDOR "Dorvik Games")
set(CPACK_PACKAGE_CONTACT "Dorvik Games <games@dorvik.invalid>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "free three-reel slot machine")
set(CPACK_PACKAGE_DESCRIPTION
    "A slot machine with three reels and one payline, played for credits that\n"
    "are free and cannot be bought: more come every hour, every day and for\n"
    "watching a video. It has a wild symbol, a symbol that pays fifty times the\n"
    "bet, a leaderboard and achievements. The game shows advertising; no real\n"
    "money can be paid in or won.")
string(REPLACE ";" "" CPACK_PACKAGE_DESCRIPTION "${CPACK_PACKAGE_DESCRIPTION}")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Loaded when first needed (the audio device, the first fetch), so the
# binaries do not name them for dpkg-shlibdeps.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libsdl2-mixer-2.0-0 (>= 2.6.2), libcurl4 (>= 7.88.1)")
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "https://play.google.com/store/apps/details?id=com.dorvik.vornel")
include(CPack)
