#!/usr/bin/python3
"""A small CardDAV address book on 127.0.0.1 for the sync tests (http.server), for what
Radicale never does. It offers no sync-collection, so clients list ETags by PROPFIND.

--mode:
  plain             stores what is PUT under the href it was PUT to, with a strong ETag
  other-href        stores a new card under an href of its own ("srv-N.vcf"), answers 201
                    without ETag and without Location
  location          as other-href, but names the new href in a Location header
  rewrite           stores the card with a property of its own added, answers without ETag
  conflict-once     the first PUT with If-Match is answered 412, after the card was changed
                    "by a phone" (its TEL replaced, REV in 2099)
  broken-listing    answers as an address book, but its listing of the members with 500

GET /_state answers the members as JSON [{href, etag, data}]. Login ayse / parola (Basic).
"""
import argparse
import base64
import json
import re
import threading
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer
from xml.sax.saxutils import escape

p = argparse.ArgumentParser()
p.add_argument("--port", type=int, required=True)
p.add_argument("--mode", default="plain")
args = p.parse_args()
lock = threading.Lock()
members = {}  # href -> (etag, bytes)
counter = [0]
conflicted = [False]
BOOK = "/book/"


def next_etag():
    counter[0] += 1
    return '"e-%d"' % counter[0]


class Handler(BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, *a):
        pass

    def reply(self, status, body=b"", ctype="text/plain", headers=()):
        self.send_response(status)
        if status == 401:
            self.send_header("WWW-Authenticate", 'Basic realm="book"')
        for k, v in headers:
            self.send_header(k, v)
        self.send_header("Content-Type", ctype)
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)

    def body(self):
        n = int(self.headers.get("Content-Length") or 0)
        return self.rfile.read(n) if n else b""

    def authorised(self):
        want = "Basic " + base64.b64encode(b"ayse:parola").decode()
        return self.headers.get("Authorization") == want

    def multistatus(self, responses):
        out = ['<?xml version="1.0" encoding="utf-8"?>\n<d:multistatus xmlns:d="DAV:" '
               'xmlns:c="urn:ietf:params:xml:ns:carddav">']
        out += responses
        out.append("</d:multistatus>")
        self.reply(207, "".join(out).encode(), "application/xml; charset=utf-8")

    def member(self, href, data=False):
        etag, card = members[href]
        extra = "<c:address-data>%s</c:address-data>" % escape(card.decode()) if data else ""
        return ("<d:response><d:href>%s</d:href><d:propstat><d:prop><d:getetag>%s</d:getetag>%s"
                "<d:resourcetype/></d:prop><d:status>HTTP/1.1 200 OK</d:status></d:propstat>"
                "</d:response>" % (href, escape(etag), extra))

    def do_GET(self):
        if self.path == "/_state":
            with lock:
                state = [{"href": h, "etag": e, "data": d.decode()} for h, (e, d) in members.items()]
            return self.reply(200, json.dumps(state).encode(), "application/json")
        if not self.authorised():
            return self.reply(401)
        with lock:
            if self.path not in members:
                return self.reply(404)
            etag, card = members[self.path]
        self.reply(200, card, "text/vcard", [("ETag", etag)])

    def do_PROPFIND(self):
        self.body()
        if not self.authorised():
            return self.reply(401)
        depth = self.headers.get("Depth", "1")
        if depth != "0" and args.mode == "broken-listing":
            return self.reply(500)
        own = ('<d:response><d:href>%s</d:href><d:propstat><d:prop><d:resourcetype>'
               '<d:collection/><c:addressbook/></d:resourcetype><d:supported-report-set>'
               '<d:supported-report><d:report><c:addressbook-multiget/></d:report>'
               '</d:supported-report></d:supported-report-set></d:prop>'
               '<d:status>HTTP/1.1 200 OK</d:status></d:propstat></d:response>' % BOOK)
        with lock:
            rest = [] if depth == "0" else [self.member(h) for h in members]
        self.multistatus([own] + rest)

    def do_REPORT(self):
        body = self.body().decode()
        if not self.authorised():
            return self.reply(401)
        hrefs = re.findall(r"<d:href>(.*?)</d:href>", body)
        out = []
        with lock:
            for h in hrefs:
                if h in members:
                    out.append(self.member(h, data=True))
                else:
                    out.append("<d:response><d:href>%s</d:href><d:status>HTTP/1.1 404 Not Found"
                               "</d:status></d:response>" % h)
        self.multistatus(out)

    def do_PUT(self):
        card = self.body()
        if not self.authorised():
            return self.reply(401)
        with lock:
            match = self.headers.get("If-Match")
            none = self.headers.get("If-None-Match")
            href = self.path
            if none == "*" and href in members:
                return self.reply(412)
            if match is not None:
                if href not in members:
                    return self.reply(404)
                if args.mode == "conflict-once" and not conflicted[0]:
                    conflicted[0] = True
                    old = members[href][1].decode()
                    phone = re.sub(r"\r\nTEL[^\r]*", "\r\nTEL;TYPE=CELL:0555 999 88 77", old, count=1)
                    phone = re.sub(r"\r\nREV:[^\r]*", "\r\nREV:20990101T000000Z", phone)
                    members[href] = (next_etag(), phone.encode())
                    return self.reply(412)
                if members[href][0] != match:
                    return self.reply(412)
            new = href not in members
            headers = []
            send_etag = True
            if new and args.mode in ("other-href", "location"):
                counter[0] += 1
                href = BOOK + "srv-%d.vcf" % counter[0]
                send_etag = False
                if args.mode == "location":
                    headers.append(("Location", "http://127.0.0.1:%d%s" % (args.port, href)))
            if args.mode == "rewrite":
                card = card.replace(b"END:VCARD", b"X-SUNUCU:eklendi\r\nEND:VCARD")
                send_etag = False
            etag = next_etag()
            members[href] = (etag, card)
            if send_etag:
                headers.append(("ETag", etag))
        self.reply(201 if new else 204, b"", headers=headers)

    def do_DELETE(self):
        self.body()
        if not self.authorised():
            return self.reply(401)
        with lock:
            if self.path not in members:
                return self.reply(404)
            match = self.headers.get("If-Match")
            if match is not None and members[self.path][0] != match:
                return self.reply(412)
            del members[self.path]
        self.reply(204)


ThreadingHTTPServer.allow_reuse_address = True
ThreadingHTTPServer(("127.0.0.1", args.port), Handler).serve_forever()
