#!/usr/bin/python3
"""WS-Discovery devices for the search tests: cameras (and, on request,
printers) that answer a Probe with a ProbeMatch and say Hello and Bye when
told.  Each device has its own socket on the discovery port, in the group on
the interfaces given, as separate devices on one host would.

Prints "ready cameras=PORT,PORT,..." once every socket is open, the ports
being the ones each camera names in its device-service address.  Reads
commands on standard input, one a line: "hello I" and "bye I" (camera I,
from 0).  Ends when standard input closes."""
import argparse
import os
import random
import select
import socket
import struct
import sys
import time
import uuid
import re

GROUP = "239.255.255.250"
GROUP6 = "ff02::c"
PORT = 3702
IP_MULTICAST_ALL = 49  # linux/in.h and in6.h; not every Python names them
IPV6_MULTICAST_ALL = 29
NS = ('xmlns:s="http://www.w3.org/2003/05/soap-envelope" '
      'xmlns:a="http://schemas.xmlsoap.org/ws/2004/08/addressing" '
      'xmlns:d="http://schemas.xmlsoap.org/ws/2005/04/discovery" '
      'xmlns:dn="http://www.onvif.org/ver10/network/wsdl" '
      'xmlns:p="http://example.org/printing"')


def envelope(action, relates_to, body):
    relates = f"<a:RelatesTo>{relates_to}</a:RelatesTo>" if relates_to else ""
    return (f'<?xml version="1.0" encoding="UTF-8"?><s:Envelope {NS}><s:Header>'
            f"<a:Action>http://schemas.xmlsoap.org/ws/2005/04/discovery/{action}</a:Action>"
            f"<a:MessageID>uuid:{uuid.uuid4()}</a:MessageID>{relates}"
            f"<a:To>urn:schemas-xmlsoap-org:ws:2005:04:discovery</a:To></s:Header>"
            f"<s:Body>{body}</s:Body></s:Envelope>").encode()


