#!/usr/bin/env bash
# Builds Brimvale's Debian package from a fresh build folder and checks everything it installs:
#
#   packaging/check-package.sh [build-folder]
#
# The build folder (default: build-package in the repository) is emptied first; the .deb is left
# there. Installs the Debian packages it needs when they are missing. JOBS sets the build's
# parallel jobs (default: all cores). Exits non-zero at the first check that fails.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
cd "$root"

app_id=lab.quenlyn.Brimvale
icon_sizes=(16 24 32 48 64 128 256)
build="${1:-$root/build-package}"
jobs="${JOBS:-$(nproc)}"

packages=(build-essential cmake pkg-config libwxgtk3.2-dev libgtk-3-dev libglib2.0-dev
          libyaml-cpp-dev nlohmann-json3-dev libgtest-dev python3 gzip desktop-file-utils appstream
          lintian dpkg-dev file man-db groff-base)

install_missing() {
    "$root/scripts/install-missing.sh" "${packages[@]}"
}

step() { printf '\n== %s\n' "$*"; }
fail() {
    printf 'FAILED: %s\n' "$*" >&2
    exit 1
}
passed=()
ok() {
    passed+=("$*")
    printf 'ok: %s\n' "$*"
}

# Every path the package holds, folders included; the files first, then the folders above them.
expected_files() {
    echo usr/bin/brimvale
    echo usr/libexec/brimvale/brimvale-reaper
    echo "usr/share/applications/$app_id.desktop"
    echo "usr/share/metainfo/$app_id.metainfo.xml"
    for size in "${icon_sizes[@]}"; do
        echo "usr/share/icons/hicolor/${size}x${size}/apps/$app_id.png"
    done
    echo usr/share/man/man1/brimvale.1.gz
    echo usr/share/doc/brimvale/copyright
    echo usr/share/doc/brimvale/changelog.gz
    echo usr/share/lintian/overrides/brimvale
}
expected_paths() {
    expected_files | while read -r path; do
        while [ "$path" != . ]; do
            echo "$path"
            path="$(dirname "$path")"
        done
    done | sort -u
}

scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT

step "Debian packages"
install_missing
ok "needed Debian packages installed"

step "Fresh build folder: $build"
if [ -e "$build" ]; then
    # Only a build folder (or an empty one) is emptied: never a folder of anything else.
    [ -f "$build/CMakeCache.txt" ] || [ -z "$(ls -A "$build")" ] ||
        fail "$build exists and is not a build folder; name another one"
    rm -rf "$build"
fi
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBRIMVALE_TESTS=OFF >/dev/null
cmake --build "$build" -j"$jobs"
version="$("$build/brimvale" --version | sed -n 's/^Brimvale //p')"
[ -n "$version" ] || fail "brimvale --version printed no version"
ok "built brimvale $version"

step "The tests and benchmarks add no install rule"
install_rules() {
    find "$1" -name cmake_install.cmake -print0 | xargs -0 grep -h 'file(INSTALL' |
        sed "s|$1|BUILD|g" | sort
}
cmake -S "$root" -B "$scratch/with-tests" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBRIMVALE_TESTS=ON \
    >/dev/null
diff <(install_rules "$build") <(install_rules "$scratch/with-tests") ||
    fail "configuring with the tests changes what is installed"
[ "$(install_rules "$build" | wc -l)" -gt 0 ] || fail "no install rule found at all"
ok "install rules the same with and without the tests ($(install_rules "$build" | wc -l) rules)"

step "Images are what resources/make_images.py draws"
mkdir -p "$scratch/images/resources"
cp resources/make_images.py "$scratch/images/resources/"
python3 "$scratch/images/resources/make_images.py"
for image in icon.png logo.gif static.png; do
    cmp "$scratch/images/resources/$image" "resources/$image" ||
        fail "resources/$image differs from what make_images.py draws"
done
diff <(ls "$scratch/images/packaging/icons") <(ls packaging/icons) ||
    fail "packaging/icons holds other files than make_images.py draws"
for size in "${icon_sizes[@]}"; do
    cmp "$scratch/images/packaging/icons/$size.png" "packaging/icons/$size.png" ||
        fail "packaging/icons/$size.png differs from what make_images.py draws"
    file "packaging/icons/$size.png" | grep -q "PNG image data, $size x $size," ||
        fail "packaging/icons/$size.png is not a $size x $size PNG"
done
ok "icons reproduced byte for byte at ${icon_sizes[*]}"

step "Versions agree with the project's ($version)"
grep -q "^\.TH BRIMVALE 1 .*\"Brimvale $version\"" packaging/brimvale.1 ||
    fail "packaging/brimvale.1's .TH line does not name Brimvale $version"
