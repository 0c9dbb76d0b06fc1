#!/usr/bin/env bash
# The main job: installs what is missing, builds the programs and runs the most
# useful one that exists.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh
. scripts/ccache-env.sh

# ---------------------------------------------------------------------------
# Build folder. The main job has a folder of its own (default build-run/, or
# BUILD_DIR), apart from scripts/test.sh's build/: a test run's configuration
# (warnings as errors, tests and benchmarks) never reaches it. Only the
# programs are configured here.
build=${BUILD_DIR:-build-run}
jobs=$(nproc 2>/dev/null || echo 2)
cmake -S . -B "$build" -G Ninja -DZOLVA_BUILD_TESTS=OFF -DZOLVA_BUILD_BENCH=OFF >/dev/null

# ---------------------------------------------------------------------------
# Sample run: uses "$build" and "$jobs" from above.
# For now deploy-ledger, which records an installation into a history file in
# a temporary home folder.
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
