# A Debian package of the installed program: cpack -G DEB in the build tree
# (scripts/package.sh). Its dependencies are read off the program's shared
# libraries (Qt 6 base, libsodium, TagLib, the C++ runtime).
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME quendrix)
# The version the program names itself by (v1.0a21), in the order Debian sorts it.
set(CPACK_PACKAGE_VERSION 1.0~a21)
set(CPACK_PACKAGE_CONTACT "Quendrix developers <developers@quendrix.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "desktop client for the Napster file-sharing network")
set(CPACK_PACKAGE_DESCRIPTION "Quendrix logs in to Napster (OpenNap) servers, searches for MP3 files and
browses other users' files, downloads them directly or pushed by a firewalled
sharer, resuming interrupted downloads, shares local MP3 directories (and
other audio, video and pictures where the server takes them) and chats in
private windows and channels.")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION net)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
include(CPack)
