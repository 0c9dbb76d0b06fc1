#!/usr/bin/env bash
# Installs what is missing, configures, builds and runs every test.
# Usage: scripts/test.sh [build-folder]   (default: build)
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh
. scripts/ccache-env.sh

build=${1:-build}
jobs=$(nproc 2>/dev/null || echo 2)

# The test suites are compiled as unity builds: a quarter less compile time
# for a clean build (README, "Build switches").
cmake -S . -B "$build" -G Ninja -DZOLVA_WERROR=ON -DZOLVA_TEST_UNITY_BUILD=ON >/dev/null
cmake --build "$build" -j "$jobs"
ctest --test-dir "$build" --output-on-failure -j "$jobs" --timeout 300
