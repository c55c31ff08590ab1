#!/usr/bin/python3
"""A real RTSP server (GStreamer's gst-rtsp-server) for tests, benchmarks and
the demo: serves pre-encoded H.264 / H.265 Annex B files in a loop, each
access unit given its time stamp here, optionally with a G.711 tone, behind
basic authentication.

  rtsp-test-server.py [--port N] [--user U --password P] [--tone]
                      PATH=FILE [PATH=FILE ...]

FILE ends in .h264 or .h265 and starts every access unit with an access unit
delimiter (ffmpeg's h264_metadata / hevc_metadata aud=insert); PATH is the
mount point ("/main").  Port 0 (the default) takes a free port.  Once
serving, one line "PORT <n>" goes to standard output.  Runs until killed.
Each mount is shared: every client of it gets the one running stream, so
many cameras cost one pipeline.
"""
import argparse
import signal
import sys

import gi

gi.require_version("Gst", "1.0")
gi.require_version("GstRtspServer", "1.0")
from gi.repository import GLib, Gst, GstRtspServer  # noqa: E402

FPS = 25
AUD = {"h264": 9, "h265": 35}


def nal_type(codec, header):
    return header & 0x1F if codec == "h264" else (header >> 1) & 0x3F


def access_units(path, codec):
    """Splits an Annex B file at its access unit delimiters."""
    data = open(path, "rb").read()
    starts = []
    i = data.find(b"\x00\x00\x01")
    while i >= 0 and i + 3 < len(data):
        if nal_type(codec, data[i + 3]) == AUD[codec]:
            starts.append(i - 1 if i > 0 and data[i - 1] == 0 else i)
        i = data.find(b"\x00\x00\x01", i + 3)
    if not starts:
        sys.exit(f"{path}: no access unit delimiters")
    starts.append(len(data))
    return [data[a:b] for a, b in zip(starts, starts[1:]) if b > a]


class LoopFactory(GstRtspServer.RTSPMediaFactory):
    def __init__(self, units, codec, tone):
        super().__init__()
        self.units = units
        self.codec = codec
        caps = f"video/x-{codec},stream-format=byte-stream,alignment=au,framerate={FPS}/1"
        launch = (f"( appsrc name=src format=time caps=\"{caps}\" ! {codec}parse ! "
                  f"rtp{codec}pay name=pay0 pt=96 config-interval=-1")
        if tone:
            launch += (" audiotestsrc wave=sine freq=440 volume=0.3 samplesperbuffer=320 ! "
                       "audio/x-raw,rate=8000,channels=1 ! mulawenc ! rtppcmupay name=pay1 pt=0")
        self.set_launch(launch + " )")
        self.set_shared(True)
        self.connect("media-configure", self.on_configure)

    def on_configure(self, _factory, media):
        src = media.get_element().get_child_by_name("src")
        state = {"n": 0}

        def need_data(appsrc, _length):
            n = state["n"]
            buf = Gst.Buffer.new_wrapped(self.units[n % len(self.units)])
            buf.pts = buf.dts = n * Gst.SECOND // FPS
            buf.duration = Gst.SECOND // FPS
            state["n"] = n + 1
            appsrc.emit("push-buffer", buf)

        src.connect("need-data", need_data)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--port", type=int, default=0)
    parser.add_argument("--user", default="")
    parser.add_argument("--password", default="")
    parser.add_argument("--tone", action="store_true")
    parser.add_argument("streams", nargs="+", metavar="PATH=FILE")
    args = parser.parse_args()

    Gst.init(None)
    server = GstRtspServer.RTSPServer()
    server.set_address("127.0.0.1")
    server.set_service(str(args.port))
    mounts = server.get_mount_points()
    for stream in args.streams:
        path, _, file = stream.partition("=")
        codec = "h265" if file.endswith((".h265", ".hevc")) else "h264"
        factory = LoopFactory(access_units(file, codec), codec, args.tone)
        if args.user:
            permissions = GstRtspServer.RTSPPermissions()
            permissions.add_permission_for_role("viewer", "media.factory.access", True)
            permissions.add_permission_for_role("viewer", "media.factory.construct", True)
            factory.set_permissions(permissions)
        mounts.add_factory(path if path.startswith("/") else "/" + path, factory)
    if args.user:
        auth = GstRtspServer.RTSPAuth()
        token = GstRtspServer.RTSPToken()
        token.set_string("media.factory.role", "viewer")
        auth.add_basic(GstRtspServer.RTSPAuth.make_basic(args.user, args.password), token)
        server.set_auth(auth)
    if server.attach(None) == 0:
        sys.exit(f"cannot listen on port {args.port}")
    print(f"PORT {server.get_bound_port()}", flush=True)
    loop = GLib.MainLoop()
    GLib.unix_signal_add(GLib.PRIORITY_DEFAULT, signal.SIGTERM, loop.quit)
    GLib.unix_signal_add(GLib.PRIORITY_DEFAULT, signal.SIGINT, loop.quit)
    loop.run()


if __name__ == "__main__":
    main()
