/*
 * Turns public JSON Web Keys into PEM text and checks JWS signatures against such PEM keys, using
 * OpenSSL 3's provider interface. publicKeyPem() builds the key from its decoded members, has
 * OpenSSL check it and encodes it; verify() reads the PEM back, takes the algorithm from the key
 * itself and compares it with the one the caller names. RSA with SHA-256 and the three curves of
 * kCurves are supported. A failure at any step gives an empty result or false, with no reason
 * reported.
 */
#include "capture/JoseKeys.h"

#include <memory>
#include <openssl/bn.h>
#include <openssl/core_names.h>
#include <openssl/decoder.h>
#include <openssl/ecdsa.h>
#include <openssl/encoder.h>
#include <openssl/evp.h>
#include <openssl/param_build.h>

namespace {

// One deleter with an overload for each OpenSSL type, so that every early return below frees what
// was made so far. Use Owned only for objects this code owns, not for pointers borrowed from
// OpenSSL.
struct Free {
    void operator()(EVP_PKEY *p) const { EVP_PKEY_free(p); }
    void operator()(EVP_PKEY_CTX *p) const { EVP_PKEY_CTX_free(p); }
    void operator()(EVP_MD_CTX *p) const { EVP_MD_CTX_free(p); }
    void operator()(BIGNUM *p) const { BN_free(p); }
    void operator()(OSSL_PARAM_BLD *p) const { OSSL_PARAM_BLD_free(p); }
    void operator()(OSSL_PARAM *p) const { OSSL_PARAM_free(p); }
    void operator()(OSSL_ENCODER_CTX *p) const { OSSL_ENCODER_CTX_free(p); }
    void operator()(OSSL_DECODER_CTX *p) const { OSSL_DECODER_CTX_free(p); }
    void operator()(ECDSA_SIG *p) const { ECDSA_SIG_free(p); }
};
template <class T> using Owned = std::unique_ptr<T, Free>;

// Applied to the modulus of a JWK and again to a key read from PEM, which need not have come
// through rsaKey().
constexpr int kMinRsaBits = 2048;

struct Curve {
    const char *jwkName;
    const char *groupName;
    const char *alg;
    const char *digest;
    int size; // bytes of a coordinate and of r and s
};

// Each row ties a curve to the one algorithm and digest it is used with. The size is the field's
// bits rounded up to bytes: for P-521, (521 + 7) / 8 = 66, so an ES512 signature has 132 bytes.
constexpr Curve kCurves[] = {
    { "P-256", "prime256v1", "ES256", "SHA256", 32 },
    { "P-384", "secp384r1", "ES384", "SHA384", 48 },
    { "P-521", "secp521r1", "ES512", "SHA512", 66 },
};

const Curve *curveByJwkName(const QString &name)
{
    for (const Curve &curve : kCurves)
        if (name == QLatin1String(curve.jwkName))
            return &curve;
    return nullptr;
}

// Finds the row by the group name OpenSSL reports for the key, and gives null for a key without a
// group name or on a curve that is not in the table.
const Curve *curveOf(EVP_PKEY *key)
{
    char group[64] = {};
    if (EVP_PKEY_get_utf8_string_param(key, OSSL_PKEY_PARAM_GROUP_NAME, group, sizeof group, nullptr) != 1)
        return nullptr;
    for (const Curve &curve : kCurves)
        if (qstrcmp(group, curve.groupName) == 0)
            return &curve;
    return nullptr;
}

// A member's string value; nothing when it is absent or not a string.
std::optional<QString> stringMember(const JsonTextValue &object, const char *name)
{
    const JsonTextValue *value = object.member(QLatin1String(name));
    if (!value || value->type != JsonTextValue::Type::String)
        return std::nullopt;
    return value->text;
}

// An optional member ("alg", "use") that, when present, must be a string of exactly that value.
bool absentOrEqual(const JsonTextValue &object, const char *name, const char *expected)
{
    const JsonTextValue *value = object.member(QLatin1String(name));
    if (!value)
        return true;
    return value->type == JsonTextValue::Type::String && value->text == QLatin1String(expected);
}

// The bytes of a base64url member; an empty string counts as missing, so callers never get an
// empty number or coordinate.
std::optional<QByteArray> decodedMember(const JsonTextValue &object, const char *name)
{
    const auto text = stringMember(object, name);
    if (!text || text->isEmpty())
        return std::nullopt;
    return JoseKeys::base64UrlDecode(*text);
}

Owned<BIGNUM> bigNumber(const QByteArray &bytes)
{
    return Owned<BIGNUM>(
        BN_bin2bn(reinterpret_cast<const unsigned char *>(bytes.constData()), int(bytes.size()), nullptr));
}

// Builds a public key from the pushed parameters and has OpenSSL check it. The builder only refers
// to the numbers and byte strings pushed into it, so the caller must keep them alive until this
// returns.
Owned<EVP_PKEY> keyFromParams(const char *type, OSSL_PARAM_BLD *builder)
{
    Owned<OSSL_PARAM> params(OSSL_PARAM_BLD_to_param(builder));
    Owned<EVP_PKEY_CTX> context(EVP_PKEY_CTX_new_from_name(nullptr, type, nullptr));
    EVP_PKEY *key = nullptr;
    if (!params || !context || EVP_PKEY_fromdata_init(context.get()) != 1
        || EVP_PKEY_fromdata(context.get(), &key, EVP_PKEY_PUBLIC_KEY, params.get()) != 1)
        return nullptr;
    // Owned from here on, so a key that fails the check below is freed.
    Owned<EVP_PKEY> owned(key);
    // The point lies on its curve, the modulus and exponent are sane.
    Owned<EVP_PKEY_CTX> check(EVP_PKEY_CTX_new_from_pkey(nullptr, key, nullptr));
    if (!check || EVP_PKEY_public_check(check.get()) != 1)
        return nullptr;
    return owned;
}

Owned<EVP_PKEY> rsaKey(const JsonTextValue &jwk)
{
    if (!absentOrEqual(jwk, "alg", "RS256"))
        return nullptr;
    const auto n = decodedMember(jwk, "n");
    const auto e = decodedMember(jwk, "e");
    if (!n || !e)
        return nullptr;
    Owned<BIGNUM> modulus = bigNumber(*n);
    Owned<BIGNUM> exponent = bigNumber(*e);
    Owned<OSSL_PARAM_BLD> builder(OSSL_PARAM_BLD_new());
    // BN_num_bits() counts from the highest set bit, so leading zero bytes in "n" do not help a
    // short modulus over the limit.
    if (!modulus || !exponent || !builder || BN_num_bits(modulus.get()) < kMinRsaBits
        || OSSL_PARAM_BLD_push_BN(builder.get(), OSSL_PKEY_PARAM_RSA_N, modulus.get()) != 1
        || OSSL_PARAM_BLD_push_BN(builder.get(), OSSL_PKEY_PARAM_RSA_E, exponent.get()) != 1)
        return nullptr;
    return keyFromParams("RSA", builder.get());
}

Owned<EVP_PKEY> ecKey(const JsonTextValue &jwk)
{
    const auto crv = stringMember(jwk, "crv");
    const Curve *curve = crv ? curveByJwkName(*crv) : nullptr;
    // With "alg" present it must be the curve's own: a P-256 key marked ES384 is refused.
    if (!curve || !absentOrEqual(jwk, "alg", curve->alg))
        return nullptr;
    const auto x = decodedMember(jwk, "x");
    const auto y = decodedMember(jwk, "y");
    // Coordinates must have their full width, leading zeros included. The point below is split by
    // position, so a shorter x would shift y.
    if (!x || !y || x->size() != curve->size || y->size() != curve->size)
        return nullptr;
    // For P-256 this makes 1 + 32 + 32 = 65 bytes.
    const QByteArray point = QByteArray(1, '\x04') + *x + *y; // uncompressed form
    Owned<OSSL_PARAM_BLD> builder(OSSL_PARAM_BLD_new());
    if (!builder
        || OSSL_PARAM_BLD_push_utf8_string(builder.get(), OSSL_PKEY_PARAM_GROUP_NAME, curve->groupName, 0)
            != 1
        || OSSL_PARAM_BLD_push_octet_string(
               builder.get(), OSSL_PKEY_PARAM_PUB_KEY, point.constData(), std::size_t(point.size()))
            != 1)
        return nullptr;
    return keyFromParams("EC", builder.get());
}

// Reads a public key from PEM text. The structure and key type are left open, so both forms that
// publicKeyPem() writes are accepted; what kind of key it is gets decided afterwards in
// algorithmOfKey().
Owned<EVP_PKEY> keyFromPem(const QString &pem)
{
    const QByteArray bytes = pem.toUtf8();
    EVP_PKEY *key = nullptr;
    Owned<OSSL_DECODER_CTX> decoder(
        OSSL_DECODER_CTX_new_for_pkey(&key, "PEM", nullptr, nullptr, EVP_PKEY_PUBLIC_KEY, nullptr, nullptr));
    if (!decoder || bytes.isEmpty())
        return nullptr;
    const auto *data = reinterpret_cast<const unsigned char *>(bytes.constData());
    std::size_t length = std::size_t(bytes.size());
    if (OSSL_DECODER_from_data(decoder.get(), &data, &length) != 1) {
        // The decoder may have set the key before failing; freeing null does nothing.
        EVP_PKEY_free(key);
        return nullptr;
    }
    return Owned<EVP_PKEY>(key);
}

struct KeyAlgorithm {
    QString alg;
    const char *digest = nullptr;
    int ecSize = 0; // 0: RSA
};

// The key alone decides the algorithm and digest: RSA gives RS256, a listed curve gives its own
// row. Nothing is returned for other key types, short RSA keys and other curves.
std::optional<KeyAlgorithm> algorithmOfKey(EVP_PKEY *key)
{
    if (EVP_PKEY_is_a(key, "RSA")) {
        if (EVP_PKEY_get_bits(key) < kMinRsaBits)
            return std::nullopt;
        return KeyAlgorithm { QStringLiteral("RS256"), "SHA256", 0 };
    }
    if (EVP_PKEY_is_a(key, "EC")) {
        if (const Curve *curve = curveOf(key))
            return KeyAlgorithm { QLatin1String(curve->alg), curve->digest, curve->size };
    }
    return std::nullopt;
}

// The DER form of a JWS r||s signature, as OpenSSL verifies it.
std::optional<QByteArray> derSignature(const QByteArray &raw, int size)
{
    // Both halves have a fixed width, so for ES256 just 64 bytes are accepted, r in the first 32
    // and s in the last 32.
    if (raw.size() != 2 * size)
        return std::nullopt;
    Owned<ECDSA_SIG> signature(ECDSA_SIG_new());
    BIGNUM *r = BN_bin2bn(reinterpret_cast<const unsigned char *>(raw.constData()), size, nullptr);
    BIGNUM *s = BN_bin2bn(reinterpret_cast<const unsigned char *>(raw.constData()) + size, size, nullptr);
    // ECDSA_SIG_set0() takes r and s over only when it succeeds; until then they must be freed
    // here.
    if (!signature || !r || !s || ECDSA_SIG_set0(signature.get(), r, s) != 1) {
        BN_free(r);
        BN_free(s);
        return std::nullopt;
    }
    const int length = i2d_ECDSA_SIG(signature.get(), nullptr);
    if (length <= 0)
        return std::nullopt;
    QByteArray der(length, Qt::Uninitialized);
    // Encoding moves this pointer past the bytes written, so it is kept apart from the array's own
    // data pointer.
    auto *out = reinterpret_cast<unsigned char *>(der.data());
    if (i2d_ECDSA_SIG(signature.get(), &out) != length)
        return std::nullopt;
    return der;
}

} // namespace

