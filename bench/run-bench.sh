#!/usr/bin/env bash
# Builds the benchmarks and runs one of them (under Xvfb when there is no display).
#   bench/startup | bench/identify | bench/backups-list | bench/idle-tick [seconds]
set -euo pipefail
top="$(cd "$(dirname "$0")/.." && pwd)"
cmake -S "$top" -B "$top/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$top/build" -j"$(nproc)" --target brimvale_bench brimvale_bench_identify >/dev/null
name="$1"
shift
if [ "$name" = identify ]; then
    exec "$top/build/bench/brimvale_bench_identify"
fi
if [ -n "${DISPLAY:-}" ]; then
    exec "$top/build/bench/brimvale_bench" "$name" "$@" 2>/dev/null
fi
exec xvfb-run -a -s "-screen 0 1024x768x24" "$top/build/bench/brimvale_bench" "$name" "$@" 2>/dev/null
