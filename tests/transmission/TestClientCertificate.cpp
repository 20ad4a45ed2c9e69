#include "testsupport/TestCertificates.h"
#include "testsupport/TestRegistry.h"

#include "shared/AppError.h"
#include "shared/RunAndCaptureOutput.h"
#include "transmission/ClientCertificate.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

namespace {

const QString kCertificatePassword = QStringLiteral("123456789012345678901");

QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

class TestClientCertificate : public QObject {
    Q_OBJECT

private:
    QTemporaryDir m_work;
    TestCertificates m_certs;
    QString m_data;

    ClientCertificate certificate() const
    {
        ClientCertificate::Options options;
        options.dataFolder = m_data;
        options.programFolder = m_work.filePath(QStringLiteral("program"));
        return ClientCertificate(options);
    }
    QString makeP12(const QString &name, int days = 365)
    {
        const QString p12 = m_work.filePath(name);
        if (!m_certs.makeClientP12(p12, kCertificatePassword, days))
            qWarning() << m_certs.error();
        return p12;
    }
    QStringList leftovers() const
    {
        return QDir(m_data).entryList({ QStringLiteral("*.pem.*") }, QDir::Files);
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_work.isValid());
        QVERIFY(QDir().mkpath(m_work.filePath(QStringLiteral("ca"))));
        QVERIFY2(m_certs.make(m_work.filePath(QStringLiteral("ca"))), qPrintable(m_certs.error()));
    }
    void init()
    {
        m_data = m_work.filePath(QStringLiteral("data-%1").arg(QTest::currentTestFunction()));
        QDir(m_data).removeRecursively();
        QVERIFY(QDir().mkpath(m_data));
        QVERIFY(QDir().mkpath(m_work.filePath(QStringLiteral("program"))));
    }

