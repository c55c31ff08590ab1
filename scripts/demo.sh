#!/usr/bin/env bash
# Starts the demo: ravik-sim with its demo world, then ravik pointed at it.
# Usage: scripts/demo.sh <build folder> [ravik options]
# Ports are the simulator's defaults (the ONVIF cameras' from the demo world:
# HTTP 8081 and 8082, RTSP 8554, WS-Discovery 3702 on 127.0.0.1 only);
# RAVIK_DEMO_STATE moves its state folder.
set -euo pipefail
build="$1"
shift
top=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
bin="$build/bin"
state="${RAVIK_DEMO_STATE:-$HOME/.cache/ravik-demo}"
cloud_port=8443 download_port=8899 link_port=8600 control_port=8700

for program in ravik ravik-sim; do
  if [ ! -x "$bin/$program" ]; then
    echo "demo: $bin/$program is missing; build first (./ravik.sh build)" >&2
    exit 1
  fi
done

mkdir -p "$state"
log="$state/ravik-sim.log"
sim_pid=""
cleanup() {
  if [ -n "$sim_pid" ]; then
    kill "$sim_pid" 2>/dev/null || true
    wait "$sim_pid" 2>/dev/null || true
  fi
}
trap cleanup EXIT

"$bin/ravik-sim" --world "$top/tools/sim/demo-world.json" --state "$state" \
  --cloud-port "$cloud_port" --download-port "$download_port" \
  --link-port "$link_port" --control-port "$control_port" > "$log" 2>&1 &
sim_pid=$!

# The first start makes the certificate authority and encodes the camera
# loops, which takes a while on a slow machine.
echo "Starting ravik-sim (log: $log) ..."
for _ in $(seq 1 600); do
  grep -q "ravik-sim ready" "$log" 2>/dev/null && break
  if ! kill -0 "$sim_pid" 2>/dev/null; then
    echo "demo: ravik-sim ended before it was ready (ports $cloud_port, $download_port," \
         "$link_port, $control_port, the ONVIF cameras' 8081, 8082, 8554 or UDP 3702 in use?):" >&2
    cat "$log" >&2
    sim_pid=""
    exit 1
  fi
  sleep 0.5
done
if ! grep -q "ravik-sim ready" "$log"; then
  echo "demo: ravik-sim did not get ready in 5 minutes; see $log" >&2
  exit 1
fi

# The newer version on offer is a small real Debian package, so the update's
# install command receives what a real upgrade would.  Without dpkg-deb the
# world's generated installer stays on offer.
offer_demo_package() {
  local root="$state/demo-package" version LC_ALL=C
  version=$(sed -n 's/.*"newVersion": *"\([0-9.]*\)".*/\1/p' "$top/tools/sim/demo-world.json" | head -n 1)
  local package="$state/ravik_${version}_all.deb"
  rm -rf "$root"
  mkdir -p "$root/DEBIAN" "$root/usr/share/doc/ravik"
  printf 'Package: ravik\nVersion: %s\nArchitecture: all\nMaintainer: Ravik demo <demo@ravik.test>\nDescription: the demo'"'"'s newer Ravik (contains only this note)\n' \
    "$version" > "$root/DEBIAN/control"
  echo "Ravik $version, offered by the demo world." > "$root/usr/share/doc/ravik/README.demo"
  dpkg-deb --build --root-owner-group "$root" "$package" > /dev/null 2>&1 || return 0
  local body="{\"installName\": \"ravik_${version}_all\", \"installerFile\": \"$package\"}"
  exec 3<> "/dev/tcp/127.0.0.1/$control_port" || return 0
  printf 'POST /control/cloud/app HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/json\r\nContent-Length: %d\r\nConnection: close\r\n\r\n%s' \
    "${#body}" "$body" >&3
  if head -n 1 <&3 | grep -q " 200 "; then
    echo "The update on offer is $package"
  fi
  exec 3<&-
}
offer_demo_package

export RAVIK_CLOUD_HOST=localhost RAVIK_CLOUD_PORT="$cloud_port"
export RAVIK_UPDATE_HOST=localhost RAVIK_UPDATE_PORT="$cloud_port"
export RAVIK_INSTALLER_HOST=localhost RAVIK_INSTALLER_PORT="$download_port"
export RAVIK_LINK_SERVER="127.0.0.1:$link_port"
# The Add Camera search probes only the typed address (the demo cameras
# answer on 127.0.0.1:3702): nothing is multicast on this machine's networks.
export RAVIK_LOCAL_NETWORK_SEARCH=0
export RAVIK_CA_FILE="$state/ca.pem"
# The demo installs nothing: the update's install command shows what it got.
export RAVIK_INSTALL_COMMAND="${RAVIK_INSTALL_COMMAND:-\"$top/scripts/demo-install.sh\" <file>}"
# The simulator signs its packages with the test key, which a build made
# with a release key does not trust by itself.
export RAVIK_UPDATE_KEY_FILE="${RAVIK_UPDATE_KEY_FILE:-$top/packaging/update-key-test.pem}"

{
  read -r user
  read -r password
} < "$state/demo-account.txt"
echo
echo "Demo account (sign in with it in the login dialog):"
echo "  account:  $user"
echo "  password: $password"
echo "Then choose the 16-pane layout and double-click cameras in the list,"
echo "or press \"All Camera Start\"."
echo
echo "Two ONVIF cameras run beside them (\"porch\" with PTZ, \"garage\" fixed):"
echo "  Add Camera -> Search, typed address 127.0.0.1:3702"
echo "  (or the device service http://127.0.0.1:8081/onvif/device_service, :8082 for garage)"
echo "  user: admin   password: onvif-demo1"
echo

"$bin/ravik" "$@"
