/*
 * Feeds notes to ReadConfirmationNote, date items to ConfirmationDate and two kinds to
 * ConfirmationDateWarning, and compares the results with fixed values. QTest runs read() and
 * dates() once for each row of the slot with the same name plus _data. Splitting a note and
 * judging its date are checked apart: the date leaves the note as plain text, even when cut short,
 * and only ConfirmationDate turns it into a QDate or refuses it.
 */
#include "testsupport/TestRegistry.h"

#include "core/ConfirmationNoteReader.h"

#include <QTest>

using Text = std::optional<QString>;

class TestConfirmationNoteReader : public QObject {
    Q_OBJECT

private slots:
    void read_data()
    {
        QTest::addColumn<QString>("note");
        QTest::addColumn<QString>("front");
        // Follows the marker: 0 for 在 with items, 1 for 附 with items, 2 and 3 for the same
        // characters after 紙保存適用, -1 when the note holds no confirmation text.
        QTest::addColumn<int>("kind");
        QTest::addColumn<Text>("mission");
        QTest::addColumn<Text>("date");
        QTest::addColumn<Text>("domicile");
        QTest::addColumn<Text>("issueNo");
        // An item the note lacks must come back as nullopt; an optional holding an empty string
        // would not compare equal.
        const Text none;
        QTest::newRow("kind 0") << QStringLiteral("ABC 確認事項（在、M、20230401、D、N）")
                                << QStringLiteral("ABC") << 0 << Text("M") << Text("20230401") << Text("D")
                                << Text("N");
        QTest::newRow("kind 0, domicile with a space")
            << QStringLiteral("確認事項（在、在ロサンゼルス総領事館、20230401、東京都千代田区 1-1、AB123）")
            << QString() << 0 << Text("在ロサンゼルス総領事館") << Text("20230401")
            << Text("東京都千代田区 1-1") << Text("AB123");
        // Kind 1 has two items only, so the one right after 附 is the date, where kind 0 has the
        // mission.
        QTest::newRow("kind 1") << QStringLiteral("要確認 確認事項（附、20230315、大阪府大阪市北区1-2）")
                                << QStringLiteral("要確認") << 1 << none << Text("20230315")
                                << Text("大阪府大阪市北区1-2") << none;
        QTest::newRow("kind 2 alone")
            << QStringLiteral("確認事項（紙保存適用）在") << QString() << 2 << none << none << none << none;
        QTest::newRow("kind 3 alone")
            << QStringLiteral("確認事項（紙保存適用）附") << QString() << 3 << none << none << none << none;
        QTest::newRow("kind 3 after a note") << QStringLiteral("XYZ 確認事項（紙保存適用）附")
                                             << QStringLiteral("XYZ") << 3 << none << none << none << none;
        // Cut at 80 inside the domicile: its last real character stays, the number is missing.
        QTest::newRow("cut inside the text")
            << QStringLiteral("ABC 確認事項（在、M、20230401、東京都千代") << QStringLiteral("ABC") << 0
            << Text("M") << Text("20230401") << Text("東京都千代") << none;
        QTest::newRow("cut inside the date")
            << QStringLiteral("確認事項（附、2023") << QString() << 1 << none << Text("2023") << none << none;
        QTest::newRow("only the clerk's text")
            << QStringLiteral("ABC DEF") << QStringLiteral("ABC DEF") << -1 << none << none << none << none;
        QTest::newRow("empty") << QString() << QString() << -1 << none << none << none << none;
        // Of the two spaces before the marker, one goes as the separator and the other stays as
        // part of the clerk's text.
        QTest::newRow("one space only removed")
            << QStringLiteral("ABC  確認事項（紙保存適用）在") << QStringLiteral("ABC ") << 2 << none << none
            << none << none;
    }
    void read()
    {
        QFETCH(QString, note);
        QFETCH(QString, front);
        QFETCH(int, kind);
        QFETCH(Text, mission);
        QFETCH(Text, date);
        QFETCH(Text, domicile);
        QFETCH(Text, issueNo);
        const NoteConfirmation read = ReadConfirmationNote(note);
        QCOMPARE(read.note, front);
        QCOMPARE(read.kind, kind);
        QCOMPARE(read.mission, mission);
        QCOMPARE(read.dateItem, date);
        QCOMPARE(read.domicile, domicile);
        QCOMPARE(read.issueNo, issueNo);
    }

    void dates_data()
    {
        QTest::addColumn<QString>("item");
        QTest::addColumn<QDate>("date");
        QTest::newRow("20230401") << QStringLiteral("20230401") << QDate(2023, 4, 1);
        QTest::newRow("19991231") << QStringLiteral("19991231") << QDate(1999, 12, 31);
        QTest::newRow("cut short") << QStringLiteral("2023040") << QDate();
        QTest::newRow("month 13") << QStringLiteral("20231301") << QDate();
        QTest::newRow("30 February") << QStringLiteral("20240230") << QDate();
        QTest::newRow("letters") << QStringLiteral("2023AB01") << QDate();
        QTest::newRow("empty") << QString() << QDate();
        // Eight digits behind a sign: a plain conversion to a number would accept this.
        QTest::newRow("negative") << QStringLiteral("-20230401") << QDate();
    }
    void dates()
    {
        QFETCH(QString, item);
        QFETCH(QDate, date);
        // A refused item becomes the null QDate, which is what the rows with bad items expect.
        QCOMPARE(ConfirmationDate(item).value_or(QDate()), date);
    }

    void warnings()
    {
        // Compared up to the first line break only, so the text after it can change freely.
        QVERIFY(ConfirmationDateWarning(0).startsWith(
            QStringLiteral("発給年月日の読み込みに失敗しました。\r\n")));
        QVERIFY(ConfirmationDateWarning(1).startsWith(
            QStringLiteral("作成年月日の読み込みに失敗しました。\r\n")));
    }
};

KESTREL_TEST(TestConfirmationNoteReader)
#include "TestConfirmationNoteReader.moc"
