/*
 * Checks that ScramblePassword() turns text into upper-case hex digits and that
 * UnscramblePassword() gets the text back with the same 16-bit key. Data rows feed the round trip
 * and the refused inputs, and the other slots cover length, key dependence and shared prefixes.
 * Both functions are called directly, so the slots share no state and need no order.
 */
#include "testsupport/TestRegistry.h"

#include "shared/PasswordScrambler.h"

#include <QRegularExpression>
#include <QTest>

class TestPasswordScrambler : public QObject {
    Q_OBJECT

private slots:
    void roundTrip_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("key");
        QTest::newRow("empty") << QString() << 1234;
        QTest::newRow("ascii") << QStringLiteral("abc") << 0;
        QTest::newRow("ascii high key") << QStringLiteral("P@ssw0rd!") << 65535;
        QTest::newRow("kanji") << QStringLiteral("東") << 4711;
        QTest::newRow("japanese mixed") << QStringLiteral("パスワード123ｶﾅ") << int(kBackupPasswordKey);
        // The emoji is two QChars but four UTF-8 bytes, so with the x the row gives 5 bytes and 10
        // digits.
        QTest::newRow("emoji surrogate pair") << QStringLiteral("😀x") << int(kParentDbPasswordKey);
    }
    void roundTrip()
    {
        QFETCH(QString, text);
        QFETCH(int, key);
        const QString scrambled = ScramblePassword(text, static_cast<std::uint16_t>(key));
        // Two digits stand for each UTF-8 byte, not for each QChar: 東 is 3 bytes and gives 6
        // digits.
        QCOMPARE(scrambled.size(), text.toUtf8().size() * 2);
        QVERIFY(QRegularExpression(QStringLiteral("^[0-9A-F]*$")).match(scrambled).hasMatch());
        QCOMPARE(UnscramblePassword(scrambled, static_cast<std::uint16_t>(key)), text);
        // Lower-case digits have to be readable too, although scrambling writes upper-case ones.
        QCOMPARE(UnscramblePassword(scrambled.toLower(), static_cast<std::uint16_t>(key)), text);
    }

    void lengths()
    {
        QCOMPARE(ScramblePassword(QString(), 7), QString());
        QCOMPARE(ScramblePassword(QStringLiteral("abc"), 7).size(), 6);
        QCOMPARE(ScramblePassword(QStringLiteral("漢"), 7).size(), 6);
    }

    void sharedPrefixSharesDigits()
    {
        const QString a = ScramblePassword(QStringLiteral("secretA"), 99);
        const QString b = ScramblePassword(QStringLiteral("secretB"), 99);
        // The common "secret" is 6 bytes, so the first 12 digits must not depend on what follows
        // them.
        QCOMPARE(a.left(12), b.left(12));
        QVERIFY(a.mid(12) != b.mid(12));
    }

    void keyMatters()
    {
        const QString scrambled = ScramblePassword(QStringLiteral("password"), 1);
        QVERIFY(scrambled != ScramblePassword(QStringLiteral("password"), 2));
        QVERIFY(UnscramblePassword(scrambled, 2) != QStringLiteral("password"));
    }

    void badInput_data()
    {
        QTest::addColumn<QString>("input");
        QTest::newRow("not hex at start") << QStringLiteral("ZZ00");
        // The first pair is valid, so a bad digit later on must discard the whole result, not just
        // the rest.
        QTest::newRow("not hex later") << QStringLiteral("00G1");
        QTest::newRow("space") << QStringLiteral("0 12");
    }
    void badInput()
    {
        QFETCH(QString, input);
        QCOMPARE(UnscramblePassword(input, 5), QString());
    }

    void oddLastCharacterIgnored()
    {
        const QString scrambled = ScramblePassword(QStringLiteral("ab"), 321);
        // A fifth digit has no partner and is dropped, even when it is no hex digit, as z is.
        QCOMPARE(UnscramblePassword(scrambled + QLatin1Char('F'), 321), QStringLiteral("ab"));
        QCOMPARE(UnscramblePassword(scrambled + QLatin1Char('z'), 321), QStringLiteral("ab"));
    }
};

KESTREL_TEST(TestPasswordScrambler)
#include "TestPasswordScrambler.moc"
