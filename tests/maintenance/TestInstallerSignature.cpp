/*
 * Checks InstallerSignature in two parts: the verdict verify() gives for a file, a signature and a
 * key file, and the order in which keyPath() chooses between key locations. initTestCase() makes
 * three key pairs in a temporary folder, and the tests sign with them at run time, so no signature
 * is stored here. Each bad case changes one input and leaves the others good, so the verdict
 * points to that input. The key path tests work on the real location beside the test program and
 * must leave it as they found it.
 */
#include "testsupport/FreshHome.h"
#include "testsupport/TestRegistry.h"
#include "testsupport/TestSigningKey.h"

#include "maintenance/InstallerSignature.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using Verdict = InstallerSignature::Verdict;
// Lets Verdict serve as a column type in addColumn() and QFETCH.
Q_DECLARE_METATYPE(InstallerSignature::Verdict)

class TestInstallerSignature : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    TestSigningKey m_rsa;
    TestSigningKey m_ed25519;
    // RSA like m_rsa, so its signatures are refused because of the key and not because of the
    // algorithm.
    TestSigningKey m_stranger;

    // Replaces a file of the same name, which the data rows rely on when they reuse one. A short
    // write stops the program, because a cut off file would falsify the verdicts.
    QString write(const QString &name, const QByteArray &bytes)
    {
        const QString path = m_dir.filePath(name);
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
            qFatal("cannot write %s", qPrintable(path));
        return path;
    }

