#!/usr/bin/env bash
# Builds Ravik's Debian package from an already built tree with CPack and
# checks it as a distribution would: lintian (errors fail, warnings are
# shown), desktop-file-validate on its desktop entry and appstreamcli on its
# metainfo, both taken out of the package itself.
#
#   scripts/package.sh <build-folder> [<output-folder>]
#
# The package is <output-folder>/ravik_<version>_<arch>.deb (default: the
# build folder); its path is the last line printed.  CPack's staging tree
# (_CPack_Packages) is made in the output folder too, so runs with different
# output folders never share files.
set -euo pipefail

build=$(cd "${1:?usage: $0 <build-folder> [<output-folder>]}" && pwd)
out=$(mkdir -p "${2:-$build}" && cd "${2:-$build}" && pwd)

version=$(sed -n 's/^set(CPACK_PACKAGE_VERSION "\(.*\)")$/\1/p' "$build/CPackConfig.cmake")
[ -n "$version" ] || { echo "no CPACK_PACKAGE_VERSION in $build/CPackConfig.cmake" >&2; exit 1; }
deb="$out/ravik_${version}_$(dpkg --print-architecture).deb"
rm -f "$deb"

cpack --config "$build/CPackConfig.cmake" -B "$out" >"$out/cpack.log" 2>&1 || {
  cat "$out/cpack.log" >&2
  exit 1
}
[ -f "$deb" ] || { echo "CPack did not make $deb" >&2; cat "$out/cpack.log" >&2; exit 1; }
rm -rf "$out/_CPack_Packages"

echo "== lintian"
lintian_args=(--fail-on error)
[ "$(id -u)" -eq 0 ] && lintian_args+=(--allow-root)
lintian "${lintian_args[@]}" "$deb"

unpacked=$(mktemp -d "$out/unpacked.XXXXXX")
trap 'rm -rf "$unpacked"' EXIT
dpkg-deb -x "$deb" "$unpacked"
echo "== desktop-file-validate"
desktop-file-validate "$unpacked"/usr/share/applications/*.desktop
echo "== appstreamcli validate"
appstreamcli validate --no-net "$unpacked"/usr/share/metainfo/*.metainfo.xml

echo "$deb"
