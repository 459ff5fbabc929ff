# The part that the builds of libraries for Windows share, sourced by each after it has set
#   what        what it builds, for messages ("Qt", "libtiff")
#   cache_name  its folder under the user's cache ("qt-windows")
#   version     the version it builds
#   options     the array of its configure options
# A build happens once per machine, in "<that folder>/<version>-<hash>", the hash covering the
# options, the mingw-w64 toolchain file and the compiler's version. With --print-prefix, or when the
# build is complete, this prints the install folder and ends the script; otherwise it leaves the
# build to the script in an empty "$folder/work", holding a lock that makes a second run wait, with
# $prefix, $toolchain, $log, $jobs, `fail WHILE` and `finish` (which prints the prefix) at hand.
repo=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
toolchain="$repo/cmake/mingw-w64-x86_64.cmake"
key=$({
  printf '%s\n' "${options[@]}"
  cat "$toolchain"
  x86_64-w64-mingw32-g++-posix -dumpfullversion
} | sha256sum | cut -c1-12)
cache="${XDG_CACHE_HOME:-$HOME/.cache}/tervanta/$cache_name"
folder="$cache/${version//:/_}-$key"
prefix="$folder/install"

if [ "${1-}" = --print-prefix ]; then
  echo "$prefix"
  exit 0
fi

mkdir -p "$cache"
# Two test runs at once wait for one build instead of racing over the same folder.
exec 9>"$cache/.lock"
flock 9
if [ -e "$folder/complete" ]; then
  echo "$prefix"
  exit 0
fi

rm -rf "$folder"
mkdir -p "$folder/work"
log="$folder/build.log"
jobs=${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}
fail() {
  echo "Building $what for Windows failed while $1; the end of $log:" >&2
  tail -n 40 "$log" >&2
  exit 1
}
finish() {
  rm -rf "$folder/work"
  touch "$folder/complete"
  echo "$prefix"
}
