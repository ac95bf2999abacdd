#!/usr/bin/env bash
# Runs the Windows build's benchmark under Wine, in the prefix the caller made for it
# (./build.sh windows-env), with what it needs from the Unix side:
# - where the prefix's Wine server keeps its processor time (BRIMVALE_BENCH_SERVER_STAT,
#   BRIMVALE_BENCH_CLOCK_TICKS): the server does the waiting and keeps the handles of every
#   Windows program there, so what a wait costs is partly its time;
# - the backups for the look for outside changes, 20,000 and 100,000, made here
#   (BRIMVALE_BENCH_BACKUPS: the user folder of each count is that folder's "<count>"). Under
#   Wine every new name costs a case-blind search of its whole folder, and the program making
#   100,000 backup folders in one took longer than 15 minutes.
#   bench/under-wine.sh PROGRAM.exe [ARGUMENTS...]
set -euo pipefail
: "${WINEPREFIX:?run it through ./build.sh windows-env}"
# The prefix's server is the process of Wine's server program that has this prefix in its
# environment (never one found by its name alone: other prefixes have servers of their own).
server=""
for proc in /proc/[0-9]*; do
    program=$(readlink "$proc/exe" 2>/dev/null) || continue
    case "$program" in
    */wineserver | */wineserver32 | */wineserver64) ;;
    *) continue ;;
    esac
    if tr '\0' '\n' <"$proc/environ" 2>/dev/null | grep -qxF "WINEPREFIX=$WINEPREFIX"; then
        server=${proc#/proc/}
        break
    fi
done
if [ -n "$server" ]; then
    export BRIMVALE_BENCH_SERVER_STAT="Z:\\proc\\$server\\stat"
    BRIMVALE_BENCH_CLOCK_TICKS=$(getconf CLK_TCK)
    export BRIMVALE_BENCH_CLOCK_TICKS
else
    echo "(the prefix's Wine server was not found: its time is not measured)"
fi

# The backups as the benchmark makes them itself: a folder named by a stamp of local time 61 s
# after the one before, each with one slot's small copy.
backups=$(mktemp -d)
trap 'rm -rf "$backups"' EXIT
python3 - "$backups" <<'PYTHON'
import os, sys, time
for count in (20000, 100000):
    folder = os.path.join(sys.argv[1], str(count), "Backups")
    os.makedirs(folder)
    for i in range(count):
        t = time.localtime(1600000000 + 61 * i)
        stamp = "%d-%d-%d_%02d-%02d-%02d" % (t.tm_year, t.tm_mon, t.tm_mday, t.tm_hour,
                                             t.tm_min, t.tm_sec)
        os.mkdir(os.path.join(folder, stamp))
        with open(os.path.join(folder, stamp, "GTASAsf%d.b" % (1 + i % 8)), "wb") as copy:
            copy.write(b"save")
PYTHON
export BRIMVALE_BENCH_BACKUPS="Z:${backups//\//\\}"
wine "$@"
