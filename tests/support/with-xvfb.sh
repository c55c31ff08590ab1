#!/usr/bin/env bash
# Runs a command against a private virtual X server.
#
#   with-xvfb.sh [--screen WxHxD] command args...
#
# The server picks a free display number itself (-displayfd) and reports it,
# so test programs started at the same moment never race for a display the
# way `xvfb-run -a` does (it guesses a number, then another program's server
# may take it).  DISPLAY is set for the command; the server ends with it.
# The exit status is the command's; 97 when no server could be started.
set -uo pipefail

screen="1280x1024x24"
if [ "${1:-}" = "--screen" ]; then
  screen="$2"
  shift 2
fi

work=$(mktemp -d "${TMPDIR:-/tmp}/ravik-xvfb.XXXXXX")
xvfb_pid=""
child=""
cleanup() {
  [ -n "$child" ] && kill "$child" 2>/dev/null
  if [ -n "$xvfb_pid" ]; then
    kill "$xvfb_pid" 2>/dev/null
    wait "$xvfb_pid" 2>/dev/null
  fi
  rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 143' TERM
trap 'exit 130' INT

mkfifo "$work/display"
Xvfb -displayfd 3 -screen 0 "$screen" -nolisten tcp -noreset 3>"$work/display" 2>"$work/xvfb.log" &
xvfb_pid=$!

display=""
# The read ends when the server writes its number, or with end of file when it
# dies first; the timeout covers a server that hangs on a loaded machine.
if read -r -t 60 display <"$work/display" && [ -n "$display" ]; then
  export DISPLAY=":$display"
else
  echo "with-xvfb: the X server did not start:" >&2
  cat "$work/xvfb.log" >&2
  exit 97
fi

"$@" &
child=$!
wait "$child"
status=$?
child=""
exit "$status"
