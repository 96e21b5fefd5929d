#!/usr/bin/env bash
# The main job: build, start a simulated ФЛК-386 meter (long archive) on
# 127.0.0.1, read its whole memory with kelvostat-cli, show the passport of the
# saved statistics file and make HTML reports of its last day and last month
# and an hourly workbook (.xlsx) of its last day.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
bash scripts/build.sh build >/dev/null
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

# Last day in the daily list, as dd.mm.yy.
last="$("$bin/kelvostat-cli" --home "$home" days "$file" --kind day | tail -n 1)"
dd="${last:0:2}"; mm="${last:3:2}"; yy="${last:6:2}"
reports="$home/Reports/main-job"
"$bin/kelvostat-cli" --home "$home" report html "$file" --kind hour --system 1 \
    --from "20$yy-$mm-$dd" --out "$reports"
"$bin/kelvostat-cli" --home "$home" report html "$file" --kind day --system 1 \
    --from "20$yy-$mm-01" --to "20$yy-$mm-$dd" --out "$reports"
"$bin/kelvostat-cli" --home "$home" report xlsx "$file" --kind hour --system 1 \
    --from "20$yy-$mm-$dd" --out "$reports"
for r in "$reports"/*.html; do
  "$bin/kelvostat-cli" --home "$home" verify-report "$r"
done
