#!/usr/bin/env bash
# Installs what is missing, configures, builds and runs every test.
# Usage: scripts/test.sh [build-folder]   (default: build)
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh
. scripts/ccache-env.sh

build=${1:-build}
jobs=$(nproc 2>/dev/null || echo 2)

# Warnings are errors, and every source is compiled on its own (no unity
# sources): a source that does not include what it uses fails the build. With
# the environment variable CI set (as in CI) the main job's build
# (scripts/run.sh) has the same flags, so the libraries it compiled come from
# the compiler cache here, or are already built when both use one folder (as
# .ci/run has them do). The options are given whole, so a folder the main job
# configured (benchmarks off) builds everything here. Each test has its own time-out
# (cmake/ZolvaTargets.cmake); 300 s is for any test without one.
cmake -S . -B "$build" -G Ninja -DZOLVA_WERROR=ON -DZOLVA_BUILD_TESTS=ON -DZOLVA_BUILD_BENCH=ON \
  -DZOLVA_UNITY_BUILD=OFF -DZOLVA_TEST_UNITY_BUILD=OFF >/dev/null
cmake --build "$build" -j "$jobs"
ctest --test-dir "$build" --output-on-failure -j "$jobs" --timeout 300
