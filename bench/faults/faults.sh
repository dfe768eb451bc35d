#!/usr/bin/env bash
# Fault harness: kills the driver with SIGKILL at a random moment inside a note save, a note audit
# with its receipt, a receipt audit, a backup and a restore, on a real account set, and checks
# after every kill that the account set opens, every audited note's received money equals its
# audited receipts, no note lost its lines, no backup under a chosen name is half-written or fails
# to open as a database, and, after the clean-up the program does at start, no temporary file of
# the killed run is left in data/ or Backup/.
# Prints the trials and the failures of each kind (all must be 0) and exits non-zero on a failure.
# Usage: bench/faults/faults.sh [build folder] [trials per kind] [longest wait before the kill, ms]
set -euo pipefail
cd "$(dirname "$0")/../.."
build="${1:-build}"
trials="${2:-100}"
maxwait="${3:-1500}"
cmake --build "$build" --target fault-driver >/dev/null
driver="$build/bin/fault-driver"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export FIREBIRD_LOCK="${FIREBIRD_LOCK:-$work/lock}"
mkdir -p "$FIREBIRD_LOCK"
export QT_QPA_PLATFORM=offscreen

total_failures=0
printf '%-8s %7s %9s %8s\n' kind trials failures seconds
for kind in save audit receipt backup restore; do
    set_dir="$work/$kind"
    mkdir -p "$set_dir"
    "$driver" init "$set_dir" >/dev/null
    failures=0
    start=$(date +%s)
    for ((t = 1; t <= trials; t++)); do
        "$driver" "$kind" "$set_dir" >/dev/null 2>&1 &
        pid=$!
        # Past start-up (about 0.2 s) into the work, at a different moment each time.
        sleep "$(awk -v r="$RANDOM" -v m="$maxwait" 'BEGIN { printf "%.3f", (150 + r % m) / 1000 }')"
        kill -9 "$pid" 2>/dev/null || true
        wait "$pid" 2>/dev/null || true
        if ! out=$("$driver" check "$set_dir" 2>&1); then
            failures=$((failures + 1))
            echo "  $kind trial $t: $out" >&2
        fi
    done
    seconds=$(($(date +%s) - start))
    printf '%-8s %7d %9d %8d\n' "$kind" "$trials" "$failures" "$seconds"
    total_failures=$((total_failures + failures))
done
echo "failures: $total_failures"
[ "$total_failures" -eq 0 ]
