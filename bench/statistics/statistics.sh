#!/usr/bin/env bash
# Statistics benchmark: the first page of every statistics window through the service against
# the plain statement, on a generated account set of 100,000 notes of 10 lines (built once and
# cached in the cache folder; the first run takes several minutes). Prints a table with the
# targets. Run it on a Release build.
# Usage: bench/statistics/statistics.sh [build folder] [cache folder] [runs] [window name part]
set -euo pipefail
cd "$(dirname "$0")/../.."
build="${1:-build-rel}"
cache="${2:-${TMPDIR:-/tmp}/qcsale-statistics-cache}"
runs="${3:-5}"
cmake --build "$build" --target statistics-bench >/dev/null
mkdir -p "$cache"
export FIREBIRD_LOCK="${FIREBIRD_LOCK:-$cache/lock}"
mkdir -p "$FIREBIRD_LOCK"
"$build/bin/statistics-bench" "$cache" "$runs" "${4:-}"
