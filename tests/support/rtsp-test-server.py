#!/usr/bin/python3
"""A real RTSP server (GStreamer's gst-rtsp-server) for tests, benchmarks and
the demo: serves pre-encoded H.264 / H.265 Annex B files in a loop, each
access unit given its time stamp here, or live pictures encoded as they are
made, optionally with a G.711 tone, behind basic authentication.

  rtsp-test-server.py [--port N] [--user U --password P] [--tone]
                      PATH=SOURCE [PATH=SOURCE ...]

SOURCE is one of
  FILE          .h264 or .h265, every access unit starting with an access
                unit delimiter (ffmpeg's h264_metadata / hevc_metadata
                aud=insert), served at 25 pictures a second;
  stalled:FILE  the same with every time stamp alike (so every RTP stamp is)
                and the pictures sent in bursts of five, as a broken camera;
  live:CODEC:WxH:FPS:BFRAMES
                a moving test picture encoded live by GStreamer's x264enc or
                x265enc (CODEC h264 or h265) with BFRAMES B-frames, a key
                picture a second and a second of look-ahead: the encoder's
                own delay, as a real camera's;
  ptz:CODEC:WxH:FPS:POSITIONFILE
                a pan-tilt-zoom camera's live picture: the part of a still
                scene (eight colour bars across, four brightness bands down)
                that the camera looks at, read from POSITIONFILE ("PAN TILT
                ZOOM", pan and tilt -1..1, zoom 0..1) ten times a second.
PATH is the mount point ("/main").  Port 0 (the default) takes a free port.
Once serving, one line "PORT <n>" goes to standard output.  Runs until
killed.  Each mount is shared: every client of it gets the one running
stream, so many cameras cost one pipeline.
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
BURST = 5  # pictures per burst of a stalled stream
TONE = ("audiotestsrc is-live=true wave=sine freq=440 volume=0.3 samplesperbuffer=320 ! "
        "audio/x-raw,rate=8000,channels=1 ! mulawenc ! rtppcmupay name=pay1 pt=0")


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
    def __init__(self, units, codec, tone, stalled=False):
        super().__init__()
        self.units = units
        self.codec = codec
        self.stalled = stalled
        caps = f"video/x-{codec},stream-format=byte-stream,alignment=au,framerate={FPS}/1"
        live = " is-live=true" if stalled else ""
        launch = (f"( appsrc name=src format=time{live} caps=\"{caps}\" ! {codec}parse ! "
                  f"rtp{codec}pay name=pay0 pt=96 config-interval=-1")
        if tone:
            launch += " " + TONE
        self.set_launch(launch + " )")
        self.set_shared(True)
        self.connect("media-configure", self.on_configure)

    def on_configure(self, _factory, media):
        src = media.get_element().get_child_by_name("src")
        state = {"n": 0}

        def push(appsrc):
            n = state["n"]
            buf = Gst.Buffer.new_wrapped(self.units[n % len(self.units)])
            # A stalled camera stamps every unit alike; the sinks then send
            # each burst at once.
            buf.pts = buf.dts = 0 if self.stalled else n * Gst.SECOND // FPS
            buf.duration = Gst.SECOND // FPS
            state["n"] = n + 1
            return appsrc.emit("push-buffer", buf)

        if not self.stalled:
            src.connect("need-data", lambda appsrc, _length: push(appsrc))
            return

        def burst():
            for _ in range(BURST):
                if push(src) != Gst.FlowReturn.OK:
                    return False  # the media is gone: the timer ends
            return True

        GLib.timeout_add(BURST * 1000 // FPS, burst)


class LiveFactory(GstRtspServer.RTSPMediaFactory):
    def __init__(self, codec, width, height, fps, bframes, tone):
        super().__init__()
        raw = (f"videotestsrc is-live=true pattern=ball ! "
               f"video/x-raw,width={width},height={height},framerate={fps}/1")
        if codec == "h264":
            encoder = (f"x264enc bframes={bframes} b-adapt=false key-int-max={fps} "
                       f"rc-lookahead={fps} speed-preset=veryfast threads=1 ! "
                       f"video/x-h264,profile=high")
        else:
            encoder = (f"x265enc key-int-max={fps} speed-preset=ultrafast option-string="
                       f"\"bframes={bframes}:b-adapt=0:open-gop=0:rc-lookahead={fps}:"
                       f"frame-threads=1:pools=none:log-level=error\"")
        launch = (f"( {raw} ! {encoder} ! {codec}parse ! "
                  f"rtp{codec}pay name=pay0 pt=96 config-interval=-1")
        if tone:
            launch += " " + TONE
        self.set_launch(launch + " )")
        self.set_shared(True)


def ptz_window(pan, tilt, zoom):
    """The scene's part a position shows, as fractions (left, top, size);
    ravik-sim's snapshots use the same rule (tools/sim/onvif/PtzView.h)."""
    size = 0.5 / (1 + 3 * zoom)
    return (1 - size) * (pan + 1) / 2, (1 - size) * (1 - tilt) / 2, size


