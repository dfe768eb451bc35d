#!/usr/bin/env bash
# Builds the Debian packages, checks them as Debian would (lintian without errors or warnings,
# manual pages, hardening of every program, the private helper under libexec, the type of the
# backup files, the systemd unit's exposure and its maintainer scripts up to a purge), unpacks
# them into a scratch root and checks what a user gets: --help and --version without a display,
# the program, its menu entry, icons and metadata, the server companion with its unit; then
# starts the unpacked program against a temporary XDG data folder and checks that the account
# sets land there and nothing is written into the installed tree.
#
# The packages are made from an optimised build (FORTIFY needs the optimiser): the build folder
# given when it is one, otherwise a RelWithDebInfo folder beside it ("<folder>-release").
#
# usage: tests/packaging/package-test.sh [build folder]   (default build-test)
set -euo pipefail
cd "$(dirname "$0")/../.."
source_dir=$PWD
given="$(realpath -m "${1:-build-test}")"
scratch="$(mktemp -d "${TMPDIR:-/tmp}/qcsale-package-test.XXXXXX")"
trap 'rm -rf "$scratch"' EXIT
fail() { echo "package test: $*" >&2; exit 1; }

build_type=$(sed -n 's/^CMAKE_BUILD_TYPE:[A-Z]*=//p' "$given/CMakeCache.txt" 2>/dev/null || true)
case "$build_type" in
    Release | RelWithDebInfo | MinSizeRel) build="$given" ;;
    *)
        build="$given-release"
        cmake -S "$source_dir" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
            -DQCSALE_WERROR=ON >/dev/null
        ;;
esac
cmake --build "$build" --target qcsale qcsale-server qcsale-xlsread import-template-files \
    qcsale-icons qcsale-package-docs >/dev/null
(cd "$build" && cpack -G DEB -B "$scratch/out" >"$scratch/cpack.txt" 2>&1) ||
    { cat "$scratch/cpack.txt"; fail "cpack failed"; }
program_deb=$(ls "$scratch"/out/qcsale_*.deb)
server_deb=$(ls "$scratch"/out/qcsale-server_*.deb)

# Debian's own judgement of both packages. Overrides live beside the packaging files and are
# justified there.
if command -v lintian >/dev/null; then
    lintian --fail-on error,warning --tag-display-limit 0 "$program_deb" "$server_deb" \
        >"$scratch/lintian.txt" 2>&1 || { cat "$scratch/lintian.txt"; fail "lintian"; }
else
    fail "lintian is not installed (scripts/install-deps.sh)"
fi
version=$(dpkg-deb -f "$program_deb" Version)
changelog_version=$(head -1 packaging/debian/changelog | sed -n 's/^qcsale (\([^)]*\)).*/\1/p')
[ "$version" = "$changelog_version" ] ||
    fail "the changelog's latest entry is $changelog_version, the packages are $version"

# The program's package.
root="$scratch/root"
dpkg-deb -x "$program_deb" "$root"
app_id=cn.qcsoft.qcsale
for f in usr/bin/qcsale usr/libexec/qcsale/qcsale-xlsread \
         usr/share/applications/$app_id.desktop \
         usr/share/metainfo/$app_id.metainfo.xml \
         usr/share/icons/hicolor/scalable/apps/$app_id.svg \
         usr/share/icons/hicolor/48x48/apps/$app_id.png \
         usr/share/mime/packages/$app_id.xml \
         usr/share/doc/qcsale/copyright usr/share/doc/qcsale/changelog.gz \
         usr/share/man/man1/qcsale.1.gz usr/share/man/zh_CN/man1/qcsale.1.gz \
         "usr/share/qcsale/Excel/商品资料模板.xls"; do
    [ -e "$root/$f" ] || fail "missing /$f in $(basename "$program_deb")"
