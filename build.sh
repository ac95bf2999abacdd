#!/usr/bin/env bash
# Brimvale's two set-up commands on a fresh Debian 12 machine:
#   ./build.sh run    install what is missing, build, and start Brimvale
#   ./build.sh test   install what is missing, build, check the install tree and the .deb,
#                     and run every test (under Xvfb when there is no display)
set -euo pipefail
cd "$(dirname "$0")"

packages=(build-essential cmake pkg-config libwxgtk3.2-dev libgtk-3-dev libgtest-dev googletest xvfb
          xauth xdotool e2fsprogs util-linux procps)

install_missing() {
    scripts/install-missing.sh "${packages[@]}"
}

build() {
    cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
    cmake --build build -j"$(nproc)"
}

case "${1:-}" in
run)
    install_missing
    build
    exec ./build/brimvale "${@:2}"
    ;;
test)
    install_missing
    build
    # What installs and the Debian package, checked by the desktop's own validators and lintian.
    packaging/check-package.sh "$PWD/build-package"
    if [ -n "${DISPLAY:-}" ]; then
        ctest --test-dir build --output-on-failure
    else
        xvfb-run -a -s "-screen 0 1024x768x24" ctest --test-dir build --output-on-failure
    fi
    ;;
*)
    echo "usage: $0 run | test" >&2
    exit 2
    ;;
esac
