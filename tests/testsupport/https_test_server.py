#!/usr/bin/env python3
"""HTTPS test peer of the purchase-record service, the maker's update files and the Visit Japan Web key set.

POST: checks the path, the content type and the client certificate, answers as scripted per send number,
and writes every request (and every refused TLS handshake) as one JSON line to the log file. The
script file is read again at each request, so a test can change the answers while it runs.

Script: {"default": [answer, ...], "bySendNo": {"<sendNo>": [answer, ...]}}; the n-th request of a
send number gets its list's n-th answer (the last one repeats); the default list goes by the
overall request number. An answer: {"status": 201, "body": "...", "drop": false, "delayMs": 0}.

GET: serves the script's "files" by path: {"files": {"/path": {"file": "<local file>", "status": 200,
"chunkBytes": 0, "chunkDelayMs": 0, "noLength": false, "cutAfter": -1, "location": ""}}}; a slow file is sent in chunks
with a pause after each, a file without length ends by closing the connection, a cut-off file announces
its whole length and closes after cutAfter bytes, a location is sent as the Location header (for
redirects). Other paths get 404.
GET of the key-set path goes by the list "jwks" and the number of such GETs after the first
"jwksBase" ones (404 when the list is empty).
"""
import argparse
import http.server
import json
import os
import socket
import ssl
import sys
import threading
import time
import warnings

# Old protocol versions are offered on purpose, to test that clients refuse them.
warnings.filterwarnings("ignore", category=DeprecationWarning)

RECEPTION_PATH = "/v1/purchaseRecord/reception"
JWKS_PATH = "/.well-known/jwks.json"
CONTENT_TYPE = "Application/json; charset=utf-8"
TLS_VERSIONS = {"1.0": ssl.TLSVersion.TLSv1, "1.1": ssl.TLSVersion.TLSv1_1,
                "1.2": ssl.TLSVersion.TLSv1_2, "1.3": ssl.TLSVersion.TLSv1_3}


class Peer(http.server.ThreadingHTTPServer):
    daemon_threads = True

    def __init__(self, args):
        super().__init__(("127.0.0.1", args.port), Handler)
        self.args = args
        self.lock = threading.Lock()
        self.total = 0
        self.per_send_no = {}
        self.jwks_count = 0
        ctx = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        ctx.minimum_version = TLS_VERSIONS[args.min_tls]
        if args.max_tls:
            ctx.maximum_version = TLS_VERSIONS[args.max_tls]
            # Old protocol versions need the lowest security level to be offered at all.
            ctx.set_ciphers("DEFAULT:@SECLEVEL=0")
        ctx.load_cert_chain(args.cert, args.key)
        if args.ca and args.ask_client_cert:
            ctx.load_verify_locations(args.ca)
            ctx.verify_mode = ssl.CERT_REQUIRED if args.require_client_cert else ssl.CERT_OPTIONAL
        self.context = ctx

    def finish_request(self, request, client_address):
        request.settimeout(30)
        try:
            tls = self.context.wrap_socket(request, server_side=True)
        except (ssl.SSLError, OSError) as error:
            self.log_entry({"event": "tls-refused", "error": str(error)})
            return
        self.RequestHandlerClass(tls, client_address, self)

    def log_entry(self, entry):
        with self.lock:
            with open(self.args.log, "a", encoding="utf-8") as log:
                log.write(json.dumps(entry, ensure_ascii=False) + "\n")

    def script(self):
        try:
            with open(self.args.script, encoding="utf-8") as f:
                return json.load(f)
        except (OSError, ValueError):
            return {}

    def count_request(self):
        with self.lock:
            self.total += 1
            return self.total

    def choose_answer(self, send_no):
        with self.lock:
            self.total += 1
            total = self.total
            count = self.per_send_no.get(send_no, 0) + 1
            self.per_send_no[send_no] = count
            script = self.read_script()
        answers = script.get("bySendNo", {}).get(send_no) if send_no else None
        n = count
        if not answers:
            answers = script.get("default") or [{"status": 201, "body": "{}"}]
            n = total
        return total, count, answers[min(n, len(answers)) - 1]

    def read_script(self):
        try:
            with open(self.args.script, encoding="utf-8") as f:
                return json.load(f)
        except (OSError, ValueError):
            return {}

    def choose_jwks_answer(self):
        with self.lock:
            self.jwks_count += 1
            count = self.jwks_count
            script = self.read_script()
        answers = script.get("jwks") or [{"status": 404, "body": ""}]
        n = max(1, count - int(script.get("jwksBase", 0)))
        return count, answers[min(n, len(answers)) - 1]


