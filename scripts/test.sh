#!/usr/bin/env bash
# The full test run: dependencies, a normal build with every test, then a
# sanitizer build (AddressSanitizer + UBSan) running the unit and e2e tests.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh

jobs="$(nproc)"
bash scripts/build.sh build
(cd build && ctest --output-on-failure -j "$jobs")

if [ "${KELVO_SKIP_SANITIZERS:-0}" != "1" ]; then
  bash scripts/build.sh build-asan -DKELVO_SANITIZE=ON -DKELVO_GUI=OFF -DCMAKE_BUILD_TYPE=Debug
  (cd build-asan && ASAN_OPTIONS=detect_leaks=0 UBSAN_OPTIONS=print_stacktrace=1 \
     ctest --output-on-failure -j "$jobs" -L 'unit|e2e')
fi
