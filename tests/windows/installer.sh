#!/usr/bin/env bash
# The Windows installer and uninstaller as a player meets them, under Wine in a display, on a Wine
# prefix made for this run:
#  1. the installer carries the program's version resource and icon and asks for no
#     administrator rights; it opens on the folder page, with no licence page (there is no
#     licence to agree to);
#  2. a silent install puts the program, the players' README.txt and LICENSE.txt (the terms in
#     plain words) into
#     %LOCALAPPDATA%\Programs\Brimvale, a Start menu shortcut, and the entry Settings > Apps lists
#     (in HKCU, nothing in HKLM, nothing in the program's own settings key);
#  3. the installed program starts, finds the user files and writes its settings when it closes;
#     while it runs, neither the installer nor the uninstaller goes ahead: silent (the
#     uninstaller by the entry's own quiet command), they end with status 2; asking, Retry asks
#     again and Cancel ends with status 2; nothing changes;
#  4. installing again over it keeps the settings, and the desktop shortcut the last install
#     chose; an older version over a newer one asks first, and refuses silently with status 2,
#     changing nothing;
#  5. the entry's quiet uninstall command ends with status 0 once it has removed the files, the
#     shortcuts, the entry and the settings, and leaves the user files (a save and a Backups
#     folder made meanwhile) byte for byte.
#   installer.sh SETUP_EXE BRIMVALE_EXE FAKE_GAME_EXE
# (BRIMVALE_EXE: the program as built, to compare; FAKE_GAME_EXE: the tests' stand-in for the
# game, here only to keep Wine's desktop up; beside it, window_texts.exe reads an installer's
# page.)
set -uo pipefail
setup=$(realpath "$1")
built_exe=$(realpath "$2")
fake_game=$(realpath "$3")
window_texts="$(dirname "$fake_game")/window_texts.exe"
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)

work=$(mktemp -d)
# A home of its own: the prefix's Documents and Desktop lead into it, not into the user's. No
# menu entries of the desktop made from the shortcuts (winemenubuilder), no session bus.
mkdir -p "$work/home"
export HOME="$work/home" XDG_DATA_HOME="$work/home/.local/share" WINEPREFIX="$work/wine" WINEDEBUG=-all \
    WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d" \
    DBUS_SESSION_BUS_ADDRESS=unix:path=/nonexistent/brimvale-tests-no-bus
log="$work/wine.log"
# shellcheck source=wine-test.sh
. "$here/wine-test.sh"
# The Windows programs started in the background: the desktop's keeper, the program, an
# uninstaller that asks; reaped at the end.
started=()
program=""
keeper=""

# Those of them that are neither Wine's own services nor the desktop's keeper.
programs_running() {
    ours | grep -vE ' (services|explorer|winedevice|svchost|plugplay|rpcss|conhost)\.exe$' |
        grep -v "^$keeper "
}
no_programs_running() {
    [ -z "$(programs_running)" ]
}

finish() {
    # What is left in this prefix goes with its wine server.
    wineserver -k >/dev/null 2>&1
    local pid
    for pid in "${started[@]}"; do
        wait "$pid" 2>/dev/null
    done
    local left
    left=$(ours | cut -d' ' -f1)
    leave_nothing "$left" "$work"
}
trap finish EXIT

# Runs a Windows program to its end, at most $1 seconds; its status.
run() {
    local seconds=$1
    shift
    timeout "$seconds" wine "$@" >>"$log" 2>&1
}

registry_key_exists() {
    timeout 60 wine reg query "$1" >>"$log" 2>&1
}
# The whole key $1, for comparing.
registry_key() {
    timeout 60 wine reg query "$1" /s 2>>"$log" | tr -d '\r'
}

# Every file under $1 with its size and checksum, folders too.
tree_of() {
    (cd "$1" && find . -printf '%y %p\n' | sort && find . -type f -print0 | sort -z |
        xargs -0 sha256sum)
}

