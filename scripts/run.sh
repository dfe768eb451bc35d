#!/usr/bin/env bash
# Installs what is missing, builds the program and starts it on the embedded database.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/install-deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build --target qcsale
# The program chooses the embedded engine's lock folder itself (the user's runtime folder, or a
# private folder of this user that it checks), so no lock folder is set here.
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [ -z "${QT_QPA_PLATFORM:-}" ]; then
  echo "没有图形显示：请在桌面环境中运行，或使用 xvfb-run。" >&2
  exit 1
fi
exec ./build/bin/qcsale
