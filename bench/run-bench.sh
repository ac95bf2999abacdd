#!/usr/bin/env bash
# Builds the benchmarks and runs one of them (under Xvfb when a window is needed and there is no
# display).
#   bench/startup | bench/stalls [--cold] [count...] | bench/identify | bench/backups-list | bench/idle-tick [seconds]
set -euo pipefail
top="$(cd "$(dirname "$0")/.." && pwd)"
cmake -S "$top" -B "$top/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$top/build" -j"$(nproc)" \
    --target brimvale_bench brimvale_bench_core brimvale_bench_identify >/dev/null
name="$1"
shift
case "$name" in
identify) exec "$top/build/bench/brimvale_bench_identify" ;;
backups-list | idle-tick) exec "$top/build/bench/brimvale_bench_core" "$name" "$@" ;;
esac
if [ -n "${DISPLAY:-}" ]; then
    exec "$top/build/bench/brimvale_bench" "$name" "$@" 2>/dev/null
fi
exec xvfb-run -a -s "-screen 0 1024x768x24" "$top/build/bench/brimvale_bench" "$name" "$@" 2>/dev/null
