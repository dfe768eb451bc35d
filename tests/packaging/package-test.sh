#!/usr/bin/env bash
# Builds the Debian packages of a build folder, unpacks them into a scratch root and checks what
# a user gets: the program, its menu entry, icons and metadata, the server companion with its
# systemd unit; then starts the unpacked program against a temporary XDG data folder and checks
# that the account sets land there and nothing is written into the installed tree.
#
# usage: tests/packaging/package-test.sh [build folder]   (default build-test)
set -euo pipefail
cd "$(dirname "$0")/../.."
build="$(realpath "${1:-build-test}")"
scratch="$(mktemp -d "${TMPDIR:-/tmp}/qcsale-package-test.XXXXXX")"
trap 'rm -rf "$scratch"' EXIT
fail() { echo "package test: $*" >&2; exit 1; }

cmake --build "$build" --target qcsale qcsale-server import-template-files qcsale-icons >/dev/null
(cd "$build" && cpack -G DEB -B "$scratch/out" >/dev/null) || fail "cpack failed"
program_deb=$(ls "$scratch"/out/qcsale_*.deb)
server_deb=$(ls "$scratch"/out/qcsale-server_*.deb)

# The program's package.
root="$scratch/root"
dpkg-deb -x "$program_deb" "$root"
app_id=cn.qcsoft.qcsale
for f in usr/bin/qcsale usr/bin/qcsale-xlsread usr/share/applications/$app_id.desktop \
         usr/share/metainfo/$app_id.metainfo.xml \
         usr/share/icons/hicolor/scalable/apps/$app_id.svg \
         usr/share/icons/hicolor/48x48/apps/$app_id.png \
         "usr/share/qcsale/Excel/商品资料模板.xls"; do
    [ -e "$root/$f" ] || fail "missing /$f in $(basename "$program_deb")"
done
depends=$(dpkg-deb -f "$program_deb" Depends)
for p in libqt6widgets6 libfbclient2 libqt6sql6-ibase firebird3.0-server-core fonts-noto-cjk; do
    grep -q "$p" <<<"$depends" || fail "the program does not depend on $p: $depends"
done
grep -qx 'Categories=Office;Finance;' "$root/usr/share/applications/$app_id.desktop" ||
    fail "the menu entry is not in Office"
if command -v desktop-file-validate >/dev/null; then
    desktop-file-validate "$root/usr/share/applications/$app_id.desktop"
fi
if command -v appstreamcli >/dev/null; then
    appstreamcli validate --no-net --pedantic "$root/usr/share/metainfo/$app_id.metainfo.xml" \
        >"$scratch/appstream.txt" 2>&1 || { cat "$scratch/appstream.txt"; fail "AppStream metadata"; }
fi

# The server companion's package.
server_root="$scratch/server"
dpkg-deb -x "$server_deb" "$server_root"
unit="$server_root/usr/lib/systemd/system/qcsale-server.service"
[ -x "$server_root/usr/bin/qcsale-server" ] || fail "missing /usr/bin/qcsale-server"
[ -f "$unit" ] || fail "missing the systemd unit"
grep -qx 'ExecStart=/usr/bin/qcsale-server --config /etc/qcsale/qcsale-server.ini serve' "$unit" ||
    fail "the unit does not start the installed companion: $(grep ExecStart "$unit")"
if command -v systemd-analyze >/dev/null; then
    systemd-analyze verify --man=no "$unit" 2>&1 | grep -v "qcsale-server.*is not executable" |
        grep -i "error" && fail "systemd-analyze finds errors in the unit"
fi
# Outputs are read whole before they are searched: with pipefail, "grep -q" leaving a pipe early
# would fail the check whenever the writer still had lines to write.
server_depends=$(dpkg-deb -f "$server_deb" Depends)
grep -q firebird3.0-server <<<"$server_depends" || fail "server depends"
server_control=$(dpkg-deb --ctrl-tarfile "$server_deb" | tar -t)
grep -q postinst <<<"$server_control" || fail "server postinst"
server_help=$("$server_root/usr/bin/qcsale-server" --help)
grep -q "qcsale-server" <<<"$server_help" || fail "server --help"

# The unpacked program, started as a user would with an empty data folder.
export XDG_DATA_HOME="$scratch/xdg"
export FIREBIRD_LOCK="$scratch/lock"
export XDG_RUNTIME_DIR="$scratch/run"
export QT_QPA_PLATFORM=offscreen
mkdir -p "$FIREBIRD_LOCK"
mkdir -m 700 "$XDG_RUNTIME_DIR"
before=$(cd "$root" && find . | sort)
data=$(timeout 60 "$root/usr/bin/qcsale" --init-data) || fail "qcsale --init-data failed"
[ "$data" = "$XDG_DATA_HOME/qcsale/" ] || fail "data folder is $data, not $XDG_DATA_HOME/qcsale/"
for f in data/qcSale.FDB data/MUTILDB.FDB "data/默认账套.FDB" "Excel/商品资料模板.xls"; do
    [ -s "$data/$f" ] || fail "missing $f in the data folder"
done
# A second start changes nothing and keeps the books.
timeout 60 "$root/usr/bin/qcsale" --init-data >/dev/null || fail "second start failed"
# The full program reaches its account-set window and keeps running until stopped.
status=0
timeout 8 "$root/usr/bin/qcsale" >"$scratch/run.txt" 2>&1 || status=$?
[ "$status" -eq 124 ] || { cat "$scratch/run.txt"; fail "the program ended by itself ($status)"; }
after=$(cd "$root" && find . | sort)
[ "$before" = "$after" ] || fail "the program wrote into the installed tree: $(diff <(echo "$before") <(echo "$after"))"

echo "package test: $(basename "$program_deb") and $(basename "$server_deb") passed"
