#!/usr/bin/env bash
# .xls reading benchmark: the rows of a 65,535-row product worksheet (an .xls sheet holds at most
# 65,536 rows) read through the separate reading program, against the same rows read by
# libfreexl inside the process (the baseline), each in its own process, alternately, 3 times.
# Usage: bench/xlsread/xlsread.sh [build folder]
#   target: the separate program costs at most 1.5 times the in-process read
set -euo pipefail
cd "$(dirname "$0")/../.."
build="${1:-build}"
cmake --build "$build" --target xlsread-bench qcsale-xlsread >/dev/null
bin="$build/bin/xlsread-bench"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$bin" generate "$work"
results=()
for _ in 1 2 3; do
    results+=("$("$bin" read "$work/products.xls" inprocess)")
    results+=("$("$bin" read "$work/products.xls" program)")
done
python3 - "${results[@]}" <<'PY'
import sys
runs = [line.split() for line in sys.argv[1:]]
print(f"{'mode':10} {'rows':>7} {'seconds':>8} {'rows/s':>8} {'cpu s':>7} {'peak KiB':>9}"
      f" {'reader KiB':>10}")
for mode, rows, seconds, rate, own, child, cpu in runs:
    print(f"{mode:10} {int(rows):7d} {float(seconds):8.3f} {float(rate):8.0f} {float(cpu):7.3f}"
          f" {own:>9} {child:>10}")
best, cpu = {}, {}
for mode, rows, seconds, rate, own, child, used in runs:
    best[mode] = min(best.get(mode, 1e9), float(seconds))
    cpu[mode] = min(cpu.get(mode, 1e9), float(used))
ratio = best["program"] / best["inprocess"]
print(f"best of 3: in-process {best['inprocess']:.3f} s, separate program {best['program']:.3f} s,"
      f" ratio {ratio:.2f}; processor time {cpu['inprocess']:.3f} s against"
      f" {cpu['program']:.3f} s, ratio {cpu['program'] / cpu['inprocess']:.2f}")
print("speed (at most 1.5 times the in-process read):", "met" if ratio <= 1.5 else "NOT met")
PY
