#!/usr/bin/env bash
# Brimvale's two set-up commands on a fresh Debian 12 machine:
#   ./build.sh run      install what is missing, build the program (only), and start it
#   ./build.sh test     install what is missing, build, check the install tree and the .deb,
#                       and run every test (under Xvfb when there is no display), the Linux
#                       ones again with AddressSanitizer and UndefinedBehaviorSanitizer and the
#                       core's with ThreadSanitizer, the Windows program's through Wine too;
#                       every part runs, and the last line sums them up ("N passed, N failed")
# and one more:
#   ./build.sh windows  build the Windows program, build-windows/brimvale.exe, its zip and its
#                       installer
#   ./build.sh windows-env COMMAND...
#                       run COMMAND in a Wine prefix and home made for it and removed after it:
#                       the Windows tests alone are
#                       xvfb-run -a -s "-screen 0 1920x1080x24" ./build.sh windows-env ctest --test-dir build-windows
set -euo pipefail
cd "$(dirname "$0")"

# What the program needs to build; the tests need more.
program_packages=(build-essential cmake ninja-build pkg-config libwxgtk3.2-dev libgtk-3-dev
                  libglib2.0-dev libyaml-cpp-dev nlohmann-json3-dev)
test_packages=(libgtest-dev googletest xvfb xauth xdotool e2fsprogs util-linux procps rclone
               dosfstools fusefat)
# The runtimes of gcc's sanitizers, for the tests' builds with them (g++ brings them already).
sanitizer_packages=(libasan8 libubsan1 libtsan2)

# Configures build folder $1 with the options after it: a new folder with Ninja, which compiles
# the files of all targets side by side (make waits for each library's files before the next's);
# one made before keeps the generator it was made with.
configure() {
    local folder=$1 generator=()
    shift
    [ -f "$folder/CMakeCache.txt" ] || generator=(-G Ninja)
    cmake -S . -B "$folder" "${generator[@]}" -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@" >/dev/null
}

# The program alone, in a build folder of its own: what `run` needs, and no more. (The tests'
# folder, build/, is only ever configured with the tests, so that a rebuild there always
# rebuilds the test programs too.)
build_program() {
    scripts/install-missing.sh "${program_packages[@]}"
    configure build-run -DBRIMVALE_TESTS=OFF
    cmake --build build-run -j"$(nproc)" --target brimvale
}

build() {
    scripts/install-missing.sh "${program_packages[@]}" "${test_packages[@]}" \
        "${sanitizer_packages[@]}"
    configure build -DBRIMVALE_TESTS=ON
    cmake --build build -j"$(nproc)"
}

# The tests again in build folders of their own with gcc's sanitizers (every program there,
# the game's holder and the program the app tests start included; tests/sanitizers/ holds their
# options and the suppressions for the system's libraries): the whole Linux set with
# AddressSanitizer and UndefinedBehaviorSanitizer, and the core's with ThreadSanitizer.
build_asan() {
    configure build-asan -DBRIMVALE_TESTS=ON -DBRIMVALE_SANITIZE=address,undefined
    cmake --build build-asan -j"$(nproc)" --target brimvale_unit_tests brimvale_gui_tests \
        brimvale_app_tests
}
build_tsan() {
    configure build-tsan -DBRIMVALE_TESTS=ON -DBRIMVALE_SANITIZE=thread
    cmake --build build-tsan -j"$(nproc)" --target brimvale_unit_tests
}

# curl and bzip2 fetch and unpack the toolkit's sources when no prebuilt one is at hand; nsis
# makes the installer; python3 reads the installer's resources in its test.
windows_packages=(g++-mingw-w64-x86-64-posix cmake ninja-build wine wine64 nsis xvfb xauth xdotool
                  libgtest-dev googletest curl bzip2 python3)
