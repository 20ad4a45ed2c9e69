#pragma once

#include "core/JsonTextReader.h"

#include <QByteArray>
#include <QString>
#include <optional>

// Public keys of JSON Web Keys and JWS signatures, with OpenSSL 3. Only what the Visit Japan Web
// codes use: RSA keys of 2048 bits or more with RS256, and EC keys on P-256, P-384 and P-521 with
// ES256, ES384 and ES512. The algorithm always follows from the key, never from the token alone.
namespace JoseKeys {

// The bytes of a base64url text without padding (RFC 7515), nothing when the text holds any other
// character, has an impossible length or is not written the one canonical way.
std::optional<QByteArray> base64UrlDecode(const QString &text);

// The PEM text of a JWK's public key: PKCS#1 ("RSA PUBLIC KEY") for RSA, SubjectPublicKeyInfo
// ("PUBLIC KEY") for EC. Nothing for a key of another type or curve, a weak or malformed key, or one
// whose own "alg" or "use" says it is not for these signatures.
std::optional<QString> publicKeyPem(const JsonTextValue &jwk);

// The only JWS algorithm the PEM key verifies ("RS256", "ES256", "ES384", "ES512"), empty when the
// text is not a public key of a kind listed above.
QString algorithmOf(const QString &pem);

// True when `signature` (raw JWS form: PKCS#1 v1.5 for RSA, r||s for EC) signs `signingInput` with
// the PEM key under `alg`, and `alg` is the key's own algorithm.
bool verify(
    const QString &pem, const QString &alg, const QByteArray &signingInput, const QByteArray &signature);

} // namespace JoseKeys
