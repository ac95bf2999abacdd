#!/usr/bin/env bash
# Builds the benchmarks and runs one of them (under Xvfb when a window is needed and there is no
# display).
#   bench/startup | bench/stalls [--cold] [count...] | bench/second-copy [count] | bench/identify | bench/backups-list | bench/idle-tick [seconds]
#   | bench/rclone-put [count]
#   | bench/wrap [runs] [seconds]
# bench/idle-tick then runs the Windows build's under Wine too, where build-windows/ is configured
# (./build.sh windows).
set -euo pipefail
top="$(cd "$(dirname "$0")/.." && pwd)"
cmake -S "$top" -B "$top/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$top/build" -j"$(nproc)" \
    --target brimvale_bench brimvale_bench_core brimvale_bench_identify brimvale_bench_rclone \
    >/dev/null
name="$1"
shift
case "$name" in
identify) exec "$top/build/bench/brimvale_bench_identify" ;;
rclone-put) exec "$top/build/bench/brimvale_bench_rclone" "$@" ;;
wrap)
    cmake --build "$top/build" -j"$(nproc)" --target brimvale_bench_wrap >/dev/null
    exec "$top/build/bench/brimvale_bench_wrap" "$@"
    ;;
backups-list) exec "$top/build/bench/brimvale_bench_core" "$name" "$@" ;;
idle-tick)
    echo "Linux build:"
    "$top/build/bench/brimvale_bench_core" "$name" "$@"
    if [ ! -f "$top/build-windows/CMakeCache.txt" ]; then
        echo "Windows build: not measured (build it first: ./build.sh windows)"
        exit 0
    fi
    cmake --build "$top/build-windows" -j"$(nproc)" --target brimvale_bench_core >/dev/null
    echo "Windows build, under Wine:"
    exec "$top/build.sh" windows-env "$top/bench/under-wine.sh" \
        "$top/build-windows/bench/brimvale_bench_core.exe" "$name" "$@"
    ;;
esac
if [ -n "${DISPLAY:-}" ]; then
    exec "$top/build/bench/brimvale_bench" "$name" "$@" 2>/dev/null
fi
exec xvfb-run -a -s "-screen 0 1024x768x24" "$top/build/bench/brimvale_bench" "$name" "$@" 2>/dev/null
