#!/usr/bin/env bash
# The main job: build, then show what the engine does with a fresh program folder.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
bash scripts/build.sh build >/dev/null
home="$(pwd)/out/main-job"
mkdir -p "$home"
echo "== Программная папка: $home" >&2
./build/bin/kelvostat-cli --home "$home" settings
