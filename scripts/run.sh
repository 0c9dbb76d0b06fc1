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
# The back end's sample run: the real stowkeeper program installs a signed
# sample package into a temporary folder, repairs it after one of its files
# was deleted, and removes it, printing what each step did; it exits 0 only
# when every step did what it should. The sample is signed with the build's
# test certificate authority, which only the sample's runs of the back end
# trust. Its package is written by the test-package builder, so this part
# turns the test targets on in "$build" and builds only the sample's program.
cmake -S . -B "$build" -G Ninja -DZOLVA_BUILD_TESTS=ON >/dev/null
cmake --build "$build" -j "$jobs" --target stowkeeper_sample_run
"$build/tests/stowkeeper/stowkeeper_sample_run"
