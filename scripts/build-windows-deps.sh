#!/usr/bin/env bash
# Builds the static wxWidgets 3.2.8 and GoogleTest for the Windows program, once, into a prefix:
#   scripts/build-windows-deps.sh wx SOURCE_ARCHIVE PREFIX     (the wxWidgets 3.2.8 release archive)
#   scripts/build-windows-deps.sh gtest PREFIX                 (from Debian's googletest sources)
# About 12 minutes for wxWidgets on two idle cores.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
toolchain="$here/cmake/mingw-w64-x86_64.cmake"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
case "$1" in
wx)
    mkdir -p "$work/src"
    tar xf "$2" -C "$work/src" --strip-components=1
    # Only what the program uses: no HTML, XML, media, web or OpenGL parts.
    cmake -S "$work/src" -B "$work/build" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
        -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$3" \
        -DwxBUILD_SHARED=OFF -DwxBUILD_MONOLITHIC=OFF -DwxBUILD_SAMPLES=OFF -DwxBUILD_TESTS=OFF \
        -DwxBUILD_DEMOS=OFF -DwxBUILD_BENCHMARKS=OFF -DwxBUILD_LOCALES=OFF -DwxBUILD_PRECOMP=ON \
        -DwxUSE_ZLIB=builtin -DwxUSE_LIBPNG=builtin -DwxUSE_REGEX=builtin -DwxUSE_NANOSVG=builtin \
        -DwxUSE_LIBJPEG=OFF -DwxUSE_LIBTIFF=OFF -DwxUSE_EXPAT=OFF -DwxUSE_XML=OFF -DwxUSE_XRC=OFF \
        -DwxUSE_HTML=OFF -DwxUSE_WXHTML_HELP=OFF -DwxUSE_WEBVIEW=OFF -DwxUSE_MEDIACTRL=OFF \
        -DwxUSE_STC=OFF -DwxUSE_RICHTEXT=OFF -DwxUSE_PROPGRID=OFF -DwxUSE_RIBBON=OFF \
        -DwxUSE_AUI=OFF -DwxUSE_OPENGL=OFF -DwxUSE_WEBREQUEST=OFF -DwxUSE_LIBLZMA=OFF
    ;;
gtest)
    cmake -S /usr/src/googletest -B "$work/build" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
        -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$2" -Dgtest_disable_pthreads=ON
    ;;
*)
    echo "usage: $0 wx SOURCE_ARCHIVE PREFIX | gtest PREFIX" >&2
    exit 2
    ;;
esac
cmake --build "$work/build" -j"$(nproc)"
cmake --install "$work/build"
