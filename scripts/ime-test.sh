#!/bin/bash
# Runs the input-method test against a real pinyin input method under Xvfb:
#   scripts/ime-test.sh [build folder] [fcitx5|ibus]
# Needs xvfb, xdotool, dbus-x11 and fcitx5 + fcitx5-chinese-addons + fcitx5-frontend-qt6 (or
# ibus + ibus-libpinyin). Without them the test skips itself.
set -u
build=${1:-build}
framework=${2:-fcitx5}
if [ -z "${INSIDE_XVFB:-}" ]; then
    INSIDE_XVFB=1 exec xvfb-run -a -s "-screen 0 1024x768x24" "$0" "$build" "$framework"
fi
home=$(mktemp -d)
trap 'kill ${ime_pid:-} ${DBUS_SESSION_BUS_PID:-} 2>/dev/null; rm -rf "$home"' EXIT
export HOME=$home XDG_CONFIG_HOME=$home/.config XDG_RUNTIME_DIR=$home/run
mkdir -p "$XDG_RUNTIME_DIR" "$XDG_CONFIG_HOME/fcitx5"
chmod 700 "$XDG_RUNTIME_DIR"
eval "$(dbus-launch --sh-syntax)"
case $framework in
fcitx5)
    # Pinyin as the input method that Ctrl+Space (here: fcitx5-remote -o) switches on.
    cat > "$XDG_CONFIG_HOME/fcitx5/profile" <<'PROFILE'
[Groups/0]
Name=Default
Default Layout=us
DefaultIM=pinyin

[Groups/0/Items/0]
Name=keyboard-us
Layout=

[Groups/0/Items/1]
Name=pinyin
Layout=

[GroupOrder]
0=Default
PROFILE
    fcitx5 --disable=wayland > "$home/ime.log" 2>&1 &
    ime_pid=$!
    export QT_IM_MODULE=fcitx XMODIFIERS=@im=fcitx
    ;;
ibus)
    ibus-daemon --xim --panel=disable > "$home/ime.log" 2>&1 &
    ime_pid=$!
    export QT_IM_MODULE=ibus XMODIFIERS=@im=ibus
    ;;
esac
sleep 2
QT_QPA_PLATFORM=xcb QCSALE_IME_FRAMEWORK=$framework "$build/bin/tst_inputmethods" realInputMethod
