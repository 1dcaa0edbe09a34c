# Installing: the programs, the libraries they load at run time, their data,
# the desktop entries and icons, the manual pages and the shell completion.
# `cpack -G DEB` in the build tree packs the same files into a Debian package.
# The folders come from packaging/layout.cmake.

# Every program a user runs. A new program joins by its target name; a
# target this build does not make (Tessaly without Qt) is left out.
set(TESSALY_PROGRAMS Tessaly tessalyctl tessaly-simcard cardsetup-run tessaly-wifid)
# Shared objects the programs load by name at run time (never linked):
# the supplicant library and the installer library.
set(TESSALY_RUNTIME_LIBRARIES tessaly_supplicant_so cardsetup)
# Manual pages: docs/man/<page>.scd, turned into roff by scdoc.
set(TESSALY_MAN_PAGES Tessaly.1 tessalyctl.1 tessaly-simcard.1 tessaly-wifid.8)
# Icons by id: the theme context and the name the programs ask the theme for
# (the same table as src/resources/ui/icons.cpp); 137 is the application's.
set(TESSALY_THEME_ICONS
  137 apps tessaly
  161 status tessaly-link-good
  156 status tessaly-link-normal
  159 status tessaly-link-weak
  163 status tessaly-link-disconnected
  179 status tessaly-card-absent
  204 status tessaly-wep-error)

set(packaging ${CMAKE_SOURCE_DIR}/packaging)

