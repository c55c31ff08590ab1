#!/usr/bin/env bash
# One entry point for setting up, building, testing and demonstrating Ravik
# on a fresh Debian machine.  Every step is idempotent.
#
#   ./ravik.sh demo    install packages, build, run ravik-sim's demo world and ravik
#   ./ravik.sh test    install packages, build, run every test
#   ./ravik.sh sanitize  install packages, build with ASan + UBSan into a second
#                      folder, run the labels of the native core there
#   ./ravik.sh package install packages, build, make build/ravik_<version>_<arch>.deb
#                      and check it with lintian, desktop-file-validate, appstreamcli
#   ./ravik.sh soak    install packages, build, run the endurance figures
#                      (SIGKILL while recording and while writing Camera.db,
#                      connect/disconnect cycles, 30 minutes of the real client
#                      with 16 cameras); not part of test.  Arguments go to
#                      ravik-soak (e.g. `soak live --minutes 3`)
#   ./ravik.sh deps    install the Debian packages only
#   ./ravik.sh build   configure and build only
set -euo pipefail

top=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
build="${RAVIK_BUILD_DIR:-$top/build}"
jobs="${RAVIK_JOBS:-$(nproc)}"

# Runs one phase of a command and says how long it took, so that CI logs show
# where the time goes (packages, configure, build, tests).
phase() {
  local name=$1 start=$SECONDS status=0
  shift
  "$@" || status=$?
  echo "ravik.sh: $name took $((SECONDS - start)) s"
  return $status
}

as_root() {
  if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi
}

deps() {
  local missing=()
  while read -r pkg; do
    [ -z "$pkg" ] && continue
    case "$pkg" in \#*) continue ;; esac
    if ! dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q 'install ok installed'; then
      missing+=("$pkg")
    fi
  done < "$top/scripts/packages.txt"
  if [ ${#missing[@]} -gt 0 ]; then
    echo "Installing: ${missing[*]}"
    as_root env DEBIAN_FRONTEND=noninteractive apt-get update -qq
    as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}"
  fi
}

# ONVIF clients this project did not write (tests/peers/package.json), used
# only by the onvif tests against ravik-sim; installed from the lock file.
peers() {
  if ! command -v npm > /dev/null; then
    as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends nodejs npm
  fi
  npm ci --prefix "$top/tests/peers" --no-audit --no-fund --loglevel=error
}

build() {
  phase configure cmake -S "$top" -B "$build" -G Ninja ${RAVIK_CMAKE_ARGS:-}
  phase build cmake --build "$build" -j "$jobs"
}

run_tests() {
  # The test environment (sound server, display) is started and stopped by
  # one script so that tests never depend on the user's own session.
  phase tests "$top/scripts/with-test-env.sh" ctest --test-dir "$build" --output-on-failure -j "$jobs" "$@"
}

# The subsystems whose threads, buffers and peer input the sanitizers watch.
sanitize_labels=(link videolib camera store cloud liveview settings update onvif)

sanitize() {
  local dir="${RAVIK_SANITIZE_BUILD_DIR:-$top/build-sanitize}"
  local list regex
  list=$(IFS=';'; echo "${sanitize_labels[*]}")
  regex="^($(IFS='|'; echo "${sanitize_labels[*]}"))\$"
  phase configure cmake -S "$top" -B "$dir" -G Ninja -DRAVIK_SANITIZE=ON "-DRAVIK_SANITIZE_LABELS=$list" ${RAVIK_CMAKE_ARGS:-}
  phase build cmake --build "$dir" -j "$jobs" --target ravik_sanitized_tests
  # Every report fails its test, leaks included.  The link fuzzer runs under
  # the sanitizers in the plain test run already.
  ASAN_OPTIONS="detect_leaks=1:${ASAN_OPTIONS:-}" \
  UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1:${UBSAN_OPTIONS:-}" \
  LSAN_OPTIONS="suppressions=$top/scripts/lsan-suppressions.txt:${LSAN_OPTIONS:-}" \
    phase tests "$top/scripts/with-test-env.sh" ctest --test-dir "$dir" --output-on-failure -j "$jobs" \
      -L "$regex" -E '_fuzz$' "$@"
}

demo() {
  "$top/scripts/demo.sh" "$build"
}

package() {
  "$top/scripts/package.sh" "$build" "$build"
}

cmd="${1:-}"
shift || true
case "$cmd" in
  deps)  deps ;;
  build) deps; build ;;
  test)  phase packages deps; phase peers peers; build; run_tests "$@" ;;
  demo)  deps; build; demo "$@" ;;
  sanitize) phase packages deps; sanitize "$@" ;;
  soak)  deps; build; "$top/scripts/with-test-env.sh" "$build/bin/ravik-soak" "${@:-all}" ;;
  package) deps; build; package ;;
  *) echo "usage: $0 demo|test|sanitize|package|soak|deps|build" >&2; exit 2 ;;
esac
