#!/bin/sh
# The folder where the sanitizers of a build folder's tests write their reports (every program
# that a test runs, the test programs, the real program and the game's holder among them):
#   reports.sh clear FOLDER   empty it before the tests (writable by anyone: a test runs a step
#                             as the user nobody)
#   reports.sh check FOLDER   after them: prints the reports, and fails if there is one
set -eu
folder=$2
case $1 in
clear)
    rm -rf "$folder"
    mkdir -p "$folder"
    chmod 1777 "$folder"
    ;;
check)
    # The first few whole; of the rest (a fault in a program that many tests start) the line
    # that says what it was.
    found=0
    for report in "$folder"/*; do
        [ -e "$report" ] || continue
        found=$((found + 1))
        echo "== $report"
        if [ "$found" -le 10 ]; then
            cat "$report"
        else
            grep -m1 -E 'ERROR:|WARNING:|runtime error' "$report" || true
        fi
    done
    if [ "$found" -ne 0 ]; then
        echo "$found sanitizer report(s) in $folder"
        exit 1
    fi
    echo "No sanitizer reports in $folder"
    ;;
*)
    echo "usage: $0 clear|check FOLDER" >&2
    exit 2
    ;;
esac
