#!/usr/bin/env bash
# Usage: DepsWithoutRootTest.sh <source-folder>
# On a machine that already has every package of scripts/packages.txt (this
# one: the suite runs after `ravik.sh deps`), the set-up step must not call
# the package manager or ask for root.  A name the package database never
# shows as installed (a virtual package, a typo) would make every run call
# apt-get again with root rights.
set -euo pipefail
top=$1
work=$(mktemp -d /tmp/ravik-deps-test.XXXXXX)
trap 'rm -rf "$work"' EXIT
mkdir "$work/bin"
for tool in apt-get sudo; do
  printf '#!/bin/sh\necho "%s $*" >> "%s/called"\nexit 1\n' "$tool" "$work" > "$work/bin/$tool"
  chmod +x "$work/bin/$tool"
done
status=0
PATH="$work/bin:$PATH" "$top/ravik.sh" deps > "$work/out" 2>&1 || status=$?
if [ -e "$work/called" ] || [ "$status" -ne 0 ]; then
  echo "FAIL: ravik.sh deps (status $status) called:" >&2
  cat "$work/called" >&2 2>/dev/null || true
  cat "$work/out" >&2
  exit 1
fi
echo "ravik.sh deps needed neither apt-get nor root"
