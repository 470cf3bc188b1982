#!/usr/bin/python3
"""A real SMTP server on 127.0.0.1 for the e-mail tests (aiosmtpd).

Writes each accepted message to OUTDIR/NNN.eml and a line of facts about it to
OUTDIR/NNN.json (envelope, the login used, whether TLS was on at AUTH time), and
prints "PORT n" once it listens. Ends on SIGTERM or when stdin closes.
"""
import argparse
import json
import os
import signal
import ssl
import sys
import threading

from aiosmtpd.controller import Controller
from aiosmtpd.smtp import AuthResult, LoginPassword

p = argparse.ArgumentParser()
p.add_argument("--port", type=int, required=True)
p.add_argument("--outdir", required=True)
p.add_argument("--user", default="")
p.add_argument("--password", default="")
p.add_argument("--mechanisms", default="LOGIN,PLAIN", help="AUTH mechanisms offered")
p.add_argument("--cert", default="")
p.add_argument("--key", default="")
p.add_argument("--no-auth", action="store_true", help="offer no AUTH at all")
p.add_argument("--implicit-tls", action="store_true", help="TLS from the first byte (as port 465)")
args = p.parse_args()

state = {"count": 0, "auth": None}
lock = threading.Lock()


def encrypted(server):
    """TLS by STARTTLS or from the first byte."""
    if server._tls_protocol is not None:
        return True
    return server.transport is not None and server.transport.get_extra_info("sslcontext") is not None


def authenticator(server, session, envelope, mechanism, auth_data):
    if not isinstance(auth_data, LoginPassword):
        return AuthResult(success=False, handled=False)
    tls = encrypted(server)
    login = auth_data.login.decode("utf-8", "replace")
    password = auth_data.password.decode("utf-8", "replace")
    with lock:
        state["auth"] = {"mechanism": mechanism, "login": login, "password": password, "tls": tls}
        with open(os.path.join(args.outdir, "auth.log"), "a", encoding="utf-8") as f:
            f.write(json.dumps(state["auth"]) + "\n")
    ok = login == args.user and password == args.password
    return AuthResult(success=ok, handled=False)


class Handler:
    async def handle_DATA(self, server, session, envelope):
        with lock:
            state["count"] += 1
            n = state["count"]
            base = os.path.join(args.outdir, "%03d" % n)
            with open(base + ".eml", "wb") as f:
                f.write(envelope.original_content or envelope.content)
            facts = {
                "mail_from": envelope.mail_from,
                "rcpt_tos": envelope.rcpt_tos,
                "auth": state["auth"],
                "authenticated": bool(session.authenticated),
                "tls": encrypted(server),
            }
            tmp = base + ".json.tmp"
            with open(tmp, "w", encoding="utf-8") as f:
                json.dump(facts, f)
            os.rename(tmp, base + ".json")
        return "250 Message accepted for delivery"


tls_context = None
if args.cert:
    tls_context = ssl.create_default_context(ssl.Purpose.CLIENT_AUTH)
    tls_context.load_cert_chain(args.cert, args.key)

offered = [m.strip().upper() for m in args.mechanisms.split(",") if m.strip()]
excluded = [m for m in ("LOGIN", "PLAIN") if m not in offered]

if args.implicit_tls:
    controller = Controller(
        Handler(),
        hostname="127.0.0.1",
        port=args.port,
        ssl_context=tls_context,
        authenticator=authenticator,
        auth_require_tls=False,
        auth_exclude_mechanism=excluded,
    )
else:
    controller = Controller(
        Handler(),
        hostname="127.0.0.1",
        port=args.port,
        authenticator=authenticator,
        # AUTH is offered only once TLS is on: without TLS that means never
        auth_require_tls=bool(tls_context) or args.no_auth,
        auth_exclude_mechanism=excluded,
        tls_context=tls_context,
        require_starttls=bool(tls_context),
    )
controller.start()
print("PORT %d" % args.port, flush=True)

stop = threading.Event()
signal.signal(signal.SIGTERM, lambda *a: stop.set())
threading.Thread(target=lambda: (sys.stdin.read(), stop.set()), daemon=True).start()
stop.wait()
controller.stop()
