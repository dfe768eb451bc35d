#!/usr/bin/env bash
# Installs what is missing, builds everything with warnings as errors and runs every test.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/install-deps.sh
cmake -S . -B build-test -G Ninja -DCMAKE_BUILD_TYPE=Debug -DQCSALE_WERROR=ON >/dev/null
cmake --build build-test
export FIREBIRD_LOCK="${FIREBIRD_LOCK:-${TMPDIR:-/tmp}/qcsale-firebird-test-$(id -u)}"
mkdir -p "$FIREBIRD_LOCK"
./scripts/check-format.sh
(cd build-test && ctest --output-on-failure -j2)
# A short run of every fuzz target (its own clang build folder); the long run is the same script
# with more seconds.
./tests/fuzz/run-fuzzers.sh 10
