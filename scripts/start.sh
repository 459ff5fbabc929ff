#!/usr/bin/env bash
# Builds Tervanta and starts it.
set -euo pipefail
cd "$(dirname "$0")/.."

mapfile -t packages < scripts/build-packages.txt
scripts/ensure-packages.sh "${packages[@]}"
cmake --preset dev >/dev/null
cmake --build --preset dev
exec build/dev/bin/tervanta
