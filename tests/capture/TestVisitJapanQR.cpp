/*
 * Feeds signed tokens to VisitJapanQRReader and checks the outcome from the header and signature
 * through expiry to the single payload fields. The reader gets three callables: one returns the
 * key text in m_secret, one runs downloadKeys(), one gives a fixed time. When the text lacks the
 * key a token names, the reader asks for a download; a real VisitJapanKeyLoader then fetches the
 * set from the local server and updates m_secret and m_fileName, and the reader looks again.
 * init() restores the saved keys and the server's answer before each test and data row, so the
 * expected download counts hold for each one alone.
 */
#include "testsupport/TestRegistry.h"

#include "CaptureSamples.h"
#include "capture/VisitJapanKeySet.h"
#include "capture/VisitJapanQR.h"
#include "testsupport/JoseFixture.h"
#include "testsupport/TestHttpsServer.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

namespace {

// The sample payload is built from this time and the reader's clock returns it, so the expiry and
// stay tests don't depend on the day they run.
const QDateTime kCodeNow(QDate(2030, 6, 15), QTime(12, 0));

// The keys already on file when a test starts. ec-new is left out on purpose: a token naming it
// can be read only after a download.
const QStringList kSavedKids { QStringLiteral("rsa-1"), QStringLiteral("ec-256"), QStringLiteral("ec-384"),
    QStringLiteral("ec-521") };

QJsonObject basePayload()
{
    return CaptureSamples::visitJapanPayload(kCodeNow);
}

QJsonObject with(QJsonObject payload, const QString &member, const QJsonValue &value)
{
    // QJsonValue::Undefined stands for "take the member out", which is how the token without
    // passportNo is made. The payload is passed by value, so the caller's base stays as it was.
    if (value.isUndefined())
        payload.remove(member);
    else
        payload.insert(member, value);
    return payload;
}

// A token request: signed by `key` with `alg`, its header naming `kid`.
QJsonObject token(const QString &name, const QString &key, const QString &alg, const QString &kid,
    const QJsonObject &payload = basePayload(), const QString &mode = QStringLiteral("jwt"))
{
    QJsonObject header;
    // Only a null string leaves kid out of the header. `key` and `kid` are separate so that a
    // token can be signed with one key and name another.
    if (!kid.isNull())
        header.insert(QStringLiteral("kid"), kid);
    return { { QStringLiteral("name"), name }, { QStringLiteral("key"), key }, { QStringLiteral("alg"), alg },
        { QStringLiteral("header"), header }, { QStringLiteral("payload"), payload },
        { QStringLiteral("mode"), mode } };
}

QString withAlteredSignature(const QString &token)
{
    QString altered = token;
    // Picks the fifth character of the signature, so at least five must follow the last dot. The
    // very last character would be a poor choice: in base64url some of its bits may be unused, and
    // changing them need not change the decoded signature.
    const qsizetype at = token.lastIndexOf(QLatin1Char('.')) + 5;
    // "A" becomes "B" and any other character becomes "A", so the text differs whatever stood
    // there.
    altered[at] = altered.at(at) == QLatin1Char('A') ? QLatin1Char('B') : QLatin1Char('A');
    return altered;
}

} // namespace

