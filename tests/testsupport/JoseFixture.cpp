/*
 * Sends a JSON request to a Python script on its standard input and keeps the keys, PEM texts and
 * tokens from its JSON answer. The accessors then serve these without running the script again.
 */
#include "JoseFixture.h"

#include "TestHttpsServer.h"

#include <QJsonDocument>
#include <QProcess>

bool JoseFixture::make(const QJsonObject &request)
{
    QProcess process;
    process.start(TestHttpsServer::pythonProgram(),
        { QStringLiteral(KESTREL_SOURCE_DIR "/tests/testsupport/jose_fixture.py") });
    if (!process.waitForStarted(10000)) {
        m_error = QStringLiteral("python3 does not start: ") + process.errorString();
        return false;
    }
    process.write(QJsonDocument(request).toJson(QJsonDocument::Compact));
    // Closing the channel marks the end of the request for a script that reads its input to the
    // end.
    process.closeWriteChannel();
    if (!process.waitForFinished(60000) || process.exitCode() != 0) {
        m_error
            = QStringLiteral("jose_fixture.py failed: ") + QString::fromUtf8(process.readAllStandardError());
        return false;
    }
    const QJsonObject answer = QJsonDocument::fromJson(process.readAllStandardOutput()).object();
    m_keys = answer.value(QStringLiteral("jwks")).toObject().value(QStringLiteral("keys")).toArray();
    const QJsonObject pems = answer.value(QStringLiteral("pem")).toObject();
    // PEM texts and tokens are added to those of earlier calls, replacing equal names, while
    // m_keys above is replaced as a whole.
    for (auto it = pems.begin(); it != pems.end(); ++it)
        m_pems.insert(it.key(), it.value().toString());
    const QJsonObject tokens = answer.value(QStringLiteral("tokens")).toObject();
    for (auto it = tokens.begin(); it != tokens.end(); ++it)
        m_tokens.insert(it.key(), it.value().toString());
    return true;
}

QByteArray JoseFixture::jwks() const
{
    return QJsonDocument(QJsonObject { { QStringLiteral("keys"), m_keys } }).toJson(QJsonDocument::Compact);
}

// Keys come out in the order of kids, not of the request. An unknown id adds nothing, an id given
// twice adds its key twice, and an empty list gives an empty "keys" array.
QByteArray JoseFixture::jwks(const QStringList &kids) const
{
    QJsonArray keys;
    for (const QString &kid : kids) {
        for (const QJsonValue &key : m_keys)
            if (key.toObject().value(QStringLiteral("kid")).toString() == kid)
                keys.append(key);
    }
    return QJsonDocument(QJsonObject { { QStringLiteral("keys"), keys } }).toJson(QJsonDocument::Compact);
}
