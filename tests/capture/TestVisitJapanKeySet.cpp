/*
 * Exercises the key set code in three layers: turning a downloaded set into key file text,
 * downloading the set over HTTPS, and the loader that joins the download to a file on disk. The
 * keys are generated once in initTestCase(), and a local HTTPS server plays the service. init()
 * runs before each test and each data row, clearing the server's answers and giving a new folder,
 * so a test has to queue its own answer before it asks. Many tests check the request count as well
 * as the outcome, because a needless or a lacking request is also a failure.
 */
#include "testsupport/TestRegistry.h"

#include "capture/VisitJapanKeySet.h"
#include "testsupport/CurlInTests.h"
#include "testsupport/JoseFixture.h"
#include "testsupport/TestHttpsServer.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

namespace {

using Answer = TestHttpsServer::Answer;

QByteArray readAll(const QString &path)
{
    // A missing file gives a marker text rather than an empty array, so it can't be taken for an
    // empty file and shows up plainly in a failed comparison.
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(missing)");
}

void writeFile(const QString &path, const QByteArray &text)
{
    // QVERIFY leaves only this helper when it fails: the failure is recorded, but the calling test
    // runs on. The QFile closes at the end of the scope, so the text is on disk when the helper
    // returns.
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(text);
}

// A PEM text as a JSON string of the key file: "/" and line ends escaped, nothing else to escape.
QByteArray pemLiteral(const QString &pem)
{
    // The two replacements don't disturb each other, as neither puts in a character the other
    // looks for: "a/b" with a line end becomes a\/b\n. Latin-1 loses nothing because PEM text is
    // ASCII.
    QByteArray text = pem.toLatin1();
    text.replace("/", "\\/").replace("\n", "\\n");
    return '"' + text + '"';
}

const QString kEc = QStringLiteral("鍵-ec"); // a key id outside ASCII

// Key ids the conversion has to leave out: an RSA key of 1024 bits, a secp256k1 key, a symmetric
// key, one meant for encryption, one whose alg doesn't fit its curve, and one for PS256.
const QStringList kUnsupported { QStringLiteral("rsa-1024"), QStringLiteral("k1"), QStringLiteral("oct-1"),
    QStringLiteral("rsa-enc"), QStringLiteral("ec-mismatch"), QStringLiteral("rsa-ps") };

} // namespace

