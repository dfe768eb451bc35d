#!/usr/bin/env bash
# Start-up benchmark: time from process start to the account-set window painted with its list
# loaded, against a bare Qt window plus one database attach, measured in the same run.
# Usage: bench/startup.sh [build folder] [runs]   (target: ratio at most 2.0)
set -euo pipefail
cd "$(dirname "$0")/.."
build="${1:-build}"
runs="${2:-9}"
cmake --build "$build" --target startup-bench >/dev/null
bin="$build/bin/startup-bench"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export QT_QPA_PLATFORM="${QT_QPA_PLATFORM:-offscreen}"
export FIREBIRD_LOCK="${FIREBIRD_LOCK:-$work/lock}"
mkdir -p "$FIREBIRD_LOCK"
"$bin" setup "$work" 2>/dev/null
python3 - "$bin" "$work" "$runs" <<'PY'
import statistics, subprocess, sys, time
binary, folder, runs = sys.argv[1], sys.argv[2], int(sys.argv[3])
def measure(mode):
    times = []
    for _ in range(runs):
        start = time.perf_counter()
        subprocess.run([binary, mode, folder], check=True, stderr=subprocess.DEVNULL)
        times.append((time.perf_counter() - start) * 1000)
    return statistics.median(times)
measure("bare")  # warm the file cache
bare, app = measure("bare"), measure("app")
print(f"bare window + attach : {bare:7.1f} ms (median of {runs})")
print(f"account-set window   : {app:7.1f} ms (median of {runs})")
print(f"ratio                : {app / bare:7.2f}  (target <= 2.00)")
PY
