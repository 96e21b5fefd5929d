#!/usr/bin/env bash
# Builds the libFuzzer targets (clang, AddressSanitizer + UBSan) in build-fuzz
# and runs each for MINUTES minutes from its seed corpus in fuzz/corpus/.
# Prints runs per second and findings per target; crashes are kept in
# build-fuzz/findings/<target>/. Exit status non-zero when any target found one.
# Usage: scripts/fuzz.sh MINUTES [TARGET...]
set -euo pipefail
cd "$(dirname "$0")/.."
minutes=${1:?usage: scripts/fuzz.sh MINUTES [TARGET...]}
shift
targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  targets=(fuzz_record fuzz_settings fuzz_verify fuzz_receive fuzz_decode fuzz_meters fuzz_blocks)
fi
jobs="${KELVO_JOBS:-$(nproc)}"
cmake -S . -B build-fuzz -G Ninja -DKELVO_FUZZ=ON -DKELVO_GUI=OFF \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ >/dev/null
cmake --build build-fuzz -j "$jobs" --target "${targets[@]}"

status=0
summary=()
for t in "${targets[@]}"; do
  seeds="fuzz/corpus/${t#fuzz_}"
  findings="build-fuzz/findings/$t"
  rm -rf "$findings"
  extra=()
  # Whole-image inputs of the decoder are large; the others stay small.
  [ "$t" = fuzz_decode ] && extra=(-max_len=16384)
  [ "$t" = fuzz_record ] && extra=(-max_len=8962)
  out=$(sh fuzz/run.sh "build-fuzz/bin/$t" "$seeds" $((minutes * 60)) "$findings" -- ${extra[@]+"${extra[@]}"}) || status=1
  echo "$out"
  summary+=("$(echo "$out" | head -n 1)")
done
echo
echo "Summary ($minutes min per target):"
printf '  %s\n' "${summary[@]}"
exit $status
