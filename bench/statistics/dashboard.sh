#!/usr/bin/env bash
# Home-page dashboard benchmark: the figures of the month at a glance on the generated account
# set of 100,000 notes (shared with statistics.sh, built once and cached), against the statistics
# statements that give the same numbers. Run it on a Release build.
# Usage: bench/statistics/dashboard.sh [build folder] [cache folder] [runs]
set -euo pipefail
cd "$(dirname "$0")/../.."
build="${1:-build-rel}"
cache="${2:-${TMPDIR:-/tmp}/qcsale-statistics-cache}"
runs="${3:-7}"
cmake --build "$build" --target dashboard-bench >/dev/null
mkdir -p "$cache"
export FIREBIRD_LOCK="${FIREBIRD_LOCK:-$cache/lock}"
mkdir -p "$FIREBIRD_LOCK"
"$build/bin/dashboard-bench" "$cache" "$runs"
