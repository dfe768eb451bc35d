#!/usr/bin/env bash
# Installs what is missing, builds everything with warnings as errors and runs every test; then
# builds the tests that link no widgets once more with the address and undefined-behaviour
# sanitizers and runs them.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/install-deps.sh
./scripts/check-format.sh
cmake -S . -B build-test -G Ninja -DCMAKE_BUILD_TYPE=Debug -DQCSALE_WERROR=ON >/dev/null
cmake --build build-test
export FIREBIRD_LOCK="${FIREBIRD_LOCK:-${TMPDIR:-/tmp}/qcsale-firebird-test-$(id -u)}"
mkdir -p "$FIREBIRD_LOCK"
(cd build-test && ctest --output-on-failure -j2)

cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DQCSALE_WERROR=ON \
    -DQCSALE_SANITIZE=address,undefined >/dev/null
cmake --build build-asan --target qcsale_services_tests
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1:strict_string_checks=1"
export LSAN_OPTIONS="suppressions=$PWD/tests/sanitizer/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
(cd build-asan && ctest -L services --output-on-failure -j2)
