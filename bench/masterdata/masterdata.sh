#!/usr/bin/env bash
# Product keyword benchmark: the first page of the picker's keyword search on 50,000 generated
# products against the same search fetched raw (target: at most 30 ms).
# Usage: bench/masterdata/masterdata.sh [build folder] [runs]
set -euo pipefail
cd "$(dirname "$0")/../.."
build="${1:-build}"
runs="${2:-9}"
cmake --build "$build" --target masterdata-bench >/dev/null
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export FIREBIRD_LOCK="${FIREBIRD_LOCK:-$work/lock}"
mkdir -p "$FIREBIRD_LOCK"
"$build/bin/masterdata-bench" "$work" "$runs"
