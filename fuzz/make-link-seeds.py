#!/usr/bin/env python3
"""Writes the committed seed corpus of the link parser fuzzer: one file per
message type plus a few whole conversations.  Each file starts with the
chunking byte the harness reads first.  Run from this folder; deterministic."""
import os
import struct

MAGIC = 0x52564C4B


def frame(msg_type, payload=b""):
    return struct.pack(">IBBHI", MAGIC, 1, 0, msg_type, len(payload)) + payload


def uid_field(uid):
    return bytes([len(uid)]) + uid


nonce = bytes(range(32))
h264 = bytes([0, 0, 0, 1, 0x67, 0x42, 0xC0, 0x1F]) + bytes(40)
seeds = {
    "resolve-req": frame(0x0001, uid_field(b"RVKA-100001-AAQ")),
    "resolve-answer": frame(0x0002, struct.pack(">BHB", 0, 8600, 9) + b"127.0.0.1"),
    "hello": frame(0x0010, nonce + uid_field(b"RVKA-100001-AAQ")),
    "challenge": frame(0x0011, nonce),
    "proof": frame(0x0012, bytes(32)),
    "auth-result": frame(0x0013, b"\x00" + bytes(range(64, 96))),
    "auth-refused": frame(0x0013, b"\x01"),
    "keep-alive": frame(0x0020),
    "bye": frame(0x0021, b"\x01\x0bbad framing"),
    "status": frame(0x0040, struct.pack(">BBBBI", 80, 1, 64, 0, 0x01020304)),
    "video": frame(0x0041, struct.pack(">BBHHBBIQ", 1, 0, 1280, 720, 25, 0, 7, 1700000000000000) + h264),
    "audio": frame(0x0042, struct.pack(">BBHQ", 0, 0, 8000, 1700000000000000) + bytes([0xFF]) * 160),
    "ioctrl": frame(0x0050, struct.pack(">I", 0x841) + bytes(8)),
    "start-stop": b"".join(frame(t) for t in (0x30, 0x31, 0x32, 0x33, 0x34, 0x35)),
}
seeds["conversation"] = b"".join(seeds[k] for k in ("hello", "challenge", "proof", "auth-result",
                                                    "status", "video", "audio", "ioctrl", "bye"))
seeds["oversized-video"] = struct.pack(">IBBHI", MAGIC, 1, 0, 0x41, 0x7FFFFFFF)
seeds["truncated-hello"] = frame(0x0010, nonce + uid_field(b"RVKA"))[:-2]

os.makedirs("link-corpus", exist_ok=True)
for name, body in seeds.items():
    for chunking in (0, 3):
        with open(os.path.join("link-corpus", f"{name}-{chunking}"), "wb") as f:
            f.write(bytes([chunking]) + body)