    void fileBaseName_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("base");
        QTest::newRow("two dots") << QStringLiteral("/home/shop/shop.cert.p12")
                                  << QStringLiteral("shop.cert");
        QTest::newRow("blanks") << QStringLiteral("/tmp/my folder/my shop.p12") << QStringLiteral("my shop");
        QTest::newRow("no extension") << QStringLiteral("/tmp/cert") << QStringLiteral("cert");
        QTest::newRow("dot in the folder only") << QStringLiteral("/tmp/a.b/cert") << QStringLiteral("cert");
    }
    void fileBaseName()
    {
        QFETCH(QString, file);
        QFETCH(QString, base);
        QCOMPARE(ClientCertificate::FileBaseName(file), base);
        QCOMPARE(certificate().pemPathFor(file), QDir(m_data).filePath(base + QStringLiteral(".pem")));
    }

    void notAfter_data()
    {
        QTest::addColumn<QString>("output");
        QTest::addColumn<QString>("shown"); // empty: cannot be read
        const QString before = QStringLiteral("notBefore=Mar 31 14:59:59 2025 GMT\n");
        QTest::newRow("last second of the day in Japan")
            << before + QStringLiteral("notAfter=Mar 31 14:59:59 2026 GMT\n")
            << QStringLiteral("2026/03/31 23:59:59");
        QTest::newRow("15:00 GMT is the next day")
            << before + QStringLiteral("notAfter=Mar 31 15:00:00 2026 GMT\n")
            << QStringLiteral("2026/04/01 0:00:00");
        QTest::newRow("new year") << QStringLiteral("notAfter=Dec 31 20:00:00 2026 GMT")
                                  << QStringLiteral("2027/01/01 5:00:00");
        QTest::newRow("day padded with a blank")
            << QStringLiteral("notAfter=Feb  3 01:02:03 2027 GMT") << QStringLiteral("2027/02/03 10:02:03");
        QTest::newRow("other zone taken as is")
            << QStringLiteral("notAfter=Feb  3 01:02:03 2027 JST") << QStringLiteral("2027/02/03 1:02:03");
        QTest::newRow("no marker") << QStringLiteral("unable to load certificate\n") << QString();
        QTest::newRow("month in lower case")
            << QStringLiteral("notAfter=mar 31 14:59:59 2026 GMT") << QString();
        QTest::newRow("unknown month") << QStringLiteral("notAfter=Mrz 31 14:59:59 2026 GMT") << QString();
        QTest::newRow("day not a number") << QStringLiteral("notAfter=Mar x1 14:59:59 2026 GMT") << QString();
        QTest::newRow("impossible date") << QStringLiteral("notAfter=Feb 30 14:59:59 2026 GMT") << QString();
        QTest::newRow("impossible hour") << QStringLiteral("notAfter=Feb 10 25:59:59 2026 GMT") << QString();
        QTest::newRow("cut short") << QStringLiteral("notAfter=Feb 10 12:59") << QString();
    }
    void notAfter()
    {
        QFETCH(QString, output);
        QFETCH(QString, shown);
        if (shown.isEmpty()) {
            try {
                ClientCertificate::parseNotAfter(output);
                QFAIL("no error raised");
            } catch (const AppError &e) {
                QCOMPARE(e.message(), QStringLiteral("クライアント証明書の有効期限を取得できません"));
            }
            return;
        }
        const QDateTime deadline = ClientCertificate::parseNotAfter(output);
        QCOMPARE(deadline.offsetFromUtc(), 9 * 3600);
        QCOMPARE(ClientCertificate::deadlineText(deadline), shown);
    }

    void placeholderForNoDate()
    {
        QCOMPARE(ClientCertificate::deadlineText({}), QStringLiteral("----/--/-- --:--:--"));
    }

    void loadsP12WithBlanksInItsPath_data()
    {
        QTest::addColumn<bool>("legacyEncryption");
        QTest::newRow("current encryption") << false;
        QTest::newRow("legacy encryption") << true;
    }
    void loadsP12WithBlanksInItsPath()
    {
        QFETCH(bool, legacyEncryption);
        QString p12 = makeP12(QStringLiteral("my shop.cert.p12"));
        if (legacyEncryption) {
            // The agency's files use the old PKCS#12 ciphers only the legacy provider knows.
            p12 = m_work.filePath(QStringLiteral("old shop.p12"));
            const QString ca = m_work.filePath(QStringLiteral("ca"));
            const RunResult made = RunAndCaptureOutput(QStringLiteral("openssl"),
                { QStringLiteral("pkcs12"), QStringLiteral("-export"), QStringLiteral("-legacy"),
                    QStringLiteral("-in"), QDir(ca).filePath(QStringLiteral("p12client.crt")),
                    QStringLiteral("-inkey"), QDir(ca).filePath(QStringLiteral("p12client.key")),
                    QStringLiteral("-passout"), QStringLiteral("pass:") + kCertificatePassword,
                    QStringLiteral("-out"), p12 });
            QVERIFY2(made.exitCode == 0, qPrintable(made.output));
        }
        QVERIFY(QFile::exists(p12));

        const ClientCertificate::LoadResult result = certificate().load(p12, kCertificatePassword);
        QVERIFY2(result.loaded(), qPrintable(result.detail));
        QCOMPARE(result.outcome, ClientCertificate::Outcome::Loaded);
        QCOMPARE(result.message(), QStringLiteral("クライアント証明書を読み込みました。"));
        QCOMPARE(result.kind(), MsgKind::Information);
        QCOMPARE(result.pemPath, certificate().pemPathFor(p12));
        QCOMPARE(QFile::permissions(result.pemPath),
            QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadUser
                | QFileDevice::WriteUser);

        const QByteArray pem = readAll(result.pemPath);
        QCOMPARE(pem.count("-----BEGIN CERTIFICATE-----"), 1); // the client's, no CA certificate
        QCOMPARE(pem.count("-----BEGIN PRIVATE KEY-----"), 1); // unencrypted
        QVERIFY(!pem.contains("ENCRYPTED"));
        QVERIFY(qAbs(result.deadline.secsTo(QDateTime::currentDateTime().addDays(365))) < 600);
        QCOMPARE(certificate().ReadClientCertDateTime(result.pemPath), result.deadline);
        QVERIFY(leftovers().isEmpty());
    }

    void wrongPasswordKeepsTheWorkingPem()
    {
        const QString p12 = makeP12(QStringLiteral("shop.p12"));
        const ClientCertificate::LoadResult first = certificate().load(p12, kCertificatePassword);
        QVERIFY2(first.loaded(), qPrintable(first.detail));
        const QByteArray before = readAll(first.pemPath);

        const ClientCertificate::LoadResult second
            = certificate().load(p12, QStringLiteral("999999999999999999999"));
        QCOMPARE(second.outcome, ClientCertificate::Outcome::ConversionFailed);
        QCOMPARE(second.message(), QStringLiteral("クライアント証明書 読み込みエラー。"));
        QCOMPARE(second.kind(), MsgKind::Warning);
        QVERIFY(!second.detail.contains(QStringLiteral("999999999999999999999")));
        QCOMPARE(readAll(first.pemPath), before);
        QVERIFY(leftovers().isEmpty());
    }

    void expiredCertificateLoadsWithItsMessage()
    {
        const QString p12 = makeP12(QStringLiteral("old.p12"), -3);
        const ClientCertificate::LoadResult result = certificate().load(p12, kCertificatePassword);
        QCOMPARE(result.outcome, ClientCertificate::Outcome::LoadedExpired);
        QCOMPARE(result.message(), QStringLiteral("クライアント証明書の有効期限が切れています。"));
        QCOMPARE(result.kind(), MsgKind::Information);
        QVERIFY(QFile::exists(result.pemPath));
        QVERIFY(result.deadline < QDateTime::currentDateTime());
    }

    void expiryComparedWithTheClock()
    {
        const QString p12 = makeP12(QStringLiteral("clock.p12"), 10);
        ClientCertificate::Options options;
        options.dataFolder = m_data;
        options.now = [] { return QDateTime::currentDateTime().addDays(11); };
        QCOMPARE(ClientCertificate(options).load(p12, kCertificatePassword).outcome,
            ClientCertificate::Outcome::LoadedExpired);
        options.now = [] { return QDateTime::currentDateTime().addDays(9); };
        QCOMPARE(ClientCertificate(options).load(p12, kCertificatePassword).outcome,
            ClientCertificate::Outcome::Loaded);
    }

    void refusedBeforeConversion_data()
    {
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("openssl");
        QTest::addColumn<bool>("targetIsFolder");
        QTest::addColumn<QString>("message");
        QTest::newRow("empty password")
            << QString() << QString() << false
            << QStringLiteral("クライアント証明書 読み込みエラー。 パスワード(識別符号)を入力してください。");
        QTest::newRow("no tool") << kCertificatePassword << QStringLiteral("/nonexistent/openssl") << false
                                 << QStringLiteral(
                                        "クライアント証明書 読み込みエラー。OpenSSLが見つかりません。");
        QTest::newRow("target cannot be replaced")
            << kCertificatePassword << QString() << true
            << QStringLiteral("クライアント証明書 読み込みエラー。更新前のファイルが使用中です。");
    }
    void refusedBeforeConversion()
    {
        QFETCH(QString, password);
        QFETCH(QString, openssl);
        QFETCH(bool, targetIsFolder);
        QFETCH(QString, message);
        const QString p12 = makeP12(QStringLiteral("refused.p12"));
        ClientCertificate::Options options;
        options.dataFolder = m_data;
        options.openssl = openssl;
        const QString target = ClientCertificate(options).pemPathFor(p12);
        if (targetIsFolder)
            QVERIFY(QDir().mkpath(target));
        const ClientCertificate::LoadResult result = ClientCertificate(options).load(p12, password);
        QVERIFY(!result.loaded());
        QCOMPARE(result.message(), message);
        QCOMPARE(result.kind(), MsgKind::Warning);
        QCOMPARE(QFileInfo(target).isDir(), targetIsFolder);
        QVERIFY(leftovers().isEmpty());
    }

    void fileWithoutCertificateFails()
    {
        // A file that is no PKCS#12 at all: the tool complains, nothing is installed.
        const QString p12 = m_work.filePath(QStringLiteral("broken.p12"));
        QFile file(p12);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("not a certificate");
        file.close();
        const ClientCertificate::LoadResult result = certificate().load(p12, kCertificatePassword);
        QCOMPARE(result.outcome, ClientCertificate::Outcome::ConversionFailed);
        QVERIFY(!QFile::exists(certificate().pemPathFor(p12)));
        QVERIFY(leftovers().isEmpty());
    }

    void legacyProviderFolder()
    {
        const RunResult version = RunAndCaptureOutput(
            QStringLiteral("openssl"), { QStringLiteral("version"), QStringLiteral("-m") });
        QVERIFY(version.output.contains(certificate().legacyProviderFolder()));
        QVERIFY(
            QFile::exists(QDir(certificate().legacyProviderFolder()).filePath(QStringLiteral("legacy.so"))));

        const QString program = m_work.filePath(QStringLiteral("program"));
        QFile module(QDir(program).filePath(QStringLiteral("legacy.so")));
        QVERIFY(module.open(QIODevice::WriteOnly));
        module.close();
        QCOMPARE(certificate().legacyProviderFolder(), program);
        QVERIFY(module.remove());
    }

    void unreadablePemGivesNoDate()
    {
        QString error;
        QVERIFY(!certificate()
                     .ReadClientCertDateTime(m_work.filePath(QStringLiteral("missing.pem")), &error)
                     .isValid());
        QCOMPARE(error, QStringLiteral("クライアント証明書の有効期限を取得できません"));
    }
};

KESTREL_TEST(TestClientCertificate)
#include "TestClientCertificate.moc"
