#!/usr/bin/env bash
# Downloads a Debian source package from this machine's own package archive into a folder, checked
# against the archive's signed index, without touching the system's apt configuration: apt-get
# source needs deb-src entries, so it reads a private copy of the machine's own entries, turned into
# deb-src, with package lists of its own in the user's cache.
#
#   scripts/fetch-debian-source.sh FOLDER PACKAGE=VERSION [more apt-get source options]
#
# The options pass on to `apt-get source --download-only`, such as --tar-only for the upstream
# tarball alone.
set -euo pipefail
if [ $# -lt 2 ]; then
  echo "usage: $0 FOLDER PACKAGE=VERSION [apt-get source options]" >&2
  exit 2
fi
folder=$1
package=$2
shift 2

apt_dir="${XDG_CACHE_HOME:-$HOME/.cache}/tervanta/apt"
mkdir -p "$apt_dir/parts" "$apt_dir/lists/partial" "$folder"
# Builds of two libraries at once share the private lists.
exec 8>"$apt_dir/.lock"
flock 8

rm -f "$apt_dir/parts/"*
eval "$(apt-config shell system_list Dir::Etc::sourcelist/f system_parts Dir::Etc::sourceparts/d)"
shopt -s nullglob
for file in "$system_parts"*.sources; do
  sed 's/^Types: deb$/Types: deb-src/' "$file" >"$apt_dir/parts/$(basename "$file")"
done
for file in "$system_list" "$system_parts"*.list; do
  if [ -e "$file" ]; then sed -n 's/^deb /deb-src /p' "$file" >"$apt_dir/parts/$(basename "$file").list"; fi
done
apt_options=(-o Dir::Etc::SourceList=/dev/null -o "Dir::Etc::SourceParts=$apt_dir/parts"
  -o "Dir::State::Lists=$apt_dir/lists")
apt-get "${apt_options[@]}" update -q
cd "$folder"
apt-get "${apt_options[@]}" source --download-only "$@" "$package"