# The version resource's values and the icon images of Windows program $1.
resources() {
    python3 "$here/pe_resources.py" "$1" "$root/resources/icon.ico"
}
value_of() {
    sed -n "s/^$1=//p"
}
# Program $1 ($2 names it in messages) carries the program's version and its icon, and asks for
# no administrator rights.
check_resources() {
    local ours_ theirs key
    ours_=$(resources "$1") || { fail "$2: its resources cannot be read"; return; }
    theirs=$(resources "$built_exe")
    for key in FixedVersion ProductVersion ProductName CompanyName; do
        [ -n "$(value_of $key <<<"$theirs")" ] || fail "the program has no $key"
        [ "$(value_of $key <<<"$ours_")" = "$(value_of $key <<<"$theirs")" ] ||
            fail "$2's $key is '$(value_of $key <<<"$ours_")', not the program's"
    done
    [ "$(value_of ExecutionLevel <<<"$ours_")" = asInvoker ] ||
        fail "$2 asks for '$(value_of ExecutionLevel <<<"$ours_")', not asInvoker"
    case "$(value_of IconImages <<<"$ours_")" in
    0/* | "") fail "$2 does not carry the program's icon" ;;
    */*)
        local found=$(value_of IconImages <<<"$ours_")
        [ "${found%/*}" = "${found#*/}" ] || fail "$2 carries $found of the icon's images"
        ;;
    esac
}

