#!/usr/bin/env bash
# Installs what is missing, builds everything with warnings as errors and runs every test; then
# builds the tests that link no widgets once more with the address and undefined-behaviour
# sanitizers and runs them; last, a short run of every fuzz target.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/install-deps.sh
./scripts/check-format.sh
cmake -S . -B build-test -G Ninja -DCMAKE_BUILD_TYPE=Debug -DQCSALE_WERROR=ON >/dev/null
cmake --build build-test
export FIREBIRD_LOCK="${FIREBIRD_LOCK:-${TMPDIR:-/tmp}/qcsale-firebird-test-$(id -u)}"
mkdir -p "$FIREBIRD_LOCK"
(cd build-test && ctest --output-on-failure -j2)
# The Debian packages, unpacked into a scratch root and started against a temporary data folder.
./tests/packaging/package-test.sh build-test

cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DQCSALE_WERROR=ON \
    -DQCSALE_SANITIZE=address,undefined >/dev/null
cmake --build build-asan --target qcsale_services_tests
# intercept_tls_get_addr=0: the leak check's walk over dynamically loaded thread-local blocks
# crashed once at exit (the tracer caught signal 11) after the Firebird engine, which keeps
# thread-local data, had unloaded its plugin. Static thread-local data is still scanned.
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1:strict_string_checks=1:intercept_tls_get_addr=0"
export LSAN_OPTIONS="suppressions=$PWD/tests/sanitizer/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
(cd build-asan && ctest -L services --output-on-failure -j2)

# A short run of every fuzz target (its own clang build folder); the long run is the same script
# with more seconds.
unset ASAN_OPTIONS LSAN_OPTIONS UBSAN_OPTIONS
./tests/fuzz/run-fuzzers.sh 10
