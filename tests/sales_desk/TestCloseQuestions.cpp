/*
 * Checks the questions asked when the program closes: whether recent records are still unsent or
 * need correcting, and whether to make a backup. countRecent reads the record headers of the last
 * seven days and gives either two counts or nothing at all; confirmsQuit decides from the counts
 * whether to ask. Two further functions decide from the kind of PC, the installer and the
 * connection which question applies. Each test that counts has a database of its own and a fixed
 * current time, so the day limits are exact.
 */
#include "testsupport/TestRegistry.h"

#include "HeaderRows.h"
#include "sales_desk/CloseQuestions.h"

#include <QSqlQuery>
#include <QTest>

class TestCloseQuestions : public QObject {
    Q_OBJECT

    const QDateTime m_now { QDate(2024, 5, 10), QTime(15, 0) };

private slots:
    void firstRecentDay()
    {
        // 10 May less seven days is 3 May. The second case crosses a month end in a leap year: 1
        // March 2024 less seven days is 23 February.
        QCOMPARE(CloseQuestions::firstRecentDay(m_now), QDate(2024, 5, 3));
        QCOMPARE(
            CloseQuestions::firstRecentDay(QDateTime(QDate(2024, 3, 1), QTime(0, 0))), QDate(2024, 2, 23));
    }

    void countsWithinSevenDays()
    {
        TestDatabase db(QStringLiteral("kstl.gdb"));
        QVERIFY2(db.isValid(), qPrintable(db.error()));
        const QDate today = m_now.date();
        struct Row {
            qint64 key;
            QDate day;
            QVariant status;
        };
        // Rows 1 and 2 make the two unsent records and row 3 the one to correct. Row 4 is recent
        // but accepted, and rows 5 and 6 have statuses that would count if they were not too old.
        // Row 2 lies exactly on the first day, row 5 one day before it.
        const Row rows[] = {
            { 1, today, QStringLiteral("---") }, // unsent
            { 2, today.addDays(-7), QStringLiteral("R--") }, // unsent, first day that counts
            { 3, today.addDays(-3), QStringLiteral("470") }, // to correct
            { 4, today.addDays(-1), QStringLiteral("201") }, // accepted
            { 5, today.addDays(-8), QStringLiteral("---") }, // too old
            { 6, today.addDays(-30), QStringLiteral("470") }, // too old
        };
        for (const Row &row : rows)
            QVERIFY2(InsertHeaderRow(db, row.key, row.day, row.status), qPrintable(db.error()));

        const auto counts = CloseQuestions::countRecent(db.connection(), m_now);
        QVERIFY(counts.has_value());
        QCOMPARE(counts->unsent, 2);
        QCOMPARE(counts->toCorrect, 1);
        QVERIFY(CloseQuestions::confirmsQuit(*counts));
        // The count's transaction is finished: the connection can start another.
        QVERIFY(db.connection().transaction());
        // Ends the transaction that was started just to prove that it could be.
        db.connection().rollback();
    }

    void countsAtStatusBoundaries_data()
    {
        QTest::addColumn<QVariant>("status");
        QTest::addColumn<int>("unsent");
        QTest::addColumn<int>("toCorrect");
        // Just 201 counts as accepted and just 470 as needing correction. Their direct neighbours
        // 200, 202, 469 and 471 are all unsent, so a range in place of an exact match would fail
        // here.
        QTest::newRow("200") << QVariant(QStringLiteral("200")) << 1 << 0;
        QTest::newRow("201 accepted") << QVariant(QStringLiteral("201")) << 0 << 0;
        QTest::newRow("202") << QVariant(QStringLiteral("202")) << 1 << 0;
        QTest::newRow("469") << QVariant(QStringLiteral("469")) << 1 << 0;
        QTest::newRow("470 to correct") << QVariant(QStringLiteral("470")) << 0 << 1;
        QTest::newRow("471") << QVariant(QStringLiteral("471")) << 1 << 0;
        // A null of type string, stored as NULL. In SQL a comparison with NULL is not true, so
        // such a row is counted as unsent only if the query provides for it.
        QTest::newRow("no status") << QVariant(QMetaType(QMetaType::QString)) << 1 << 0;
        QTest::newRow("new ---") << QVariant(QStringLiteral("---")) << 1 << 0;
        QTest::newRow("modified R--") << QVariant(QStringLiteral("R--")) << 1 << 0;
    }

