/*
 * Checks that ProtectedText turns a string into a prefix plus base64 which can be read back only
 * with the same key file. protect() creates the key file when there is none and replaces a damaged
 * one, while unprotect() only reads and answers nullopt for whatever it cannot accept. Each slot
 * keeps its key files in temporary directories of its own, so no key is carried from one slot to
 * another.
 */
#include "testsupport/TestRegistry.h"

#include "shared/PasswordScrambler.h"
#include "shared/ProtectedText.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

class TestProtectedText : public QObject {
    Q_OBJECT

private slots:
    void roundTrip_data()
    {
        QTest::addColumn<QString>("plain");
        QTest::newRow("empty") << QString();
        QTest::newRow("ascii") << QStringLiteral("masterkey");
        QTest::newRow("japanese") << QStringLiteral("パスワード＝秘密");
        // A plain text that happens to begin with the prefix must be protected like any other, not
        // passed through as if it were already done.
        QTest::newRow("looks protected") << (ProtectedText::kPrefix + QStringLiteral("AAAA"));
    }
    void roundTrip()
    {
        QFETCH(QString, plain);
        QTemporaryDir dir;
        const ProtectedText text(dir.filePath(QStringLiteral("password.key")));
        const QString stored = text.protect(plain);
        QVERIFY(ProtectedText::isProtected(stored));
        // Every string contains the empty string, so this check would fail for the empty row.
        if (!plain.isEmpty())
            QVERIFY(!stored.contains(plain));
        // The optional keeps an empty password, which is a value, apart from nullopt, which means
        // unreadable.
        QCOMPARE(text.unprotect(stored), std::optional<QString>(plain));
        // A fresh nonce every time: equal passwords do not give equal values.
        QVERIFY(text.protect(plain) != stored);
    }

    void keyFileIsPrivate()
    {
        QTemporaryDir dir;
        const QString keyFile = dir.filePath(QStringLiteral("password.key"));
        // Called for its side effect: the constructor alone does not create the key file,
        // protect() does.
        ProtectedText(keyFile).protect(QStringLiteral("x"));
        struct stat info { };
        QCOMPARE(::stat(QFile::encodeName(keyFile).constData(), &info), 0);
        // The mask removes the file type bits from st_mode and leaves the permissions: read and
        // write for the owner, nothing for group and others.
        QCOMPARE(info.st_mode & 0777, mode_t(0600));
        QCOMPARE(QFileInfo(keyFile).size(), qint64(32));
        // The key is kept: a second object with the same file reads the first one's values.
        const QString stored = ProtectedText(keyFile).protect(QStringLiteral("again"));
        QCOMPARE(ProtectedText(keyFile).unprotect(stored), std::optional<QString>(QStringLiteral("again")));
    }

    void anotherKeyCannotRead()
    {
        QTemporaryDir mine;
        QTemporaryDir theirs;
        const ProtectedText me(mine.filePath(QStringLiteral("password.key")));
        const ProtectedText other(theirs.filePath(QStringLiteral("password.key")));
        // Without this call there would be no key file here, and the refusal below would come from
        // the missing key instead of the wrong one.
        other.protect(QStringLiteral("their own")); // the other user has a key of their own
        const QString stored = me.protect(QStringLiteral("secret"));
        QCOMPARE(other.unprotect(stored), std::nullopt);
        QCOMPARE(me.unprotect(stored), std::optional<QString>(QStringLiteral("secret")));
    }

    void noKeyReadsNothingAndCreatesNothing()
    {
        QTemporaryDir mine;
        QTemporaryDir empty;
        const QString stored = ProtectedText(mine.filePath(QStringLiteral("k"))).protect(QStringLiteral("s"));
        const ProtectedText none(empty.filePath(QStringLiteral("k")));
        QCOMPARE(none.unprotect(stored), std::nullopt);
        // Reading must leave the directory as it was; a key created now could not open the stored
        // value anyway.
        QVERIFY(!QFile::exists(empty.filePath(QStringLiteral("k"))));
    }

    void notProtected_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::newRow("plain") << QStringLiteral("masterkey");
        QTest::newRow("scrambled") << ScramblePassword(QStringLiteral("masterkey"), kParentDbPasswordKey);
        QTest::newRow("prefix only") << ProtectedText::kPrefix;
        QTest::newRow("not base64") << (ProtectedText::kPrefix + QStringLiteral("!!!!"));
        // Valid base64, but it decodes to just 3 bytes.
        QTest::newRow("too short") << (ProtectedText::kPrefix + QStringLiteral("AAAA"));
    }
    void notProtected()
    {
        QFETCH(QString, stored);
        QTemporaryDir dir;
        const ProtectedText text(dir.filePath(QStringLiteral("password.key")));
        // Creates the key file first, so that each refusal comes from the stored value and not
        // from a missing key.
        text.protect(QString());
        QCOMPARE(text.unprotect(stored), std::nullopt);
    }

    void tamperedValueIsRefused()
    {
        QTemporaryDir dir;
        const ProtectedText text(dir.filePath(QStringLiteral("password.key")));
        QString stored = text.protect(QStringLiteral("secret"));
        // The prefix is not part of the base64 and has to come off before decoding.
        QByteArray raw = QByteArray::fromBase64(stored.mid(ProtectedText::kPrefix.size()).toLatin1());
        // Flipping one bit keeps the length and the base64 valid, so the value can be refused only
        // by checking its content.
        raw[14] = char(raw[14] ^ 1);
        stored = ProtectedText::kPrefix + QString::fromLatin1(raw.toBase64());
        QCOMPARE(text.unprotect(stored), std::nullopt);
    }

    void damagedKeyIsReplaced()
    {
        QTemporaryDir dir;
        const QString keyFile = dir.filePath(QStringLiteral("password.key"));
        QFile file(keyFile);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // These 5 bytes are not the 32 of a key file, so protect() has to write a new key before
        // it can use one.
        file.write("short");
        // Closing flushes the buffered bytes, so that ProtectedText finds them on disk.
        file.close();
        const ProtectedText text(keyFile);
        const QString stored = text.protect(QStringLiteral("new"));
        QCOMPARE(QFileInfo(keyFile).size(), qint64(32));
        QCOMPARE(text.unprotect(stored), std::optional<QString>(QStringLiteral("new")));
    }
};

KESTREL_TEST(TestProtectedText)
#include "TestProtectedText.moc"
