#!/usr/bin/env bash
# Builds the Debian package of the release build: build/package/quorvik_<version>_<arch>.deb.
# Its dependencies are read off the shared libraries the programs link (dpkg-shlibdeps).
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/install-deps.sh
cmake --preset release >/dev/null
cmake --build --preset release -j "$(nproc)"
rm -rf build/package
mkdir -p build/package
cpack --config build/release/CPackConfig.cmake -B build/package/cpack >/dev/null
mv build/package/cpack/*.deb build/package/
rm -rf build/package/cpack
ls build/package/*.deb