class TestVisitJapanQR : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QVERIFY2(m_server.start(), qPrintable(m_server.error()));
        const auto ec = [](const char *kid, const char *curve) {
            return QJsonObject { { QStringLiteral("kid"), kid },
                { QStringLiteral("type"), QStringLiteral("EC") }, { QStringLiteral("curve"), curve } };
        };
        // rsa-1024 is in the set the server offers, but the conversion to key file text drops it.
        // rejectedKeysNeedOneDownloadPerCode() relies on that.
        const QJsonArray keys { QJsonObject { { QStringLiteral("kid"), QStringLiteral("rsa-1") },
                                    { QStringLiteral("type"), QStringLiteral("RSA") } },
            QJsonObject { { QStringLiteral("kid"), QStringLiteral("rsa-1024") },
                { QStringLiteral("type"), QStringLiteral("RSA") }, { QStringLiteral("bits"), 1024 } },
            ec("ec-256", "P-256"), ec("ec-384", "P-384"), ec("ec-521", "P-521"), ec("ec-new", "P-256") };
        const QString es256 = QStringLiteral("ES256");
        const QString ec256 = QStringLiteral("ec-256");
        const QString pemMode = QStringLiteral("hmac-pem");
        const qint64 now = kCodeNow.toSecsSinceEpoch();
        const QJsonObject base = basePayload();
        // The second argument is the signing key and the fourth the kid in the header. "rs256 on
        // an EC key" is signed by rsa-1 but names ec-256, so it gets checked against the EC key.
        // Most other requests are a correct ES256 token with a single payload member changed,
        // which ties each expected error to that member. 4102444800 is the start of 2100 in UTC,
        // past the signed 32-bit limit of 2147483647.
        const QJsonArray tokens {
            token(QStringLiteral("es256"), ec256, es256, ec256),
            token(QStringLiteral("rs256"), QStringLiteral("rsa-1"), QStringLiteral("RS256"),
                QStringLiteral("rsa-1")),
            token(QStringLiteral("es384"), QStringLiteral("ec-384"), QStringLiteral("ES384"),
                QStringLiteral("ec-384")),
            token(QStringLiteral("es512"), QStringLiteral("ec-521"), QStringLiteral("ES512"),
                QStringLiteral("ec-521")),
            token(QStringLiteral("none"), ec256, QStringLiteral("none"), ec256, base, QStringLiteral("none")),
            token(QStringLiteral("hs256 with the PEM"), QStringLiteral("rsa-1"), QStringLiteral("HS256"),
                QStringLiteral("rsa-1"), base, pemMode),
            token(QStringLiteral("rs256 on an EC key"), QStringLiteral("rsa-1"), QStringLiteral("RS256"),
                ec256),
            token(QStringLiteral("es384 on a P-256 key"), QStringLiteral("ec-384"), QStringLiteral("ES384"),
                ec256),
            token(QStringLiteral("exp a second ago"), ec256, es256, ec256,
                with(base, QStringLiteral("exp"), now - 1)),
            token(QStringLiteral("exp now"), ec256, es256, ec256, with(base, QStringLiteral("exp"), now)),
            token(QStringLiteral("exp beyond 2038"), ec256, es256, ec256,
                with(base, QStringLiteral("exp"), 4102444800LL)),
            token(QStringLiteral("unknown kid"), ec256, es256, QStringLiteral("unknown")),
            token(QStringLiteral("new kid"), QStringLiteral("ec-new"), es256, QStringLiteral("ec-new")),
            token(QStringLiteral("no kid"), ec256, es256, QString()),
            token(QStringLiteral("kid a number"), ec256, es256, QString()),
            token(QStringLiteral("stay ended yesterday"), ec256, es256, ec256,
                with(base, QStringLiteral("expirationDate"), QStringLiteral("20300614"))),
            token(QStringLiteral("unknown docType"), ec256, es256, ec256,
                with(base, QStringLiteral("docType"), QStringLiteral("9"))),
            token(QStringLiteral("no passportNo"), ec256, es256, ec256,
                with(base, QStringLiteral("passportNo"), QJsonValue::Undefined)),
            token(QStringLiteral("exp as text"), ec256, es256, ec256,
                with(base, QStringLiteral("exp"), QStringLiteral("1900000000"))),
            token(QStringLiteral("exp with a fraction"), ec256, es256, ec256,
                with(base, QStringLiteral("exp"), double(now) + 0.5)),
            token(QStringLiteral("name of 40"), ec256, es256, ec256,
                with(base, QStringLiteral("name"), QString(40, QLatin1Char('A')))),
            token(QStringLiteral("status a number"), ec256, es256, ec256,
                with(base, QStringLiteral("status"), 11)),
            token(QStringLiteral("birth month 13"), ec256, es256, ec256,
                with(base, QStringLiteral("birth"), QStringLiteral("19851301"))),
            token(QStringLiteral("landDate of 7 digits"), ec256, es256, ec256,
                with(base, QStringLiteral("landDate"), QStringLiteral("2030061"))),
            token(QStringLiteral("expirationDate with a letter"), ec256, es256, ec256,
                with(base, QStringLiteral("expirationDate"), QStringLiteral("2030O913"))),
        };
        QVERIFY2(m_keys.make({ { QStringLiteral("keys"), keys }, { QStringLiteral("tokens"), tokens } }),
            qPrintable(m_keys.error()));
        m_savedText = VisitJapanKeySet::keyFileText(m_keys.jwks(kSavedKids)).value_or(QByteArray());
        // If the conversion failed, value_or() would leave an empty text and later tests would
        // fail for an unrelated reason; this stops the run here.
        QVERIFY(m_savedText.contains("ec-256"));
    }

    void init()
    {
        m_folder = std::make_unique<QTemporaryDir>();
        m_fileName = QDir(m_folder->path()).filePath(QStringLiteral("vjw_pk.json"));
        QFile file(m_fileName);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(m_savedText);
        // Closing writes the buffered text out before the loader can read or replace the file.
        file.close();
        // The key file text is plain ASCII, so Latin-1 carries it over unchanged. File and secret
        // must start out equal, as they would after a load.
        m_secret = QString::fromLatin1(m_savedText);
        m_server.clearAnswers();
        // The server offers the full set, with ec-new in it, so one download is enough for the
        // "new kid" token.
        m_server.setJwksAnswers({ { 200, m_keys.jwks() } });
    }

    void tokens_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("error"); // empty: the read succeeds
        // Compared with both the reader's own count and the number of requests the server saw.
        QTest::addColumn<int>("downloads");
        // Whether the name was read before the outcome was settled. It is true for a failure in a
        // later field and false for one in the header, signature, exp or the name itself.
        QTest::addColumn<bool>("fieldsSet");

        const QString none;
        const auto row = [](const QString &name, const QString &code, const QString &error, int downloads,
                             bool fieldsSet) {
            QTest::newRow(qPrintable(name)) << code << error << downloads << fieldsSet;
        };
        const auto t = [this](const char *name) { return m_keys.token(QLatin1String(name)); };
        using R = VisitJapanQRReader;
        row(QStringLiteral("ES256"), t("es256"), none, 0, true);
        row(QStringLiteral("RS256"), t("rs256"), none, 0, true);
        row(QStringLiteral("ES384"), t("es384"), none, 0, true);
        row(QStringLiteral("ES512"), t("es512"), none, 0, true);
        // The rows that fail on the signature expect no download: the key they name is on file, so
        // a new set isn't asked for.
        row(QStringLiteral("altered signature"), withAlteredSignature(t("es256")), R::kSignature, 0, false);
        row(QStringLiteral("alg none"), t("none"), R::kSignature, 0, false);
        // The HMAC is keyed with the text of the RSA key's public PEM. A check that let the header
        // choose the algorithm and used the stored text as the secret would accept it; the reader
        // must reject it.
        row(QStringLiteral("HS256 keyed with the PEM text"), t("hs256 with the PEM"), R::kSignature, 0,
            false);
        row(QStringLiteral("RS256 named on an EC key"), t("rs256 on an EC key"), R::kSignature, 0, false);
        // The algorithm has to fit the curve of the named key, not just its type: both ES384 and
        // the P-256 key are elliptic-curve kinds.
        row(QStringLiteral("ES384 named on a P-256 key"), t("es384 on a P-256 key"), R::kSignature, 0, false);
        row(QStringLiteral("exp a second ago"), t("exp a second ago"), R::kExpired, 0, false);
        // The limit is inclusive: exp equal to the clock still reads, while now - 1 in the row
        // before is expired.
        row(QStringLiteral("exp now"), t("exp now"), none, 0, true);
        row(QStringLiteral("exp beyond 2038"), t("exp beyond 2038"), none, 0, true);
        row(QStringLiteral("no dot"), QStringLiteral("eyJhbGciOiJFUzI1NiJ9"), R::kNoKey, 0, false);
        const QString unknown = t("unknown kid");
        // Cutting at the last dot leaves header and payload without a signature. The kid is still
        // looked up, so an unknown one costs a download before the code is refused.
        row(QStringLiteral("one dot, unknown kid"), unknown.left(unknown.lastIndexOf(QLatin1Char('.'))),
            R::kNoKey, 1, false);
        // Here the text is the header and a bare dot. Its kid is on file, so there is no download,
        // but the error is the same.
        row(QStringLiteral("one dot, known kid"),
            t("es256").section(QLatin1Char('.'), 0, 0) + QLatin1Char('.'), R::kNoKey, 0, false);
        // The download succeeds, yet the new set doesn't hold this kid either. The reader stops
        // after that one attempt.
        row(QStringLiteral("unknown kid"), unknown, R::kNoKey, 1, false);
        row(QStringLiteral("kid the new set holds"), t("new kid"), none, 1, true);
        row(QStringLiteral("no kid"), t("no kid"), R::missing(QStringLiteral("kid")), 0, false);
        // "+" belongs to plain base64; the URL alphabet has "-" in its place.
        row(QStringLiteral("header not base64url"), QStringLiteral("eyJ+.eyJ9.AA"), R::kHeader, 0, false);
        // Replacing zero characters at position 0 puts the "=" in front of the header. t() returns
        // a copy, so the fixture's token isn't changed.
        row(QStringLiteral("header with padding"), t("es256").replace(0, 0, QStringLiteral("=")), R::kHeader,
            0, false);
        // A stay that is over doesn't make the read fail; it is reported through stayExpired,
        // which stayEndedYesterdayWarnsAndReads() checks.
        row(QStringLiteral("stay ended yesterday"), t("stay ended yesterday"), none, 0, true);
        row(QStringLiteral("unknown docType"), t("unknown docType"), none, 0, true);
        row(QStringLiteral("no passportNo"), t("no passportNo"), R::missing(QStringLiteral("passportNo")), 0,
            true);
        // exp has to be a whole JSON number. It is judged before the fields are read, so neither
        // this row nor the one with a fraction sets the name.
        row(QStringLiteral("exp as text"), t("exp as text"), R::unreadable(QStringLiteral("exp")), 0, false);
        row(QStringLiteral("exp with a fraction"), t("exp with a fraction"),
            R::unreadable(QStringLiteral("exp")), 0, false);
        row(QStringLiteral("name of 40"), t("name of 40"), R::unreadable(QStringLiteral("name")), 0, false);
        // A number isn't converted to text: 11 is refused although "11" would be read. The name
        // comes earlier and stays set.
        row(QStringLiteral("status a number"), t("status a number"), R::unreadable(QStringLiteral("status")),
            0, true);
        row(QStringLiteral("birth month 13"), t("birth month 13"), R::kBirth, 0, true);
        row(QStringLiteral("landDate of 7 digits"), t("landDate of 7 digits"), R::kLandDate, 0, true);
        row(QStringLiteral("expirationDate with a letter"), t("expirationDate with a letter"), R::kStayDate,
            0, true);
    }
    void tokens()
    {
        QFETCH(QString, code);
        QFETCH(QString, error);
        QFETCH(int, downloads);
        QFETCH(bool, fieldsSet);
        // Guards against a row without token text, which would test something other than what its
        // name says.
        QVERIFY(!code.isEmpty());
        const VisitJapanQRResult result = reader().read(code);
        QCOMPARE(result.error, error);
        QCOMPARE(result.ok, error.isEmpty());
        QCOMPARE(result.downloads, downloads);
        QCOMPARE(m_server.jwksRequestCount(), downloads);
        QCOMPARE(result.name.has_value(), fieldsSet);
        // A key that can't be found is no reason for this warning; it belongs to key text that
        // can't be read as an object.
        QVERIFY(!result.keyCheckWarning);
    }

    void fieldsOfAGoodCode()
    {
        const VisitJapanQRResult result = reader().read(m_keys.token(QStringLiteral("es256")));
        QVERIFY2(result.ok, qPrintable(result.error));
        QCOMPARE(result.name, std::optional(QStringLiteral("YAMADA TARO")));
        QCOMPARE(result.nation, std::optional(QStringLiteral("JPN"))); // through ConvertNationCode
        QCOMPARE(result.birthDate, std::optional(QDate(1985, 7, 12)));
        QVERIFY(result.birthCaution.isEmpty());
        QCOMPARE(result.docType, std::optional(QStringLiteral("1")));
        QCOMPARE(result.passportNo, std::optional(QStringLiteral("TK1234567")));
        QCOMPARE(result.status, std::optional(QStringLiteral("11")));
        QCOMPARE(result.landDate, std::optional(QDate(2030, 6, 10)));
        QVERIFY(!result.stayExpired);
    }

    void fieldsBeforeAFailureStay()
    {
        // Fields are read in order and kept when a later one fails: status comes before landDate,
        // so it is set here. A caller must look at `ok` and not take a filled field for success.
        const VisitJapanQRResult result = reader().read(m_keys.token(QStringLiteral("landDate of 7 digits")));
        QVERIFY(!result.ok);
        QCOMPARE(result.status, std::optional(QStringLiteral("11")));
        QVERIFY(!result.landDate);
    }

    void birthForms_data()
    {
        QTest::addColumn<QString>("birth");
        QTest::addColumn<QDate>("date");
        QTest::addColumn<QString>("caution");
        // Unknown parts are replaced by the first possible value, and the caution tells the user
        // so: 19850000 gives 1 January 1985 and 19850700 gives 1 July 1985. With nothing known the
        // date is 1 January 1900.
        QTest::newRow("whole date unknown")
            << QStringLiteral("99999999") << QDate(1900, 1, 1) << VisitJapanQRReader::kBirthUnknown;
        QTest::newRow("month and day unknown")
            << QStringLiteral("19850000") << QDate(1985, 1, 1) << VisitJapanQRReader::kBirthMonthDayUnknown;
        QTest::newRow("day unknown") << QStringLiteral("19850700") << QDate(1985, 7, 1)
                                     << VisitJapanQRReader::kBirthDayUnknown;
        QTest::newRow("full date") << QStringLiteral("19850712") << QDate(1985, 7, 12) << QString();
        QTest::newRow("leap day") << QStringLiteral("19840229") << QDate(1984, 2, 29) << QString();
    }
    void birthForms()
    {
        QFETCH(QString, birth);
        QFETCH(QDate, date);
        QFETCH(QString, caution);
        // Signed here with the fixture's key: one token per form.
        JoseFixture fixture;
        // This makes a new key pair that shares the id ec-256 with the class-wide one but not the
        // key itself.
        const QJsonObject request { { QStringLiteral("keys"),
                                        QJsonArray {
                                            QJsonObject { { QStringLiteral("kid"), QStringLiteral("ec-256") },
                                                { QStringLiteral("type"), QStringLiteral("EC") },
                                                { QStringLiteral("curve"), QStringLiteral("P-256") } } } },
            { QStringLiteral("tokens"),
                QJsonArray { token(QStringLiteral("t"), QStringLiteral("ec-256"), QStringLiteral("ES256"),
                    QStringLiteral("ec-256"), with(basePayload(), QStringLiteral("birth"), birth)) } } };
        QVERIFY2(fixture.make(request), qPrintable(fixture.error()));
        // Without this the reader would check the token against the saved ec-256 key and reject
        // the signature. init() puts the saved text back before the next row.
        m_secret = QString::fromLatin1(VisitJapanKeySet::keyFileText(fixture.jwks()).value_or(QByteArray()));
        const VisitJapanQRResult result = reader().read(fixture.token(QStringLiteral("t")));
        QVERIFY2(result.ok, qPrintable(result.error));
        QCOMPARE(result.birthDate, std::optional(date));
        QCOMPARE(result.birthCaution, caution);
    }

    void stayEndedYesterdayWarnsAndReads()
    {
        const VisitJapanQRResult result = reader().read(m_keys.token(QStringLiteral("stay ended yesterday")));
        QVERIFY(result.ok);
        // The token's stay ends on 14 June 2030 and the clock stands at 15 June, one day past it.
        QVERIFY(result.stayExpired);
    }

    void unknownDocTypeSelectsNothing()
    {
        // The code is the part of an item before the colon, and it has to match whole. "1:" finds
        // nothing although the first item begins with it, and an unknown or empty code gives -1,
        // which selects no item.
        const QStringList items { QStringLiteral("1:旅券（パスポート）"), QStringLiteral("7:二次元コード") };
        QCOMPARE(VisitJapanQRReader::docTypeIndex(items, QStringLiteral("7")), 1);
        QCOMPARE(VisitJapanQRReader::docTypeIndex(items, QStringLiteral("1")), 0);
        QCOMPARE(VisitJapanQRReader::docTypeIndex(items, QStringLiteral("9")), -1);
        QCOMPARE(VisitJapanQRReader::docTypeIndex(items, QStringLiteral("1:")), -1);
        QCOMPARE(VisitJapanQRReader::docTypeIndex(items, QString()), -1);
    }

    void aKeyTheNewSetHoldsReplacesTheFile()
    {
        const VisitJapanQRResult result = reader().read(m_keys.token(QStringLiteral("new kid")));
        QVERIFY(result.ok);
        QFile file(m_fileName);
        QVERIFY(file.open(QIODevice::ReadOnly));
        // The file holds the conversion of the whole new set, not the old keys with one added.
        QCOMPARE(file.readAll(), VisitJapanKeySet::keyFileText(m_keys.jwks()).value());
        // The next code of that key needs no download.
        QVERIFY(reader().read(m_keys.token(QStringLiteral("new kid"))).ok);
        // The second read uses a new reader object, so the key can only come from the updated
        // m_secret. The count of 1 belongs to the first read.
        QCOMPARE(m_server.jwksRequestCount(), 1);
    }

    void rejectedKeysNeedOneDownloadPerCode()
    {
        // The only key served is dropped by the conversion, so the download succeeds but yields
        // "{}".
        m_server.setJwksAnswers({ { 200, m_keys.jwks({ QStringLiteral("rsa-1024") }) } });
        m_secret.clear();
        // Each code gets its own single attempt: the reader neither repeats the download within a
        // code nor remembers the earlier miss, so the count goes 1, then 2.
        for (int i = 1; i <= 2; ++i) {
            const VisitJapanQRResult result = reader().read(m_keys.token(QStringLiteral("es256")));
            QCOMPARE(result.error, VisitJapanQRReader::kNoKey);
            QVERIFY(!result.keyCheckWarning);
            QCOMPARE(m_server.jwksRequestCount(), i);
        }
        QCOMPARE(m_secret, QStringLiteral("{}"));
    }

    void aKeySetThatIsNoObjectWarns()
    {
        // The download has to fail here: a good answer would replace the unreadable text in
        // m_secret, and the reader would then find a proper object.
        m_server.setJwksAnswers({ { 500, QByteArray() } });
        m_secret = QStringLiteral("not json");
        const VisitJapanQRResult result = reader().read(m_keys.token(QStringLiteral("es256")));
        QCOMPARE(result.error, VisitJapanQRReader::kNoKey);
        QVERIFY(result.keyCheckWarning);
        // A failed download counts as well; the number tells attempts, not successes.
        QCOMPARE(result.downloads, 1);
    }

