#!/usr/bin/env bash
# Brimvale's two set-up commands on a fresh Debian 12 machine:
#   ./build.sh run      install what is missing, build, and start Brimvale
#   ./build.sh test     install what is missing, build, check the install tree and the .deb,
#                       and run every test (under Xvfb when there is no display), the Windows
#                       program's through Wine too
# and one more:
#   ./build.sh windows  build the Windows program, build-windows/brimvale.exe, and its zip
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

windows_packages=(g++-mingw-w64-x86-64-posix cmake ninja-build wine wine64 zip xvfb xauth xdotool
                  libgtest-dev googletest)
cache="${XDG_CACHE_HOME:-$HOME/.cache}/brimvale"
shared_toolchains="$(cd .. && pwd)/shared/toolchains"

# The toolkit (or GoogleTest) for mingw, as a prefix: $1 the variable that may name one (a
# folder or a .tar.gz), $2 the archive's name in the shared toolchains, $3 its top folder.
windows_dependency() {
    local given="${!1:-}" archive="$shared_toolchains/$2"
    if [ -n "$given" ] && [ -d "$given" ]; then
        echo "$given"
        return
    fi
    if [ -z "$given" ] && [ -f "$archive" ]; then
        given="$archive"
    fi
    if [ -n "$given" ]; then
        local stamp="$cache/$(basename "$given").unpacked"
        if [ ! -f "$stamp" ]; then
            rm -rf "${cache:?}/$3"
            mkdir -p "$cache"
            tar xzf "$given" -C "$cache"
            touch "$stamp"
        fi
        echo "$cache/$3"
        return
    fi
    return 1
}

windows_wx() {
    windows_dependency BRIMVALE_WX_MINGW wx-3.2.8-mingw-w64-x86_64-posix.tar.gz wx-mingw && return
    # Built once from the release archive, as the prebuilt one was.
    local prefix="$cache/wx-mingw-built"
    if [ ! -f "$prefix/lib/cmake/wxWidgets/wxWidgetsConfig.cmake" ]; then
        local source="${BRIMVALE_WX_SOURCE:-}"
        [ -z "$source" ] && [ -f "$shared_toolchains/wxWidgets-3.2.8-src.tar.gz" ] &&
            source="$shared_toolchains/wxWidgets-3.2.8-src.tar.gz"
        if [ -z "$source" ]; then
            source="$cache/wxWidgets-3.2.8.tar.bz2"
            [ -f "$source" ] || curl -fL -o "$source" \
                https://github.com/wxWidgets/wxWidgets/releases/download/v3.2.8/wxWidgets-3.2.8.tar.bz2
        fi
        scripts/build-windows-deps.sh wx "$source" "$prefix" >&2
    fi
    echo "$prefix"
}

windows_gtest() {
    windows_dependency BRIMVALE_GTEST_MINGW googletest-1.12.1-mingw-w64-x86_64-posix.tar.gz \
        gtest-mingw && return
    local prefix="$cache/gtest-mingw-built"
    [ -f "$prefix/lib/cmake/GTest/GTestConfig.cmake" ] ||
        scripts/build-windows-deps.sh gtest "$prefix" >&2
    echo "$prefix"
}

build_windows() {
    scripts/install-missing.sh "${windows_packages[@]}"
    local wx gtest
    wx=$(windows_wx)
    gtest=$(windows_gtest)
    cmake -S . -B build-windows -G Ninja -DCMAKE_BUILD_TYPE=Release \
        -DCMAKE_TOOLCHAIN_FILE="$PWD/cmake/mingw-w64-x86_64.cmake" \
        -DwxWidgets_DIR="$wx/lib/cmake/wxWidgets" -DGTest_DIR="$gtest/lib/cmake/GTest" \
        -DCMAKE_CROSSCOMPILING_EMULATOR="$PWD/scripts/wine-run" >/dev/null
    cmake --build build-windows -j"$(nproc)"
    # What a player downloads: the program, how to use it, and the terms.
    local version zip
    version=$(sed -n 's/^project(Brimvale VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
    zip="build-windows/Brimvale-$version-win64.zip"
    rm -f "$zip"
    local staging
    staging=$(mktemp -d)
    cp build-windows/brimvale.exe README.md "$staging/"
    cp packaging/copyright "$staging/LICENSE.txt"
    (cd "$staging" && zip -q -X "$OLDPWD/$zip" brimvale.exe README.md LICENSE.txt)
    rm -rf "$staging"
    echo "Built build-windows/brimvale.exe and $zip"
}

# The Windows tests in a Wine prefix of their own, made for this run and removed after it.
test_windows() {
    local prefix
    prefix=$(mktemp -d)
    # A home of its own too: the prefix's Documents folder leads into it.
    mkdir -p "$prefix/home"
    export HOME="$prefix/home" WINEPREFIX="$prefix/wine" WINEDEBUG=-all \
        WINEDLLOVERRIDES="mscoree,mshtml="
    wine wineboot -i >/dev/null 2>&1
    # Without a window manager every window that closes would otherwise wait two seconds.
    wine reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /t REG_SZ /d N /f >/dev/null 2>&1
    # One lasting wine server, started apart from ctest's pipes, which its helpers would hold.
    wineserver -p
    wine cmd /c exit 0 </dev/null >/dev/null 2>&1
    local status=0
    ctest --test-dir build-windows --output-on-failure || status=$?
    wineserver -k || true
    rm -rf "$prefix"
    return $status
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
    build_windows
    if [ -n "${DISPLAY:-}" ]; then
        ctest --test-dir build --output-on-failure
        test_windows
    else
        xvfb-run -a -s "-screen 0 1024x768x24" ctest --test-dir build --output-on-failure
        xvfb-run -a -s "-screen 0 1024x768x24" "$0" windows-tests
    fi
    ;;
windows)
    build_windows
    ;;
windows-tests)
    # Inside the display the tests were given.
    test_windows
    ;;
*)
    echo "usage: $0 run | test | windows" >&2
    exit 2
    ;;
esac