class Device:
    def __init__(self, index, camera, host, port, interfaces, ipv4, ipv6):
        self.index = index
        self.camera = camera
        # Distinct for every device of every responder: the port is.
        self.reference = f"urn:uuid:{uuid.UUID(int=(0x5EA7 << 64) + port)}"
        self.host = host
        self.port = port
        self.interfaces = interfaces
        self.socket = None
        self.sockets = []
        if ipv4:
            self.socket = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
            self.socket.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
            # Only the groups joined here, on the interfaces named: by default
            # Linux hands a socket every group any socket of the host joined.
            self.socket.setsockopt(socket.IPPROTO_IP, IP_MULTICAST_ALL, 0)
            self.socket.bind(("", PORT))
            for name in interfaces:
                index_ = socket.if_nametoindex(name)
                mreqn = socket.inet_aton(GROUP) + socket.inet_aton("0.0.0.0") + struct.pack("i", index_)
                self.socket.setsockopt(socket.IPPROTO_IP, socket.IP_ADD_MEMBERSHIP, mreqn)
            self.sockets.append(self.socket)
        if ipv6:
            # The same device on IPv6: the group of the link on each interface.
            six = socket.socket(socket.AF_INET6, socket.SOCK_DGRAM)
            six.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
            six.setsockopt(socket.IPPROTO_IPV6, socket.IPV6_V6ONLY, 1)
            six.setsockopt(socket.IPPROTO_IPV6, IPV6_MULTICAST_ALL, 0)
            six.bind(("::", PORT))
            for name in interfaces:
                mreq = socket.inet_pton(socket.AF_INET6, GROUP6) + struct.pack("I", socket.if_nametoindex(name))
                six.setsockopt(socket.IPPROTO_IPV6, socket.IPV6_JOIN_GROUP, mreq)
            self.sockets.append(six)

    def metadata(self):
        types = "dn:NetworkVideoTransmitter" if self.camera else "p:PrintDeviceType"
        kind = "Camera" if self.camera else "Printer"
        scopes = (f"onvif://www.onvif.org/mfr/Netns%20{kind}s onvif://www.onvif.org/hardware/NS-{self.index} "
                  f"onvif://www.onvif.org/name/{kind}%20{self.index}")
        # A printer names a web page, not a device service: still not a camera.
        path = "onvif/device_service" if self.camera else "printer"
        return (f"<a:EndpointReference><a:Address>{self.reference}</a:Address></a:EndpointReference>"
                f"<d:Types>{types}</d:Types><d:Scopes>{scopes}</d:Scopes>"
                f"<d:XAddrs>http://{self.host}:{self.port}/{path}</d:XAddrs>"
                f"<d:MetadataVersion>1</d:MetadataVersion>")

    def match(self, relates_to):
        return envelope("ProbeMatches", relates_to,
                        f"<d:ProbeMatches><d:ProbeMatch>{self.metadata()}</d:ProbeMatch></d:ProbeMatches>")

    def announce(self, kind):
        body = (f"<d:Hello>{self.metadata()}</d:Hello>" if kind == "hello" else
                f"<d:Bye><a:EndpointReference><a:Address>{self.reference}</a:Address>"
                f"</a:EndpointReference></d:Bye>")
        message = envelope(kind.capitalize(), None, body)
        if self.socket is None:
            return
        for name in self.interfaces:
            index_ = socket.if_nametoindex(name)
            mreqn = socket.inet_aton("0.0.0.0") + socket.inet_aton("0.0.0.0") + struct.pack("i", index_)
            self.socket.setsockopt(socket.IPPROTO_IP, socket.IP_MULTICAST_IF, mreqn)
            self.socket.sendto(message, (GROUP, PORT))


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--cameras", type=int, default=1)
    parser.add_argument("--printers", type=int, default=0)
    parser.add_argument("--interface", action="append", required=True, help="joins the group there")
    parser.add_argument("--host", default="127.0.0.1", help="the host the devices name in their addresses")
    parser.add_argument("--first-port", type=int, default=18000)
    parser.add_argument("--max-delay-ms", type=int, default=100, help="answers wait up to this, at random")
    parser.add_argument("--ipv6", action="store_true", help="answer on IPv6 as well")
    parser.add_argument("--no-ipv4", action="store_true", help="answer on IPv6 only")
    parser.add_argument("--ignore-probes", action="store_true", help="answer no Probe (Hello and Bye only)")
    args = parser.parse_args()

    devices = [Device(i, True, args.host, args.first_port + i, args.interface, not args.no_ipv4, args.ipv6)
               for i in range(args.cameras)]
    devices += [Device(i, False, args.host, args.first_port + 1000 + i, args.interface, not args.no_ipv4, args.ipv6)
                for i in range(args.printers)]
    print("ready cameras=" + ",".join(str(d.port) for d in devices if d.camera), flush=True)

    pending = []  # (when, device, datagram, address)
    by_socket = {sock: d for d in devices for sock in d.sockets}
    while True:
        now = time.monotonic()
        timeout = max(0.0, min((p[0] for p in pending), default=now + 1) - now)
        readable, _, _ = select.select([sys.stdin] + list(by_socket), [], [], timeout)
        for source in readable:
            if source is sys.stdin:
                line = sys.stdin.readline()
                if not line:
                    return
                words = line.split()
                if len(words) == 2 and words[0] in ("hello", "bye"):
                    devices[int(words[1])].announce(words[0])
                    print(f"{words[0]} {words[1]} sent", flush=True)
                continue
            data, address = source.recvfrom(65536)
            text = data.decode(errors="replace")
            if args.ignore_probes or "Probe>" not in text or "ProbeMatches" in text:
                continue
            found = re.search(r"MessageID[^>]*>([^<]*)<", text)
            if found:
                delay = random.uniform(0, args.max_delay_ms / 1000)
                pending.append((time.monotonic() + delay, source, found.group(1), address))
        now = time.monotonic()
        for entry in [p for p in pending if p[0] <= now]:
            pending.remove(entry)
            _, source, relates_to, address = entry
            source.sendto(by_socket[source].match(relates_to), address)


if __name__ == "__main__":
    sys.exit(main())