BARS = [(235, 235, 235), (235, 235, 16), (16, 235, 235), (16, 235, 16),
        (235, 16, 235), (235, 16, 16), (16, 16, 235), (16, 16, 16)]


def scene_i420(width, height):
    """The still scene as one I420 picture."""
    def yuv(rgb, shade):
        r, g, b = (c * shade for c in rgb)
        clip = lambda v: max(0, min(255, int(v)))
        return (clip(0.299 * r + 0.587 * g + 0.114 * b),
                clip(128 - 0.168736 * r - 0.331264 * g + 0.5 * b),
                clip(128 + 0.5 * r - 0.418688 * g - 0.081312 * b))

    def plane(w, h, channel):
        rows = []
        for row in range(h):
            shade = 1.0 - 0.2 * min(3, int((row + 0.5) / h * 4))
            if rows and shade == rows[-1][0]:
                rows.append(rows[-1])
                continue
            line = bytes(yuv(BARS[min(7, int((col + 0.5) / w * 8))], shade)[channel] for col in range(w))
            rows.append((shade, line))
        return b"".join(line for _, line in rows)

    return plane(width, height, 0) + plane(width // 2, height // 2, 1) + plane(width // 2, height // 2, 2)


class PtzFactory(GstRtspServer.RTSPMediaFactory):
    def __init__(self, codec, width, height, fps, position_file):
        super().__init__()
        self.width, self.height, self.fps = width, height, fps
        self.position_file = position_file
        self.scene = scene_i420(width, height)
        raw = f"video/x-raw,format=I420,width={width},height={height},framerate={fps}/1"
        encoder = (f"x264enc tune=zerolatency key-int-max={fps} speed-preset=ultrafast threads=1 ! "
                   f"video/x-h264,profile=baseline" if codec == "h264" else
                   f"x265enc tune=zerolatency key-int-max={fps} speed-preset=ultrafast")
        self.set_launch(f"( appsrc name=src is-live=true format=time caps=\"{raw}\" ! "
                        f"videobox name=ptz ! videoscale ! {raw} ! {encoder} ! {codec}parse ! "
                        f"rtp{codec}pay name=pay0 pt=96 config-interval=-1 )")
        self.set_shared(True)
        self.connect("media-configure", self.on_configure)

    def read_position(self):
        try:
            with open(self.position_file) as f:
                pan, tilt, zoom = (float(v) for v in f.read(200).split()[:3])
            return max(-1.0, min(1.0, pan)), max(-1.0, min(1.0, tilt)), max(0.0, min(1.0, zoom))
        except (OSError, ValueError):
            return None

    def on_configure(self, _factory, media):
        element = media.get_element()
        src = element.get_child_by_name("src")
        box = element.get_child_by_name("ptz")
        state = {"n": 0, "position": None, "alive": True}

        def place():
            position = self.read_position()
            if position is not None and position != state["position"]:
                state["position"] = position
                left, top, size = ptz_window(*position)
                w, h = self.width, self.height
                box.set_property("left", int(left * w))
                box.set_property("top", int(top * h))
                box.set_property("right", max(0, w - int(left * w) - max(2, int(size * w))))
                box.set_property("bottom", max(0, h - int(top * h) - max(2, int(size * h))))
            return state["alive"]

        def push(appsrc):
            buf = Gst.Buffer.new_wrapped(self.scene)
            buf.pts = buf.dts = state["n"] * Gst.SECOND // self.fps
            buf.duration = Gst.SECOND // self.fps
            state["n"] += 1
            return appsrc.emit("push-buffer", buf)

        def unprepared(_media):
            state["alive"] = False

        place()
        media.connect("unprepared", unprepared)
        src.connect("need-data", lambda appsrc, _length: push(appsrc))
        GLib.timeout_add(100, place)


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
        path, _, source = stream.partition("=")
        if source.startswith("ptz:"):
            _, codec, size, fps, position_file = source.split(":", 4)
            width, _, height = size.partition("x")
            factory = PtzFactory(codec, int(width), int(height), int(fps), position_file)
        elif source.startswith("live:"):
            _, codec, size, fps, bframes = source.split(":")
            width, _, height = size.partition("x")
            factory = LiveFactory(codec, int(width), int(height), int(fps), int(bframes), args.tone)
        else:
            stalled = source.startswith("stalled:")
            file = source.partition(":")[2] if stalled else source
            codec = "h265" if file.endswith((".h265", ".hevc")) else "h264"
            factory = LoopFactory(access_units(file, codec), codec, args.tone, stalled)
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
