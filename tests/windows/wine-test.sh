# What the Wine tests share, sourced by each after it has set WINEPREFIX to its own prefix.

failures=0

fail() {
    echo "FAILED: $*"
    failures=$((failures + 1))
}

# This run's Windows processes, "pid name" a line (only those named $1 when given): those whose
# environment holds this run's own WINEPREFIX. A process of the same name elsewhere (a player's
# game or program, another run of the tests) is never counted nor touched.
ours() {
    local dir name stat variable
    local -a environment
    for dir in /proc/[0-9]*; do
        # (The shell's own reads, no program started for each process: there may be many.)
        read -r name 2>/dev/null <"$dir/comm" || continue
        [[ $name == *.exe ]] || continue
        [ $# -eq 0 ] || [ "$name" = "$1" ] || continue
        read -r stat 2>/dev/null <"$dir/stat" || continue
        stat=${stat##*) }
        [ "${stat%% *}" != Z ] || continue
        mapfile -d '' -t environment 2>/dev/null <"$dir/environ" || continue
        for variable in "${environment[@]}"; do
            if [ "$variable" = "WINEPREFIX=$WINEPREFIX" ]; then
                echo "${dir#/proc/} $name"
                break
            fi
        done
    done 2>/dev/null
}

# Value $2 of key $1, as `reg query` prints it (its errors go to $log).
registry() {
    timeout 60 wine reg query "$1" /v "$2" 2>>"$log" | tr -d '\r' | sed -n "s/^ *$2 *REG_[A-Z_]* *//p"
}

# The end of a run: the work folder $2 goes, and when any of the process ids $1 (space-separated)
# is still there, they are ended and the run fails.
leave_nothing() {
    local left=$1 work=$2
    if [ -n "$left" ]; then
        echo "FAILED: processes left running: $left"
        kill -9 $left 2>/dev/null
    fi
    rm -rf "$work"
    [ -z "$left" ] || exit 1
}

# Waits up to $1 seconds for the command after it to succeed.
wait_for() {
    local seconds=$1
    shift
    local end=$((SECONDS + seconds))
    until "$@" >/dev/null 2>&1; do
        [ $SECONDS -ge $end ] && return 1
        sleep 0.2
    done
}

window() {
    xdotool search --name "$1" 2>/dev/null | head -1
}

# The middle of window $1 on the screen, "x y".
middle_of() {
    eval "$(xdotool getwindowgeometry --shell "$1" 2>/dev/null)"
    echo "$((X + WIDTH / 2)) $((Y + HEIGHT / 2))"
}

# The box titled $1 has come up in the middle of the window titled $2 (within 4 pixels, which
# rounding and the frame take); false, saying where it is, when not.
centred_on() {
    local box owner
    wait_for 60 window "^$1\$" || return 1
    sleep 0.5
    box=$(window "^$1\$")
    owner=$(window "^$2\$")
    [ -n "$owner" ] || { echo "no window '$2'"; return 1; }
    read -r bx by < <(middle_of "$box")
    read -r ox oy < <(middle_of "$owner")
    if [ $((bx - ox)) -gt 4 ] || [ $((ox - bx)) -gt 4 ] || [ $((by - oy)) -gt 4 ] ||
        [ $((oy - by)) -gt 4 ]; then
        echo "'$1' has its middle at $bx,$by, '$2' at $ox,$oy"
        return 1
    fi
}

# Answers the box titled $1 with its default button; false when none comes.
answer() {
    local box
    wait_for 60 window "^$1\$" || return 1
    box=$(window "^$1\$")
    xdotool windowfocus --sync "$box" 2>/dev/null
    xdotool key Return
    wait_for 10 bash -c "! xdotool search --name '^$1\$'"
}

# Waits up to $1 seconds for this shell's background process $2 to end, and reaps it; its exit
# status is then in `status`. False when it did not end.
ended() {
    wait_for "$1" bash -c "! kill -0 $2" || return 1
    wait "$2"
    status=$?
}