done
# The .xls helper is started by the program only: not a command on the user's path.
[ ! -e "$root/usr/bin/qcsale-xlsread" ] || fail "qcsale-xlsread is installed into /usr/bin"
[ -x "$root/usr/libexec/qcsale/qcsale-xlsread" ] || fail "qcsale-xlsread is not executable"
"$root/usr/libexec/qcsale/qcsale-xlsread" "$root/usr/share/qcsale/Excel/商品资料模板.xls" \
    </dev/null >/dev/null || fail "the packaged qcsale-xlsread cannot open a shipped workbook"
depends=$(dpkg-deb -f "$program_deb" Depends)
for p in libqt6widgets6 libfbclient2 libqt6sql6-ibase firebird3.0-server-core \
         qt6-translations-l10n; do
    grep -q "$p" <<<"$depends" || fail "the program does not depend on $p: $depends"
done
# The first font alternative is the one installed: with Noto CJK alone, text copied from a PDF
# turns 户 into the Kangxi radical ⼾. Noto CJK must not satisfy the font dependency.
fonts=$(tr ',' '\n' <<<"$depends" | grep -i fonts- | sed 's/^ *//')
[ "${fonts%% *}" = "fonts-wqy-zenhei" ] || fail "the first font is not WenQuanYi: $fonts"
! grep -q noto <<<"$fonts" || fail "Noto CJK alone satisfies the font dependency: $fonts"
grep -qx 'Categories=Office;Finance;' "$root/usr/share/applications/$app_id.desktop" ||
    fail "the menu entry is not in Office"
if command -v desktop-file-validate >/dev/null; then
    desktop-file-validate "$root/usr/share/applications/$app_id.desktop"
fi
if command -v appstreamcli >/dev/null; then
    appstreamcli validate --no-net --pedantic "$root/usr/share/metainfo/$app_id.metainfo.xml" \
        >"$scratch/appstream.txt" 2>&1 || { cat "$scratch/appstream.txt"; fail "AppStream metadata"; }
fi

# Backups (.fbz) have a type of their own, known by name and by content.
mime_dir="$scratch/mime"
mkdir -p "$mime_dir/packages"
cp "$root/usr/share/mime/packages/$app_id.xml" "$mime_dir/packages/"
if command -v update-mime-database >/dev/null; then
    update-mime-database "$mime_dir" >/dev/null 2>&1 || fail "the MIME type file is refused"
    grep -q '^[0-9]*:application/x-qcsale-backup:\*\.fbz$' "$mime_dir/globs2" ||
        fail "*.fbz is not application/x-qcsale-backup: $(cat "$mime_dir/globs2")"
    grep -q 'application/x-qcsale-backup' "$mime_dir/magic" || fail "backups have no magic"
else
    xmllint --noout "$mime_dir/packages/$app_id.xml" || fail "the MIME type file is not XML"
fi

# The server companion's package.
server_root="$scratch/server"
dpkg-deb -x "$server_deb" "$server_root"
unit="$server_root/usr/lib/systemd/system/qcsale-server.service"
[ -x "$server_root/usr/bin/qcsale-server" ] || fail "missing /usr/bin/qcsale-server"
[ -f "$unit" ] || fail "missing the systemd unit"
for f in usr/share/doc/qcsale-server/copyright usr/share/doc/qcsale-server/changelog.gz \
         usr/share/man/man1/qcsale-server.1.gz usr/share/man/zh_CN/man1/qcsale-server.1.gz; do
    [ -e "$server_root/$f" ] || fail "missing /$f in $(basename "$server_deb")"
done
grep -qx 'ExecStart=/usr/bin/qcsale-server --config /etc/qcsale/qcsale-server.ini serve' "$unit" ||
    fail "the unit does not start the installed companion: $(grep ExecStart "$unit")"
# Outputs are read whole before they are searched: with pipefail, "grep -q" leaving a pipe early
# would fail the check whenever the writer still had lines to write.
server_depends=$(dpkg-deb -f "$server_deb" Depends)
grep -q firebird3.0-server <<<"$server_depends" || fail "server depends"
server_control=$(dpkg-deb --ctrl-tarfile "$server_deb" | tar -t)
for s in postinst prerm postrm; do
    grep -q "$s" <<<"$server_control" || fail "server $s"
