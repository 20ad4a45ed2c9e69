/*
 * Checks the text that ConfirmationNote builds from a certificate and the clerk's own note, the
 * separator between the two, and the character count shown against the limit. Each data row is one
 * call of build() with the three results expected from it. The count covers text, separator and
 * note together, and the time passed in decides the limit. A last test turns dates into eight
 * digits and back.
 */
#include "testsupport/TestRegistry.h"

#include "sales_desk/ConfirmationNote.h"

#include <QTest>

class TestConfirmationNote : public QObject {
    Q_OBJECT

private slots:
    void build_data()
    {
        QTest::addColumn<bool>("kindEnabled");
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("honseki");
        QTest::addColumn<QString>("note");
        QTest::addColumn<QDateTime>("now");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("separator");
        QTest::addColumn<QString>("count");

        const QDateTime now(QDate(2024, 5, 10), QTime(15, 0));
        const QString domicile = QStringLiteral("東京都千代田区1");
        const QString memo = QStringLiteral("memo");
        // The text has 47 characters, the separator 1 and the note 4, which gives 52. Of the four
        // kinds, only this one prints the consulate and the issue number.
        QTest::newRow("residence certificate typed")
            << true << 0 << domicile << memo << now
            << QStringLiteral(
                   "確認事項（在、在ニューヨーク日本国総領事館、20230907、東京都千代田区1、A12345）")
            << " " << QStringLiteral("備考欄:52/80文字");
        // With an empty note there is no separator, so the count is the 25 characters of the text
        // alone.
        QTest::newRow("family register typed") << true << 1 << domicile << QString() << now
                                               << QStringLiteral("確認事項（附、20230907、東京都千代田区1）")
                                               << "" << QStringLiteral("備考欄:25/80文字");
        QTest::newRow("residence certificate on paper")
            << true << 2 << domicile << memo << now << QStringLiteral("確認事項（紙保存適用）在") << " "
            << QStringLiteral("備考欄:17/80文字");
        QTest::newRow("family register on paper")
            << true << 3 << domicile << memo << now << QStringLiteral("確認事項（紙保存適用）附") << " "
            << QStringLiteral("備考欄:17/80文字");
        // A disabled box overrides the kind, even a valid 0. Without a text there is no separator
        // either, and only the 4 characters of the note count.
        QTest::newRow("kind box disabled")
            << false << 0 << domicile << memo << now << QString() << "" << QStringLiteral("備考欄:4/80文字");
        QTest::newRow("no kind chosen")
            << true << -1 << domicile << memo << now << QString() << "" << QStringLiteral("備考欄:4/80文字");
        // 20 for the text, 1 for the separator and 70 for the note make 91: going over the limit
        // is shown in the count and nothing is cut.
        QTest::newRow("70 and 20 characters")
            << true << 1 << QStringLiteral("東京都") << QString(70, QChar(u'あ')) << now
            << QStringLiteral("確認事項（附、20230907、東京都）") << " "
            << QStringLiteral("備考欄:91/80文字");
        // One minute separates this row from the next, and the limit goes from 30 to 80 exactly at
        // midnight.
        QTest::newRow("before 2023/4/1")
            << false << 0 << domicile << QStringLiteral("abc") << QDateTime(QDate(2023, 3, 31), QTime(23, 59))
            << QString() << "" << QStringLiteral("備考欄:3/30文字");
        QTest::newRow("from 2023/4/1")
            << false << 0 << domicile << QStringLiteral("abc") << QDateTime(QDate(2023, 4, 1), QTime(0, 0))
            << QString() << "" << QStringLiteral("備考欄:3/80文字");
    }
    void build()
    {
        QFETCH(bool, kindEnabled);
        QFETCH(int, kind);
        QFETCH(QString, honseki);
        QFETCH(QString, note);
        QFETCH(QDateTime, now);
        ConfirmationNote::Certificate certificate;
        certificate.kindEnabled = kindEnabled;
        certificate.kind = kind;
        certificate.zaigaiKoukan = QStringLiteral("在ニューヨーク日本国総領事館");
        certificate.date = QDate(2023, 9, 7);
        certificate.honseki = honseki;
        certificate.hakyuuNo = QStringLiteral("A12345");
        const ConfirmationNote result = ConfirmationNote::build(certificate, note, now);
        // QTEST fetches the expected value from the named column itself, so these three columns
        // need no QFETCH above.
        QTEST(result.text, "text");
        QTEST(result.separator, "separator");
        QTEST(result.countText, "count");
    }

    void dateTextRoundTrip()
    {
        QCOMPARE(ConfirmationNote::dateText(QDate(2023, 1, 5)), QStringLiteral("20230105"));
        QCOMPARE(ConfirmationNote::parseDate(QStringLiteral("20230105")), QDate(2023, 1, 5));
        // Seven digits are refused with an invalid date instead of being read as a shorter form.
        QVERIFY(!ConfirmationNote::parseDate(QStringLiteral("2023015")).isValid());
    }
};

KESTREL_TEST(TestConfirmationNote)
#include "TestConfirmationNote.moc"
