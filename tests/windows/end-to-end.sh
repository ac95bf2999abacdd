#!/usr/bin/env bash
# The Windows program as a player meets it, under Wine in a display, on a Wine prefix made for
# this run: the two greetings of a first start, the game and its user files found where they
# usually are, a second instance refused, Run (the fake game starts a child and saves), a backup
# of the save, a close while the game runs asking first (No: both go on), Kill (the game and its
# child gone, no error), Restore and Delete, closing with status 0, the settings in the registry,
# the end of the session while a game runs, also with the close's question up (no question, the
# settings kept, the game ended), and --uninstall.
#   end-to-end.sh BRIMVALE_EXE FAKE_GAME_EXE
set -uo pipefail
brimvale_exe=$1
fake_game=$2
# Beside the stand-in: the reader of the texts a window shows.
window_texts="$(dirname "$fake_game")/window_texts.exe"

work=$(mktemp -d)
# A home of its own: the prefix's Documents and Desktop lead into it, not into the user's.
mkdir -p "$work/home"
export HOME="$work/home" XDG_DATA_HOME="$work/home/.local/share" WINEPREFIX="$work/wine" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" \
    DBUS_SESSION_BUS_ADDRESS=unix:path=/nonexistent/brimvale-tests-no-bus
log="$work/wine.log"
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=wine-test.sh
. "$here/wine-test.sh"

finish() {
    # Whatever is left of the game or the program goes with this prefix's wine server.
    wineserver -k >/dev/null 2>&1
    local left
    left=$( (ours gta_sa.exe; ours brimvale.exe) | cut -d' ' -f1)
    leave_nothing "$left" "$work"
}
trap finish EXIT

# Windows programs show as Linux processes named after their executable: the game and its
# child are both gta_sa.exe.
game_and_child_running() {
    [ "$(ours gta_sa.exe | wc -l)" -ge 2 ]
}
no_game_running() {
    [ -z "$(ours gta_sa.exe)" ]
}

settings="HKCU\\Software\\Quenlyn's Lab\\Brimvale"

# Run's label reads $1 in the main window.
run_reads() {
    timeout 60 wine "$window_texts" "Quenlyn's Brimvale" 2>>"$log" | tr -d '\r' | grep -qx "$1"
}
# The quit button sits in the window's top right corner, wherever the layout's widening put that.
click_quit() {
    eval "$(xdotool getwindowgeometry --shell "$main")"
    xdotool mousemove --window "$main" $((WIDTH - 20)) 19 click 1
}