namespace JoseKeys {

// Strict decoding: padding, white space and the "+" and "/" of plain base64 are refused. Empty
// text decodes to an empty array, which is not a failure.
std::optional<QByteArray> base64UrlDecode(const QString &text)
{
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        const bool allowed = (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || (u >= '0' && u <= '9')
            || u == '-' || u == '_';
        if (!allowed)
            return std::nullopt;
    }
    // Four characters carry three bytes; a single one left over has only 6 bits, too few for a
    // byte.
    if (text.size() % 4 == 1)
        return std::nullopt;
    const QByteArray encoded = text.toLatin1();
    const auto options = QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals;
    // Encoding the result again shows such bits: "QQ" and "QR" both decode to the byte 0x41, which
    // encodes to "QQ", so "QR" is refused.
    auto decoded = QByteArray::fromBase64Encoding(encoded, options | QByteArray::AbortOnBase64DecodingErrors);
    // Leftover bits that are not zero would let two texts stand for the same bytes.
    if (!decoded || decoded.decoded.toBase64(options) != encoded)
        return std::nullopt;
    return decoded.decoded;
}

std::optional<QString> publicKeyPem(const JsonTextValue &jwk)
{
    // Only "use" is checked here; "alg" depends on the key type and is checked in rsaKey() and
    // ecKey().
    if (!jwk.isObject() || !absentOrEqual(jwk, "use", "sig"))
        return std::nullopt;
    const auto kty = stringMember(jwk, "kty");
    if (!kty)
        return std::nullopt;
    // Stays null for any other "kty", which then ends in the same empty result as a bad key.
    Owned<EVP_PKEY> key;
    const char *structure = nullptr;
    if (*kty == QLatin1String("RSA")) {
        key = rsaKey(jwk);
        structure = "type-specific"; // PKCS#1 "RSA PUBLIC KEY"
    } else if (*kty == QLatin1String("EC")) {
        key = ecKey(jwk);
        structure = "SubjectPublicKeyInfo";
    }
    if (!key)
        return std::nullopt;
    Owned<OSSL_ENCODER_CTX> encoder(
        OSSL_ENCODER_CTX_new_for_pkey(key.get(), EVP_PKEY_PUBLIC_KEY, "PEM", structure, nullptr));
    // OpenSSL hands out a context even when no encoder fits the key and structure, so the number
    // has to be asked for.
    if (!encoder || OSSL_ENCODER_CTX_get_num_encoders(encoder.get()) == 0)
        return std::nullopt;
    unsigned char *data = nullptr;
    std::size_t length = 0;
    if (OSSL_ENCODER_to_data(encoder.get(), &data, &length) != 1)
        return std::nullopt;
    const QString pem = QString::fromLatin1(reinterpret_cast<const char *>(data), qsizetype(length));
    // OpenSSL allocated the buffer for the caller, and the text above is a copy of it.
    OPENSSL_free(data);
    return pem;
}

// Empty both for text that is no public key and for a key that verify() would not accept.
QString algorithmOf(const QString &pem)
{
    Owned<EVP_PKEY> key = keyFromPem(pem);
    if (!key)
        return QString();
    const auto algorithm = algorithmOfKey(key.get());
    return algorithm ? algorithm->alg : QString();
}

bool verify(
    const QString &pem, const QString &alg, const QByteArray &signingInput, const QByteArray &signature)
{
    Owned<EVP_PKEY> key = keyFromPem(pem);
    if (!key)
        return false;
    const auto algorithm = algorithmOfKey(key.get());
    // The caller's algorithm name must match the key's and never selects the digest, so a token
    // cannot choose how it is checked.
    if (!algorithm || alg != algorithm->alg)
        return false;
    QByteArray checked = signature;
    // JWS carries an EC signature as r and s side by side while OpenSSL expects DER, so it is
    // converted. An RSA signature is used as it stands but must be as long as the modulus: 256
    // bytes for a 2048-bit key.
    if (algorithm->ecSize > 0) {
        const auto der = derSignature(signature, algorithm->ecSize);
        if (!der)
            return false;
        checked = *der;
    } else if (signature.size() != EVP_PKEY_get_size(key.get())) {
        return false;
    }
    // No padding mode is set for RSA: OpenSSL's default, PKCS#1 v1.5, is the one RS256 uses.
    Owned<EVP_MD_CTX> context(EVP_MD_CTX_new());
    if (!context
        || EVP_DigestVerifyInit_ex(
               context.get(), nullptr, algorithm->digest, nullptr, nullptr, key.get(), nullptr)
            != 1)
        return false;
    // The result is 1 for a match, 0 for a mismatch and may be negative on an error, so it is
    // compared with 1 and not taken as a truth value.
    return EVP_DigestVerify(context.get(), reinterpret_cast<const unsigned char *>(checked.constData()),
               std::size_t(checked.size()), reinterpret_cast<const unsigned char *>(signingInput.constData()),
               std::size_t(signingInput.size()))
        == 1;
}

} // namespace JoseKeys