class TestVisitJapanKeySet : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QVERIFY2(m_server.start(), qPrintable(m_server.error()));
        // kid and type go in after `more` is copied, so they win if `more` holds the same names.
        const auto key = [](const QString &kid, const QString &type, const QJsonObject &more = {}) {
            QJsonObject wanted = more;
            wanted.insert(QStringLiteral("kid"), kid);
            wanted.insert(QStringLiteral("type"), type);
            return wanted;
        };
        const auto curve = [](const char *name) { return QJsonObject { { QStringLiteral("curve"), name } }; };
        // Unsupported keys stand between supported ones, so the order test also shows that a
        // dropped key leaves its neighbours in place. ec-mismatch names ES384 on a P-256 curve and
        // is dropped; ec-alg names ES256 with use "sig" on the same curve and is kept.
        const QJsonArray keys {
            key(QStringLiteral("rsa-1"), QStringLiteral("RSA")),
            key(QStringLiteral("rsa-1024"), QStringLiteral("RSA"), { { QStringLiteral("bits"), 1024 } }),
            key(kEc, QStringLiteral("EC"), curve("P-256")),
            key(QStringLiteral("k1"), QStringLiteral("EC"), curve("secp256k1")),
            key(QStringLiteral("ec-384"), QStringLiteral("EC"), curve("P-384")),
            key(QStringLiteral("oct-1"), QStringLiteral("oct")),
            key(QStringLiteral("ec-521"), QStringLiteral("EC"), curve("P-521")),
            key(QStringLiteral("rsa-enc"), QStringLiteral("RSA"),
                { { QStringLiteral("extra"),
                    QJsonObject { { QStringLiteral("use"), QStringLiteral("enc") } } } }),
            key(QStringLiteral("ec-mismatch"), QStringLiteral("EC"),
                { { QStringLiteral("curve"), QStringLiteral("P-256") },
                    { QStringLiteral("extra"),
                        QJsonObject { { QStringLiteral("alg"), QStringLiteral("ES384") } } } }),
            key(QStringLiteral("ec-alg"), QStringLiteral("EC"),
                { { QStringLiteral("curve"), QStringLiteral("P-256") },
                    { QStringLiteral("extra"),
                        QJsonObject { { QStringLiteral("alg"), QStringLiteral("ES256") },
                            { QStringLiteral("use"), QStringLiteral("sig") } } } }),
            key(QStringLiteral("rsa-ps"), QStringLiteral("RSA"),
                { { QStringLiteral("extra"),
                    QJsonObject { { QStringLiteral("alg"), QStringLiteral("PS256") } } } }),
        };
        // If this fails, Qt Test skips the test functions of the class, so none of them runs
        // without keys.
        QVERIFY2(m_keys.make({ { QStringLiteral("keys"), keys } }), qPrintable(m_keys.error()));
    }

    void init()
    {
        m_server.clearAnswers();
        // Replacing the pointer destroys the previous QTemporaryDir, which removes that folder and
        // the files a former test left in it.
        m_folder = std::make_unique<QTemporaryDir>();
    }

    void keyFileKeepsTheSetOrderInAscii()
    {
        const std::optional<QByteArray> text = VisitJapanKeySet::keyFileText(m_keys.jwks());
        QVERIFY(text);
        const QByteArray expected = "{\"rsa-1\":" + pemLiteral(m_keys.pem(QStringLiteral("rsa-1")))
            + ",\"\\u9375-ec\":" + pemLiteral(m_keys.pem(kEc))
            + ",\"ec-384\":" + pemLiteral(m_keys.pem(QStringLiteral("ec-384")))
            + ",\"ec-521\":" + pemLiteral(m_keys.pem(QStringLiteral("ec-521")))
            + ",\"ec-alg\":" + pemLiteral(m_keys.pem(QStringLiteral("ec-alg"))) + "}";
        QCOMPARE(*text, expected);
        QVERIFY(text->contains("BEGIN RSA PUBLIC KEY")); // PKCS#1 for RSA
        // The range 32 to 126 also rules out raw line ends, so the PEM breaks must be escaped. A
        // byte above 127 fails whether char is signed or not: it is either negative or at least
        // 128.
        for (const char c : *text)
            QVERIFY(c >= 32 && c < 127);
    }

    void unsupportedKeysGiveAnEmptyObject()
    {
        // A well-formed set without a usable key is still a result, the empty object. No value at
        // all is kept for a body that isn't a key set, as notAKeySet() checks.
        QCOMPARE(VisitJapanKeySet::keyFileText(m_keys.jwks(kUnsupported)), std::optional(QByteArray("{}")));
        QCOMPARE(VisitJapanKeySet::keyFileText("{\"keys\":[]}"), std::optional(QByteArray("{}")));
    }

    void notAKeySet_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::newRow("not JSON") << QByteArray("<html>");
        QTest::newRow("array") << QByteArray("[]");
        QTest::newRow("no keys") << QByteArray("{\"key\":[]}");
        QTest::newRow("keys not an array") << QByteArray("{\"keys\":{}}");
        // An element without a string kid rejects the whole body, whereas a key of an unsupported
        // kind is merely left out.
        QTest::newRow("element without kid") << QByteArray("{\"keys\":[{\"kty\":\"EC\"}]}");
        QTest::newRow("kid not a string") << QByteArray("{\"keys\":[{\"kid\":1}]}");
    }
    void notAKeySet()
    {
        QFETCH(QByteArray, body);
        QVERIFY(!VisitJapanKeySet::keyFileText(body));
    }

    void downloadAsksOnceWithTheServicesHeaders()
    {
        m_server.setJwksAnswers({ { 200, m_keys.jwks() } });
        const KeySetDownload result = VisitJapanKeySet::download(options());
        QVERIFY2(result.ok, qPrintable(result.error));
        QCOMPARE(result.status, 200);
        QCOMPARE(result.body, m_keys.jwks());
        const QList<TestHttpsServer::Request> requests = m_server.requests();
        // Exactly one request for one call: a probe or a repeat would raise the count.
        QCOMPARE(requests.size(), 1);
        QCOMPARE(requests.first().method, QStringLiteral("GET"));
        QCOMPARE(requests.first().path, QStringLiteral("/.well-known/jwks.json"));
        QCOMPARE(requests.first().version, QStringLiteral("HTTP/1.0"));
        QVERIFY(requests.first().headers.contains(QStringLiteral(
            "Accept: application/json, image/gif, image/x-xbitmap, image/jpeg, image/pjpeg, */*")));
        QVERIFY(requests.first().tlsVersion == QLatin1String("TLSv1.2")
            || requests.first().tlsVersion == QLatin1String("TLSv1.3"));
    }

    void failedDownloads_data()
    {
        QTest::addColumn<QString>("kind");
        // Tells whether the server should count a request. An untrusted certificate ends the
        // connection in the TLS handshake, before a request is sent, so that row expects none.
        QTest::addColumn<bool>("reachesPeer");
        QTest::newRow("500") << QStringLiteral("500") << true;
        QTest::newRow("redirect") << QStringLiteral("302") << true;
        QTest::newRow("answer over the limit") << QStringLiteral("large") << true;
        QTest::newRow("untrusted certificate") << QStringLiteral("untrusted") << false;
        QTest::newRow("peer down") << QStringLiteral("down") << false;
        QTest::newRow("http address") << QStringLiteral("http") << false;
    }
    void failedDownloads()
    {
        QFETCH(QString, kind);
        QFETCH(bool, reachesPeer);
        KeySetDownloadOptions o = options();
        // The 500 and 302 answers carry a valid key set as their body, so the download can fail
        // here only because of the status.
        if (kind == QLatin1String("500"))
            m_server.setJwksAnswers({ { 500, m_keys.jwks() } });
        else if (kind == QLatin1String("302"))
            m_server.setJwksAnswers({ { 302, m_keys.jwks() } });
        else
            m_server.setJwksAnswers({ { 200, m_keys.jwks() } });
        // Each of these kinds spoils one option and leaves the answer good. 100 bytes is less than
        // a single RSA key takes in the set, and without the CA file the server's certificate has
        // no known issuer.
        if (kind == QLatin1String("large"))
            o.maxBytes = 100;
        else if (kind == QLatin1String("untrusted"))
            o.caFile.clear();
        else if (kind == QLatin1String("down"))
            o.baseUrl = TestHttpsServer::unusedAddress();
        else if (kind == QLatin1String("http"))
            o.baseUrl.replace(QStringLiteral("https:"), QStringLiteral("http:"));

        const KeySetDownload result = VisitJapanKeySet::download(o);
        // `requested` means that a download was attempted, not that the peer saw it: it is true
        // even for the rows that expect a count of 0.
        QVERIFY(result.requested);
        QVERIFY(!result.ok);
        QVERIFY(!result.error.isEmpty());
        // A failed download hands over no body, even where the server sent one with the 500.
        QVERIFY(result.body.isEmpty());
        QCOMPARE(m_server.jwksRequestCount(), reachesPeer ? 1 : 0);
    }

    void withoutLibcurlTheDownloadFails()
    {
        m_server.setJwksAnswers({ { 200, m_keys.jwks() } });
        // This object has to be in scope during the download. The answer queued above is good, so
        // the error comes from setting up the HTTPS client and not from the server.
        CurlInTests missing;
        const KeySetDownload result = VisitJapanKeySet::download(options());
        QVERIFY(result.requested);
        QVERIFY(!result.ok);
        QCOMPARE(result.error, QStringLiteral("HTTPS クライアントを初期化できません"));
        QVERIFY(result.body.isEmpty());
        QCOMPARE(m_server.jwksRequestCount(), 0);
    }

    void emptyAddressMakesNoRequest()
    {
        // Default options stand for a service address that isn't configured. Unlike a failed
        // download, this leaves `requested` false.
        const KeySetDownload result = VisitJapanKeySet::download(KeySetDownloadOptions());
        QVERIFY(!result.requested);
        QVERIFY(!result.ok);

        // The first callable supplies the download options, the second the folder.
        VisitJapanKeyLoader loader(
            [] { return KeySetDownloadOptions(); }, [this] { return m_folder->path(); });
        const KeySetLoadOutcome outcome = loader.load(QString(), QString());
        QVERIFY(!outcome.requested);
        QVERIFY(!outcome.requestFailed); // nothing to warn about: the strip tells it
        // Either form will do, since there was no file in use: no value means no change, and an
        // empty name means no file.
        QVERIFY(!outcome.fileName || outcome.fileName->isEmpty());
        QCOMPARE(m_server.jwksRequestCount(), 0);
    }

    void successfulDownloadReplacesTheFile()
    {
        const QString path = QDir(m_folder->path()).filePath(QStringLiteral("vjw_pk.json"));
        writeFile(path, "{\"old\":\"x\"}");
        // The set holds only unsupported keys, so the new text is "{}". This shows that even an
        // empty result replaces the old file, and it keeps the expected text short.
        m_server.setJwksAnswers({ { 200, m_keys.jwks(kUnsupported) } });
        VisitJapanKeyLoader loader([this] { return options(); }, [this] { return m_folder->path(); });
        // The first argument names a saved file to load and the second the file in use. With the
        // first one empty the loader goes to the download.
        const KeySetLoadOutcome outcome = loader.load(QString(), path);
        QVERIFY(outcome.requested);
        QVERIFY(outcome.downloaded);
        QVERIFY(!outcome.requestFailed);
        QCOMPARE(outcome.fileName, std::optional(QFileInfo(path).absoluteFilePath()));
        QCOMPARE(outcome.secret, std::optional(QStringLiteral("{}")));
        QCOMPARE(readAll(path), QByteArray("{}"));
        QCOMPARE(m_server.jwksRequestCount(), 1);
    }

    void failedDownloadKeepsTheFileInUse_data()
    {
        QTest::addColumn<QString>("kind");
        // `warns` covers the request alone. The "garbage" row gets a 200 answer, so requestFailed
        // stays false, yet its body is no key set and nothing counts as downloaded.
        QTest::addColumn<bool>("warns");
        QTest::newRow("500") << QStringLiteral("500") << true;
        QTest::newRow("peer down") << QStringLiteral("down") << true;
        QTest::newRow("untrusted certificate") << QStringLiteral("untrusted") << true;
        QTest::newRow("not a key set") << QStringLiteral("garbage") << false;
    }
    void failedDownloadKeepsTheFileInUse()
    {
        QFETCH(QString, kind);
        QFETCH(bool, warns);
        const QString path = QDir(m_folder->path()).filePath(QStringLiteral("vjw_pk.json"));
        writeFile(path, "{\"old\":\"x\"}");
        // For "down" and "untrusted" this good answer is never fetched; those rows fail through
        // the options changed below.
        m_server.setJwksAnswers({ { kind == QLatin1String("500") ? 500 : 200,
            kind == QLatin1String("garbage") ? QByteArray("{\"keys\":7}") : m_keys.jwks() } });
        KeySetDownloadOptions o = options();
        if (kind == QLatin1String("down"))
            o.baseUrl = TestHttpsServer::unusedAddress();
        if (kind == QLatin1String("untrusted"))
            o.caFile.clear();
        VisitJapanKeyLoader loader([o] { return o; }, [this] { return m_folder->path(); });
        const KeySetLoadOutcome outcome = loader.load(QString(), path);
        QVERIFY(outcome.requested);
        QCOMPARE(outcome.requestFailed, warns);
        QVERIFY(!outcome.downloaded);
        QVERIFY(!outcome.fileName); // the file in use stays
        QVERIFY(!outcome.secret); // and so does its text
        QCOMPARE(readAll(path), QByteArray("{\"old\":\"x\"}"));

        // A name whose file is gone is no key set in use.
        const KeySetLoadOutcome gone
            = loader.load(QString(), QDir(m_folder->path()).filePath(QStringLiteral("gone.json")));
        // An empty name differs from no value: no value lets the caller keep its present file
        // name, an empty one tells it that there is no file any more.
        QCOMPARE(gone.fileName, std::optional(QString()));
    }

    void anExistingFileIsLoadedWithoutADownload()
    {
        const QString path = QDir(m_folder->path()).filePath(QStringLiteral("saved.json"));
        writeFile(path, "{\"k\":\"pem\"}");
        VisitJapanKeyLoader loader([this] { return options(); }, [this] { return m_folder->path(); });
        // With a saved file as the first argument its text comes back unchanged. The member "pem"
        // is no real key, so the content isn't held to that.
        const KeySetLoadOutcome outcome = loader.load(path, QString());
        QVERIFY(!outcome.requested);
        QCOMPARE(outcome.fileName, std::optional(QFileInfo(path).absoluteFilePath()));
        QCOMPARE(outcome.secret, std::optional(QStringLiteral("{\"k\":\"pem\"}")));
        QCOMPARE(m_server.jwksRequestCount(), 0);
    }

    void loadsAskedDuringADownloadShareIt()
    {
        m_server.setJwksAnswers({ { 200, m_keys.jwks(), false, 300 } });
        VisitJapanKeyLoader loader([this] { return options(); }, [this] { return m_folder->path(); });
        int finished = 0;
        connect(&loader, &VisitJapanKeyLoader::finished, this, [&finished] { ++finished; });
        // start() returns while the download is still running. load() then has to wait for that
        // same download and return its outcome, so there is one finished signal and one request,
        // not two.
        loader.start(QString(), QString());
        QVERIFY(loader.downloading());
        const KeySetLoadOutcome outcome = loader.load(QString(), QString());
        QVERIFY(outcome.downloaded);
        QCOMPARE(finished, 1);
        QCOMPARE(m_server.jwksRequestCount(), 1);
    }

private:
    // Options for a download that succeeds; failing tests change one member of their copy. The CA
    // file makes the server's certificate acceptable, and the timeouts keep a hanging connection
    // from blocking the run.
    KeySetDownloadOptions options() const
    {
        KeySetDownloadOptions o;
        o.baseUrl = m_server.baseUrl();
        o.caFile = m_server.certificates().caCertificate();
        o.connectTimeoutSeconds = 5;
        o.timeoutSeconds = 10;
        return o;
    }

    TestHttpsServer m_server { TestHttpsServer::withoutClientCertificate() };
    JoseFixture m_keys;
    std::unique_ptr<QTemporaryDir> m_folder;
};

KESTREL_TEST(TestVisitJapanKeySet)
#include "TestVisitJapanKeySet.moc"
