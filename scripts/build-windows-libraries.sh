#!/usr/bin/env bash
# Builds the C libraries that the Windows programs link statically and Debian packages for Linux
# only: libtiff, from Debian's own tiff source of the version that libtiff-dev installed here
# (zlib for Windows is Debian's libz-mingw-w64-dev). The build happens once per machine, into the
# user's cache, keyed by the version and a hash of the configure options; later runs reuse it.
# Prints the install folder (the prefix holding include/ and lib/) on standard output.
#
#   scripts/build-windows-libraries.sh                 build unless cached, then print the prefix
#   scripts/build-windows-libraries.sh --print-prefix  only print where the prefix is (or will be)
#
# Delete the printed folder's parent to rebuild; the whole log of a build is build.log beside it.
set -euo pipefail
what=libtiff
cache_name=windows-libraries
tiff_package=$(dpkg-query -W -f='${source:Package}=${source:Version}' libtiff-dev)
version=${tiff_package#*=}
version=${version#*:}
version=${version%-*}

# The writer stores uncompressed strips: every codec and every optional dependency is off, so the
# library needs nothing beyond Windows' own DLLs, and neither the tools nor the tests are built.
options=(
  -DCMAKE_BUILD_TYPE=Release
  -DBUILD_SHARED_LIBS=OFF
  -Dtiff-tools=OFF
  -Dtiff-tests=OFF
  -Dtiff-contrib=OFF
  -Dtiff-docs=OFF
  -Dtiff-opengl=OFF
  -Dcxx=OFF
  -Dccitt=OFF
  -Dpackbits=OFF
  -Dlzw=OFF
  -Dthunder=OFF
  -Dnext=OFF
  -Dlogluv=OFF
  -Dmdi=OFF
  -Dzlib=OFF
  -Dlibdeflate=OFF
  -Dpixarlog=OFF
  -Djpeg=OFF
  -Dold-jpeg=OFF
  -Djpeg12=OFF
  -Djbig=OFF
  -Dlerc=OFF
  -Dlzma=OFF
  -Dzstd=OFF
  -Dwebp=OFF
)
source "$(dirname "$0")/windows-build-cache.sh"

echo "Building libtiff $version for Windows once for this machine, into $folder (log: $log)" >&2

# The archive serves the upstream tarball of tiff but not always the Debian revision's own files,
# which the writer does not need: fetch the tarball alone.
(
  mkdir "$folder/work/source"
  "$repo/scripts/fetch-debian-source.sh" "$folder/work" "$tiff_package" --tar-only
  tar -xf "$folder/work"/tiff_"$version".orig.tar.* -C "$folder/work/source" --strip-components=1
) >>"$log" 2>&1 || fail "fetching and unpacking Debian's tiff $version source"

cmake -S "$folder/work/source" -B "$folder/work/build" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
  -DCMAKE_INSTALL_PREFIX="$prefix" "${options[@]}" >>"$log" 2>&1 || fail "configuring libtiff"
cmake --build "$folder/work/build" --parallel "$jobs" >>"$log" 2>&1 || fail "compiling libtiff"
cmake --install "$folder/work/build" >>"$log" 2>&1 || fail "installing libtiff"

finish
