#!/usr/bin/env bash
# Runs a Windows program in this run's Wine prefix with the display at DPI $1, then puts the
# prefix back at 96 DPI.
#   at-dpi.sh DPI PROGRAM [ARGUMENTS...]
set -u
dpi=$1
shift
set_dpi() {
    wine reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d "$1" /f >/dev/null 2>&1
    # Wine reads the DPI when its server starts: end this prefix's server to apply it.
    wineserver -k 2>/dev/null
    wineserver -w 2>/dev/null
}
set_dpi "$dpi"
wine "$@"
status=$?
set_dpi 96
exit $status
