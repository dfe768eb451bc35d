#!/usr/bin/env bash
# Installs what is missing, checks the formatting, then runs the lanes, each in a build folder of
# its own (all builds go through ccache):
#   1. build-asan: Debug with AddressSanitizer and UndefinedBehaviorSanitizer, warnings as errors;
#      every test program runs under both sanitizers.
#   2. build-release: Release (optimised as the package is), warnings as errors; the whole suite
#      once more, so that faults the optimiser brings out show, and the package test.
#   3. clang-tidy over every source with the project's .clang-tidy (compile database of lane 1).
#   4. A short run of every fuzz target (its own clang build folder).
# QCSALE_TEST_JOBS: tests run at once (default 2).
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/install-deps.sh
./scripts/check-format.sh

test_jobs="${QCSALE_TEST_JOBS:-2}"
export FIREBIRD_LOCK="${FIREBIRD_LOCK:-${TMPDIR:-/tmp}/qcsale-firebird-test-$(id -u)}"
mkdir -p "$FIREBIRD_LOCK"
lane() { printf '\n== %s (%s)\n' "$1" "$(date +%H:%M:%S)"; }

lane "Debug build with the address and undefined-behaviour sanitizers, every test"
cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DQCSALE_WERROR=ON \
    -DQCSALE_SANITIZE=address,undefined >/dev/null
cmake --build build-asan
# intercept_tls_get_addr=0: the leak check's walk over dynamically loaded thread-local blocks
# crashed once at exit (the tracer caught signal 11) after the Firebird engine, which keeps
# thread-local data, had unloaded its plugin. Static thread-local data is still scanned.
(
    export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1:strict_string_checks=1:intercept_tls_get_addr=0:detect_stack_use_after_return=1"
    export LSAN_OPTIONS="suppressions=$PWD/tests/sanitizer/lsan.supp:print_suppressions=0"
    export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
    cd build-asan && ctest --output-on-failure -j"$test_jobs"
)

lane "Release build, every test, the packages"
cmake -S . -B build-release -G Ninja -DCMAKE_BUILD_TYPE=Release -DQCSALE_WERROR=ON >/dev/null
cmake --build build-release
(cd build-release && ctest --output-on-failure -j"$test_jobs")
# The Debian packages, unpacked into a scratch root and started against a temporary data folder.
./tests/packaging/package-test.sh build-release

lane "clang-tidy"
./scripts/clang-tidy.sh build-asan

lane "fuzz targets, 10 seconds each"
# The long run is the same script with more seconds.
./tests/fuzz/run-fuzzers.sh 10
lane "done"
