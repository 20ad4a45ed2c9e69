#!/usr/bin/env python3
"""Keys and tokens for the Visit Japan Web code tests, made fresh at each run.

Reads a JSON request on stdin and writes a JSON answer on stdout:
  request: {"keys": [{"kid": "...", "type": "RSA", "bits": 2048, "extra": {...}}
                     | {"kid": "...", "type": "EC", "curve": "P-256", "extra": {...}}
                     | {"kid": "...", "type": "oct"}],
            "tokens": [{"name": "...", "key": "<kid of the signing key>", "alg": "ES256",
                        "header": {...}, "payload": {...}, "mode": "jwt" | "hmac-pem" | "none"}]}
  answer:  {"jwks": {"keys": [...]}, "pem": {"<kid>": "<public key PEM as the key file keeps it>"},
            "tokens": {"<name>": "<compact token>"}}
"extra" members are added to the JWK as given (for "alg" and "use" checks). "hmac-pem" signs with
HS256 keyed with the public key's PEM text (python3-jwt refuses such a key, so hmac does it).
"""
import base64
import hashlib
import hmac
import json
import sys

import jwt
from cryptography.hazmat.primitives import serialization
from cryptography.hazmat.primitives.asymmetric import ec, rsa

CURVES = {"P-256": (ec.SECP256R1, 32), "P-384": (ec.SECP384R1, 48), "P-521": (ec.SECP521R1, 66),
          "secp256k1": (ec.SECP256K1, 32)}


def b64url(data):
    return base64.urlsafe_b64encode(data).rstrip(b"=").decode("ascii")


def uint_bytes(number, size=None):
    size = size or max(1, (number.bit_length() + 7) // 8)
    return number.to_bytes(size, "big")


def make_key(wanted):
    kid = wanted["kid"]
    if wanted["type"] == "RSA":
        private = rsa.generate_private_key(public_exponent=65537, key_size=wanted.get("bits", 2048))
        numbers = private.public_key().public_numbers()
        jwk = {"kty": "RSA", "kid": kid, "n": b64url(uint_bytes(numbers.n)), "e": b64url(uint_bytes(numbers.e))}
        pem = private.public_key().public_bytes(serialization.Encoding.PEM,
                                                serialization.PublicFormat.PKCS1)
    elif wanted["type"] == "EC":
        curve, size = CURVES[wanted["curve"]]
        private = ec.generate_private_key(curve())
        numbers = private.public_key().public_numbers()
        jwk = {"kty": "EC", "kid": kid, "crv": wanted["curve"], "x": b64url(uint_bytes(numbers.x, size)),
               "y": b64url(uint_bytes(numbers.y, size))}
        pem = private.public_key().public_bytes(serialization.Encoding.PEM,
                                                serialization.PublicFormat.SubjectPublicKeyInfo)
    else:
        private = None
        jwk = {"kty": "oct", "kid": kid, "k": b64url(b"0123456789abcdef")}
        pem = b""
    jwk.update(wanted.get("extra", {}))
    return private, jwk, pem.decode("ascii")


def make_token(wanted, private, pem):
    header = dict(wanted.get("header", {}))
    payload = wanted.get("payload", {})
    mode = wanted.get("mode", "jwt")
    if mode == "jwt":
        return jwt.encode(payload, private, algorithm=wanted["alg"], headers=header)
    header = {"alg": wanted.get("alg", "none"), **header}
    signing_input = (b64url(json.dumps(header, separators=(",", ":")).encode("utf-8")) + "."
                     + b64url(json.dumps(payload, separators=(",", ":"), ensure_ascii=False).encode("utf-8")))
    if mode == "none":
        return signing_input + "."
    signature = hmac.new(pem.encode("ascii"), signing_input.encode("ascii"), hashlib.sha256).digest()
    return signing_input + "." + b64url(signature)


def main():
    request = json.load(sys.stdin)
    private_keys, pems, keys = {}, {}, []
    for wanted in request.get("keys", []):
        private, jwk, pem = make_key(wanted)
        private_keys[wanted["kid"]] = private
        pems[wanted["kid"]] = pem
        keys.append(jwk)
    tokens = {}
    for wanted in request.get("tokens", []):
        kid = wanted.get("key", "")
        tokens[wanted["name"]] = make_token(wanted, private_keys.get(kid), pems.get(kid, ""))
    json.dump({"jwks": {"keys": keys}, "pem": pems, "tokens": tokens}, sys.stdout)
    return 0


if __name__ == "__main__":
    sys.exit(main())
