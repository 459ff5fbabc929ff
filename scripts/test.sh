#!/usr/bin/env bash
# Builds Tervanta and runs every test.
set -euo pipefail
cd "$(dirname "$0")/.."

mapfile -t packages < <(cat scripts/build-packages.txt scripts/test-packages.txt)
scripts/ensure-packages.sh "${packages[@]}"

cmake --preset dev
cmake --build --preset dev
ctest --preset dev
