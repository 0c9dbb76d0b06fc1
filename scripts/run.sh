#!/usr/bin/env bash
# The main job: installs what is missing, builds the programs and runs the most
# useful one that exists. For now that is the back end's sample run: the real
# stowkeeper program installs a signed sample package into a temporary folder,
# repairs it after one of its files was deleted, and removes it, printing what
# each step did. The sample is signed with the build's test certificate
# authority, which only the sample's runs of the back end trust.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh
. scripts/ccache-env.sh

# ---------------------------------------------------------------------------
# Build folder. The main job has a folder of its own (default build-run/, or
# BUILD_DIR), apart from scripts/test.sh's build/: a test run's configuration
# (warnings as errors, benchmarks) never reaches it.
build=${BUILD_DIR:-build-run}
jobs=$(nproc 2>/dev/null || echo 2)
# The sample lives with the test support (it builds a signed package with the
# test certificate authority), so tests are configured; benchmarks are not.
cmake -S . -B "$build" -G Ninja -DZOLVA_BUILD_TESTS=ON -DZOLVA_BUILD_BENCH=OFF >/dev/null

# ---------------------------------------------------------------------------
# Sample run: uses "$build" and "$jobs" from above.
cmake --build "$build" -j "$jobs" --target stowkeeper_sample_run

# The sample run: writes the package and the back end's copy into a temporary
# folder of its own, removed when it ends; exits 0 only when every step did
# what it should.
"$build/tests/stowkeeper/stowkeeper_sample_run"
