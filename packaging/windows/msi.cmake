# The MSI for IT departments' deployment tools, built on Linux with wixl (Debian's wixl package).
# CPack runs this script after installing the Windows build into CPACK_TEMPORARY_DIRECTORY, the
# same staging the installer and the zip are made from, so the MSI holds whatever the install
# rules install. It installs for all users into Program Files; a newer MSI, found by the
# UpgradeCode that never changes, replaces an older one.

find_program(TERVANTA_WIXL wixl)
if(NOT TERVANTA_WIXL)
  message(FATAL_ERROR "wixl is needed to build the MSI: install Debian's wixl package")
endif()

function(xml_escaped text output)
  string(REPLACE "&" "&amp;" text "${text}")
  string(REPLACE "<" "&lt;" text "${text}")
  string(REPLACE ">" "&gt;" text "${text}")
  string(REPLACE "\"" "&quot;" text "${text}")
  set(${output} "${text}" PARENT_SCOPE)
endfunction()

# An identifier of the MSI's tables for a path of the install tree, unique within its kind.
function(msi_id kind path output)
  string(MAKE_C_IDENTIFIER "${path}" id)
  set(${output} "${kind}_${id}" PARENT_SCOPE)
endfunction()

# The Directory element of an install-tree folder ("" for the top), with a component for each of
# its files and the folders below it; their component references go to `components`.
# wixl takes only paths relative to the folder it runs in: the staging area's parent.
function(msi_directory folder output)
  set(xml "")
  file(GLOB entries LIST_DIRECTORIES true RELATIVE "${CPACK_TEMPORARY_DIRECTORY}"
       "${CPACK_TEMPORARY_DIRECTORY}/${folder}*")
  list(SORT entries)
  foreach(entry IN LISTS entries)
    get_filename_component(name "${entry}" NAME)
    xml_escaped("${name}" name)
    if(IS_DIRECTORY "${CPACK_TEMPORARY_DIRECTORY}/${entry}")
      msi_directory("${entry}/" inner)
      msi_id(folder "${entry}" id)
      string(APPEND xml "<Directory Id=\"${id}\" Name=\"${name}\">\n${inner}</Directory>\n")
    else()
      msi_id(component "${entry}" component)
      msi_id(file "${entry}" file_id)
      file(RELATIVE_PATH source "${CPACK_TOPLEVEL_DIRECTORY}" "${CPACK_TEMPORARY_DIRECTORY}/${entry}")
      xml_escaped("${source}" source)
      string(APPEND xml "<Component Id=\"${component}\" Guid=\"*\" Win64=\"yes\">"
                        "<File Id=\"${file_id}\" Name=\"${name}\" Source=\"${source}\" KeyPath=\"yes\"/>"
                        "</Component>\n")
      set_property(GLOBAL APPEND PROPERTY tervanta_msi_components ${component})
    endif()
  endforeach()
  set(${output} "${xml}" PARENT_SCOPE)
endfunction()

msi_directory("" program_files)

# The Start-menu links are those of the installer: CPACK_PACKAGE_EXECUTABLES pairs a program
# with its link's name.
set(links "")
set(executables ${CPACK_PACKAGE_EXECUTABLES})
while(executables)
  list(POP_FRONT executables program link)
  xml_escaped("${link}" link)
  string(APPEND links "<Shortcut Id=\"link_${program}\" Name=\"${link}\""
                      " Target=\"[INSTALLDIR]${program}.exe\" WorkingDirectory=\"INSTALLDIR\"/>\n")
endwhile()

set(properties "")
if(CPACK_TERVANTA_MSI_ICON)
  file(COPY_FILE "${CPACK_TERVANTA_MSI_ICON}" "${CPACK_TOPLEVEL_DIRECTORY}/tervanta.ico")
  string(APPEND properties "<Icon Id=\"tervanta.ico\" SourceFile=\"tervanta.ico\"/>\n"
                           "<Property Id=\"ARPPRODUCTICON\" Value=\"tervanta.ico\"/>\n")
