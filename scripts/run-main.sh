#!/usr/bin/env bash
# The main job: build, start a simulated ФЛК-386 meter (long archive) on
# 127.0.0.1, read its whole memory with kelvostat-cli, show the passport of the
# saved statistics file and make HTML reports of its last day and last month
# and an hourly workbook (.xlsx) of its last day.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
echo "== Сборка программ kelvostat-cli и kelvostat-sim (build/)…" >&2
cmake -S . -B build -G Ninja >/dev/null
cmake --build build -j "$(nproc)" --target kelvostat-cli kelvostat-sim >&2
bin="$(pwd)/build/bin"
home="$(pwd)/out/main-job"
mkdir -p "$home"
echo "== Программная папка: $home" >&2

# The simulator prints "LISTEN <port>" first and ends by itself when idle.
coproc SIM { exec "$bin/kelvostat-sim" meter --tcp 127.0.0.1:0 --synth 386-long --seed 7 --addr 1 --idle-exit 30; }
sim_pid=$SIM_PID
trap 'kill "$sim_pid" 2>/dev/null || true' EXIT
read -r first <&"${SIM[0]}"
port="${first#LISTEN }"
echo "== Имитатор прибора: 127.0.0.1:$port" >&2

file="$("$bin/kelvostat-cli" --home "$home" read --tcp "127.0.0.1:$port" --addr 1 --all)"
kill "$sim_pid" 2>/dev/null || true
echo "== Файл статистики: $file"
"$bin/kelvostat-cli" --home "$home" info "$file"

# Last day in the daily list (ISO date from the JSON listing).
last="$("$bin/kelvostat-cli" --home "$home" days "$file" --kind day --json | jq -r '.Entries[-1].Date')"
reports="$home/Reports/main-job"
"$bin/kelvostat-cli" --home "$home" report html "$file" --kind hour --system 1 \
    --from "$last" --out "$reports"
"$bin/kelvostat-cli" --home "$home" report html "$file" --kind day --system 1 \
    --from "${last:0:8}01" --to "$last" --out "$reports"
"$bin/kelvostat-cli" --home "$home" report xlsx "$file" --kind hour --system 1 \
    --from "$last" --out "$reports"
for r in "$reports"/*.html; do
  "$bin/kelvostat-cli" --home "$home" verify-report "$r"
done
