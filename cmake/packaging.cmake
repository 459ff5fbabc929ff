# What `cmake --install` puts where, and the packages CPack makes of it: an NSIS installer, an MSI
# and a portable zip from the Windows build, a Debian package from the Linux build. Every package, like
# `tervanta-batch --version`, takes its version from project().
include(GNUInstallDirs)

set(CPACK_PACKAGE_NAME Tervanta)
set(CPACK_PACKAGE_VENDOR "The Tervanta developers")
set(CPACK_PACKAGE_CONTACT "${TERVANTA_CONTACT_EMAIL}")
set(CPACK_PACKAGE_HOMEPAGE_URL "${TERVANTA_WEB_ADDRESS}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "prepare the batch reprojection of MODIS swath data")
# Debian shows the description as written, so its lines are kept short here.
set(CPACK_PACKAGE_DESCRIPTION [[
Tervanta pairs every MODIS granule in a folder (MOD02QKM, MOD02HKM,
MOD021KM or MOD14, Terra or Aqua) with the MOD03 geolocation file of its
acquisition time and writes one MRTSwath parameter file per granule and
one script that reprojects them and stacks each granule's bands into one
GeoTIFF, for cmd, sh or a Slurm job array: with its own engine,
tervanta-swath, which needs no other tool, or with MRTSwath's swath2grid
and GDAL's gdal_merge.py. It can also run that work itself, several
granules at a time. It comes as a desktop tool, tervanta, and as a
command for scripts, tervanta-batch.]])
set(CPACK_RESOURCE_FILE_LICENSE "${PROJECT_SOURCE_DIR}/LICENSE")
set(CPACK_STRIP_FILES ON)
set(CPACK_VERBATIM_VARIABLES ON)
# Independent of the packager's umask: Debian's tools reject group-writable folders.
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

# A package's notices: the parts joined into one text under the build tree, with the map data's
# notice after them when the package has the desktop tool, whose AOI window carries the map.
function(tervanta_notices output)
  set(parts ${ARGN})
  if(TARGET tervanta)
    list(APPEND parts packaging/MAP-DATA.txt)
  endif()
  set(text "")
  foreach(part IN LISTS parts)
    file(READ ${PROJECT_SOURCE_DIR}/${part} part_text)
    string(APPEND text "${part_text}")
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/${part})
  endforeach()
  file(WRITE ${output} "${text}")
endfunction()

if(WIN32)
  # One folder, as Windows users expect: tervanta.exe with tervanta-batch.exe and
  # tervanta-swath.exe beside it and the texts under names that Notepad opens.
  if(TARGET tervanta)
    install(TARGETS tervanta RUNTIME DESTINATION .)
  endif()
  install(TARGETS tervanta-batch RUNTIME DESTINATION .)
  install(TARGETS tervanta-swath RUNTIME DESTINATION .)
  install(FILES README.md DESTINATION . RENAME README.txt)
  install(FILES LICENSE DESTINATION . RENAME LICENSE.txt)
  tervanta_notices(${PROJECT_BINARY_DIR}/packaging/THIRD-PARTY.txt packaging/THIRD-PARTY.txt)
  install(FILES ${PROJECT_BINARY_DIR}/packaging/THIRD-PARTY.txt DESTINATION .)
  if(TERVANTA_BUILD_WINDOWS)
    # Qt is linked in statically: the LGPL asks for its own text, and for that of the GPL it
    # builds on, to come with the programs.
    install(FILES /usr/share/common-licenses/LGPL-3 DESTINATION . RENAME LGPL-3.txt)
    install(FILES /usr/share/common-licenses/GPL-3 DESTINATION . RENAME GPL-3.txt)
  endif()

  # The MSI comes from packaging/windows/msi.cmake, run on the same staged files.
  set(CPACK_GENERATOR NSIS ZIP External)
  set(CPACK_EXTERNAL_ENABLE_STAGING ON)
  set(CPACK_EXTERNAL_PACKAGE_SCRIPT "${PROJECT_SOURCE_DIR}/packaging/windows/msi.cmake")
  # Windows Installer replaces an installed product of the same UpgradeCode: it stays this one
  # for every version.
  set(CPACK_TERVANTA_MSI_UPGRADE_CODE 0FEA1F14-4F39-4665-B826-59DB17CA4E46)
  set(CPACK_PACKAGE_INSTALL_DIRECTORY Tervanta)
  set(CPACK_PACKAGE_INSTALL_REGISTRY_KEY Tervanta)
  set(CPACK_NSIS_PACKAGE_NAME Tervanta)
  set(CPACK_NSIS_DISPLAY_NAME "Tervanta ${PROJECT_VERSION}")
  # The project's own installer script, packaging/windows/NSIS.template.in, in place of CPack's.
  set(CPACK_MODULE_PATH "${PROJECT_SOURCE_DIR}/packaging/windows")
  # Wine here runs 64-bit programs only, and a 32-bit installer would report success there while
  # installing nothing; Debian's NSIS has the 64-bit stubs.
  # The installer's own file properties show the version, as the programs' do.
  set(CPACK_NSIS_DEFINES [[
Target amd64-unicode
VIProductVersion @PROJECT_VERSION@.0
VIFileVersion @PROJECT_VERSION@.0
VIAddVersionKey ProductName "Tervanta"
VIAddVersionKey ProductVersion "@PROJECT_VERSION@"
VIAddVersionKey FileVersion "@PROJECT_VERSION@"
VIAddVersionKey FileDescription "Tervanta @PROJECT_VERSION@ installer"
VIAddVersionKey CompanyName "@CPACK_PACKAGE_VENDOR@"
VIAddVersionKey LegalCopyright "MIT licence"]])
  string(CONFIGURE "${CPACK_NSIS_DEFINES}" CPACK_NSIS_DEFINES @ONLY)
  set(CPACK_NSIS_CONTACT "${TERVANTA_CONTACT_EMAIL}")
  set(CPACK_NSIS_URL_INFO_ABOUT "${TERVANTA_WEB_ADDRESS}")
  if(TARGET tervanta)
    # The Start-menu shortcut shows the icon embedded in tervanta.exe.
    set(CPACK_PACKAGE_EXECUTABLES tervanta Tervanta)
    set(CPACK_NSIS_EXECUTABLES_DIRECTORY .)
    set(CPACK_NSIS_INSTALLED_ICON_NAME tervanta.exe)
    # The installer and uninstaller show the icon that app/ draws for tervanta.exe.
    set(CPACK_NSIS_MUI_ICON "${PROJECT_BINARY_DIR}/app/tervanta.ico")
    set(CPACK_NSIS_MUI_UNIICON "${PROJECT_BINARY_DIR}/app/tervanta.ico")
    set(CPACK_TERVANTA_MSI_ICON "${PROJECT_BINARY_DIR}/app/tervanta.ico")
    set(CPACK_NSIS_MUI_FINISHPAGE_RUN tervanta.exe)
  endif()