foreach(program ${TESSALY_PROGRAMS})
  if(TARGET ${program})
    install(TARGETS ${program} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  endif()
endforeach()
install(TARGETS ${TESSALY_RUNTIME_LIBRARIES} LIBRARY DESTINATION ${TESSALY_LIBRARIES_DIR})
# cardsetup-run loads libcardsetup.so by name: its run path names the folder.
set_target_properties(cardsetup-run PROPERTIES INSTALL_RPATH "$ORIGIN/${tessaly_libraries_from_bin}")

# The help documents and the default scenario (string tables are compiled in).
set(data ${TESSALY_DATA_SOURCES})
while(data)
  list(POP_FRONT data name source)
  install(DIRECTORY ${source}/ DESTINATION ${TESSALY_DATA_DIR}/${name})
endwhile()

# Desktop integration: the menu entry, the icons in the hicolor theme at
# every committed size and as SVG, and the autostart entry (tray only, -S).
if(TARGET Tessaly)
  install(FILES ${packaging}/tessaly.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
  set(icons ${TESSALY_THEME_ICONS})
  while(icons)
    list(POP_FRONT icons id context name)
    set(hicolor ${CMAKE_INSTALL_DATADIR}/icons/hicolor)
    install(FILES ${CMAKE_SOURCE_DIR}/src/resources/icons/${id}.svg DESTINATION ${hicolor}/scalable/${context}
            RENAME ${name}.svg)
    file(GLOB pngs ${CMAKE_SOURCE_DIR}/src/resources/icons/png/${id}-*.png)
    foreach(png ${pngs})
      string(REGEX REPLACE ".*-([0-9]+)\\.png$" "\\1" size ${png})
      install(FILES ${png} DESTINATION ${hicolor}/${size}x${size}/${context} RENAME ${name}.png)
    endforeach()
  endwhile()
  # Desktops read autostart entries from $XDG_CONFIG_DIRS (/etc/xdg): a /usr
  # install (the package) puts it into /etc, as GNUInstallDirs does, decided
  # when installing since cpack installs with its own prefix.
  if(IS_ABSOLUTE ${CMAKE_INSTALL_SYSCONFDIR})
    set(sysconf_code "set(sysconf \"${CMAKE_INSTALL_SYSCONFDIR}\")")
  else()
    set(sysconf_code "set(sysconf \"\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_SYSCONFDIR}\")
      if(CMAKE_INSTALL_PREFIX STREQUAL \"/usr\")
        set(sysconf /etc)
      endif()")
  endif()
  install(CODE "${sysconf_code}
    file(INSTALL DESTINATION \"\${sysconf}/xdg/autostart\" TYPE FILE
         FILES \"${packaging}/tessaly-autostart.desktop\" RENAME tessaly.desktop)")
endif()

# Manual pages.
find_program(TESSALY_SCDOC scdoc)
if(TESSALY_SCDOC)
  set(man_outputs)
  foreach(page ${TESSALY_MAN_PAGES})
    set(roff ${CMAKE_BINARY_DIR}/man/${page})
    add_custom_command(OUTPUT ${roff} ${roff}.gz
      COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/man
      COMMAND sh -c "'${TESSALY_SCDOC}' < '${CMAKE_SOURCE_DIR}/docs/man/${page}.scd' > '${roff}'"
      COMMAND sh -c "gzip -9nc '${roff}' > '${roff}.gz'"
      DEPENDS ${CMAKE_SOURCE_DIR}/docs/man/${page}.scd
      COMMENT "Manual page ${page}" VERBATIM)
    string(REGEX REPLACE ".*\\.([0-9])$" "\\1" section ${page})
    install(FILES ${roff}.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man${section})
    list(APPEND man_outputs ${roff})
  endforeach()
  add_custom_target(tessaly_man_pages ALL DEPENDS ${man_outputs})
else()
  message(WARNING "scdoc not found: the manual pages are not built (tools/setup.sh installs it)")
endif()

install(FILES ${packaging}/tessalyctl.bash DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions
        RENAME tessalyctl)

# The bridge as a system service (not enabled), its folders and group, and a
# udev rule to start it for every wireless interface, shipped as an example
# only. The unit names /usr/bin/tessaly-wifid: it is the package's.
install(FILES ${packaging}/systemd/tessaly-wifid@.service DESTINATION lib/systemd/system)
install(FILES ${packaging}/systemd/tessaly.tmpfiles DESTINATION lib/tmpfiles.d RENAME tessaly.conf)
install(FILES ${packaging}/systemd/tessaly.sysusers DESTINATION lib/sysusers.d RENAME tessaly.conf)
install(FILES ${packaging}/systemd/99-tessaly-wifid.rules.example DESTINATION ${CMAKE_INSTALL_DOCDIR}/examples)

# The Debian package: `cpack -G DEB` in the build tree.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME tessaly)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "Tessaly developers <tessaly@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "configuration utility for 802.11b/g wireless LAN cards")
set(CPACK_PACKAGE_DESCRIPTION "Tessaly shows the wireless link in the tray and configures the card:
profiles, security and site survey. tessalyctl is its command-line front end;
tessaly-simcard is a simulated card to try it against.")
# Install with DESTDIR and the package's prefix /usr, so the autostart rule
# above sees /usr and the entry lands in /etc.
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_INSTALL_PREFIX /usr)
set(CPACK_SET_DESTDIR ON)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION net)
# The Qt, SQLite and C++ run-time packages come from the programs' links
# (dpkg-shlibdeps); Qt's window-system plugins, libsystemd's sd-bus and
# OpenSSL's libcrypto (libssl3 on Debian 12) are loaded, not linked.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins, libsystemd0, libssl3")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "hicolor-icon-theme")
# tessaly-wifid drives the standard supplicant, switches the radio by rfkill
# and gets addresses with dhcpcd.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "${CPACK_DEBIAN_PACKAGE_DEPENDS}, wpasupplicant")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "${CPACK_DEBIAN_PACKAGE_RECOMMENDS}, dhcpcd-base")
# What the package puts under /etc is the administrator's to change.
# The maintainer scripts make the netdev group and the machine's folders.
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA ${packaging}/debian/postinst ${packaging}/debian/postrm)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
if(TARGET Tessaly)
  file(WRITE ${CMAKE_BINARY_DIR}/packaging/conffiles "/etc/xdg/autostart/tessaly.desktop\n")
  list(APPEND CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA ${CMAKE_BINARY_DIR}/packaging/conffiles)
endif()
include(CPack)

# Tests of the installed tree and the package (label install).
include(${CMAKE_SOURCE_DIR}/tests/install/install_tests.cmake)
