#!/usr/bin/env bash
# Runs a Windows program with the display at DPI $1, in a Wine prefix of its own (made and
# removed by in-own-prefix.sh, whatever WINEPREFIX it inherits).
#   at-dpi.sh DPI PROGRAM [ARGUMENTS...]
set -u
if [ -z "${BRIMVALE_OWN_PREFIX:-}" ]; then
    BRIMVALE_OWN_PREFIX=1 exec bash "$(dirname "$0")/in-own-prefix.sh" bash "$0" "$@"
fi
dpi=$1
shift
wine reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d "$dpi" /f >/dev/null 2>&1
# Wine reads the DPI when its server starts: end this prefix's server to apply it.
wineserver -k 2>/dev/null
wineserver -w 2>/dev/null
exec wine "$@"
