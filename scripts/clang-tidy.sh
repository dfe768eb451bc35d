#!/usr/bin/env bash
# Runs clang-tidy with the project's .clang-tidy over every source file of the program, the tests,
# the benchmarks and the tools, in parallel, through the compile database of a configured build
# folder, and fails on any finding in our own files (sources and headers).
#
# Usage: scripts/clang-tidy.sh [--all] [build folder] [file regex]
#   build folder  one configured with CMake and built once (the tests' .moc files are generated
#                 by the build); default build-asan, the sanitizer build of scripts/test.sh
#   file regex    only the sources whose path matches (for example 'src/masterdata/')
#   --all         also the files listed under "pending" below, which are otherwise skipped
# QCSALE_TIDY_JOBS sets the number of clang-tidy processes (default: every core).
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD

all=0
if [ "${1:-}" = "--all" ]; then
    all=1
    shift
fi
build="${1:-build-asan}"
only="${2:-}"
jobs="${QCSALE_TIDY_JOBS:-$(nproc)}"

runner=$(command -v run-clang-tidy || command -v run-clang-tidy-14 || true)
[ -n "$runner" ] || { echo "run-clang-tidy not found: install clang-tidy (scripts/install-deps.sh)" >&2; exit 1; }
[ -f "$build/compile_commands.json" ] || { echo "no compile database in $build: configure and build it first" >&2; exit 1; }

# Files that were being rewritten when this check set came in; their findings are fixed with the
# rewrite. `scripts/clang-tidy.sh --all` lists them too. Extended regular expressions on the path
# below the project folder.
pending=(
    '^src/app/services/Tdm\.'
    '^src/app/services/Transaction\.h'
    '^src/schema/FirebirdConnection\.'
    '^src/schema/DirectTransaction\.'
    '^src/schema/SchemaUpgrade\.'
    '^src/documents/services/BillConnection\.'
    '^src/framework/'
    '^src/masterdata/services/SpreadsheetImport'
    '^src/spreadsheet/Xlsx'
    '^src/server/'
    '^src/admin/'
    '^src/app/windows/Permissions'
)
pending_re=$(IFS='|'; echo "${pending[*]}")

# The translation units: our sources in the compile database (not the generated moc files).
sources=$(python3 - "$build/compile_commands.json" "$root" <<'EOF'
import json, sys
root = sys.argv[2] + '/'
seen = set()
for entry in json.load(open(sys.argv[1])):
    path = entry['file']
    if path.startswith(root) and '_autogen/' not in path and path not in seen:
        seen.add(path)
        print(path[len(root):])
EOF
)
if [ -n "$only" ]; then
    sources=$(grep -E -- "$only" <<<"$sources" || true)
fi
if [ "$all" -eq 0 ]; then
    sources=$(grep -v -E -- "$pending_re" <<<"$sources" || true)
fi
[ -n "$sources" ] || { echo "clang-tidy: no source file matches"; exit 0; }
count=$(wc -l <<<"$sources")

# run-clang-tidy takes regular expressions: each source as an exact path.
regexes=()
while IFS= read -r f; do
    regexes+=("^$(sed 's/[][\.*^$+?(){}|]/\\&/g' <<<"$root/$f")\$")
done <<<"$sources"

log=$(mktemp)
trap 'rm -f "$log"' EXIT
start=$(date +%s)
# Findings are collected from the output below; the runner's own exit status says only that some
# file had a finding (or did not compile, which shows as a clang-diagnostic-error finding).
"$runner" -p "$build" -j "$jobs" -quiet "${regexes[@]}" >"$log" 2>&1 || true
seconds=$(($(date +%s) - start))

# Every diagnostic once (a header's finding repeats in each file that includes it), with the path
# below the project folder; notes belong to the finding above them and are left out.
findings=$(sed 's/\x1b\[[0-9;]*m//g' "$log" |
    grep -E "^$root/[^:]+:[0-9]+:[0-9]+: (warning|error): " |
    sed "s|^$root/||" | sort -u || true)
if [ "$all" -eq 0 ] && [ -n "$findings" ]; then
    findings=$(grep -v -E -- "$pending_re" <<<"$findings" || true)
fi
if [ -n "$findings" ]; then
    echo "$findings"
    echo "clang-tidy: $(wc -l <<<"$findings") finding(s) in $count files (${seconds} s)" >&2
    exit 1
fi
echo "clang-tidy: $count files clean (${seconds} s)"