release="$(grep -o '<release version="[^"]*"' "packaging/$app_id.metainfo.xml" | head -1 | cut -d'"' -f2)"
[ "$release" = "$version" ] || fail "the metainfo's newest release is $release, not $version"
changelog="$(dpkg-parsechangelog -l packaging/changelog -S Version)"
[ "$changelog" = "$version" ] || fail "packaging/changelog's newest entry is $changelog, not $version"
ok "man page, metainfo and changelog name $version"

step "cmake --install into a temporary DESTDIR"
dest="$scratch/dest"
DESTDIR="$dest" cmake --install "$build" --prefix /usr
diff <(expected_paths) <(cd "$dest" && find . -mindepth 1 | sed 's|^\./||' | sort) ||
    fail "the install tree differs from the expected files (< expected, > installed)"
ok "install tree holds exactly the $(expected_files | wc -l) expected files"

step "desktop-file-validate"
desktop-file-validate "$dest/usr/share/applications/$app_id.desktop" ||
    fail "desktop-file-validate"
icon="$(sed -n 's/^Icon=//p' "$dest/usr/share/applications/$app_id.desktop")"
[ "$icon" = "$app_id" ] || fail "the desktop entry's icon is '$icon', not $app_id"
ok "desktop-file-validate: $app_id.desktop valid (hints above, if any)"

step "appstreamcli validate --no-net"
appstreamcli validate --no-net "$dest/usr/share/metainfo/$app_id.metainfo.xml" ||
    fail "appstreamcli validate"
# The tree as a whole: the metainfo's launchable is the installed desktop entry.
appstreamcli validate-tree --no-net "$dest" || fail "appstreamcli validate-tree"
ok "appstreamcli validate and validate-tree --no-net: valid"

step "Manual page"
man_gz="$dest/usr/share/man/man1/brimvale.1.gz"
gzip -t "$man_gz" || fail "brimvale.1.gz is no sound gzip file"
cmp <(gzip -9nc packaging/brimvale.1) "$man_gz" ||
    fail "brimvale.1.gz is not gzip -9n of packaging/brimvale.1"
warnings="$(groff -man -ww -z packaging/brimvale.1 2>&1)"
[ -z "$warnings" ] || fail "groff -man -ww: $warnings"
# What lintian's manpage check runs.
warnings="$(LC_ALL=C.UTF-8 MANROFFSEQ='' MANWIDTH=80 \
    man --warnings -E UTF-8 -l -Tutf8 -Z "$man_gz" 2>&1 >/dev/null)"
[ -z "$warnings" ] || fail "man --warnings: $warnings"
page="$(MANWIDTH=80 man -l "$man_gz" 2>/dev/null)"
for needed in NAME SYNOPSIS DESCRIPTION OPTIONS FILES ENVIRONMENT --uninstall --help --version \
    XDG_CONFIG_HOME XDG_DATA_HOME USERPROFILE WINEPREFIX STEAM_DIR PATH; do
    grep -qw -- "$needed" <<<"$page" || fail "the man page does not mention $needed"
done
ok "man page: groff -ww and man --warnings silent, all sections present"

step "cpack -G DEB"
(cd "$build" && cpack -G DEB)
debs=("$build"/brimvale_"$version"_*.deb)
[ ${#debs[@]} -eq 1 ] && [ -f "${debs[0]}" ] || fail "expected one brimvale_${version}_*.deb"
deb="${debs[0]}"
[ "$(dpkg-deb -f "$deb" Version)" = "$version" ] || fail "the package's version is not $version"
depends="$(dpkg-deb -f "$deb" Depends)"
grep -q libwxgtk3.2 <<<"$depends" && grep -q libyaml-cpp <<<"$depends" &&
    grep -q libc6 <<<"$depends" ||
    fail "Depends lacks what dpkg-shlibdeps finds: '$depends'"
ok "built $(basename "$deb"); Depends: $depends"

step "lintian"
lintian --fail-on error --display-info "$deb" || fail "lintian found errors"
# Which tags the package's override file silenced, for the reader; lintian counts an overridden
# error as a failure when asked to show it, so this run only informs and the one above decides.
lintian --show-overrides "$deb" 2>/dev/null | grep '^O:' || true
ok "lintian --fail-on error: no errors"

step "dpkg-deb -c"
listing="$(dpkg-deb -c "$deb")"
diff <(expected_paths) <(awk '{print $6}' <<<"$listing" | sed 's|^\./||; s|/$||' | grep -v '^$' | sort) ||
    fail "the package differs from the expected files (< expected, > packaged)"
# Owned by root; the program executable, everything else read-only for all but root.
bad="$(awk 'function program(path) {
                return path == "./usr/bin/brimvale" || path == "./usr/libexec/brimvale/brimvale-reaper"
            }
            $2 != "root/root" ||
            ($6 ~ /\/$/ && $1 != "drwxr-xr-x") ||
            (program($6) && $1 != "-rwxr-xr-x") ||
            ($6 !~ /\/$/ && !program($6) && $1 != "-rw-r--r--")' <<<"$listing")"
[ -z "$bad" ] || fail "wrong owner or mode: $bad"
for program in usr/bin/brimvale usr/libexec/brimvale/brimvale-reaper; do
    dpkg-deb --fsys-tarfile "$deb" | tar -xOf - "./$program" >"$scratch/program"
    file "$scratch/program" | grep -q ', stripped' || fail "the packaged $program is not stripped"
done
ok "dpkg-deb -c lists exactly the $(expected_files | wc -l) expected files, root-owned, programs stripped"

printf '\ncheck-package: %d passed, 0 failed\n' "${#passed[@]}"
printf '%s\n' "package: $deb"