    void countsAtStatusBoundaries()
    {
        QFETCH(QVariant, status);
        QFETCH(int, unsent);
        QFETCH(int, toCorrect);
        TestDatabase db(QStringLiteral("kstl.gdb"));
        QVERIFY2(db.isValid(), qPrintable(db.error()));
        // An accepted record from yesterday that adds nothing to either count, so the expected
        // numbers come from the second record alone.
        QVERIFY2(
            InsertHeaderRow(db, 1, m_now.date().addDays(-1), QStringLiteral("201")), qPrintable(db.error()));
        QVERIFY2(InsertHeaderRow(db, 2, m_now.date(), status), qPrintable(db.error()));
        const auto counts = CloseQuestions::countRecent(db.connection(), m_now);
        QVERIFY(counts.has_value());
        // The extra parentheses keep the comma inside the braces from splitting the macro's
        // arguments.
        QCOMPARE(*counts, (CloseQuestions::RecentCounts { unsent, toCorrect }));
    }

    void onlyOldRecordsAskNothing()
    {
        TestDatabase db(QStringLiteral("kstl.gdb"));
        QVERIFY2(db.isValid(), qPrintable(db.error()));
        // Each record is left out for a different reason: the first is unsent but eight days old,
        // the second is from today but accepted.
        QVERIFY(InsertHeaderRow(db, 1, m_now.date().addDays(-8), QStringLiteral("---")));
        QVERIFY(InsertHeaderRow(db, 2, m_now.date(), QStringLiteral("201")));
        const auto counts = CloseQuestions::countRecent(db.connection(), m_now);
        QVERIFY(counts.has_value());
        QCOMPARE(*counts, (CloseQuestions::RecentCounts { 0, 0 }));
        QVERIFY(!CloseQuestions::confirmsQuit(*counts));
    }

    void failedCountGivesNothing()
    {
        TestDatabase db(QStringLiteral("kstl.gdb"));
        QVERIFY2(db.isValid(), qPrintable(db.error()));
        // Without its table the query must fail, and a failure has to be told apart from two
        // counts of zero.
        QVERIFY(db.exec(QStringLiteral("DROP TABLE HEADER_TABLE;")));
        QVERIFY(!CloseQuestions::countRecent(db.connection(), m_now).has_value());
        // Rolled back: the connection is usable again.
        QVERIFY(db.connection().transaction());
        db.connection().rollback();
        // A default-constructed QSqlDatabase is an invalid connection, and it gives nothing as
        // well.
        QVERIFY(!CloseQuestions::countRecent(QSqlDatabase(), m_now).has_value());
    }

    void whoIsAsked_data()
    {
        QTest::addColumn<bool>("mainPc");
        QTest::addColumn<bool>("installer");
        QTest::addColumn<bool>("connected");
        QTest::addColumn<bool>("unsent");
        QTest::addColumn<bool>("backup");
        QTest::newRow("main PC") << true << false << true << true << true;
        // The closed database takes away the backup question alone. Whether unsent records are
        // asked about depends on the PC and the installer, not on the connection.
        QTest::newRow("main PC, database closed") << true << false << false << true << false;
        QTest::newRow("installer started") << true << true << true << false << false;
        QTest::newRow("other PC") << false << false << true << false << false;
    }
    void whoIsAsked()
    {
        QFETCH(bool, mainPc);
        QFETCH(bool, installer);
        QFETCH(bool, connected);
        QFETCH(bool, unsent);
        QFETCH(bool, backup);
        QCOMPARE(CloseQuestions::asksAboutUnsent(mainPc, installer), unsent);
        QCOMPARE(CloseQuestions::asksAboutBackup(connected, mainPc, installer), backup);
    }

    void texts()
    {
        // The first number is the unsent count and the second the count to correct, so unequal
        // values show that they are not swapped.
        QCOMPARE(CloseQuestions::unsentQuestion({ 2, 1 }),
            QStringLiteral("1週間以内のデータに\r\n\r\n未送信データ：2件\r\n修正の必要なデータ(470ステータス)"
                           "：1件\r\n\r\n"
                           "があります。このまま終了しますか。\r\n（詳細は送信結果にて確認できます）"));
        // Just the beginning, the hint on where to set the folder and the end are compared. The
        // folder appears at the end exactly as it was passed.
        const QString backup = CloseQuestions::backupQuestion(QStringLiteral("/media/usb/"));
        QVERIFY(backup.startsWith(
            QStringLiteral("プログラムを終了します。Kestrelデータのバックアップを取りますか?\r\n\r\n")));
        QVERIFY(backup.contains(
            QStringLiteral("”設定”-\"データベース操作\"- \"バックアップ先\"で指定できます。")));
        QVERIFY(backup.endsWith(QStringLiteral("\r\n\r\nバックアップ先フォルダ：/media/usb/")));
    }
};

KESTREL_TEST(TestCloseQuestions)
#include "TestCloseQuestions.moc"
