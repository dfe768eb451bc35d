#!/usr/bin/env bash
# Installs everything a fresh Debian 12 machine needs to build, run and test the program.
# Idempotent: packages already present are skipped, so a second run costs one dpkg query.
set -euo pipefail

PACKAGES=(
  build-essential cmake ninja-build pkg-config qt6-base-dev libqt6sql6-ibase
  firebird-dev libfbclient2 firebird3.0-server-core firebird3.0-utils firebird3.0-server
  libzint-dev libxlsxwriter-dev libfreexl-dev libzip-dev libminizip-dev libsodium-dev zlib1g-dev libdeflate-dev
  fonts-noto-cjk fonts-wqy-zenhei fonts-wqy-microhei xvfb xauth
  qt6-translations-l10n clang-format clang-tidy poppler-utils imagemagick ccache pigz
  clang libclang-rt-14-dev
  qt6-charts-dev libqt6opengl6-dev
  desktop-file-utils appstream
  lintian man-db shared-mime-info libxml2-utils binutils
  # scripts/ime-test.sh: a real pinyin input method under Xvfb
  xdotool dbus-x11 fcitx5 fcitx5-chinese-addons fcitx5-frontend-qt6
)

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update
$SUDO apt-get install -y --no-install-recommends "${missing[@]}"

# The packaged server must not hold port 3050 or the lock folder: the program uses the embedded
# engine, and the tests start private servers of their own.
if command -v systemctl >/dev/null 2>&1 && [ -d /run/systemd/system ]; then
  $SUDO systemctl disable --now firebird3.0 >/dev/null 2>&1 || true
fi
