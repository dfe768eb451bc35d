#!/usr/bin/env bash
# Backup benchmark: generates a realistic account set of more than 500 MiB once (kept in a cache
# folder, since generating it takes minutes), then packs it with the program's packer and with
# `pigz -9 -z -p2` alternately (target: throughput at least that of pigz), unpacks it, checks the
# result byte for byte and prints the peak memory (target: at most 100 MiB).
# Usage: bench/backup/backup.sh [build folder] [runs] [cache folder]
set -euo pipefail
cd "$(dirname "$0")/../.."
build="${1:-build}"
runs="${2:-3}"
cache="${3:-/tmp/qcsale-backup-bench}"
cmake --build "$build" --target backup-bench >/dev/null
export FIREBIRD_LOCK="${FIREBIRD_LOCK:-$cache/lock}"
mkdir -p "$FIREBIRD_LOCK"
file="$("$build/bin/backup-bench" --generate "$cache")"
"$build/bin/backup-bench" "$file" "$runs"
