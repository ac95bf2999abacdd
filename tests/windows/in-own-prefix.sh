#!/usr/bin/env bash
# Runs the command given in a Wine prefix and home of its own, made for it and removed after it,
# whatever WINEPREFIX and HOME it inherits (never the user's ~/.wine). Status: the command's.
#   in-own-prefix.sh COMMAND [ARGUMENTS...]
# The prefix has drives more for the tests of the Recycle Bin and of folder watches, named in the
# environment: BRIMVALE_TEST_REMOVABLE_DRIVE (R:, a drive Windows is told is a floppy),
# BRIMVALE_TEST_NETWORK_DRIVE (N:, one it is told is on another computer) and, where the machine
# has a second Unix file system at hand (/dev/shm), BRIMVALE_TEST_OTHER_FS_DRIVE (S:, a fixed
# drive on that file system, apart from the home's and so from Wine's trash).
set -u
work=$(mktemp -d)
mkdir -p "$work/home" "$work/removable" "$work/network"
# No session bus: nothing the tests run starts one of its own (dbus-launch) on the display. The
# desktop's data folder (Wine's trash, which is its Recycle Bin; its menu entries) in the home.
export HOME="$work/home" XDG_DATA_HOME="$work/home/.local/share" WINEPREFIX="$work/wine" \
    WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" \
    DBUS_SESSION_BUS_ADDRESS=unix:path=/nonexistent/brimvale-tests-no-bus
other_fs=""
if [ -d /dev/shm ] && [ -w /dev/shm ] &&
    [ "$(stat -c %d /dev/shm)" != "$(stat -c %d "$work")" ]; then
    other_fs=$(mktemp -d -p /dev/shm brimvale-drive-XXXXXX)
fi
cleanup() {
    # This prefix's server ends what is left in it, and nothing else.
    wineserver -k >/dev/null 2>&1
    wineserver -w >/dev/null 2>&1
    rm -rf "$work"
    [ -z "$other_fs" ] || rm -rf "$other_fs"
}
trap cleanup EXIT
timeout 300 wine wineboot -i >/dev/null 2>&1
# Without a window manager every window that closes would otherwise wait two seconds.
wine reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /t REG_SZ /d N /f >/dev/null 2>&1
# The drives: a link in dosdevices each, and the kind Wine tells Windows (read when the prefix's
# services start again, below).
ln -s "$work/removable" "$WINEPREFIX/dosdevices/r:"
wine reg add 'HKLM\Software\Wine\Drives' /v r: /t REG_SZ /d floppy /f >/dev/null 2>&1
export BRIMVALE_TEST_REMOVABLE_DRIVE=R:
ln -s "$work/network" "$WINEPREFIX/dosdevices/n:"
wine reg add 'HKLM\Software\Wine\Drives' /v n: /t REG_SZ /d network /f >/dev/null 2>&1
export BRIMVALE_TEST_NETWORK_DRIVE=N:
if [ -n "$other_fs" ]; then
    ln -s "$other_fs" "$WINEPREFIX/dosdevices/s:"
    wine reg add 'HKLM\Software\Wine\Drives' /v s: /t REG_SZ /d hd /f >/dev/null 2>&1
    export BRIMVALE_TEST_OTHER_FS_DRIVE=S:
fi
wineserver -w
# One lasting wine server, apart from the caller's pipes (ctest's), which its helpers would
# hold open after the command has ended.
wineserver -p </dev/null >/dev/null 2>&1
wine cmd /c exit 0 </dev/null >/dev/null 2>&1
status=0
"$@" || status=$?
exit $status
