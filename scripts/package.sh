#!/usr/bin/env bash
# Builds the Debian package of KelvoStat: a release build without tests in
# build-release/ (or the folder given as $1), then `cpack -G DEB` there.
# Prints the path of the .deb. Extra arguments go to cmake's configure step.
set -euo pipefail
cd "$(dirname "$0")/.."
dir="${1:-build-release}"
shift || true
launcher=()
if command -v ccache >/dev/null; then
  launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
fi
cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF \
  "${launcher[@]}" "$@" >/dev/null
cmake --build "$dir" -j "${KELVO_JOBS:-$(nproc)}"
(cd "$dir" && cpack -G DEB >/dev/null)
deb=$(ls -t "$dir"/kelvostat_*.deb | head -n 1)
echo "$(pwd)/$deb"
