// Drives a ravik-sim ONVIF camera with the npm "onvif" package: finds it by
// a multicast probe, signs in, reads its profiles and stream address, moves
// it and stops it.  Prints one JSON line with what it saw; exits 1 on any
// error.  Runs only inside a test's own network namespace.
//
//   node npm-onvif-peer.js HOST PORT USER PASSWORD
'use strict';
const onvif = require('onvif');

const [host, port, username, password] = process.argv.slice(2);
const fail = (what, err) => {
  console.error(`npm onvif: ${what}: ${err && err.message ? err.message : err}`);
  process.exit(1);
};
// Nothing here may hang a test: the whole run is bounded.
setTimeout(() => fail('time', 'no result within 30 s'), 30000).unref();

onvif.Discovery.probe({ timeout: 3000, resolve: false }, (err, found) => {
  if (err) fail('discovery', err);
  const addresses = (found || []).map((answer) => {
    const match = answer.probeMatches.probeMatch;
    return String(match.XAddrs || '');
  });
  const wanted = `http://${host}:${port}/onvif/device_service`;
  if (!addresses.some((xaddrs) => xaddrs.split(/\s+/).includes(wanted))) {
    fail('discovery', `${wanted} not among ${JSON.stringify(addresses)}`);
  }
  const cam = new onvif.Cam({ hostname: host, port: Number(port), username, password, timeout: 10000 }, (err) => {
    if (err) fail('connect', err);
    cam.getStreamUri({ protocol: 'RTSP' }, (err, stream) => {
      if (err) fail('stream address', err);
      cam.continuousMove({ x: 0.5, y: 0, zoom: 0 }, (err) => {
        if (err) fail('move', err);
        setTimeout(() => {
          cam.stop({ panTilt: true, zoom: true }, (err) => {
            if (err) fail('stop', err);
            console.log(JSON.stringify({
              discovered: addresses.length,
              profiles: cam.profiles.map((p) => p.$.token),
              streamUri: stream.uri,
            }));
            process.exit(0);
          });
        }, 500);
      });
    });
  });
});
