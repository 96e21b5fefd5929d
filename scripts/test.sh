#!/usr/bin/env bash
# The full test run: dependencies, a normal build with every test, a sanitizer
# build (AddressSanitizer + UBSan) running the unit and e2e tests, and a short
# run of each libFuzzer target built with clang. The three builds are unity
# builds (several sources compiled as one): about half the compile time.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh

jobs="$(nproc)"
# Most tests wait on simulated meters and their time-outs, not on the CPU.
test_jobs=$((2 * jobs))
unity=(-DCMAKE_UNITY_BUILD=ON -DCMAKE_UNITY_BUILD_BATCH_SIZE=16)
bash scripts/build.sh build "${unity[@]}"
(cd build && ctest --output-on-failure -j "$test_jobs")

if [ "${KELVO_SKIP_SANITIZERS:-0}" != "1" ]; then
  bash scripts/build.sh build-asan "${unity[@]}" -DKELVO_SANITIZE=ON -DKELVO_GUI=OFF -DKELVO_BENCH=OFF \
    -DCMAKE_BUILD_TYPE=Debug
  (cd build-asan && ASAN_OPTIONS=detect_leaks=0 UBSAN_OPTIONS=print_stacktrace=1 \
     ctest --output-on-failure -j "$test_jobs" -L 'unit|e2e')

  cmake -S . -B build-fuzz -G Ninja "${unity[@]}" -DKELVO_FUZZ=ON -DKELVO_GUI=OFF -DKELVO_BENCH=OFF \
    -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ >/dev/null
  cmake --build build-fuzz -j "$jobs" --target fuzz_decode fuzz_meters fuzz_receive fuzz_record fuzz_settings fuzz_verify kelvostat-sim
  (cd build-fuzz && ctest --output-on-failure -R '_smoke$')
fi
