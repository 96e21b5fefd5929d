# The Debian package: `cpack -G DEB` in a release build (scripts/package.sh).
# It holds what `cmake --install` puts under /usr; settings and data live in
# the users' folders, so installing over an older version keeps them.
set(CPACK_PACKAGE_NAME kelvostat)
set(CPACK_PACKAGE_VERSION ${KELVO_VERSION})
set(CPACK_PACKAGE_VENDOR "KelvoStat")
set(CPACK_PACKAGE_CONTACT "KelvoStat maintainers <kelvostat@example.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "heat meter statistics: reading, decoding and reports")
set(CPACK_PACKAGE_DESCRIPTION
  "KelvoStat reads heat meters of the FLK-386 family (with the KELVO-386 variants\n"
  "and the ZhDK-09.07), the FLK-382 and the FLK-382-1 over a serial line, a dial-up\n"
  "modem or TCP, saves their statistics files, decodes the hourly, daily and monthly\n"
  "archives and makes reports (workbooks and HTML protocols).\n"
  "Programs: kelvostat (desktop), kelvostat-cli (scripts), kelvostat-sim (simulator).")
string(JOIN "" CPACK_PACKAGE_DESCRIPTION ${CPACK_PACKAGE_DESCRIPTION})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION science)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE ${KELVO_HOMEPAGE})
# Library dependencies are computed from the programs (dpkg-shlibdeps).
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins")
# Reports work without them: LibreOffice prints and opens workbooks, Chromium
# shows the HTML protocols.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "libreoffice-calc-nogui | libreoffice-calc, chromium | www-browser")
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "modemmanager")

set(CPACK_GENERATOR DEB)
include(CPack)
