#!/usr/bin/env bash
# Runs a command inside the test environment: a private PulseAudio server with
# a null sink (speaker) and a sine source (microphone), so sound tests use real
# devices without touching the user's session.  Without a sound server the
# sound tests check the "device failed" paths instead.
set -uo pipefail

work=$(mktemp -d /tmp/ravik-test-env.XXXXXX)
export RAVIK_TEST_ENV="$work"
pulse_pid=""

start_pulse() {
  command -v pulseaudio >/dev/null 2>&1 || return 0
  mkdir -p "$work/pulse"
  local sock="$work/pulse/native"
  XDG_RUNTIME_DIR="$work/pulse" HOME="$work" pulseaudio -n --daemonize=no --exit-idle-time=-1 \
      --disallow-exit --use-pid-file=no --system=no \
      -L "module-native-protocol-unix auth-anonymous=1 socket=$sock" \
      -L "module-null-sink sink_name=ravik_null" \
      -L "module-sine-source source_name=ravik_sine frequency=440" \
      -L "module-always-sink" >"$work/pulse.log" 2>&1 &
  pulse_pid=$!
  for _ in $(seq 1 50); do
    [ -S "$sock" ] && break
    sleep 0.1
  done
  if [ -S "$sock" ]; then
    export PULSE_SERVER="unix:$sock"
    export RAVIK_TEST_PULSE=1
    pactl set-default-sink ravik_null >/dev/null 2>&1 || true
    pactl set-default-source ravik_sine >/dev/null 2>&1 || true
  else
    echo "note: no PulseAudio server could be started; sound tests check the failure paths" >&2
    kill "$pulse_pid" 2>/dev/null
    pulse_pid=""
  fi
}

cleanup() {
  [ -n "$pulse_pid" ] && kill "$pulse_pid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

start_pulse
"$@"
exit $?
