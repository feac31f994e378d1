# The packages of the suite: `make package` (cpack -G DEB in the build tree)
# writes package/curaval_<version>_<arch>.deb, the suite, and beside it
# package/curaval-nautilus_<version>_<arch>.deb, the GNOME Files extension
# (install component "nautilus"), so that the suite installs on a desktop
# without GNOME Files. Every deliverable installs itself through its folder's
# install rules into the program folder (QRV_INSTALL_PROGRAMDIR); this file
# adds the documents of the packages and the commands of the companion
# programs, and sets up CPack.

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
# Section 1 for the commands; the bus interface has a page in section 7.
set(qrv_man7_outputs)
foreach(file IN LISTS qrv_man_pages ITEMS curaval-automation.7)
  if(NOT file MATCHES "[.]7$")
    set(file ${file}.1)
  endif()
  add_custom_command(OUTPUT ${qrv_man_out}/${file}.gz
    COMMAND ${CMAKE_COMMAND} -E make_directory ${qrv_man_out}
    COMMAND ${GZIP_PROGRAM} -9 -n -c ${CMAKE_SOURCE_DIR}/man/${file} > ${qrv_man_out}/${file}.gz
    DEPENDS ${CMAKE_SOURCE_DIR}/man/${file})
  if(file MATCHES "[.]7$")
    list(APPEND qrv_man7_outputs ${qrv_man_out}/${file}.gz)
  else()
    list(APPEND qrv_man_outputs ${qrv_man_out}/${file}.gz)
  endif()
endforeach()

# The package's own documents: copyright and change log.
set(qrv_changelog ${CMAKE_BINARY_DIR}/packaging/changelog.gz)
add_custom_command(OUTPUT ${qrv_changelog}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/packaging
  COMMAND ${GZIP_PROGRAM} -9 -n -c ${CMAKE_SOURCE_DIR}/cmake/packaging/changelog > ${qrv_changelog}
  DEPENDS ${CMAKE_SOURCE_DIR}/cmake/packaging/changelog)
add_custom_target(qrv_package_documents ALL DEPENDS ${qrv_man_outputs} ${qrv_man7_outputs} ${qrv_changelog})
install(FILES ${qrv_man_outputs} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${qrv_man7_outputs} DESTINATION ${CMAKE_INSTALL_MANDIR}/man7)
install(FILES ${CMAKE_SOURCE_DIR}/cmake/packaging/copyright ${qrv_changelog} DESTINATION ${CMAKE_INSTALL_DOCDIR})
# The extension's package carries the same documents under its own name.
if(TARGET curaval-nautilus)
  install(FILES ${CMAKE_SOURCE_DIR}/cmake/packaging/copyright ${qrv_changelog}
    DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/curaval-nautilus COMPONENT nautilus)
endif()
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

# One package per install component: everything that names no component
# ("Unspecified") is the suite; the GNOME Files extension is a package of its
# own that needs the suite of the same version.
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_GROUPING IGNORE)
set(CPACK_DEBIAN_UNSPECIFIED_PACKAGE_NAME curaval)
set(CPACK_DEBIAN_UNSPECIFIED_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_UNSPECIFIED_DESCRIPTION "${CPACK_DEBIAN_PACKAGE_DESCRIPTION}")
set(CPACK_COMPONENTS_ALL Unspecified)
if(TARGET curaval-nautilus)
  list(APPEND CPACK_COMPONENTS_ALL nautilus)
  set(CPACK_DEBIAN_UNSPECIFIED_PACKAGE_SUGGESTS curaval-nautilus)
  set(CPACK_DEBIAN_NAUTILUS_PACKAGE_NAME curaval-nautilus)
  set(CPACK_DEBIAN_NAUTILUS_FILE_NAME DEB-DEFAULT)
  set(CPACK_DEBIAN_NAUTILUS_PACKAGE_SECTION science)
  set(CPACK_DEBIAN_NAUTILUS_PACKAGE_DEPENDS "curaval (= ${PROJECT_VERSION})")
  set(CPACK_DEBIAN_NAUTILUS_PACKAGE_ENHANCES nautilus)
  set(CPACK_DEBIAN_NAUTILUS_PACKAGE_SOURCE curaval)
  set(CPACK_DEBIAN_NAUTILUS_DESCRIPTION "Curaval columns, tips and commands in GNOME Files
The GNOME Files extension of Curaval, the temperature profiling suite for
industrial curing ovens: the columns and tips of profile files, and the
Export and Details commands of their context menu. It asks the suite's
helper program in a process of its own, so that a damaged file never takes
the file manager down.")
endif()
include(CPack)
