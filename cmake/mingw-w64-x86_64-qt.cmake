# The mingw-w64 toolchain together with the static Qt for Windows that scripts/build-qt-windows.sh
# builds into the user's cache: Qt's own toolchain file makes that Qt, and this machine's moc, uic
# and rcc, found by every find_package(Qt6 ...) of the project.
#
# TERVANTA_QT_WINDOWS (environment or cache) names that Qt's prefix; unset, the build script says
# where its cached build is.
if(NOT TERVANTA_QT_WINDOWS)
  set(TERVANTA_QT_WINDOWS "$ENV{TERVANTA_QT_WINDOWS}")
endif()
if(NOT TERVANTA_QT_WINDOWS)
  execute_process(COMMAND "${CMAKE_CURRENT_LIST_DIR}/../scripts/build-qt-windows.sh" --print-prefix
                  OUTPUT_VARIABLE TERVANTA_QT_WINDOWS OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
endif()
set(TERVANTA_QT_WINDOWS "${TERVANTA_QT_WINDOWS}" CACHE PATH "Prefix of the static Qt for Windows")

set(tervanta_qt_toolchain "${TERVANTA_QT_WINDOWS}/lib/cmake/Qt6/qt.toolchain.cmake")
if(NOT EXISTS "${tervanta_qt_toolchain}")
  message(FATAL_ERROR "There is no Qt for Windows in ${TERVANTA_QT_WINDOWS}: run scripts/build-qt-windows.sh "
                      "(it builds it once for this machine and prints its prefix), or set TERVANTA_QT_WINDOWS "
                      "to the prefix of a static mingw-w64 Qt of qt6-base-dev's version.")
endif()

# Try-compile projects read this file again and must find the same Qt.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES TERVANTA_QT_WINDOWS)
set(QT_CHAINLOAD_TOOLCHAIN_FILE "${CMAKE_CURRENT_LIST_DIR}/mingw-w64-x86_64.cmake")
include("${tervanta_qt_toolchain}")

# The C libraries that Debian packages for Linux only (libtiff), built static for Windows by
# scripts/build-windows-libraries.sh into the user's cache; TERVANTA_WINDOWS_LIBRARIES (environment
# or cache) names their prefix, and unset, the script says where its cached build is.
if(NOT TERVANTA_WINDOWS_LIBRARIES)
  set(TERVANTA_WINDOWS_LIBRARIES "$ENV{TERVANTA_WINDOWS_LIBRARIES}")
endif()
if(NOT TERVANTA_WINDOWS_LIBRARIES)
  execute_process(COMMAND "${CMAKE_CURRENT_LIST_DIR}/../scripts/build-windows-libraries.sh" --print-prefix
                  OUTPUT_VARIABLE TERVANTA_WINDOWS_LIBRARIES OUTPUT_STRIP_TRAILING_WHITESPACE
                  COMMAND_ERROR_IS_FATAL ANY)
endif()
set(TERVANTA_WINDOWS_LIBRARIES "${TERVANTA_WINDOWS_LIBRARIES}" CACHE PATH
    "Prefix of the static C libraries for Windows")
if(NOT EXISTS "${TERVANTA_WINDOWS_LIBRARIES}/include/tiffio.h")
  message(FATAL_ERROR "There is no libtiff for Windows in ${TERVANTA_WINDOWS_LIBRARIES}: run "
                      "scripts/build-windows-libraries.sh (it builds it once for this machine and prints its "
                      "prefix), or set TERVANTA_WINDOWS_LIBRARIES to the prefix of a static mingw-w64 libtiff.")
endif()
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES TERVANTA_WINDOWS_LIBRARIES)
list(PREPEND CMAKE_FIND_ROOT_PATH "${TERVANTA_WINDOWS_LIBRARIES}")

# Debian's libz-mingw-w64-dev has both; the import library would make the programs need zlib1.dll.
set(ZLIB_USE_STATIC_LIBS ON)