private slots:
    void initTestCase()
    {
        // The key files are made in this folder, so it has to exist first.
        QVERIFY(m_dir.isValid());
        QVERIFY2(m_rsa.make(m_dir.path(), TestSigningKey::Algorithm::Rsa, QStringLiteral("rsa")),
            qPrintable(m_rsa.error()));
        QVERIFY2(m_ed25519.make(m_dir.path(), TestSigningKey::Algorithm::Ed25519, QStringLiteral("ed")),
            qPrintable(m_ed25519.error()));
        QVERIFY2(m_stranger.make(m_dir.path(), TestSigningKey::Algorithm::Rsa, QStringLiteral("stranger")),
            qPrintable(m_stranger.error()));
    }

    void verify_data()
    {
        QTest::addColumn<bool>("ed25519");
        QTest::addColumn<QByteArray>("signedBytes"); // what the signature was made over
        QTest::addColumn<QByteArray>("fileBytes"); // what the file holds
        QTest::addColumn<bool>("stranger"); // signed with a key nobody trusts
        QTest::addColumn<QString>("key"); // "", or "missing" / "junk" for a bad key file
        QTest::addColumn<Verdict>("verdict");
        // A 24 byte header followed by 70000 times 'x'. Index 100 lies within the run of 'x', so
        // `changed` has the same length and differs in a single byte.
        const QByteArray package = QByteArray("!<arch>\ndebian-binary   ") + QByteArray(70000, 'x');
        QByteArray changed = package;
        changed[100] = 'y';
        QTest::newRow("RSA, good") << false << package << package << false << QString() << Verdict::Valid;
        QTest::newRow("Ed25519, good") << true << package << package << false << QString() << Verdict::Valid;
        // A file of no bytes is still a signed file: its signature is not empty, and it must
        // verify.
        QTest::newRow("empty file, good")
            << false << QByteArray() << QByteArray() << false << QString() << Verdict::Valid;
        QTest::newRow("changed file")
            << false << package << changed << false << QString() << Verdict::Invalid;
        QTest::newRow("Ed25519, changed file")
            << true << package << changed << false << QString() << Verdict::Invalid;
        // What is left is a true beginning of the signed package, so the missing rest alone has to
        // make it invalid.
        QTest::newRow("cut off file")
            << false << package << package.left(4096) << false << QString() << Verdict::Invalid;
        QTest::newRow("foreign key") << false << package << package << true << QString() << Verdict::Invalid;
        // File and signature are good in this row and the next, so NoKey can come only from the
        // key file.
        QTest::newRow("no key file") << false << package << package << false << QStringLiteral("missing")
                                     << Verdict::NoKey;
        QTest::newRow("key file without key")
            << false << package << package << false << QStringLiteral("junk") << Verdict::NoKey;
    }
    void verify()
    {
        QFETCH(bool, ed25519);
        QFETCH(QByteArray, signedBytes);
        QFETCH(QByteArray, fileBytes);
        QFETCH(bool, stranger);
        QFETCH(QString, key);
        QFETCH(Verdict, verdict);
        // `stranger` takes precedence over `ed25519`. In the "foreign key" row m_stranger signs,
        // while keyPath below stays with m_rsa's public key, which gives Invalid.
        TestSigningKey &signer = stranger ? m_stranger : ed25519 ? m_ed25519 : m_rsa;
        const QByteArray signature = signer.sign(signedBytes);
        // Stops a failed signing here; passed on, an empty signature would test the NoSignature
        // case instead.
        QVERIFY2(!signature.isEmpty(), qPrintable(signer.error()));
        QString keyPath = ed25519 ? m_ed25519.publicKey() : m_rsa.publicKey();
        if (key == QLatin1String("missing"))
            keyPath = m_dir.filePath(QStringLiteral("nowhere.pem"));
        else if (key == QLatin1String("junk"))
            keyPath = write(
                QStringLiteral("junk.pem"), "-----BEGIN PUBLIC KEY-----\nAAAA\n-----END PUBLIC KEY-----\n");
        const QString file = write(QStringLiteral("Kestrel_dl.deb.part"), fileBytes);
        QCOMPARE(InstallerSignature::verify(file, signature, keyPath), verdict);
    }

    // NoSignature is for data whose length rules it out, empty or above the limit. Anything of
    // acceptable length goes on to the check and comes back Invalid, even when it is plainly text.
    void signatureItselfChecked_data()
    {
        QTest::addColumn<QByteArray>("signature");
        QTest::addColumn<Verdict>("verdict");
        QTest::newRow("empty") << QByteArray() << Verdict::NoSignature;
        // One byte over the limit, the shortest length that must be refused for its size.
        QTest::newRow("oversized") << QByteArray(InstallerSignature::kMaxSignatureBytes + 1, 'a')
                                   << Verdict::NoSignature;
        QTest::newRow("garbage") << QByteArray(256, 'a') << Verdict::Invalid;
        QTest::newRow("an HTML error page") << QByteArray("<html>404</html>") << Verdict::Invalid;
    }
    void signatureItselfChecked()
    {
        QFETCH(QByteArray, signature);
        QFETCH(Verdict, verdict);
        const QString file = write(QStringLiteral("any.deb"), "package");
        QCOMPARE(InstallerSignature::verify(file, signature, m_rsa.publicKey()), verdict);
    }

    // Signature and key match each other, so the verdict must name the file: Unreadable and not
    // Invalid, which would suggest altered contents.
    void missingFileIsUnreadable()
    {
        const QByteArray signature = m_rsa.sign("package");
        QCOMPARE(InstallerSignature::verify(
                     m_dir.filePath(QStringLiteral("gone.deb")), signature, m_rsa.publicKey()),
            Verdict::Unreadable);
    }

    // The folder is compared with that of the running executable, not with the working directory.
    void keyBesideTheProgram()
    {
        QCOMPARE(QFileInfo(InstallerSignature::installedKeyPath()).fileName(),
            QStringLiteral("update-signing-key.pem"));
        QCOMPARE(QFileInfo(InstallerSignature::installedKeyPath()).absolutePath(),
            QFileInfo(QCoreApplication::applicationFilePath()).absolutePath());
    }

    // An administrator's key in the data folder serves where none is installed; an installed key
    // always wins, so a file the user's own programs can write never overrides it.
    void keyPathPrefersTheInstalledKey()
    {
        // The test puts a key at this path and removes it again, which would destroy one that was
        // already there. QFile::copy() also fails if the target exists.
        if (QFile::exists(InstallerSignature::installedKeyPath()))
            QSKIP("a key is installed beside the test program");
        // Gives the test an empty data folder, so keyPath() starts with no key in either place.
        FreshHome home;
        QVERIFY(InstallerSignature::keyPath().isEmpty());
        const QString data = InstallerSignature::dataFolderKeyPath();
        QCOMPARE(QFileInfo(data).absolutePath(), home.dataFolder() + QStringLiteral("/deVudu/Kestrel"));
        QVERIFY(QDir().mkpath(QFileInfo(data).absolutePath()));
        QVERIFY(QFile::copy(m_stranger.publicKey(), data));
        QCOMPARE(InstallerSignature::keyPath(), data);
        QVERIFY(QFile::copy(m_rsa.publicKey(), InstallerSignature::installedKeyPath()));
        // The answer is kept and the installed key removed before the comparison. A failing
        // QCOMPARE returns at once, and the key would otherwise stay behind for later tests.
        const QString chosen = InstallerSignature::keyPath();
        QFile::remove(InstallerSignature::installedKeyPath());
        QCOMPARE(chosen, InstallerSignature::installedKeyPath());
    }
};

KESTREL_TEST(TestInstallerSignature)
#include "TestInstallerSignature.moc"
