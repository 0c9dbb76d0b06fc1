#!/usr/bin/env bash
# The main job: installs what is missing, builds the programs and runs the most
# useful one that exists: the installer. The sample run lays out a signed
# offline package of one product with four components (the test-package
# builder's), a copy of the built installer and back end, and serves the
# package from an HTTP server on 127.0.0.1; then the installer, run silently,
# installs the product into a temporary folder, repairs it after one of its
# files was deleted, and removes it, printing what each step did. Then the
# graphical mode, headless (offscreen, software renderer): a walker clicks
# through the installer's pages to install the product, then from the
# installed products adds one component and removes another, repairs the
# product after one of its files was deleted and removes it, saving a
# screenshot of each page. The package is
# signed with the build's test certificate authority, which only the
# sample's runs trust.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh
. scripts/ccache-env.sh

# ---------------------------------------------------------------------------
# Build folder. The main job has a folder of its own (default build-run/, or
# BUILD_DIR), apart from scripts/test.sh's build/: a test run's configuration
# (warnings as errors, benchmarks) never reaches it.
build=${BUILD_DIR:-build-run}
# JOBS caps the parallel build jobs (default: one per processor).
jobs=${JOBS:-$(nproc 2>/dev/null || echo 2)}
# The sample lives with the test support (it builds a signed package with the
# test certificate authority), so tests are configured; benchmarks are not.
# Every source is compiled on its own (no unity sources), so one that does not
# include what it uses fails here.
cmake -S . -B "$build" -G Ninja -DZOLVA_BUILD_TESTS=ON -DZOLVA_BUILD_BENCH=OFF \
  -DZOLVA_UNITY_BUILD=OFF -DZOLVA_TEST_UNITY_BUILD=OFF >/dev/null

# ---------------------------------------------------------------------------
# Sample run: uses "$build" and "$jobs" from above. The sample program needs
# the installer, the back end and the walker, which it copies.
# The build's own output goes to a log, shown only when the build fails.
build_log="$build/run-build.log"
echo "Building the installer, the back end, the walker and the sample program (log: $build_log)..."
if ! cmake --build "$build" -j "$jobs" --target installer stowkeeper installer_gui_walker installer_sample_run \
    >"$build_log" 2>&1; then
  tail -n 60 "$build_log"
  echo "The build failed; the whole output is in $build_log." >&2
  exit 1
fi
echo

# The sample run: writes the packages, the installer's and the back end's
# copies into temporary folders of its own, removed when it ends; the walks'
# screenshots go to "$build/screenshots/<walk>/", which stays. Exits 0 only
# when every step did what it should.
"$build/tests/installer/installer_sample_run" --screenshots "$PWD/$build/screenshots"
