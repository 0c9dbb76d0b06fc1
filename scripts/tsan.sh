#!/usr/bin/env bash
# Builds the installer engine's test suite with ThreadSanitizer and runs the
# tests that drive the run strategies (install, repair, remove, download
# only) on worker threads while another thread reads their graph. Not part
# of CI: a sanitizer build of the libraries takes long and nothing of it is
# in the compiler cache of the normal builds.
# Usage: scripts/tsan.sh [build-folder] [extra gtest filter]
#   (default build-tsan; JOBS=<n> sets the build's parallel jobs)
# The exit code is the test run's: 66 when the sanitizer reported a race.
set -euo pipefail
cd "$(dirname "$0")/.."

. scripts/ccache-env.sh

build=${1:-build-tsan}
filter=${2:-'InstallStrategyTest.*:RemoveStrategyTest.*:DownloadOnlyStrategyTest.*:BaseStrategyTest.*:StrategyOnWorkerTest.*:EngineInterfacesTest.*'}
jobs=${JOBS:-$(nproc 2>/dev/null || echo 2)}

# Warnings stay warnings here: the compiler warns of constructs in Qt's
# headers that the sanitizer does not model (atomic fences), which are not
# ours to change.
cmake -S . -B "$build" -G Ninja -DZOLVA_SANITIZE=thread -DZOLVA_WERROR=OFF -DZOLVA_BUILD_BENCH=OFF \
    -DZOLVA_UNITY_BUILD=ON -DZOLVA_TEST_UNITY_BUILD=ON >/dev/null
cmake --build "$build" -j "$jobs" --target installclient_tests

# halt_on_error: the first report ends the run with exit code 66, so that a
# race cannot scroll by unnoticed. Qt is not built with the sanitizer: the
# suppressions (tests/support/tsan.supp) leave out the places inside Qt whose
# locks it cannot see, and Qt's own allocations are ignored.
export TSAN_OPTIONS="suppressions=$PWD/tests/support/tsan.supp ignore_noninstrumented_modules=1 halt_on_error=1 exitcode=66 second_deadlock_stack=1 ${TSAN_OPTIONS:-}"
export QT_QPA_PLATFORM=offscreen
"$build/tests/installclient/installclient_tests" --gtest_filter="$filter" --gtest_repeat="${REPEAT:-3}"
