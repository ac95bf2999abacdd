#!/usr/bin/env bash
# `brimvale.exe --wrap` while Brimvale's window is open, under Wine in a display, on a Wine prefix
# made for this run: the window takes the wrapped game as its own (Run reads Kill, the save the
# stand-in game writes is backed up once), and the window's Kill ends the game, its child and the
# wrap.
#   wrap-hand-over.sh BRIMVALE_EXE FAKE_GAME_EXE
set -uo pipefail
brimvale_exe=$1
fake_game=$2
window_texts="$(dirname "$fake_game")/window_texts.exe"

work=$(mktemp -d)
mkdir -p "$work/home"
export HOME="$work/home" XDG_DATA_HOME="$work/home/.local/share" WINEPREFIX="$work/wine" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" \
    DBUS_SESSION_BUS_ADDRESS=unix:path=/nonexistent/brimvale-tests-no-bus
log="$work/wine.log"
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=wine-test.sh
. "$here/wine-test.sh"

finish() {
    wineserver -k >/dev/null 2>&1
    local left
    left=$( (ours gta_sa.exe; ours brimvale.exe) | cut -d' ' -f1)
    leave_nothing "$left" "$work"
}
trap finish EXIT

run_reads() {
    timeout 60 wine "$window_texts" "Quenlyn's Brimvale" 2>>"$log" | tr -d '\r' | grep -qx "$1"
}
backups_of_the_save() {
    ls "$user_files"/Backups/*/GTASAsf1.b 2>/dev/null | wc -l
}

wine wineboot -i >>"$log" 2>&1
wine reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /t REG_SZ /d N /f >>"$log" 2>&1
drive_c="$WINEPREFIX/drive_c"
profile=$(ls -d "$drive_c"/users/*/Documents 2>/dev/null | grep -v /Public/ | head -1)
profile=${profile%/Documents}
[ -n "$profile" ] || { fail "no profile folder in the new prefix"; exit 1; }
install="$drive_c/Program Files/Rockstar Games/GTA San Andreas"
user_files="$profile/Documents/GTA San Andreas User Files"
mkdir -p "$install" "$user_files"
cp "$fake_game" "$install/gta_sa.exe"

# The window, past its first start's greetings (the stand-in is no build it knows).
wine "$brimvale_exe" >>"$log" 2>&1 &
for box in "Hello!" "First steps:" "Brimvale Error"; do
    answer "$box" || fail "no \"$box\" answered"
done
wait_for 30 window "^Quenlyn's Brimvale\$" || fail "no main window"
main=$(window "^Quenlyn's Brimvale\$")
run_reads "Run GTA San Andreas" || fail "Run does not read Run before the wrap"

# The launcher's start: the stand-in game plays (a child, then a save).
wine "$brimvale_exe" --wrap -- "C:\\Program Files\\Rockstar Games\\GTA San Andreas\\gta_sa.exe" \
    >>"$log" 2>&1 &
wrap=$!
wait_for 30 run_reads "Kill GTASA Process" || fail "the window did not take the wrapped game"
wait_for 40 bash -c "ls '$user_files'/Backups/*/GTASAsf1.b" || fail "the save was not backed up"
# A second backup would come from the wrap within a look of the window's, unless the window,
# which reads the backups folder's changes, found the wrap's first: counted once a few seconds
# later. (WrapHandOverTest shows on Linux that the wrap makes none.)
sleep 5
[ "$(backups_of_the_save)" -eq 1 ] || fail "the save was backed up $(backups_of_the_save) times"

# The window's Kill ends the game, its child and the wrap.
xdotool mousemove --window "$main" 359 267 click 1
if ended 30 "$wrap"; then
    [ $status -ne 0 ] || fail "the wrap of a killed game ended with status 0"
else
    fail "the wrap did not end after the window's Kill"
fi
wait_for 30 bash -c "[ -z \"\$(. '$here/wine-test.sh'; WINEPREFIX='$WINEPREFIX' ours gta_sa.exe)\" ]" ||
    fail "the game or its child still runs after Kill"
wait_for 30 run_reads "Run GTA San Andreas" || fail "Run does not read Run again"

if [ $failures -ne 0 ]; then
    echo "--- Wine's output:"
    tail -40 "$log"
    exit 1
fi
echo "The Windows window took the wrapped game, backed it up once and ended it"