# Runs the Windows command line $2 as Settings > Apps does, at most $1 seconds; its status. The
# program is quoted; its arguments are split at spaces, but "_?=", which NSIS takes to the end of
# the line, is passed whole.
run_command_line() {
    local seconds=$1 line=$2 program rest
    [[ $line =~ ^\"([^\"]*)\"\ ?(.*)$ ]] || return 99
    program=${BASH_REMATCH[1]}
    rest=${BASH_REMATCH[2]}
    local -a arguments=()
    while [ -n "$rest" ]; do
        if [[ $rest == _\?=* ]]; then
            arguments+=("$rest")
            break
        fi
        arguments+=("${rest%% *}")
        [[ $rest == *" "* ]] && rest=${rest#* } || rest=""
    done
    run "$seconds" "$program" "${arguments[@]}"
}

# A shortcut $1 exists and leads to the installed program.
check_shortcut() {
    if [ ! -f "$1" ]; then
        fail "no shortcut $1"
        return
    fi
    python3 - "$1" "$install_windows\\brimvale.exe" <<'EOF' ||
import sys
data = open(sys.argv[1], "rb").read().lower()
target = sys.argv[2].lower()
sys.exit(0 if target.encode("latin-1") in data or target.encode("utf-16-le") in data else 1)
EOF
        fail "the shortcut $1 does not lead to the installed brimvale.exe"
}

[[ $(basename "$setup") =~ ^Brimvale-([0-9][0-9.]*)-win64-setup\.exe$ ]] ||
    fail "the installer's name is not Brimvale-<version>-win64-setup.exe: $(basename "$setup")"
version=${BASH_REMATCH[1]:-}

timeout 120 wine wineboot -i >>"$log" 2>&1
# One wine server for the whole run, not one for each program started; and one program without
# a window that waits all along, so that Wine's desktop stays up: a program started while the
# desktop is closing (a few seconds after the last one ended) waits ten seconds for it.
wineserver -p >>"$log" 2>&1
wine "$fake_game" wait >>"$log" 2>&1 &
keeper=$!
started+=("$keeper")
timeout 60 wine reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /t REG_SZ /d N /f >>"$log" 2>&1
drive_c="$WINEPREFIX/drive_c"
profile=$(ls -d "$drive_c"/users/*/Documents 2>/dev/null | grep -v /Public/ | head -1)
profile=${profile%/Documents}
[ -n "$profile" ] || { fail "no profile folder in the new prefix"; exit 1; }
login=$(basename "$profile")
install_dir="$profile/AppData/Local/Programs/Brimvale"
install_windows="C:\\users\\$login\\AppData\\Local\\Programs\\Brimvale"
start_menu_shortcut="$profile/AppData/Roaming/Microsoft/Windows/Start Menu/Programs/Brimvale.lnk"
desktop_shortcut="$profile/Desktop/Brimvale.lnk"
entry='HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall\Brimvale'
settings="HKCU\\Software\\Quenlyn's Lab\\Brimvale"
user_files="$profile/Documents/GTA San Andreas User Files"

# The installed files: these four, the first three as built.
check_installed_files() {
    local listed
    listed=$(ls -A "$install_dir" 2>/dev/null | LC_ALL=C sort | tr '\n' ' ')
    [ "$listed" = "LICENSE.txt README.txt Uninstall.exe brimvale.exe " ] ||
        fail "$1: the install folder holds '$listed'"
    cmp -s "$install_dir/brimvale.exe" "$built_exe" || fail "$1: brimvale.exe is not the one built"
    cmp -s "$install_dir/README.txt" "$root/packaging/windows/README.txt" ||
        fail "$1: README.txt differs"
    cmp -s "$install_dir/LICENSE.txt" "$root/packaging/windows/LICENSE.txt" ||
        fail "$1: LICENSE.txt differs"
}

# What a player reads: the terms in plain words, no machine-readable copyright file; a read-me
# that says what the program does, where the backups are, how to uninstall and what that keeps,
# and nothing of building it.
check_texts() {
    local licence="$install_dir/LICENSE.txt" readme="$install_dir/README.txt" word
    [ -f "$licence" ] && [ -f "$readme" ] || { fail "no README.txt or LICENSE.txt to read"; return; }
    for word in "Format:" "Upstream-Name" "Upstream-Contact" "Files:" "License:" "LicenseRef"; do
        ! grep -qF "$word" "$licence" || fail "LICENSE.txt is a copyright-format file ('$word')"
    done
    grep -q "Copyright 20[0-9][0-9] Quenlyn's Lab" "$licence" || fail "LICENSE.txt names no copyright"
    grep -q "no licence for you to agree to" "$licence" ||
        fail "LICENSE.txt does not say that there is nothing to agree to"
    for word in "Auto-Backup Save Files" 'Documents\GTA San Andreas User Files\Backups' \
        "Settings > Apps" "Uninstall.exe" "Your saves and the Backups folder are kept"; do
        grep -qF "$word" "$readme" || fail "README.txt does not say '$word'"
    done
    for word in apt Debian Proton Lutris cmake ctest build.sh mingw; do
        ! grep -qiw "$word" "$readme" || fail "README.txt speaks of '$word', which is for developers"
    done
    [ "$(wc -l <"$readme")" -le 60 ] || fail "README.txt is $(wc -l <"$readme") lines long"
}

# The installer's question boxes are titled "Brimvale Setup", its pages "Brimvale Setup " (with a
# space). A key pressed as a window comes up can be lost: these press again until it has acted.

# Presses key $2 on the box titled $1 until the box has gone; false when it stays.
press_until_gone() {
    local tries box
    for tries in 1 2 3 4 5 6 7 8 9 10; do
        box=$(window "^$1\$")
        [ -n "$box" ] || return 0
        xdotool windowfocus --sync "$box" 2>/dev/null
        xdotool key "$2"
        sleep 1
    done
    [ -z "$(window "^$1\$")" ]
}

# Cancels the installer $1 (a process of this shell) on its page, answering Yes to leaving;
# false when it does not end.
cancel_installer() {
    local tries page
    for tries in 1 2 3 4 5 6 7 8 9 10; do
        kill -0 "$1" 2>/dev/null || break
        if [ -n "$(window '^Brimvale Setup$')" ]; then
            press_until_gone "Brimvale Setup" Return
        elif page=$(window '^Brimvale Setup $') && [ -n "$page" ]; then
            xdotool windowfocus --sync "$page" 2>/dev/null
            xdotool key Escape
            wait_for 5 window '^Brimvale Setup$'
        else
            sleep 1
        fi
    done
    ended 30 "$1"
}

# 1. The installer itself, and the page it opens on: the folder, not a licence (which would be
#    "Brimvale Setup: License Agreement").
check_resources "$setup" "the installer"
wine "$setup" >>"$log" 2>&1 &
asking=$!
started+=("$asking")
# The installer's first window, in a new prefix: once, in a full run of the checks, it was not
# there within 60 s, though it was at once on its own. The wait is generous; it ends as soon as
# the window is there.
if wait_for 120 timeout 30 wine "$window_texts" "Brimvale Setup"; then
    sleep 1
    first_page=$(timeout 30 wine "$window_texts" "Brimvale Setup" 2>>"$log" | tr -d '\r')
    grep -qx "Choose Install Location" <<<"$first_page" ||
        fail "the installer does not open on the folder page; it shows: $(tr '\n' '|' <<<"$first_page")"
    ! grep -qiE "licen[cs]e|I Agree" <<<"$first_page" ||
        fail "the installer opens on a licence page: $(tr '\n' '|' <<<"$first_page")"
else
    fail "the installer showed no window"
fi
cancel_installer "$asking" || fail "the installer did not end when cancelled"
[ ! -e "$install_dir" ] || fail "the cancelled installer left $install_dir"

# 2. A silent install.
run 120 "$setup" /S
status=$?
[ $status -eq 0 ] || fail "the silent install ended with status $status"
check_installed_files "after the install"
check_texts
check_resources "$install_dir/Uninstall.exe" "the uninstaller"
check_shortcut "$start_menu_shortcut"
[ ! -e "$desktop_shortcut" ] || fail "a desktop shortcut was made though none was asked for"

[ "$(registry "$entry" DisplayName)" = Brimvale ] ||
    fail "the entry's DisplayName is '$(registry "$entry" DisplayName)'"
[ "$(registry "$entry" DisplayVersion)" = "$version" ] ||
    fail "the entry's DisplayVersion is '$(registry "$entry" DisplayVersion)', not '$version'"
[ "$(registry "$entry" Publisher)" = "Quenlyn's Lab" ] ||
    fail "the entry's Publisher is '$(registry "$entry" Publisher)'"
[ "$(registry "$entry" DisplayIcon)" = "$install_windows\\brimvale.exe,0" ] ||
    fail "the entry's DisplayIcon is '$(registry "$entry" DisplayIcon)'"
[ "$(registry "$entry" InstallLocation)" = "$install_windows" ] ||
    fail "the entry's InstallLocation is '$(registry "$entry" InstallLocation)'"
[ "$(registry "$entry" UninstallString)" = "\"$install_windows\\Uninstall.exe\"" ] ||
    fail "the entry's UninstallString is '$(registry "$entry" UninstallString)'"
quiet_uninstall=$(registry "$entry" QuietUninstallString)
[ "$quiet_uninstall" = "\"$install_windows\\Uninstall.exe\" /S _?=$install_windows" ] ||
    fail "the entry's QuietUninstallString is '$quiet_uninstall'"
# The size in KiB, as Settings > Apps shows it: the installed files' (within a little rounding).
size=$(registry "$entry" EstimatedSize)
expected=$(find "$install_dir" -type f -printf '%s\n' | awk '{ s += $1 } END { print int(s / 1024) }')
if [[ $size =~ ^0x[0-9a-f]+$ ]]; then
    size=$((size))
    [ $((size - expected)) -le 8 ] && [ $((expected - size)) -le 8 ] ||
        fail "the entry's EstimatedSize is $size KiB, the files take $expected KiB"
else
    fail "the entry has no EstimatedSize"
fi
! registry_key_exists 'HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\Brimvale' ||
    fail "the install wrote an entry for all users (HKLM)"
! registry_key_exists "$settings" || fail "the install wrote into the program's settings key"

# 3. The installed program: it answers, and at its first start finds the user files, which have a
#    save and a Backups folder by now.
[ "$(timeout 60 wine "$install_windows\\brimvale.exe" --version 2>>"$log" | tr -d '\r')" = \
    "Brimvale $version" ] || fail "the installed program does not answer --version"
mkdir -p "$user_files/Backups/2026-01-02_03-04-05"
head -c 202752 /dev/urandom >"$user_files/GTASAsf1.b"
head -c 202752 /dev/urandom >"$user_files/Backups/2026-01-02_03-04-05/GTASAsf1.b"
printf 'not a save' >"$user_files/Backups/2026-01-02_03-04-05/notes.txt"
user_files_before=$(tree_of "$user_files")

wine "$install_windows\\brimvale.exe" >>"$log" 2>&1 &
program=$!
started+=("$program")
answer "Hello!" || fail "no \"Hello!\" greeting answered"
answer "First steps:" || fail "no \"First steps:\" greeting answered"
wait_for 30 window "^Quenlyn's Brimvale\$" || fail "no main window"
main=$(window "^Quenlyn's Brimvale\$")

# While it runs, the installer and the uninstaller ask for it to be closed; silent, they end
# with status 2 and change nothing: the uninstaller as Settings > Apps runs it quietly, by the
# entry's own command.
files_before=$(tree_of "$install_dir")
run 120 "$setup" /S
status=$?
[ $status -eq 2 ] || fail "installing over a running Brimvale ended with status $status, not 2"
run_command_line 120 "$quiet_uninstall"
status=$?
[ $status -eq 2 ] ||
    fail "the quiet uninstall command of a running Brimvale ended with status $status, not 2"

# Not silent, the uninstaller asks: Retry while the program still runs asks again, and Cancel
# ends it with status 2.
box_title="^Brimvale Uninstall\$"
wine "$install_windows\\Uninstall.exe" "_?=$install_windows" >>"$log" 2>&1 &
asking=$!
started+=("$asking")
if wait_for 60 window "$box_title"; then
    box=$(window "$box_title")
    xdotool windowfocus --sync "$box" 2>/dev/null
    xdotool key Return
    if wait_for 30 bash -c "xdotool search --name '$box_title' | grep -vqx '$box'"; then
        box=$(xdotool search --name "$box_title" 2>/dev/null | grep -vx "$box" | head -1)
        xdotool windowfocus --sync "$box" 2>/dev/null
        xdotool key Escape
    else
        fail "Retry while the program runs did not ask again"
    fi
else
    fail "the uninstaller did not ask for the program to be closed"
fi
if ended 60 "$asking"; then
    [ $status -eq 2 ] || fail "the uninstaller ended with status $status after Cancel, not 2"
else
    fail "the uninstaller did not end after Cancel"
fi
[ "$(tree_of "$install_dir")" = "$files_before" ] ||
    fail "the install folder changed while the program ran"
registry_key_exists "$entry" || fail "the entry was removed while the program ran"
kill -0 "$program" 2>/dev/null || fail "the program did not keep running"

# The quit button (in the window's top right corner) closes it; its settings are then in the
# registry.
eval "$(xdotool getwindowgeometry --shell "$main")"
xdotool mousemove --window "$main" $((WIDTH - 20)) 19 click 1
if ended 30 "$program"; then
    [ $status -eq 0 ] || fail "the program ended with status $status"
else
    fail "the program did not close"
fi
[ "$(registry "$settings" FirstRun)" = 0x0 ] || fail "the program wrote no settings"
case "$(registry "$settings" GTAUserFolder)" in
'C:\users\'*'\Documents\GTA San Andreas User Files') ;;
*) fail "the user-files folder was not found: '$(registry "$settings" GTAUserFolder)'" ;;
esac
settings_before=$(registry_key "$settings")

# 4. Installing again over it keeps the settings; the desktop shortcut follows the choice the
#    last install recorded. A mutex of the program's name that another user made meanwhile
#    (anyone in the session may make one first) is no running Brimvale.
wine "$fake_game" squat "BrimvaleInstance${login}_Guard" 'C:\squatting.txt' >>"$log" 2>&1 &
squatter=$!
started+=("$squatter")
wait_for 30 bash -c "[ -s '$drive_c/squatting.txt' ]" || fail "the other user's mutex was not made"
timeout 60 wine reg add "$entry" /v DesktopShortcut /t REG_DWORD /d 1 /f >>"$log" 2>&1
run 120 "$setup" /S
status=$?
[ $status -eq 0 ] || fail "installing again ended with status $status"
kill "$squatter" 2>/dev/null
[ "$(registry_key "$settings")" = "$settings_before" ] || fail "installing again changed the settings"
check_installed_files "after installing again"
check_shortcut "$start_menu_shortcut"
check_shortcut "$desktop_shortcut"
[ "$(registry "$entry" DisplayVersion)" = "$version" ] || fail "the entry is gone after installing again"

# An older version over a newer one (the entry says a newer one is installed): silent, it is
# refused with status 2; asking, No is the answer Return gives, with the same end; nothing
# changes either way; Yes goes on to the pages.
newer="$(( ${version%%.*} + 1 )).0.0"
timeout 60 wine reg add "$entry" /v DisplayVersion /t REG_SZ /d "$newer" /f >>"$log" 2>&1
files_before=$(tree_of "$install_dir")
entry_before=$(registry_key "$entry")
run 120 "$setup" /S
status=$?
[ $status -eq 2 ] || fail "a silent install of $version over $newer ended with status $status, not 2"
wine "$setup" >>"$log" 2>&1 &
asking=$!
started+=("$asking")
if wait_for 60 window '^Brimvale Setup$'; then
    press_until_gone "Brimvale Setup" Return || fail "No did not answer the question"
else
    fail "installing $version over $newer did not ask"
fi
if ended 30 "$asking"; then
    [ $status -eq 2 ] || fail "installing $version over $newer ended with status $status after No"
else
    fail "the installer did not end after No"
fi
# Yes goes on to the installer's pages (cancelled there).
wine "$setup" >>"$log" 2>&1 &
asking=$!
started+=("$asking")
if wait_for 60 window '^Brimvale Setup$'; then
    press_until_gone "Brimvale Setup" y || fail "Yes did not answer the question"
    wait_for 30 bash -c "timeout 30 wine '$window_texts' 'Brimvale Setup' | grep -q 'Choose Install Location'" ||
        fail "Yes to the older version did not go on to the folder page"
else
    fail "installing $version over $newer did not ask, the second time"
fi
cancel_installer "$asking" || fail "the installer did not end when cancelled after Yes"
[ "$(tree_of "$install_dir")" = "$files_before" ] ||
    fail "installing an older version over a newer one changed the install folder"
[ "$(registry_key "$entry")" = "$entry_before" ] ||
    fail "installing an older version over a newer one changed the entry"
timeout 60 wine reg add "$entry" /v DisplayVersion /t REG_SZ /d "$version" /f >>"$log" 2>&1

# 5. Uninstalling silently as Settings > Apps would, by the entry's own command: it ends with
#    status 0 once all is gone but its own file.
run_command_line 120 "$quiet_uninstall"
status=$?
[ $status -eq 0 ] || fail "the quiet uninstall command ended with status $status"
# The uninstaller's own file, which it cannot delete while it runs, and then the folder go a
# moment after it, by a copy of it that waits for its end.
wait_for 30 bash -c "[ ! -e '$install_dir' ]"
wait_for 60 no_programs_running || fail "programs still run after the uninstaller: $(programs_running)"
[ ! -e "$install_dir" ] || fail "the install folder is left: $(ls -A "$install_dir" | tr '\n' ' ')"
[ ! -e "$start_menu_shortcut" ] || fail "the Start menu shortcut is left"
[ ! -e "$desktop_shortcut" ] || fail "the desktop shortcut is left"
! registry_key_exists "$entry" || fail "the entry in Settings > Apps is left"
! registry_key_exists "$settings" || fail "the settings are left in the registry"
[ "$(tree_of "$user_files")" = "$user_files_before" ] ||
    fail "the user files (the save and Backups) changed"

if [ $failures -ne 0 ]; then
    echo "--- Wine's output:"
    tail -40 "$log"
    exit 1
fi
echo "The Windows installer passed: installed, installed again, uninstalled"