def subject_cn(cert):
    for rdn in (cert or {}).get("subject", ()):
        for key, value in rdn:
            if key == "commonName":
                return value
    return ""


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, *args):
        pass

    def send_answer(self, status, body):
        data = body.encode("utf-8")
        self.send_response(status)
        self.send_header("Content-Type", "application/json; charset=utf-8")
        self.send_header("Content-Length", str(len(data)))
        self.end_headers()
        self.wfile.write(data)

    def do_POST(self):
        length = int(self.headers.get("Content-Length") or 0)
        body = self.rfile.read(length).decode("utf-8", errors="replace")
        send_no = ""
        try:
            send_no = str(json.loads(body).get("sendNo", ""))
        except (ValueError, AttributeError):
            pass
        content_type = self.headers.get("Content-Type", "")
        total, count, answer = self.server.choose_answer(send_no)
        if self.path != RECEPTION_PATH:
            answer = {"status": 404, "body": ""}
        elif content_type != CONTENT_TYPE:
            answer = {"status": 415, "body": ""}
        self.server.log_entry({
            "event": "request", "number": total, "sendNoCount": count, "method": "POST",
            "path": self.path, "contentType": content_type,
            "clientSubject": subject_cn(self.connection.getpeercert()),
            "tlsVersion": self.connection.version(), "sendNo": send_no, "body": body,
            "headers": [f"{k}: {v}" for k, v in self.headers.items()],
            "answeredStatus": 0 if answer.get("drop") else int(answer.get("status", 201))})
        if answer.get("delayMs"):
            time.sleep(answer["delayMs"] / 1000.0)
        if answer.get("drop"):
            self.close_connection = True
            try:
                self.connection.shutdown(socket.SHUT_RDWR)
            except OSError:
                pass
            return
        self.send_answer(int(answer.get("status", 201)), answer.get("body", ""))

    def do_GET(self):
        if self.path == JWKS_PATH:
            self.answer_jwks()
            return
        total = self.server.count_request()
        served = self.server.script().get("files", {}).get(self.path)
        status = int(served.get("status", 200)) if served else 404
        self.server.log_entry({
            "event": "request", "number": total, "method": "GET", "path": self.path,
            "clientSubject": subject_cn(self.connection.getpeercert()),
            "tlsVersion": self.connection.version(),
            "headers": [f"{k}: {v}" for k, v in self.headers.items()], "answeredStatus": status})
        data = b""
        if served and served.get("file"):
            try:
                with open(served["file"], "rb") as f:
                    data = f.read()
            except OSError:
                data = b""
        self.send_response(status)
        self.send_header("Content-Type", "application/octet-stream")
        if served and served.get("location"):
            self.send_header("Location", served["location"])
        if served and served.get("noLength"):
            self.send_header("Connection", "close")
            self.close_connection = True
        else:
            self.send_header("Content-Length", str(len(data)))
        self.end_headers()
        cut = int(served.get("cutAfter", -1)) if served else -1
        if cut >= 0:
            data = data[:cut]
            self.close_connection = True
        chunk = int(served.get("chunkBytes", 0)) if served else 0
        pause = (served.get("chunkDelayMs", 0) if served else 0) / 1000.0
        try:
            if chunk <= 0:
                self.wfile.write(data)
                return
            for start in range(0, len(data), chunk):
                self.wfile.write(data[start:start + chunk])
                self.wfile.flush()
                time.sleep(pause)
        except (BrokenPipeError, ConnectionResetError, ssl.SSLError, OSError):
            self.close_connection = True

    def answer_jwks(self):
        count, answer = self.server.choose_jwks_answer()
        self.server.log_entry({
            "event": "request", "number": count, "method": "GET",
            "path": self.path, "version": self.request_version,
            "tlsVersion": self.connection.version(),
            "headers": [f"{k}: {v}" for k, v in self.headers.items()],
            "answeredStatus": 0 if answer.get("drop") else int(answer.get("status", 200))})
        if answer.get("delayMs"):
            time.sleep(answer["delayMs"] / 1000.0)
        if answer.get("drop"):
            self.close_connection = True
            return
        self.send_answer(int(answer.get("status", 200)), answer.get("body", ""))


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--port", type=int, default=0)
    parser.add_argument("--cert", required=True)
    parser.add_argument("--key", required=True)
    parser.add_argument("--ca", default="")
    parser.add_argument("--script", required=True)
    parser.add_argument("--log", required=True)
    parser.add_argument("--min-tls", default="1.2", choices=sorted(TLS_VERSIONS))
    parser.add_argument("--max-tls", default="", choices=[""] + sorted(TLS_VERSIONS))
    parser.add_argument("--optional-client-cert", dest="require_client_cert", action="store_false")
    parser.add_argument("--no-client-cert", dest="ask_client_cert", action="store_false")
    args = parser.parse_args()
    server = Peer(args)
    print(f"PORT {server.server_address[1]}", flush=True)
    try:
        server.serve_forever()
    except KeyboardInterrupt:
        pass
    return 0


if __name__ == "__main__":
    sys.exit(main())
