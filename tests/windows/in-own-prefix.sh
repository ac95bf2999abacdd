#!/usr/bin/env bash
# Runs the command given in a Wine prefix and home of its own, made for it and removed after it,
# whatever WINEPREFIX and HOME it inherits (never the user's ~/.wine). Status: the command's.
#   in-own-prefix.sh COMMAND [ARGUMENTS...]
set -u
work=$(mktemp -d)
mkdir -p "$work/home"
# No session bus: nothing the tests run starts one of its own (dbus-launch) on the display.
export HOME="$work/home" WINEPREFIX="$work/wine" WINEDEBUG=-all \
    WINEDLLOVERRIDES="mscoree,mshtml=" \
    DBUS_SESSION_BUS_ADDRESS=unix:path=/nonexistent/brimvale-tests-no-bus
cleanup() {
    # This prefix's server ends what is left in it, and nothing else.
    wineserver -k >/dev/null 2>&1
    wineserver -w >/dev/null 2>&1
    rm -rf "$work"
}
trap cleanup EXIT
timeout 300 wine wineboot -i >/dev/null 2>&1
# Without a window manager every window that closes would otherwise wait two seconds.
wine reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /t REG_SZ /d N /f >/dev/null 2>&1
wineserver -w
# One lasting wine server, apart from the caller's pipes (ctest's), which its helpers would
# hold open after the command has ended.
wineserver -p </dev/null >/dev/null 2>&1
wine cmd /c exit 0 </dev/null >/dev/null 2>&1
status=0
"$@" || status=$?
exit $status
