# The Debian package of the three programs (cpack in the build folder, see
# scripts/package): captionpub_<version>_amd64.deb with the dependencies
# read from the programs' libraries.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME captionpub)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR captionpub)
set(CPACK_PACKAGE_CONTACT "captionpub <captionpub@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Caption inserter control over a serial line")
set(CPACK_PACKAGE_DESCRIPTION
  "captionpub sends captions, logos and picture-text messages to video caption inserters on a serial line or a TCP link; captionsim plays such devices, captionctl does the same operations from a command line.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION electronics)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The window system's plugin and the picture decoders come with libqt6gui6.
# Not among the libraries: Chinese for Qt's own buttons and a Chinese face to
# draw captions with.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "qt6-translations-l10n, fonts-wqy-microhei | fonts-arphic-uming")
include(CPack)