private:
    VisitJapanQRReader reader()
    {
        // The first lambda reads m_secret when it is called. The same read can therefore see the
        // keys that downloadKeys() has just stored; a copy taken here would still hold the old
        // ones.
        return VisitJapanQRReader(
            [this] { return m_secret; }, [this] { downloadKeys(); }, [] { return kCodeNow; });
    }

    void downloadKeys()
    {
        VisitJapanKeyLoader loader(
            [this] {
                KeySetDownloadOptions o;
                o.baseUrl = m_server.baseUrl();
                o.caFile = m_server.certificates().caCertificate();
                return o;
            },
            [this] { return m_folder->path(); });
        // The empty first argument asks for a download, and m_fileName is the file it may replace.
        // load() returns with the outcome settled, so the local loader can go afterwards.
        const KeySetLoadOutcome outcome = loader.load(QString(), m_fileName);
        // No value means "keep what you have", so a failed download leaves both members alone. An
        // empty but present name is taken over, as it says that no file is in use.
        if (outcome.fileName)
            m_fileName = *outcome.fileName;
        if (outcome.secret)
            m_secret = *outcome.secret;
    }

    TestHttpsServer m_server { TestHttpsServer::withoutClientCertificate() };
    JoseFixture m_keys;
    // Made once in initTestCase() and only read afterwards; init() copies it to the file and to
    // m_secret.
    QByteArray m_savedText;
    std::unique_ptr<QTemporaryDir> m_folder;
    // Together with m_secret this plays the part of the caller's settings: the file in use and its
    // text. downloadKeys() updates them after a load.
    QString m_fileName;
    QString m_secret;
};

KESTREL_TEST(TestVisitJapanQR)
#include "TestVisitJapanQR.moc"
