# `cpack` (from the build folder) makes a .deb of what `cmake --install` puts in place, under /usr.
# Its library dependencies come from dpkg-shlibdeps over the installed program, so they follow
# what it actually links; what it opens at run time by name is listed by hand below.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME zarnick)
set(CPACK_PACKAGE_VENDOR "The Zarnick developers")
set(CPACK_PACKAGE_CONTACT "The Zarnick developers <zarnick@localhost>" CACHE STRING "Maintainer of the .deb")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "one-finger 3D arcade runner that shoots numbered buttons into gates")
set(CPACK_PACKAGE_DESCRIPTION
    "Steer a runner with one finger; it shoots numbered buttons into gates, collectables, obstacles\nand a jackpot row. Upgrades, money and saved progress. Also plays headless (a bot plays).")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The interface font is read from its Debian path; libepoxy opens the GL library by name.
set(_runtime fonts-dejavu-core)
if(ZARNICK_WINDOW)
  list(APPEND _runtime libgl1)
endif()
list(JOIN _runtime ", " CPACK_DEBIAN_PACKAGE_DEPENDS)
include(CPack)