# The version the packages carry, as the project gives it.
version=$(sed -n 's/^project(Brimvale VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
cache="${XDG_CACHE_HOME:-$HOME/.cache}/brimvale"

# The shared toolchains beside the project, or beside a folder above it; empty when none.
shared_toolchains=""
for dir in "$(dirname "$PWD")" "$(dirname "$(dirname "$PWD")")" "$(dirname "$(dirname "$(dirname "$PWD")")")"; do
    if [ -d "$dir/shared/toolchains" ]; then
        shared_toolchains="$dir/shared/toolchains"
        break
    fi
done

# Unpacks the prebuilt archive $1 (top folder $2) into the cache once; prints where it is.
unpacked() {
    local stamp="$cache/$(basename "$1").unpacked"
    if [ ! -f "$stamp" ]; then
        rm -rf "${cache:?}/$2"
        mkdir -p "$cache"
        tar xzf "$1" -C "$cache" && touch "$stamp" || return 1
    fi
    echo "$cache/$2"
}

# A prebuilt prefix, when there is one: $1 (a folder or a .tar.gz, from the variable the caller
# names), else the shared archive $2; $3 the archive's top folder. Status 2 when neither is there.
prebuilt() {
    if [ -n "$1" ]; then
        if [ -d "$1" ]; then echo "$1"; else unpacked "$1" "$3"; fi
        return
    fi
    [ -f "$shared_toolchains/$2" ] || return 2
    unpacked "$shared_toolchains/$2" "$3"
}

# The static toolkit for mingw, as a prefix: $BRIMVALE_WX_MINGW (a folder or a .tar.gz), else
# the shared prebuilt one, else built once from the release archive ($BRIMVALE_WX_SOURCE, the
# shared one, or downloaded) with the same options. Status 3 when there is nothing to build it
# from here; 1 when something failed.
windows_wx() {
    local status=0
    prebuilt "${BRIMVALE_WX_MINGW:-}" wx-3.2.8-mingw-w64-x86_64-posix.tar.gz wx-mingw || status=$?
    [ $status -eq 2 ] || return $status
    local prefix="$cache/wx-mingw-built"
    if [ ! -f "$prefix/lib/cmake/wxWidgets/wxWidgetsConfig.cmake" ]; then
        local source="${BRIMVALE_WX_SOURCE:-}"
        if [ -z "$source" ] && [ -f "$shared_toolchains/wxWidgets-3.2.8-src.tar.gz" ]; then
            source="$shared_toolchains/wxWidgets-3.2.8-src.tar.gz"
        fi
        if [ -z "$source" ]; then
            source="$cache/wxWidgets-3.2.8.tar.bz2"
            if [ ! -f "$source" ]; then
                mkdir -p "$cache"
                if ! curl -fsSL --max-time 600 -o "$source.part" \
                    https://github.com/wxWidgets/wxWidgets/releases/download/v3.2.8/wxWidgets-3.2.8.tar.bz2; then
                    rm -f "$source.part"
                    return 3
                fi
                mv "$source.part" "$source" || return 1
            fi
        fi
        scripts/build-windows-deps.sh wx "$source" "$prefix" >&2 || return 1
    fi
    echo "$prefix"
}

# GoogleTest for mingw the same way: $BRIMVALE_GTEST_MINGW, the shared prebuilt one, or built
# once from Debian's sources.
windows_gtest() {
    local status=0
    prebuilt "${BRIMVALE_GTEST_MINGW:-}" googletest-1.12.1-mingw-w64-x86_64-posix.tar.gz \
        gtest-mingw || status=$?
    [ $status -eq 2 ] || return $status
    local prefix="$cache/gtest-mingw-built"
    [ -f "$prefix/lib/cmake/GTest/GTestConfig.cmake" ] ||
        scripts/build-windows-deps.sh gtest "$prefix" >&2 || return 1
    echo "$prefix"
}

# Builds the Windows program, its zip and its installer; status 3 when no toolkit for mingw can
# be had here.
build_windows() {
    scripts/install-missing.sh "${windows_packages[@]}"
    local wx gtest status=0
    wx=$(windows_wx) || status=$?
    if [ $status -eq 3 ]; then
        echo "No wxWidgets for mingw here: set BRIMVALE_WX_MINGW (a prefix or its .tar.gz) or" \
            "BRIMVALE_WX_SOURCE (the wxWidgets 3.2.8 release archive)." >&2
        return 3
    fi
    [ $status -eq 0 ] || return 1
    gtest=$(windows_gtest) || return 1
    cmake -S . -B build-windows -G Ninja -DCMAKE_BUILD_TYPE=Release \
        -DCMAKE_TOOLCHAIN_FILE="$PWD/cmake/mingw-w64-x86_64.cmake" \
        -DwxWidgets_DIR="$wx/lib/cmake/wxWidgets" -DGTest_DIR="$gtest/lib/cmake/GTest" \
        -DCMAKE_CROSSCOMPILING_EMULATOR="$PWD/scripts/wine-run" >/dev/null || return 1
    # (Each step says when it failed: this runs where a failure does not end the script.)
    cmake --build build-windows -j"$(nproc)" || return 1
    # What a player downloads: the program, how to use it, and the terms, as a zip and as an
    # installer (packaging/windows/).
    (cd build-windows && cpack -B "$PWD" >/dev/null) || { echo "cpack failed" >&2; return 1; }
    echo "Built build-windows/brimvale.exe, build-windows/Brimvale-$version-win64.zip and" \
        "build-windows/Brimvale-$version-win64-setup.exe"
}

# Runs the command given in a Wine prefix and home of its own, made for this run and removed
# after it; its status is the command's.
in_wine_prefix() {
    local prefix
    prefix=$(mktemp -d)
    # A home of its own too: the prefix's Documents folder leads into it, and what Wine keeps in
    # the desktop's data folder (its trash, which is the Recycle Bin, menu entries) goes there.
    mkdir -p "$prefix/home"
    # No session bus: nothing the tests run starts one of its own (dbus-launch) on the display.
    export HOME="$prefix/home" XDG_DATA_HOME="$prefix/home/.local/share" \
        WINEPREFIX="$prefix/wine" WINEDEBUG=-all \
        WINEDLLOVERRIDES="mscoree,mshtml=" \
        DBUS_SESSION_BUS_ADDRESS=unix:path=/nonexistent/brimvale-tests-no-bus
    wine wineboot -i >/dev/null 2>&1
    # Without a window manager every window that closes would otherwise wait two seconds.
    wine reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /t REG_SZ /d N /f >/dev/null 2>&1
    # One lasting wine server, started apart from ctest's pipes, which its helpers would hold
    # (once the one that set the prefix up has gone).
    wineserver -w
    wineserver -p
    wine cmd /c exit 0 </dev/null >/dev/null 2>&1
    local status=0
    "$@" || status=$?
    # This prefix's server ends what is left in it, and nothing else.
    wineserver -k || true
    rm -rf "$prefix"
    return $status
}

# Runs ctest in build folder $1 (with the command before it, $2..: a display), keeping its
# output in $log_dir; adds its counts to the totals. Status: ctest's.
passed=0
failed=0
log_dir=$(mktemp -d)
trap 'rm -rf "$log_dir"' EXIT
run_ctest() {
    local folder=$1
    shift
    local log="$log_dir/$(basename "$folder").log" status=0
    "$@" ctest --test-dir "$folder" --output-on-failure 2>&1 | tee "$log" || status=$?
    count_ctest "$log"
    return $status
}
# Adds the counts of one ctest log to the totals (a log without its summary line counts as one
# failure: ctest itself did not finish).
count_ctest() {
    local line
    line=$(grep -E 'tests passed, [0-9]+ tests? failed out of [0-9]+' "$1" | tail -1)
    if [ -z "$line" ]; then
        failed=$((failed + 1))
        return
    fi
    local failed_here total
    failed_here=$(sed -E 's/.*tests passed, ([0-9]+) tests? failed out of ([0-9]+).*/\1/' <<<"$line")
    total=$(sed -E 's/.*tests passed, ([0-9]+) tests? failed out of ([0-9]+).*/\2/' <<<"$line")
    passed=$((passed + total - failed_here))
    failed=$((failed + failed_here))
}
# One step that is not a ctest run: $1 its name, then the command. Counted as one test.
step() {
    local name=$1
    shift
    if "$@"; then
        passed=$((passed + 1))
    else
        echo "FAILED: $name"
        failed=$((failed + 1))
    fi
}

# A display for the tests: the one there is, else a virtual one for each run.
display=()
[ -n "${DISPLAY:-}" ] || display=(xvfb-run -a -s "-screen 0 1920x1080x24")

case "${1:-}" in
run)
    build_program
    exec ./build-run/brimvale "${@:2}"
    ;;
