# The Debian package of the whole suite: `make package` (cpack -G DEB in the
# build tree) writes package/curaval_<version>_<arch>.deb. Every deliverable
# installs itself through its folder's install rules into the program folder
# (QRV_INSTALL_PROGRAMDIR); this file adds the documents of the package and
# the commands of the companion programs, and sets up CPack.

# Manual pages of the commands, compressed as Debian wants them.
set(qrv_man_pages curaval curaval-fileinfo curaval-thumbnailer curaval-setup)
# The companions built in their own folders, when they are there.
if(TARGET watch)
  qrv_install_program(watch COMMAND curaval-watch)
  list(APPEND qrv_man_pages curaval-watch)
endif()
if(TARGET ZLM_Report)
  qrv_install_program(ZLM_Report COMMAND curaval-report)
  list(APPEND qrv_man_pages curaval-report)
endif()
find_program(GZIP_PROGRAM gzip REQUIRED)
set(qrv_man_out ${CMAKE_BINARY_DIR}/man)
set(qrv_man_outputs)
foreach(page ${qrv_man_pages})
  add_custom_command(OUTPUT ${qrv_man_out}/${page}.1.gz
    COMMAND ${CMAKE_COMMAND} -E make_directory ${qrv_man_out}
    COMMAND ${GZIP_PROGRAM} -9 -n -c ${CMAKE_SOURCE_DIR}/man/${page}.1 > ${qrv_man_out}/${page}.1.gz
    DEPENDS ${CMAKE_SOURCE_DIR}/man/${page}.1)
  list(APPEND qrv_man_outputs ${qrv_man_out}/${page}.1.gz)
endforeach()

# The package's own documents: copyright and change log.
set(qrv_changelog ${CMAKE_BINARY_DIR}/packaging/changelog.gz)
add_custom_command(OUTPUT ${qrv_changelog}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/packaging
  COMMAND ${GZIP_PROGRAM} -9 -n -c ${CMAKE_SOURCE_DIR}/cmake/packaging/changelog > ${qrv_changelog}
  DEPENDS ${CMAKE_SOURCE_DIR}/cmake/packaging/changelog)
add_custom_target(qrv_package_documents ALL DEPENDS ${qrv_man_outputs} ${qrv_changelog})
install(FILES ${qrv_man_outputs} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${CMAKE_SOURCE_DIR}/cmake/packaging/copyright ${qrv_changelog} DESTINATION ${CMAKE_INSTALL_DOCDIR})
# The example library, to start from.
install(DIRECTORY ${CMAKE_SOURCE_DIR}/examples/ DESTINATION ${CMAKE_INSTALL_DOCDIR}/examples)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME curaval)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR Ostavik)
set(CPACK_PACKAGE_CONTACT "Ostavik support <support@ostavik.com>")
set(CPACK_PACKAGE_DIRECTORY ${CMAKE_BINARY_DIR}/package)
set(CPACK_PACKAGING_INSTALL_PREFIX ${CMAKE_INSTALL_PREFIX})
set(CPACK_STRIP_FILES ON)
set(CPACK_THREADS 4)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION science)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE https://www.ostavik.com/)
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "temperature profiling of industrial curing ovens
Curaval downloads the runs of a datalogger that travelled through a paint,
powder-coating or other curing oven, keeps them as profile files, shows them
as graphs and evaluates them against the paint type's cure specification.
Results are printed, exported as HTML, pictures or comma-separated text and
mailed. Libraries of ovens, oven set-ups, probe layouts, paint types,
templates, tolerance bands and reference cure curves are kept and edited;
the datalogger can be programmed and its live readings shown.
.
The package holds the desktop program with its automation server on the
session bus, the datalogger drivers, the user interface in English, German,
French, Italian, Spanish and Chinese, the file-manager integration
(document types, thumbnails, columns and commands) and the companion
programs.")
# Libraries found through the programs' links (the suite's own shared
# libraries through their RPATH $ORIGIN); the Qt platform plug-ins are loaded
# at run time, so no link names them.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "xdg-utils, pkexec")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
include(CPack)
