/*
 * Checks the era text of dates against a table: format_data() fills the rows, and Qt Test then
 * runs format() once for each row, where the QFETCH calls must match the columns by name and type.
 */
#include "testsupport/TestRegistry.h"

#include "shared/JapaneseEraDate.h"

#include <QTest>

class TestJapaneseEraDate : public QObject {
    Q_OBJECT

private slots:
    void format_data()
    {
        QTest::addColumn<QDate>("date");
        QTest::addColumn<QString>("text");
        QTest::newRow("code date") << QDate(2024, 4, 1) << QStringLiteral("令和06/04/01");
        QTest::newRow("default code date") << QDate(2020, 10, 1) << QStringLiteral("令和02/10/01");
        // The era changes by the day, not the year: 1 May 2019 is already year 01 of the new era,
        // while 30 April is still year 31 of the old one.
        QTest::newRow("first day of Reiwa") << QDate(2019, 5, 1) << QStringLiteral("令和01/05/01");
        QTest::newRow("last day of Heisei") << QDate(2019, 4, 30) << QStringLiteral("平成31/04/30");
        QTest::newRow("first day of Heisei") << QDate(1989, 1, 8) << QStringLiteral("平成01/01/08");
        QTest::newRow("last day of Showa") << QDate(1989, 1, 7) << QStringLiteral("昭和64/01/07");
        QTest::newRow("Taisho") << QDate(1926, 12, 24) << QStringLiteral("大正15/12/24");
        QTest::newRow("Meiji") << QDate(1912, 7, 29) << QStringLiteral("明治45/07/29");
        // With no era to name, the Gregorian year is written in full.
        QTest::newRow("before the calendar") << QDate(1867, 12, 31) << QStringLiteral("1867/12/31");
        QTest::newRow("invalid") << QDate() << QString();
    }
    void format()
    {
        QFETCH(QDate, date);
        QFETCH(QString, text);
        QCOMPARE(FormatJapaneseEraDate(date), text);
    }
};

KESTREL_TEST(TestJapaneseEraDate)
#include "TestJapaneseEraDate.moc"