test)
    # Every part runs, whatever an earlier one did; one summary of all of them at the end.
    step "the Linux build" build || { echo "$passed passed, $failed failed"; exit 1; }
    # What installs and the Debian package, checked by the desktop's own validators and lintian.
    step "the install tree and the Debian package" packaging/check-package.sh "$PWD/build-package"
    run_ctest build "${display[@]}" || true
    # A sanitizer's report fails its program's test, and the folder's sanitizer_reports test
    # after all others fails for any report of any program the tests ran.
    if step "the Linux build with AddressSanitizer and UndefinedBehaviorSanitizer" build_asan; then
        run_ctest build-asan "${display[@]}" || true
    fi
    if step "the core's build with ThreadSanitizer" build_tsan; then
        run_ctest build-tsan || true
    fi
    windows=0
    build_windows || windows=$?
    notes=""
    case $windows in
    0)
        run_ctest build-windows "${display[@]}" "$0" windows-env || true
        # The installer on a Wine prefix of its own: install, reinstall, uninstall.
        step "the Windows installer and uninstaller" "${display[@]}" tests/windows/installer.sh \
            "build-windows/Brimvale-$version-win64-setup.exe" build-windows/brimvale.exe \
            build-windows/tests/windows/fake_game.exe
        ;;
    3)
        notes="NOT RUN: the Windows build and its tests (no wxWidgets for mingw on this machine)."
        ;;
    *)
        echo "FAILED: the Windows build"
        failed=$((failed + 1))
        ;;
    esac
    [ -z "$notes" ] || echo "$notes"
    echo "$passed passed, $failed failed"
    [ $failed -eq 0 ]
    ;;
windows)
    build_windows || exit $?
    ;;
windows-env)
    # The command after it, in a Wine prefix and home made for this run.
    in_wine_prefix "${@:2}"
    ;;
*)
    echo "usage: $0 run [ARGUMENTS...] | test | windows | windows-env COMMAND..." >&2
    echo "  the Windows tests alone: xvfb-run -a -s \"-screen 0 1920x1080x24\"" \
        "$0 windows-env ctest --test-dir build-windows" >&2
    exit 2
    ;;
esac
