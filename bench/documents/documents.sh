#!/usr/bin/env bash
# Delivery-note benchmark: saving a note of 200 lines through the service against the same rows
# inserted raw in one EXECUTE BLOCK transaction (target: ratio at most 1.5), and opening the first
# page of one month's notes on an account set of 100,000 notes (generated in a temporary folder).
# Usage: bench/documents/documents.sh [build folder] [runs]
set -euo pipefail
cd "$(dirname "$0")/../.."
build="${1:-build}"
runs="${2:-9}"
cmake --build "$build" --target documents-bench >/dev/null
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export FIREBIRD_LOCK="${FIREBIRD_LOCK:-$work/lock}"
mkdir -p "$FIREBIRD_LOCK"
"$build/bin/documents-bench" "$work" "$runs"
