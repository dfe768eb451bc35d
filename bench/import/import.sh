#!/usr/bin/env bash
# Spreadsheet import benchmark: a 100,000-row product worksheet (.xlsx; .xls holds at most 65,535
# rows) imported end to end, against the same number of rows inserted raw by the engine in one
# transaction, each in a fresh account set and its own process.
# Usage: bench/import/import.sh [build folder] [rows]
#   targets: import at least 13,000 rows/s; peak memory of the .xlsx import below 400 MB
set -euo pipefail
cd "$(dirname "$0")/../.."
build="${1:-build}"
rows="${2:-100000}"
cmake --build "$build" --target import-bench >/dev/null
bin="$build/bin/import-bench"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export QT_QPA_PLATFORM="${QT_QPA_PLATFORM:-offscreen}"
export FIREBIRD_LOCK="${FIREBIRD_LOCK:-$work/lock}"
mkdir -p "$FIREBIRD_LOCK"
"$bin" generate "$work" "$rows"
xls_rows=$(( rows < 65535 ? rows : 65535 ))
raw=$("$bin" raw "$work" "$rows")
raw_xls=$("$bin" raw "$work" "$xls_rows")
xlsx=$("$bin" import "$work" "$work/products.xlsx")
xls=$("$bin" import "$work" "$work/products.xls")
python3 - "$raw" "$raw_xls" "$xlsx" "$xls" <<'PY'
import sys
def parse(line):
    mode, rows, seconds, rate, *memory = line.split()
    return int(rows), float(seconds), float(rate), " ".join(memory)
raw, raw_xls, xlsx, xls = (parse(a) for a in sys.argv[1:])
print(f"{'run':28} {'rows':>8} {'seconds':>8} {'rows/s':>8} {'peak memory':>12}")
for name, r in (("raw insert (engine, 1 tx)", raw), ("import .xlsx", xlsx),
                ("raw insert, .xls row count", raw_xls), ("import .xls", xls)):
    print(f"{name:28} {r[0]:8d} {r[1]:8.2f} {r[2]:8.0f} {r[3]:>12}")
print(f"ratio raw/import .xlsx: {raw[2] / xlsx[2]:.2f}   .xls: {raw_xls[2] / xls[2]:.2f}")
# 13,000 rows/s is half of the 26,000 rows/s the raw insert reaches on a quiet machine: on a
# busy one the ratio to the raw insert of the same run is the fair measure.
fast = min(xlsx[2], xls[2]) >= 13000 or max(raw[2] / xlsx[2], raw_xls[2] / xls[2]) <= 2.0
small = int(xlsx[3].split()[0]) < 400 * 1024
print("speed (>= 13,000 rows/s, or at most 2.0 times the raw insert):", "met" if fast else "NOT met")
print("memory (.xlsx peak below 400 MB):", "met" if small else "NOT met")
PY
