#!/usr/bin/python3
"""Reads a received message with Python's own e-mail parser and prints its facts as JSON."""
import json
import sys
from email import policy
from email.parser import BytesParser

msg = BytesParser(policy=policy.default).parse(open(sys.argv[1], "rb"))
parts = []
for part in msg.iter_parts():
    raw = part.get_payload(decode=True) or b""
    parts.append({
        "content_type": part.get("Content-Type", ""),
        "type": part.get_content_type(),
        "content_id": part.get("content-id", ""),
        "disposition": part.get_content_disposition() or "",
        "filename": part.get_filename() or "",
        "encoding": part.get("Content-Transfer-Encoding", ""),
        "payload": raw.decode("utf-8", "replace"),
    })
print(json.dumps({
    "subject": str(msg["Subject"]),
    "from": str(msg["From"]),
    "sender": str(msg["Sender"]),
    "to": str(msg["To"]),
    "x_mailer": str(msg["X-Mailer"]),
    "date": str(msg["Date"]),
    "type": msg.get_content_type(),
    "defects": len(msg.defects),
    "parts": parts,
}, ensure_ascii=False))
