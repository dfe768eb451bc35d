#!/usr/bin/env bash
# Builds the libFuzzer targets with clang in their own folder (build-fuzz, nothing but these
# targets) and runs each for a fixed time. The kept inputs of corpus/<kind>/ run first, so every
# crash once found and kept there is a regression case; new inputs go to a temporary folder.
# A crash stops the run: its input is left under build-fuzz/crashes/<target>/ to be kept in the
# corpus once fixed.
# Usage: tests/fuzz/run-fuzzers.sh [seconds per target, default 300]
set -euo pipefail
cd "$(dirname "$0")/../.."
seconds="${1:-300}"
if [ ! -f build-fuzz/CMakeCache.txt ]; then
    CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
        -DQCSALE_FUZZ=ON >/dev/null
fi
cmake --build build-fuzz --target qcsale_fuzzers >/dev/null
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1}"
printf '%-16s %8s %10s %s\n' target seconds runs result
# fuzz_xls_freexl (libfreexl in-process, as the .xls reading program runs it) is built but not
# run here: libfreexl 1.0.6 overreads on some damaged workbooks, which the program survives by
# reading .xls files in a process of its own. Run it by hand with
# QCSALE_FUZZ_TARGETS=fuzz_xls_freexl to look for faults in that program's own code.
targets="fuzz_inifile fuzz_unpack fuzz_pinyin fuzz_template fuzz_expression fuzz_xls fuzz_xls_strings
    fuzz_xlsx"
for target in ${QCSALE_FUZZ_TARGETS:-$targets}; do
    kept="tests/fuzz/corpus/${target#fuzz_}"
    crashes="build-fuzz/crashes/$target"
    mkdir -p "$work/$target" "$crashes"
    log="$work/$target.log"
    if build-fuzz/bin/"$target" -max_total_time="$seconds" -rss_limit_mb=2048 \
        -artifact_prefix="$crashes/" "$work/$target" "$kept" >"$log" 2>&1; then
        result=clean
    else
        result="CRASH (see $crashes)"
    fi
    runs=$(grep -o 'Done [0-9]* runs' "$log" | grep -o '[0-9]*' || true)
    printf '%-16s %8s %10s %s\n' "$target" "$seconds" "${runs:-?}" "$result"
    if [ "$result" != clean ]; then
        # The harness's own words and the sanitizer's report, without libFuzzer's progress lines.
        grep -vE '^#[0-9]+|^INFO:|^MS:' "$log" | head -60 >&2
        exit 1
    fi
done
