# `make package`: one Debian package with the host, the runner and the module under /usr.
# Library dependencies come from the binaries (dpkg-shlibdeps); the rest is what they load at
# run time: the report fonts, Qt's own translations and its image plugins.

set(VALTO_PACKAGE_NAME valto-mapeamento)
set(VALTO_DOC_DIR share/doc/${VALTO_PACKAGE_NAME})

# Debian wants a copyright file and a compressed changelog in the package's doc folder.
configure_file(${CMAKE_SOURCE_DIR}/packaging/changelog.in ${CMAKE_BINARY_DIR}/packaging/changelog @ONLY)
add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/packaging/changelog.gz
  COMMAND gzip -9nc ${CMAKE_BINARY_DIR}/packaging/changelog > ${CMAKE_BINARY_DIR}/packaging/changelog.gz
  DEPENDS ${CMAKE_BINARY_DIR}/packaging/changelog VERBATIM)
add_custom_target(package_docs ALL DEPENDS ${CMAKE_BINARY_DIR}/packaging/changelog.gz)
install(FILES ${CMAKE_SOURCE_DIR}/packaging/copyright ${CMAKE_BINARY_DIR}/packaging/changelog.gz
  DESTINATION ${VALTO_DOC_DIR})

# What the package installs, and nothing else: a package build makes this target only.
get_property(manpages GLOBAL PROPERTY VALTO_PACKAGE_PARTS)
add_custom_target(package_parts)
add_dependencies(package_parts valto-host valto-report valto_mapeamento package_docs ${manpages})

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME ${VALTO_PACKAGE_NAME})
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_PACKAGE_CONTACT "Valto report team <valto@tervinco.com.br>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "outbound shipping mapping report of the Valto meat-processing suite")
# The extended description; CPack puts the summary above it as the synopsis.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION [=[
The report module of the Valto ERP for meat processing, with its desktop host
(valto-host) and command-line runner (valto-report): which carcass halves left
the plant, when, from which slaughter date, cut, classification and warehouse,
with preview, printing and PDF, on PostgreSQL or the SQLite reference server.]=])
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Loaded at run time, never linked: the fonts the layouts are measured in, Qt's translations of
# its standard dialogs; a workbook opens in LibreOffice Calc when it is there.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-liberation2, fontconfig, qt6-translations-l10n")
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "libreoffice-calc, postgresql-15-orafce")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
  OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
set(CPACK_STRIP_FILES ON)
include(CPack)
