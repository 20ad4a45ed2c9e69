#pragma once

#include <QByteArray>
#include <QJsonArray>
#include <QJsonObject>
#include <QMap>
#include <QString>

// Keys and signed tokens made at test time by tests/testsupport/jose_fixture.py (python3-jwt), so no
// key or token is kept in the source.
class JoseFixture {
public:
    // Asks the script for the keys and tokens of `request` (the script's request form); false with
    // error() when it fails.
    bool make(const QJsonObject &request);

    // The key set of every requested key, in request order, as JSON text.
    QByteArray jwks() const;
    // The key set of the keys with these key ids only.
    QByteArray jwks(const QStringList &kids) const;
    QString pem(const QString &kid) const { return m_pems.value(kid); }
    QString token(const QString &name) const { return m_tokens.value(name); }
    QString error() const { return m_error; }

private:
    QJsonArray m_keys;
    QMap<QString, QString> m_pems;
    QMap<QString, QString> m_tokens;
    QString m_error;
};
