#!/usr/bin/env bash
# Usage: PackageTest.sh <source-folder> <build-folder> <version>
# Builds the package into a folder of its own (the suite may run twice at
# once on one build tree), then checks what it holds.
set -euo pipefail

top=$1 build=$2 version=$3
work=$(mktemp -d /tmp/ravik-package-test.XXXXXX)
trap 'rm -rf "$work"' EXIT
# The checkers keep caches; none of them may touch the real profile.
export HOME="$work/home" XDG_CACHE_HOME="$work/home/.cache" XDG_CONFIG_HOME="$work/home/.config"
mkdir -p "$HOME"
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }

# lintian, desktop-file-validate and appstreamcli run in there; any error ends the test.
deb=$("$top/scripts/package.sh" "$build" "$work/out" | tail -n 1)
expected="$work/out/ravik_${version}_$(dpkg --print-architecture).deb"
[ "$deb" = "$expected" ] || { echo "FAIL: package is '$deb', expected '$expected'" >&2; exit 1; }

field() { dpkg-deb -f "$deb" "$1"; }
[ "$(field Package)" = ravik ] || fail "Package field: $(field Package)"
[ "$(field Version)" = "$version" ] || fail "Version field: $(field Version), CMake says $version"
depends=$(field Depends)
for needed in libqt6widgets6 libqt6core6 libc6 qt6-qpa-plugins pkexec; do
  grep -Eq "(^|, )$needed( |,|$)" <<<"$depends" || fail "Depends lacks $needed: $depends"
done

root="$work/root"
dpkg-deb -x "$deb" "$root"

# Only the program: no simulator, camera tool, tests or benchmarks.
programs=$(cd "$root/usr/bin" && ls)
[ "$programs" = ravik ] || fail "usr/bin holds: $programs"

# The private video library must come from the package itself through the
# program's RUNPATH, not from the build tree or LD_LIBRARY_PATH.
found=$(env -u LD_LIBRARY_PATH ldd "$root/usr/bin/ravik" | sed -n 's/^\s*libravik_videolib.so => \(\S*\).*/\1/p')
[ "$(realpath -m "$found")" = "$root/usr/lib/$(dpkg-architecture -qDEB_HOST_MULTIARCH)/ravik/libravik_videolib.so" ] ||
  fail "libravik_videolib.so resolves to '$found'"
printed=$(env -u LD_LIBRARY_PATH "$root/usr/bin/ravik" --version) || fail "ravik --version failed"
[ "$printed" = "Ravik $version" ] || fail "ravik --version printed '$printed', expected 'Ravik $version'"

# The program finds its pictures in share/ravik/ (nothing beside it), so
# they must all be there.
missing=$(comm -23 <(ls "$build/bin/Resources") <(ls "$root/usr/share/ravik"))
[ -z "$missing" ] || fail "pictures not packaged: $missing"

for size in 16 24 32 48 64 128 256; do
  icon="$root/usr/share/icons/hicolor/${size}x${size}/apps/ravik.png"
  file -b "$icon" | grep -q "^PNG image data, $size x $size," || fail "${size}x${size} icon: $(file -b "$icon")"
done
[ -s "$root/usr/share/icons/hicolor/scalable/apps/ravik.svg" ] || fail "no scalable icon"
grep -q "<release version=\"$version\"" "$root"/usr/share/metainfo/*.metainfo.xml ||
  fail "metainfo does not name release $version"

[ "$failures" -eq 0 ] && echo "package checks passed: $deb"
exit "$failures"
