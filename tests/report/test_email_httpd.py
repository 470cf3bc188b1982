#!/usr/bin/python3
"""A small web-mail service on 127.0.0.1 for the e-mail tests (http.server).

PROPFIND answers by --mode: "xml" a multistatus naming the send-message address
/gonder (https with --cert, unless --announce-http), "empty" nothing, "notxml" an HTML page. POST to /gonder is accepted (or
refused with 550 when --refuse-post). Requests without the right Basic login get
401. Every request is appended to OUTDIR/requests.jsonl. Prints "PORT n".
"""
import argparse
import base64
import json
import os
import sys
import ssl
import threading
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer

p = argparse.ArgumentParser()
p.add_argument("--outdir", required=True)
p.add_argument("--mode", default="xml")
p.add_argument("--user", default="")
p.add_argument("--password", default="")
p.add_argument("--refuse-post", action="store_true")
p.add_argument("--cert", default="", help="serve https with this certificate")
p.add_argument("--key", default="")
p.add_argument("--announce-http", action="store_true",
               help="announce an http:// send address even when serving https")
args = p.parse_args()
lock = threading.Lock()


class Handler(BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, *a):
        pass

    def record(self, body, authorised):
        entry = {
            "method": self.command,
            "path": self.path,
            "headers": {k.lower(): v for k, v in self.headers.items()},
            "body": base64.b64encode(body).decode(),
            "authorised": authorised,
        }
        with lock, open(os.path.join(args.outdir, "requests.jsonl"), "a") as f:
            f.write(json.dumps(entry) + "\n")

    def reply(self, status, body=b"", ctype="text/plain"):
        self.send_response(status)
        if status == 401:
            self.send_header("WWW-Authenticate", 'Basic realm="webmail"')
        self.send_header("Content-Type", ctype)
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)

    def authorised(self):
        want = "Basic " + base64.b64encode(("%s:%s" % (args.user, args.password)).encode()).decode()
        return self.headers.get("Authorization") == want

    def read_body(self):
        n = int(self.headers.get("Content-Length") or 0)
        return self.rfile.read(n) if n else b""

    def do_PROPFIND(self):
        body = self.read_body()
        ok = self.authorised()
        self.record(body, ok)
        if not ok:
            return self.reply(401, b"yetkisiz")
        if args.mode == "empty":
            return self.reply(207, b"  \r\n", "text/xml")
        if args.mode == "notxml":
            return self.reply(200, b"<html><body>Bakimdayiz</body></html", "text/html")
        port = self.server.server_address[1]
        base = "%s://127.0.0.1:%d" % ("https" if args.cert else "http", port)
        send = "http://127.0.0.1:%d" % port if args.announce_http else base
        xml = ('<?xml version="1.0"?>\n'
               '<D:multistatus xmlns:D="DAV:" xmlns:hm="urn:schemas:httpmail:">'
               '<D:response><D:href>%s/httpmail</D:href>'
               '<D:propstat><D:prop><hm:sendmsg>%s/gonder</hm:sendmsg>'
               '<hm:inbox>%s/inbox/</hm:inbox></D:prop>'
               '<D:status>HTTP/1.1 200 OK</D:status></D:propstat></D:response>'
               '</D:multistatus>' % (base, send, base)).encode()
        self.reply(207, xml, "text/xml")

    def do_POST(self):
        body = self.read_body()
        ok = self.authorised()
        self.record(body, ok)
        if not ok:
            return self.reply(401, b"yetkisiz")
        if args.refuse_post:
            return self.reply(550, b"Alici bulunamadi")
        self.reply(200, b"")


server = ThreadingHTTPServer(("127.0.0.1", 0), Handler)
if args.cert:
    context = ssl.create_default_context(ssl.Purpose.CLIENT_AUTH)
    context.load_cert_chain(args.cert, args.key)
    server.socket = context.wrap_socket(server.socket, server_side=True)
print("PORT %d" % server.server_address[1], flush=True)
threading.Thread(target=lambda: (sys.stdin.read(), server.shutdown()), daemon=True).start()
server.serve_forever()