wine wineboot -i >>"$log" 2>&1
wine reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /t REG_SZ /d N /f >>"$log" 2>&1
drive_c="$WINEPREFIX/drive_c"
profile=$(ls -d "$drive_c"/users/*/Documents 2>/dev/null | grep -v /Public/ | head -1)
profile=${profile%/Documents}
[ -n "$profile" ] || { fail "no profile folder in the new prefix"; exit 1; }

# The game and its user files where a player usually has them.
install="$drive_c/Program Files/Rockstar Games/GTA San Andreas"
user_files="$profile/Documents/GTA San Andreas User Files"
mkdir -p "$install" "$user_files"
cp "$fake_game" "$install/gta_sa.exe"

wine "$brimvale_exe" >>"$log" 2>&1 &
brimvale=$!

# 1. The first start greets twice; the fake game is no build the program knows, which it says.
#    Each box opens in the middle of the window.
for box in "Hello!" "First steps:" "Brimvale Error"; do
    where=$(centred_on "$box" "Quenlyn's Brimvale") || fail "the box '$box' is not centred: $where"
    case $box in
    "Brimvale Error") answer "$box" || fail "the unknown executable was not reported" ;;
    *) answer "$box" || fail "no \"$box\" greeting answered" ;;
    esac
done
wait_for 30 window "^Quenlyn's Brimvale\$" || fail "no main window"
main=$(window "^Quenlyn's Brimvale\$")

# A second start while it runs is refused, and ends once the player has read why.
wine "$brimvale_exe" >>"$log" 2>&1 &
second=$!
answer "Fatal Error" || fail "a second instance was not refused"
if ended 30 "$second"; then
    [ $status -ne 0 ] || fail "the refused second instance ended with status 0"
else
    fail "the refused second instance did not end"
fi
[ "$(ours brimvale.exe | wc -l)" -eq 1 ] || fail "not exactly one instance runs"

# --uninstall while it runs is refused (the running instance would write its settings again
# when it closes), says what to do, and leaves the settings alone; it asks nothing.
refusal="$WINEPREFIX/uninstall-refusal.txt"
timeout 60 wine "$brimvale_exe" --uninstall >"$refusal" 2>&1
status=$?
cat "$refusal" >>"$log"
[ $status -ne 0 ] && [ $status -ne 124 ] || fail "--uninstall while it runs ended with status $status"
grep -q "Close Brimvale first, then run --uninstall again." "$refusal" ||
    fail "--uninstall while it runs did not say to close Brimvale first"
wine reg query "$settings" >>"$log" 2>&1 || fail "--uninstall while it runs removed the settings"

# 2. Run: the fake game starts its child and writes its save; the watcher backs it up.
xdotool mousemove --window "$main" 359 267 click 1
wait_for 30 test -s "$install/child.pid" || fail "the game did not start"
wait_for 10 game_and_child_running || fail "the game and its child are not both running"
backup=""
if wait_for 40 bash -c "ls '$user_files'/Backups/*/GTASAsf1.b"; then
    backup=$(ls "$user_files"/Backups/*/GTASAsf1.b | head -1)
    [ "$(stat -c %s "$backup")" = 202752 ] || fail "the backup is not the whole save"
    cmp "$backup" "$user_files/GTASAsf1.b" || fail "the backup differs from the save"
else
    fail "no backup of the save under Backups"
fi

# 3. Closing while the game runs asks first, in the middle of the window; No (the default, as
#    Return answers) leaves the program and the game running.
click_quit
where=$(centred_on "Close Brimvale" "Quenlyn's Brimvale") || fail "no question in the middle: $where"
answer "Close Brimvale" || fail "closing while the game runs asked nothing"
kill -0 "$brimvale" 2>/dev/null || fail "the program ended though the player said No"
game_and_child_running || fail "the game did not go on after No"

# 4. Kill: the same button ends the game and its child; the player's own Kill is no error.
xdotool mousemove --window "$main" 359 267 click 1
wait_for 20 no_game_running || fail "the game or its child is still running after Kill"
wait_for 20 run_reads "Run GTA San Andreas" || fail "Run did not read Run again after Kill"

# 5. Restore puts the chosen backup back into its slot, keeping the save it replaces as the
#    .bak and, as no backup holds that save, in a new backup of its own; Delete removes the
#    chosen backup and leaves that one.
if [ -n "$backup" ]; then
    printf 'saved since' >"$user_files/GTASAsf1.b"
    xdotool mousemove --window "$main" 252 154 click 1
    wait_for 10 test -f "$user_files/GTASAsf1.bak" || fail "Restore kept no .bak"
    cmp -s "$backup" "$user_files/GTASAsf1.b" || fail "Restore did not put the backup back"
    [ "$(cat "$user_files/GTASAsf1.bak")" = "saved since" ] || fail "the .bak is not the replaced save"
    kept=$(grep -l "^saved since\$" "$user_files"/Backups/*/GTASAsf1.b | head -1)
    [ -n "$kept" ] || fail "the replaced save was not backed up first"
    xdotool mousemove --window "$main" 341 154 click 1
    wait_for 10 bash -c "! test -e '$backup'" || fail "Delete left the backup"
    [ -n "$kept" ] && { test -e "$kept" || fail "Delete took the backup made before the restore"; }
fi
! window "^Brimvale Error\$" | grep -q . || fail "an error was shown"

# 6. With no game running the quit button closes the program at once, with status 0.
click_quit
if ended 30 "$brimvale"; then
    [ $status -eq 0 ] || fail "the program ended with status $status"
else
    fail "the program did not close"
fi

# 7. The settings are in the registry, the folders found among them.
[ "$(registry "$settings" FirstRun)" = 0x0 ] || fail "FirstRun is not 0 in the registry"
[ "$(registry "$settings" GTAInstallFolder)" = 'C:\Program Files\Rockstar Games\GTA San Andreas' ] ||
    fail "the install folder was not found: '$(registry "$settings" GTAInstallFolder)'"
case "$(registry "$settings" GTAUserFolder)" in
'C:\users\'*'\Documents\GTA San Andreas User Files') ;;
*) fail "the user-files folder was not found: '$(registry "$settings" GTAUserFolder)'" ;;
esac
[ "$(registry "$settings" AutoBackupDelay)" = 0xfa0 ] || fail "AutoBackupDelay is not 4000"

# 8. The session ends (a sign-out) while a game started here runs, and again while the close's
#    question is up: the program closes as the system forces it, asking nothing, keeping its
#    settings (a value removed meanwhile is written again) and ending the game; nothing holds
#    the session's end up.
for question_up in no yes; do
    wine "$brimvale_exe" >>"$log" 2>&1 &
    brimvale=$!
    answer "Brimvale Error" || fail "the unknown executable was not reported at a later start"
    wait_for 30 window "^Quenlyn's Brimvale\$" || fail "no main window at a later start"
    main=$(window "^Quenlyn's Brimvale\$")
    rm -f "$install/child.pid"
    xdotool mousemove --window "$main" 359 267 click 1
    wait_for 30 test -s "$install/child.pid" || fail "the game did not start again"
    wait_for 10 game_and_child_running || fail "the game and its child are not both running again"
    if [ $question_up = yes ]; then
        click_quit
        wait_for 30 window "^Close Brimvale\$" || fail "closing while the game runs asked nothing"
    fi
    timeout 60 wine reg delete "$settings" /v AutoBackupDelay /f >>"$log" 2>&1
    timeout 60 wine wineboot --end-session >>"$log" 2>&1
    status=$?
    [ $status -eq 0 ] || fail "the end of the session ended with status $status (held up?)"
    if ended 30 "$brimvale"; then
        [ $status -eq 0 ] || fail "the program ended with status $status at the end of the session"
    else
        fail "the program did not end with the session (question up: $question_up)"
        kill -9 "$brimvale" 2>/dev/null
    fi
    ! window "^Close Brimvale\$" | grep -q . || fail "a question outlived the end of the session"
    wait_for 20 no_game_running || fail "the game or its child outlived the end of the session"
    [ "$(registry "$settings" AutoBackupDelay)" = 0xfa0 ] ||
        fail "the settings were not kept at the end of the session (question up: $question_up)"
done

# 9. --uninstall removes them.
wine "$brimvale_exe" --uninstall >>"$log" 2>&1
status=$?
[ $status -eq 0 ] || fail "--uninstall ended with status $status"
if wine reg query "$settings" >>"$log" 2>&1; then
    fail "the settings are still in the registry after --uninstall"
fi

if [ $failures -ne 0 ]; then
    echo "--- Wine's output:"
    tail -40 "$log"
    exit 1
fi
echo "The Windows program passed its end-to-end run (backup: ${backup#"$user_files"/})"
