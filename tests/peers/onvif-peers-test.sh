#!/usr/bin/env bash
# ravik-sim's ONVIF camera against ONVIF clients this project did not write:
# Debian's onvif-util (onvif-tools) and the npm "onvif" package.  Both find
# the camera by a multicast probe, so everything runs in a private network
# namespace made here (root: unshare --net, loopback up with multicast on);
# nothing leaves it.  A missing peer is a failure, not a skip.
#
#   onvif-peers-test.sh RAVIK_SIM_BINARY
set -euo pipefail
sim_bin=${1:?usage: onvif-peers-test.sh RAVIK_SIM_BINARY}
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

if [ "${RAVIK_PEERS_IN_NAMESPACE:-}" != 1 ]; then
  [ "$(id -u)" -eq 0 ] || fail "needs root for its own network namespace (unshare --net)"
  command -v onvif-util > /dev/null || fail "onvif-util missing (Debian package onvif-tools, scripts/packages.txt)"
  command -v node > /dev/null || fail "node missing (./ravik.sh test installs it)"
  [ -d "$here/node_modules/onvif" ] || fail "npm onvif missing: npm ci --prefix tests/peers (./ravik.sh test does it)"
  RAVIK_PEERS_IN_NAMESPACE=1 exec unshare --net "$0" "$@"
fi

ip link set lo up
ip link set lo multicast on
ip route add 224.0.0.0/4 dev lo

state=$(mktemp -d /tmp/ravik-onvif-peers-XXXXXX)
sim_pid=""
cleanup() {
  if [ -n "$sim_pid" ]; then
    kill "$sim_pid" 2> /dev/null || true
    wait "$sim_pid" 2> /dev/null || true
  fi
  rm -rf "$state"
}
trap cleanup EXIT

# The namespace is new and empty, so these ports are free.
control=8700 camera_port=8081 user=admin password=peer-pass1
cat > "$state/world.json" << JSON
{ "accounts": [ { "user": "peers@ravik.test", "password": "peers-pass1", "cameras": [] } ],
  "onvifCameras": [ { "name": "peer", "maker": "Ravik Sim", "model": "RS-PTZ200", "ptz": true,
                      "user": "$user", "password": "$password",
                      "mainSize": [320, 180], "subSize": [160, 90], "fps": 5 } ],
  "onvif": { "basePort": $camera_port } }
JSON
"$sim_bin" --world "$state/world.json" --state "$state" --cloud-port 8443 --download-port 8899 \
  --link-port 8600 --control-port "$control" --discovery-multicast > "$state/out" 2> "$state/err" &
sim_pid=$!
for _ in $(seq 1 300); do
  grep -q "ravik-sim ready" "$state/out" && break
  kill -0 "$sim_pid" 2> /dev/null || break
  sleep 0.1
done
grep -q "ravik-sim ready" "$state/out" || { cat "$state/err" >&2; fail "ravik-sim did not start"; }

control_get() { curl -sf --max-time 5 "http://127.0.0.1:$control/control/onvif/peer/$1"; }
control_post() { curl -sf --max-time 5 -d '{}' "http://127.0.0.1:$control/control/onvif/peer/$1" > /dev/null || fail "control route $1"; }
count() {
  control_get requests | python3 -c "import json,sys; print(json.load(sys.stdin)['operations'].get('$1', 0))"
}
device_url="http://127.0.0.1:$camera_port/onvif/device_service"

echo "== onvif-util: search"
found=$(timeout 20 onvif-util -a 2>&1) || true
echo "$found"
grep -q "^127.0.0.1 .*RS-PTZ200" <<< "$found" || fail "onvif-util did not find the camera"

echo "== onvif-util: profiles and stream address"
session=$(printf 'get profiles\nget rtsp\nquit\n' | timeout 30 onvif-util -u "$user" -p "$password" 127.0.0.1 2>&1) || true
echo "$session"
grep -q "successfully connected" <<< "$session" || fail "onvif-util did not sign in"
grep -q "Token 0: main" <<< "$session" || fail "onvif-util did not read the main profile"
grep -q "Token 1: sub" <<< "$session" || fail "onvif-util did not read the sub profile"
grep -q "rtsp://127.0.0.1:[0-9]*/peer/main" <<< "$session" || fail "onvif-util did not read the stream address"

echo "== npm onvif: search, profiles, stream address, move and stop"
control_post requests/clear
result=$(cd "$here" && timeout 40 node npm-onvif-peer.js 127.0.0.1 "$camera_port" "$user" "$password") ||
  fail "npm onvif failed"
echo "$result"
python3 - "$result" "$device_url" << 'PY' || fail "npm onvif read the wrong things"
import json, sys
seen = json.loads(sys.argv[1])
assert seen["profiles"] == ["main", "sub"], seen
assert seen["streamUri"].startswith("rtsp://127.0.0.1:") and seen["streamUri"].endswith("/peer/main"), seen
PY
[ "$(count ContinuousMove)" = 1 ] || fail "ContinuousMove counted $(count ContinuousMove) times, not once"
[ "$(count Stop)" = 1 ] || fail "Stop counted $(count Stop) times, not once"
control_get ptz | python3 -c "import json,sys; s=json.load(sys.stdin); assert s['pan'] > 0.05 and not s['moving'], s" ||
  fail "the camera did not move right and stop"
echo "PASS"
