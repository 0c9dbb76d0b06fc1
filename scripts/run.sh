#!/usr/bin/env bash
# The main job: installs what is missing, builds the programs and runs the most
# useful one that exists. For now that is deploy-ledger, which records an
# installation into a history file in a temporary home folder.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh

build=${BUILD_DIR:-build}
jobs=$(nproc 2>/dev/null || echo 2)
cmake -S . -B "$build" -G Ninja >/dev/null
cmake --build "$build" -j "$jobs" --target deploy-ledger

home=$(mktemp -d)
logs=$(mktemp -d)
trap 'rm -rf "$home" "$logs"' EXIT

HOME="$home" "$build/deploy-ledger/deploy-ledger" /opt/example "$logs"
echo "History file $home/.zolva/zolva-sw-deploy-ledger.json:"
cat "$home/.zolva/zolva-sw-deploy-ledger.json"
echo
echo "Log:"
cat "$logs/zolva-sw-deploy-ledger.json.log"
