#!/usr/bin/env bash
# Builds Qt for Windows (static, mingw-w64) from Debian's own qt6-base source of the version that
# qt6-base-dev installed here, so that this machine's moc, uic and rcc match it. The build happens
# once per machine, into the user's cache, keyed by the Qt version and a hash of the configure
# options; later runs reuse it. Prints the install folder (the Qt prefix) on standard output.
#
#   scripts/build-qt-windows.sh                 build unless cached, then print the prefix
#   scripts/build-qt-windows.sh --print-prefix  only print where the prefix is (or will be)
#
# Delete the printed folder's parent to rebuild; the whole log of a build is build.log beside it.
set -euo pipefail
what=Qt
cache_name=qt-windows
version=$(dpkg-query -W -f='${Version}' qt6-base-dev)

# Only what the tool and its tests use: Core (with QProcess), Gui, Widgets, Test and the windows and
# offscreen platform plugins. Every third-party library is the bundled one, so the programs import
# system DLLs only. Direct2D stays on: without it 6.4 fails to link QWindowsDirectWriteFontDatabase.
options=(
  -DCMAKE_BUILD_TYPE=Release
  -DQT_HOST_PATH=/usr
  -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake
  -DQT_QMAKE_TARGET_MKSPEC=win32-g++
  -DBUILD_SHARED_LIBS=OFF
  -DFEATURE_static_runtime=ON
  -DQT_BUILD_TESTS=OFF
  -DQT_BUILD_EXAMPLES=OFF
  -DFEATURE_opengl=OFF
  -DFEATURE_dynamicgl=OFF
  -DFEATURE_vulkan=OFF
  -DFEATURE_sql=OFF
  -DFEATURE_network=OFF
  -DFEATURE_dbus=OFF
  -DFEATURE_printsupport=OFF
  -DFEATURE_concurrent=OFF
  -DFEATURE_xml=OFF
  -DFEATURE_zstd=OFF
  -DFEATURE_qmake=OFF
  -DFEATURE_windeployqt=OFF
  -DFEATURE_macdeployqt=OFF
  -DFEATURE_androiddeployqt=OFF
  -DFEATURE_system_doubleconversion=OFF
  -DFEATURE_system_freetype=OFF
  -DFEATURE_system_harfbuzz=OFF
  -DFEATURE_system_jpeg=OFF
  -DFEATURE_system_libb2=OFF
  -DFEATURE_system_pcre2=OFF
  -DFEATURE_system_png=OFF
  -DFEATURE_system_textmarkdownreader=OFF
  -DFEATURE_system_zlib=OFF
)
source "$(dirname "$0")/windows-build-cache.sh"

echo "Building Qt $version for Windows once for this machine, into $folder" >&2
echo "(35 to 50 CPU-minutes, $jobs compile jobs at once; log: $log)" >&2

(
  "$repo/scripts/fetch-debian-source.sh" "$folder/work" "qt6-base=$version"
  cd "$folder/work"
  dpkg-source -x qt6-base_*.dsc source
) >>"$log" 2>&1 || fail "fetching and unpacking Debian's qt6-base $version source"

# The +dfsg tarball lacks the tablet headers that the windows platform plugin includes; Wine's
# (LGPL) declare the same interface, but lean on two macros of Wine's own windef.h and lack the API
# calling-convention macro that Qt's function-pointer types use: define them ahead of Wine's text,
# the types' names standing for their wide variants, as Qt builds with UNICODE.
wintab="$folder/work/source/src/3rdparty/wintab"
wine_headers=/usr/include/wine/wine/windows
mkdir -p "$wintab"
{
  printf '%s\n' '#include <windows.h>' '#define API WINAPI' \
    '#define DECL_WINELIB_TYPE_AW(type) typedef type##W type;'
  cat "$wine_headers/wintab.h"
} >"$wintab/wintab.h"
cp "$wine_headers/pktdef.h" "$wintab/"

cmake -S "$folder/work/source" -B "$folder/work/build" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
  -DCMAKE_INSTALL_PREFIX="$prefix" "${options[@]}" >>"$log" 2>&1 || fail "configuring"
cmake --build "$folder/work/build" --parallel "$jobs" >>"$log" 2>&1 || fail "compiling"
cmake --install "$folder/work/build" >>"$log" 2>&1 || fail "installing"

finish
