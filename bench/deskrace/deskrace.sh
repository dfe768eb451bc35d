#!/usr/bin/env bash
# Six desks on one customer's notes at once, each desk its own process against a private
# Firebird server on 127.0.0.1 (LAN mode): collecting money on the same three notes (a receipt
# stored and audited), unauditing them and auditing them again. Prints each desk's line and the
# figure: operations per second per desk and the longest single operation (target: no operation
# waits more than 1 s; before the lock order was mended, a receipt audit and a note unaudit waited
# for each other until the engine's deadlock detection, about 10 s).
# The books are checked by the test program that drives the race (tests/server/tst_deskrace).
# Usage: bench/deskrace/deskrace.sh [build folder] [seconds]
set -euo pipefail
cd "$(dirname "$0")/../.."
build="${1:-build}"
seconds="${2:-30}"
cmake --build "$build" --target tst_deskrace >/dev/null
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export FIREBIRD_LOCK="${FIREBIRD_LOCK:-$work/lock}"
mkdir -p "$FIREBIRD_LOCK"
QT_QPA_PLATFORM=offscreen QCSALE_DESKRACE_SECONDS="$seconds" \
    "$build/bin/tst_deskrace" sixDesksOnOneCustomer 2>&1 |
    sed -n 's/^QINFO *: TestDeskRace::sixDesksOnOneCustomer() //p; /^FAIL/p'