else()
  set(doc_dir ${CMAKE_INSTALL_DATAROOTDIR}/doc/tervanta)
  set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${CPACK_PACKAGE_VENDOR} <${TERVANTA_CONTACT_EMAIL}>")

  # Debian wants man pages and changelogs compressed with gzip -9n (no name, no time stamp).
  function(tervanta_gzipped_text template installed_name destination)
    set(text ${CMAKE_CURRENT_BINARY_DIR}/packaging/${installed_name})
    configure_file(${template} ${text} @ONLY)
    add_custom_command(OUTPUT ${text}.gz
                       COMMAND gzip -9nkf ${text}
                       DEPENDS ${text}
                       VERBATIM)
    add_custom_target(packaging_${installed_name} ALL DEPENDS ${text}.gz)
    install(FILES ${text}.gz DESTINATION ${destination})
  endfunction()

  if(TARGET tervanta)
    install(TARGETS tervanta RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
    install(FILES packaging/tervanta.desktop DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/applications)
    install(FILES app/tervanta.svg DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/icons/hicolor/scalable/apps)
    tervanta_gzipped_text(packaging/tervanta.1.in tervanta.1 ${CMAKE_INSTALL_MANDIR}/man1)
  endif()
  install(TARGETS tervanta-batch RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  tervanta_gzipped_text(packaging/tervanta-batch.1.in tervanta-batch.1 ${CMAKE_INSTALL_MANDIR}/man1)
  install(TARGETS tervanta-swath RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  tervanta_gzipped_text(packaging/tervanta-swath.1.in tervanta-swath.1 ${CMAKE_INSTALL_MANDIR}/man1)
  install(FILES README.md DESTINATION ${doc_dir})
  tervanta_notices(${PROJECT_BINARY_DIR}/packaging/copyright LICENSE)
  install(FILES ${PROJECT_BINARY_DIR}/packaging/copyright DESTINATION ${doc_dir})
  string(TIMESTAMP TERVANTA_RELEASE_DATE "%a, %d %b %Y %H:%M:%S +0000" UTC)
  tervanta_gzipped_text(packaging/changelog.in changelog ${doc_dir})

  set(CPACK_GENERATOR DEB)
  set(CPACK_DEBIAN_PACKAGE_NAME tervanta)
  set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
  set(CPACK_DEBIAN_PACKAGE_SECTION science)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
  # The scripts it writes run gdal_merge.py, which Debian ships in python3-gdal.
  set(CPACK_DEBIAN_PACKAGE_SUGGESTS python3-gdal)
  set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
endif()

include(CPack)
