#!/bin/sh
# Short run of the decoding fuzzer, seeded with freshly synthesized statistics
# files of every variant. Usage: fuzz_smoke.sh FUZZER SIM [SECONDS]
set -eu
fuzzer=$1
sim=$2
seconds=${3:-5}
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
mkdir "$dir/corpus"
for v in 386-short 386-long 386-kelvo2 386-zdk 386-382 382 102; do
    "$sim" synth "$v" --seed 7 --out "$dir/corpus/$v.stat" >/dev/null
done
# Truncated forms of one image: every accepted size and a wrong one.
for size in 524287 524288 526336 528384 530432 1048576 1050624 1052672; do
    head -c "$size" "$dir/corpus/386-long.stat" >"$dir/corpus/long-$size.stat"
done
"$fuzzer" -max_total_time="$seconds" -rss_limit_mb=4096 -max_len=1056768 "$dir/corpus"
