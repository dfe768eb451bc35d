#!/usr/bin/env bash
# Pinyin initials benchmark: characters per second of PinyinInitials against a plain GBK
# conversion of the same names, both measured in the same run. Ratios above 1 mean the routine is
# faster than the conversion alone.
# Usage: bench/pinyin/pinyin.sh [build folder, configured with the whole tree] [names] [rounds]
# Figures are meaningful in an optimised build (-DCMAKE_BUILD_TYPE=Release).
set -euo pipefail
cd "$(dirname "$0")/../.."
build="${1:-build}"
cmake --build "$build" --target pinyin-bench >/dev/null
"$build/bin/pinyin-bench" "${2:-200000}" "${3:-7}"
