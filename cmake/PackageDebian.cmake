# The Debian package of the Linux build: `cmake --build build/release --target package` gives
# brannoway-connector_<version>_<arch>.deb with everything the install rules put down under /usr.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME brannoway-connector)
set(CPACK_PACKAGE_VENDOR Brannoway)
set(CPACK_PACKAGE_CONTACT "Brannoway <support@brannoway.com>")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Connector for the Brannoway remote desktop service")
set(CPACK_PACKAGE_DESCRIPTION
  "A one-window connector for the Brannoway hosted remote-desktop service: it remembers the user's
settings, picks the fastest entry point, watches the network path and starts FreeRDP on the service.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION net)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# The libraries the binary links (Qt, the C++ runtime) come from dpkg-shlibdeps; the RDP client it
# starts, Qt's X11 platform plugin, libcurl (loaded at the first HTTP request), OpenSSL's libcrypto
# (loaded at the first use of a password's cipher) and Qt's own translations (its buttons and menus
# in Russian) are not linked, so they are named here; the HTTP client relies on options of libcurl
# 7.87 (CURLOPT_QUICK_EXIT).
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "freerdp2-x11 | freerdp3-x11, qt6-qpa-plugins, libcurl4 (>= 7.87.0), libssl3, qt6-translations-l10n")

include(CPack)