done

# The unit: no restart loop without its settings file, and confined (systemd-analyze security
# at most 5, "OK").
grep -qx 'ConditionPathExists=/etc/qcsale/qcsale-server.ini' "$unit" ||
    fail "the unit starts without its settings file"
grep -qE '^StartLimitBurst=[0-9]+$' "$unit" || fail "the unit restarts without limit"
if command -v systemd-analyze >/dev/null &&
    systemd-analyze security --offline=yes "$unit" >"$scratch/security.txt" 2>&1; then
    exposure=$(sed -n 's/.*Overall exposure level for [^:]*: \([0-9.]*\).*/\1/p' \
        "$scratch/security.txt")
    [ -n "$exposure" ] || { cat "$scratch/security.txt"; fail "no exposure level"; }
    awk -v e="$exposure" 'BEGIN { exit !(e <= 5.0) }' ||
        { grep '✗' "$scratch/security.txt"; fail "the unit's exposure is $exposure, above 5"; }
    systemd-analyze verify --man=no "$unit" 2>&1 | grep -v "qcsale-server.*is not executable" |
        grep -i "error" && fail "systemd-analyze finds errors in the unit"
else
    # Without a working systemd-analyze the directives that weigh most are checked one by one.
    for d in NoNewPrivileges=yes CapabilityBoundingSet= PrivateTmp=yes PrivateDevices=yes \
             ProtectHome=yes ProtectKernelTunables=yes ProtectKernelModules=yes \
             ProtectControlGroups=yes RestrictNamespaces=yes MemoryDenyWriteExecute=yes \
             SystemCallArchitectures=native SystemCallFilter=@system-service; do
        grep -qx "$d" "$unit" || fail "the unit lacks $d"
    done
    grep -qE '^ProtectSystem=(full|strict)$' "$unit" || fail "the unit lacks ProtectSystem"
fi

# The maintainer scripts in a scratch root ($DPKG_ROOT, as dpkg --root runs them), with the
# systemd helpers replaced by stand-ins that only note their calls: install, remove, purge.
sysroot="$scratch/sysroot"
mkdir -p "$sysroot/etc" "$scratch/control" "$scratch/bin"
dpkg-deb -e "$server_deb" "$scratch/control"
for tool in deb-systemd-helper deb-systemd-invoke systemctl; do
    printf '#!/bin/sh\necho "%s $*" >>"%s/systemd-calls.txt"\n' "$tool" "$scratch" \
        >"$scratch/bin/$tool"
    chmod +x "$scratch/bin/$tool"
done
script() { DPKG_ROOT="$sysroot" PATH="$scratch/bin:$PATH" sh -e "$scratch/control/$1" "${@:2}"; }
script postinst configure || fail "postinst configure"
[ "$(stat -c %a "$sysroot/etc/qcsale")" = 750 ] || fail "the settings folder is not 0750"
echo "[Server]" >"$sysroot/etc/qcsale/qcsale-server.ini" # written by the administrator
script prerm remove || fail "prerm remove"
script postrm remove || fail "postrm remove"
[ -f "$sysroot/etc/qcsale/qcsale-server.ini" ] || fail "a remove took the settings file"
script postrm purge || fail "postrm purge"
left=$(cd "$sysroot" && find . -mindepth 1 ! -path ./etc)
[ -z "$left" ] || fail "a purge left: $left"
grep -q "deb-systemd-helper purge qcsale-server.service" "$scratch/systemd-calls.txt" ||
    fail "a purge keeps the service's enablement"
! grep -q "systemctl .*\(enable\|start\)" "$scratch/systemd-calls.txt" ||
    fail "the maintainer scripts start or enable the service"

