#!/bin/sh
# Runs one libFuzzer target for SECONDS from the seed corpus SEEDS (kept as it
# is: new inputs go to a temporary folder) and prints its runs per second and
# findings. Crashes are saved to FINDINGS (default: a temporary folder, kept
# when something was found). Exit status: the fuzzer's.
# Usage: run.sh FUZZER SEEDS SECONDS [FINDINGS] [-- more libFuzzer options]
set -u
fuzzer=$1
seeds=$2
seconds=$3
shift 3
findings=""
if [ $# -gt 0 ] && [ "$1" != "--" ]; then
    findings=$1
    shift
fi
[ "${1:-}" = "--" ] && shift
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/corpus"
[ -n "$findings" ] || findings="$work/findings"
mkdir -p "$findings"
name=$(basename "$fuzzer")
"$fuzzer" -max_total_time="$seconds" -print_final_stats=1 -rss_limit_mb=4096 -timeout=30 \
    -artifact_prefix="$findings/" "$@" "$work/corpus" "$seeds" >"$work/log" 2>&1
rc=$?
runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$work/log" | tail -n 1)
time=$(sed -n 's/^stat::average_exec_per_sec: *//p' "$work/log" | tail -n 1)
found=$(find "$findings" -type f | wc -l)
echo "$name: ${runs:-0} runs in ${seconds} s, ${time:-0} runs/s, findings: $found (exit $rc)"
if [ "$rc" -ne 0 ] || [ "$found" -ne 0 ]; then
    tail -n 40 "$work/log"
    if [ "$findings" = "$work/findings" ]; then
        keep=$(mktemp -d "${TMPDIR:-/tmp}/$name-findings.XXXXXX")
        cp -r "$findings/." "$keep/" && echo "$name: findings kept in $keep"
    fi
fi
exit "$rc"
