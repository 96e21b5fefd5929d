#!/usr/bin/env bash
# The full test run: dependencies, a normal build with every test, a sanitizer
# build (AddressSanitizer + UBSan) running the unit and e2e tests, and a short
# run of each libFuzzer target built with clang.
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

  cmake -S . -B build-fuzz -G Ninja -DKELVO_FUZZ=ON -DKELVO_GUI=OFF \
    -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ >/dev/null
  cmake --build build-fuzz -j "$jobs" --target fuzz_decode fuzz_receive fuzz_record fuzz_settings fuzz_verify kelvostat-sim
  (cd build-fuzz && ctest --output-on-failure -R '_smoke$')
fi