endif()
get_property(components GLOBAL PROPERTY tervanta_msi_components)
list(TRANSFORM components REPLACE "(.+)" "<ComponentRef Id=\"\\1\"/>")
list(JOIN components "\n" component_refs)
foreach(variable CPACK_PACKAGE_NAME CPACK_PACKAGE_VENDOR CPACK_PACKAGE_CONTACT
                 CPACK_PACKAGE_HOMEPAGE_URL CPACK_PACKAGE_INSTALL_DIRECTORY)
  xml_escaped("${${variable}}" ${variable})
endforeach()

set(wxs "${CPACK_TOPLEVEL_DIRECTORY}/tervanta.wxs")
file(WRITE "${wxs}" "<?xml version=\"1.0\" encoding=\"utf-8\"?>
<Wix xmlns=\"http://schemas.microsoft.com/wix/2006/wi\">
<Product Id=\"*\" Name=\"${CPACK_PACKAGE_NAME}\" Version=\"${CPACK_PACKAGE_VERSION}\"
         Manufacturer=\"${CPACK_PACKAGE_VENDOR}\" Language=\"1033\"
         UpgradeCode=\"${CPACK_TERVANTA_MSI_UPGRADE_CODE}\">
<Package InstallerVersion=\"500\" Compressed=\"yes\" InstallScope=\"perMachine\"
         Description=\"${CPACK_PACKAGE_NAME} ${CPACK_PACKAGE_VERSION}\"/>
<MajorUpgrade DowngradeErrorMessage=\"A newer version of ${CPACK_PACKAGE_NAME} is already installed.\"/>
<MediaTemplate EmbedCab=\"yes\"/>
${properties}<Property Id=\"ARPCONTACT\" Value=\"${CPACK_PACKAGE_CONTACT}\"/>
<Property Id=\"ARPURLINFOABOUT\" Value=\"${CPACK_PACKAGE_HOMEPAGE_URL}\"/>
<Property Id=\"ARPNOMODIFY\" Value=\"1\"/>
<Directory Id=\"TARGETDIR\" Name=\"SourceDir\">
<Directory Id=\"ProgramFiles64Folder\">
<Directory Id=\"INSTALLDIR\" Name=\"${CPACK_PACKAGE_INSTALL_DIRECTORY}\">
${program_files}</Directory>
</Directory>
<Directory Id=\"ProgramMenuFolder\">
<Directory Id=\"START_MENU_FOLDER\" Name=\"${CPACK_PACKAGE_INSTALL_DIRECTORY}\">
<Component Id=\"start_menu_links\" Guid=\"*\" Win64=\"yes\">
${links}<RemoveFolder Id=\"start_menu_folder\" On=\"uninstall\"/>
<!-- A component needs a key path; Windows Installer removes this value with the links. -->
<RegistryValue Root=\"HKLM\" Key=\"Software\\${CPACK_PACKAGE_NAME}\" Name=\"Start Menu Links\"
               Type=\"integer\" Value=\"1\" KeyPath=\"yes\"/>
</Component>
</Directory>
</Directory>
</Directory>
<Feature Id=\"Program\" Level=\"1\">
${component_refs}
<ComponentRef Id=\"start_menu_links\"/>
</Feature>
</Product>
</Wix>
")

set(msi "${CPACK_TOPLEVEL_DIRECTORY}/tervanta-${CPACK_PACKAGE_VERSION}-win64.msi")
execute_process(COMMAND "${TERVANTA_WIXL}" --arch x64 --output "${msi}" "${wxs}"
                WORKING_DIRECTORY "${CPACK_TOPLEVEL_DIRECTORY}" RESULT_VARIABLE status ERROR_VARIABLE errors)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "wixl could not build ${msi} from ${wxs}:\n${errors}")
endif()
set(CPACK_EXTERNAL_BUILT_PACKAGES "${msi}")
