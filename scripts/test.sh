#!/usr/bin/env bash
# The full test run: dependencies, a normal build with every test (warnings are
# errors), a sanitizer build (AddressSanitizer + UBSan) of the libraries that
# take outside bytes (link, reading, archive, reports with the report check,
# adapter, settings) running their unit and e2e tests, and a short run of each
# libFuzzer target built with clang. The three builds are unity builds
# (several sources compiled as one): about half the compile time.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh

jobs="$(nproc)"
# Most tests wait on simulated meters and their time-outs, not on the CPU.
test_jobs=$((2 * jobs))
unity=(-DCMAKE_UNITY_BUILD=ON -DCMAKE_UNITY_BUILD_BATCH_SIZE=16)
bash scripts/build.sh build "${unity[@]}" -DKELVO_WERROR=ON
(cd build && ctest --output-on-failure -j "$test_jobs")

if [ "${KELVO_SKIP_SANITIZERS:-0}" != "1" ]; then
  # Only the tests of code that reads what comes from outside: meters, files,
  # reports, settings, the collector's packed records. The others (windows, current readings, diagnostics,
  # the simulator's own) run in the normal build above.
  asan_tests=(test_link test_link_sim test_reading_plans test_reading_e2e test_reading_cli test_reading_trace
              test_archive test_archive_cli test_reports test_reports_cli test_adapter test_adapter_e2e test_app
              test_collector_unit)
  cmake -S . -B build-asan -G Ninja "${unity[@]}" -DKELVO_SANITIZE=ON -DKELVO_GUI=OFF -DKELVO_BENCH=OFF \
    -DCMAKE_BUILD_TYPE=Debug >/dev/null
  cmake --build build-asan -j "$jobs" --target "${asan_tests[@]}"
  # A test program not built here is listed by ctest as NAME_NOT_BUILT.
  (cd build-asan && ASAN_OPTIONS=detect_leaks=0 UBSAN_OPTIONS=print_stacktrace=1 \
     ctest --output-on-failure -j "$test_jobs" -L 'unit|e2e' -E '_NOT_BUILT$')

  cmake -S . -B build-fuzz -G Ninja "${unity[@]}" -DKELVO_FUZZ=ON -DKELVO_GUI=OFF -DKELVO_BENCH=OFF \
    -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ >/dev/null
  cmake --build build-fuzz -j "$jobs" --target fuzz_blocks fuzz_decode fuzz_meters fuzz_receive fuzz_record fuzz_settings fuzz_verify kelvostat-sim
  (cd build-fuzz && ctest --output-on-failure -R '_smoke$')
fi