# Manual pages: English and Chinese for both programs, without a complaint from man.
for page in "$root/usr/share/man/man1/qcsale.1.gz" "$root/usr/share/man/zh_CN/man1/qcsale.1.gz" \
            "$server_root/usr/share/man/man1/qcsale-server.1.gz" \
            "$server_root/usr/share/man/zh_CN/man1/qcsale-server.1.gz"; do
    zcat "$page" | head -1 | grep -q " $version\"" || fail "$page is not of version $version"
    if command -v man >/dev/null; then
        warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -E UTF-8 -l "$page" 2>&1 >/dev/null)
        [ -z "$warnings" ] || fail "$(basename "$page"): $warnings"
        text=$(LC_ALL=C.UTF-8 MANWIDTH=80 man -E UTF-8 -l "$page" 2>/dev/null)
        grep -q -- '--version' <<<"$text" || fail "$page does not describe --version"
        # The Chinese pages are set line by line: no line may be wider than the terminal.
        width=$(LC_ALL=C.UTF-8 wc -L <<<"$text")
        [ "$width" -le 80 ] || fail "$page has lines $width columns wide"
    fi
done

# Every program in the packages is hardened: full RELRO with immediate binding, the stack
# protector, and FORTIFY in every compiled source (functions whose bounds the compiler could
# not prove are called through their checking forms).
for elf in "$root/usr/bin/qcsale" "$root/usr/libexec/qcsale/qcsale-xlsread" \
           "$server_root/usr/bin/qcsale-server"; do
    name=$(basename "$elf")
    dynamic=$(readelf -dW "$elf")
    segments=$(readelf -lW "$elf")
    symbols=$(readelf --dyn-syms -W "$elf")
    grep -q GNU_RELRO <<<"$segments" || fail "$name has no RELRO"
    grep -qE 'BIND_NOW|FLAGS_1.*NOW' <<<"$dynamic" || fail "$name is not bound at start (BIND_NOW)"
    grep -q 'DYN' <<<"$(readelf -hW "$elf")" || fail "$name is not position independent"
    grep -q '__stack_chk_fail' <<<"$symbols" || fail "$name has no stack protector"
done
grep -q '__[a-z_]*_chk' <<<"$(readelf --dyn-syms -W "$root/usr/bin/qcsale")" ||
    fail "qcsale calls no checking functions (FORTIFY)"
# compile_commands.json holds one compiler command per line.
commands=$(grep '"command":' "$build/compile_commands.json")
unfortified=$(grep -v -- '-D_FORTIFY_SOURCE=2' <<<"$commands" | sed 's/.* -o \([^ ]*\).*/\1/' |
    head -3 || true)
[ -n "$commands" ] || fail "no compiler commands in $build/compile_commands.json"
[ -z "$unfortified" ] || fail "compiled without FORTIFY: $unfortified"

# --help and --version answer without a display (and without making anything).
no_display=(env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM HOME="$scratch/nohome"
            XDG_DATA_HOME="$scratch/nohome/data" XDG_RUNTIME_DIR="$scratch/nohome/run")
for program in "$root/usr/bin/qcsale" "$server_root/usr/bin/qcsale-server"; do
    name=$(basename "$program")
    out=$("${no_display[@]}" timeout 10 "$program" --version 2>&1) ||
        fail "$name --version failed: $out"
    [ "$out" = "$name $version" ] || fail "$name --version says: $out"
    out=$("${no_display[@]}" timeout 10 "$program" --help 2>&1) || fail "$name --help failed: $out"
    grep -q "用法：$name" <<<"$out" || fail "$name --help says: $out"
done
# Started without a display the program says why it cannot show a window (no abort, no core).
status=0
out=$("${no_display[@]}" timeout 10 "$root/usr/bin/qcsale" 2>&1) || status=$?
if [ "$status" -ne 1 ] || ! grep -q "没有图形显示" <<<"$out"; then
    fail "qcsale without a display ended with $status: $out"
fi
[ ! -e "$scratch/nohome" ] || fail "the program made files without a display: $(find "$scratch/nohome")"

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
