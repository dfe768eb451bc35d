#!/usr/bin/env bash
# Fault harness: kills the driver with SIGKILL at a random moment inside a note save, a note audit
# with its receipt, a receipt audit, a backup and a restore, on a real account set, and checks
# after every kill that the account set opens, every audited note's received money equals its
# audited receipts, no note lost its lines, no backup under a chosen name is half-written or fails
# to open as a database, and, after the clean-up the program does at start, no temporary file of
# the killed run is left in data/ or Backup/.
# Kind "upgrade": a fresh copy of an account set written by the first release is opened and the
# opening killed twice at random moments of its upgrade; the next opening must finish it (every
# step, the whole permission catalogue once, complete totals) within a few seconds.
# Prints the trials and the failures of each kind (all must be 0) and exits non-zero on a failure.
# Usage: bench/faults/faults.sh [build folder] [trials per kind] [longest wait before the kill, ms]
#        [kinds, for example "upgrade"]
set -euo pipefail
cd "$(dirname "$0")/../.."
build="${1:-build}"
trials="${2:-100}"
maxwait="${3:-1500}"
kinds="${4:-save audit receipt backup restore upgrade}"
cmake --build "$build" --target fault-driver >/dev/null
driver="$build/bin/fault-driver"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export FIREBIRD_LOCK="${FIREBIRD_LOCK:-$work/lock}"
mkdir -p "$FIREBIRD_LOCK"
export QT_QPA_PLATFORM=offscreen

total_failures=0
kill_during() {
    local kind="$1" set_dir="$2" from="$3" span="$4"
    "$driver" "$kind" "$set_dir" >/dev/null 2>&1 &
    local pid=$!
    sleep "$(awk -v r="$RANDOM" -v f="$from" -v m="$span" 'BEGIN { printf "%.3f", (f + r % m) / 1000 }')"
    kill -9 "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
}

printf '%-8s %7s %9s %8s\n' kind trials failures seconds
for kind in $kinds; do
    set_dir="$work/$kind"
    mkdir -p "$set_dir"
    check=check
    if [ "$kind" = upgrade ]; then
        "$driver" initold "$set_dir" >/dev/null
        check=checkupgrade
    else
        "$driver" init "$set_dir" >/dev/null
    fi
    failures=0
    start=$(date +%s)
    for ((t = 1; t <= trials; t++)); do
        if [ "$kind" = upgrade ]; then
            # The opening's upgrade takes about half a second after a start-up of about 0.1 s.
            cp "$set_dir/data/old.pristine" "$set_dir/data/默认账套.FDB"
            kill_during upgrade "$set_dir" 60 700
            kill_during upgrade "$set_dir" 60 700
        else
            # Past start-up (about 0.2 s) into the work, at a different moment each time.
            kill_during "$kind" "$set_dir" 150 "$maxwait"
        fi
        rc=0
        out=$("$driver" "$check" "$set_dir" 2>&1) || rc=$?
        if [ "$rc" -ne 0 ]; then
            failures=$((failures + 1))
            echo "  $kind trial $t (exit $rc): $out" >&2
        fi
    done
    seconds=$(($(date +%s) - start))
    printf '%-8s %7d %9d %8d\n' "$kind" "$trials" "$failures" "$seconds"
    total_failures=$((total_failures + failures))
done
echo "failures: $total_failures"
[ "$total_failures" -eq 0 ]
