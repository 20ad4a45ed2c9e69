/*
 * Checks the SQL that fills the code picker for countries, residence statuses, ports, ships and
 * liquor codes. CodePickerQuery turns a search, made of text, sort column and filters, into a
 * statement with placeholders and a matching list of values. Most tests compare this text and
 * these values without a database; the last one runs the statements against sample tables. The
 * central rule is that typed text reaches the database as a bound value and not as part of the
 * SQL. The order of the values matters too, since they are bound by position.
 */
#include "testsupport/CodeTableSamples.h"
#include "testsupport/TestRegistry.h"

#include "sales_desk/CodePickerQuery.h"
#include "shared/FirebirdEnv.h"
#include "shared/SqlHelpers.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QTest>

// Lets the enum be stored in a QVariant, which the data columns and QFETCH need.
Q_DECLARE_METATYPE(PickerTable)

namespace {

// By default the sort index is -1, which means no sort column. The port type and the old status
// codes keep their own defaults unless a test sets them.
PickerSearch searchFor(const QString &text, int sortIndex = -1, bool desc = false)
{
    PickerSearch search;
    search.text = text;
    search.sort.Index = sortIndex;
    search.sort.SortDesc = desc;
    return search;
}

} // namespace

class TestCodePickerQuery : public QObject {
    Q_OBJECT

private slots:
    void typedTextIsOnlyBound_data()
    {
        QTest::addColumn<PickerTable>("table");
        QTest::addColumn<QString>("text");
        // Three texts for each of four tables make twelve rows. The status table is left out here;
        // its values are checked in statusCodes.
        for (const auto &[name, table] :
            { std::pair { "country", PickerTable::Country }, std::pair { "port", PickerTable::Port },
                std::pair { "ship", PickerTable::Ship }, std::pair { "liquor", PickerTable::lqCode } }) {
            QTest::newRow(qPrintable(QStringLiteral("%1: quote").arg(QLatin1String(name)))) << table << "'";
            QTest::newRow(qPrintable(QStringLiteral("%1: injection").arg(QLatin1String(name))))
                << table << "x') OR 1=1 --";
            QTest::newRow(qPrintable(QStringLiteral("%1: kana").arg(QLatin1String(name))))
                << table << "ドイツ";
        }
    }
    void typedTextIsOnlyBound()
    {
        QFETCH(PickerTable, table);
        QFETCH(QString, text);
        const PickerStatement statement = CodePickerQuery(table).search(searchFor(text));
        // The SQL may hold neither the typed text nor any quotation mark, and must have one
        // placeholder for each value. A text pasted into the statement would fail at least one of
        // these.
        QVERIFY(!statement.sql.contains(text));
        QVERIFY(!statement.sql.contains(QLatin1Char('\'')));
        QCOMPARE(statement.sql.count(QLatin1Char('?')), statement.values.size());
        QVERIFY(!statement.values.isEmpty());
        // The wildcards are part of the bound value, so the search finds the text anywhere in a
        // column.
        for (const QVariant &value : statement.values) {
            QVERIFY(value.toString().startsWith(QLatin1Char('%')));
            QVERIFY(value.toString().endsWith(QLatin1Char('%')));
        }
    }

    void formsOfTheText_data()
    {
        QTest::addColumn<PickerTable>("table");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("patterns");
        // The patterns stand in placeholder order, and each position has its own way of writing
        // the text. Here the first and fourth are turned into full-width kana, while the second
        // and third keep the half-width form.
        QTest::newRow("country: half-width kana")
            << PickerTable::Country << "ﾄﾞｲﾂ" << QStringList { "%ドイツ%", "%ﾄﾞｲﾂ%", "%ﾄﾞｲﾂ%", "%ドイツ%" };
        // The first position becomes full-width but stays lower case; the other three are upper
        // case, the last of them full-width as well.
        QTest::newRow("country: lower case")
            << PickerTable::Country << "usa" << QStringList { "%ｕｓａ%", "%USA%", "%USA%", "%ＵＳＡ%" };
        // Hiragana becomes katakana in the first and fourth positions and stays as typed in the
        // two between.
        QTest::newRow("country: hiragana") << PickerTable::Country << "どいつ"
                                           << QStringList { "%ドイツ%", "%どいつ%", "%どいつ%", "%ドイツ%" };
        // A port has five patterns. Four keep the half-width kana and the third is turned into
        // hiragana.
        QTest::newRow("port") << PickerTable::Port << "ﾅﾘﾀ"
                              << QStringList { "%ﾅﾘﾀ%", "%ﾅﾘﾀ%", "%なりた%", "%ﾅﾘﾀ%", "%ﾅﾘﾀ%" };
        QTest::newRow("ship") << PickerTable::Ship << "ｱｽｶ"
                              << QStringList { "%ｱｽｶ%", "%アスカ%", "%あすか%" };
        // The first pattern keeps the lower case as typed. The other two come out alike, because
        // Latin letters have no hiragana form.
        QTest::newRow("ship: upper-cased")
            << PickerTable::Ship << "asuka" << QStringList { "%asuka%", "%ＡＳＵＫＡ%", "%ＡＳＵＫＡ%" };
        // Full-width digits are searched for both in half-width and in full-width form.
        QTest::newRow("liquor") << PickerTable::lqCode << "０１" << QStringList { "%01%", "%０１%" };
        // A typed percent sign is neither escaped nor widened. Between the two added wildcards it
        // becomes %%%, which matches any text.
        QTest::newRow("percent stays a wildcard")
            << PickerTable::lqCode << "%" << QStringList { "%%%", "%%%" };
    }
    void formsOfTheText()
    {
        QFETCH(PickerTable, table);
        QFETCH(QString, text);
        QFETCH(QStringList, patterns);
        QStringList values;
        for (const QVariant &value : CodePickerQuery(table).search(searchFor(text)).values)
            values << value.toString();
        // Lists are compared with their order, so a right pattern in the wrong position fails.
        QCOMPARE(values, patterns);
    }

    void emptyTextShowsAll()
    {
        // Sort index 2 is the country code, the third column selected. With no text the statement
        // goes straight from the table to ORDER BY, with no WHERE and no values.
        const PickerStatement statement = CodePickerQuery(PickerTable::Country).search(searchFor({}, 2));
        QCOMPARE(statement.sql,
            QStringLiteral(
                "SELECT COUNTRY_NAME, COUNTRY_NAME_AP, COUNTRY_CODE_ALPHA_3, COUNTRY_REG FROM COUNTRY_TABLE "
                "ORDER BY COUNTRY_CODE_ALPHA_3 ASC"));
        QVERIFY(statement.values.isEmpty());
    }

    void portTypeJoinsTheSearchByAnd_data()
    {
        QTest::addColumn<int>("portType");
        QTest::addColumn<QString>("kind");
        QTest::newRow("airports") << 1 << "空港";
        QTest::newRow("seaports") << 2 << "海港";
        QTest::newRow("all") << 0 << "";
        // Just 1 and 2 filter. Any other number, such as 3, behaves like 0 and shows every kind of
        // port.
        QTest::newRow("other value: all") << 3 << "";
    }
    void portTypeJoinsTheSearchByAnd()
    {
        QFETCH(int, portType);
        QFETCH(QString, kind);
        PickerSearch search = searchFor(QStringLiteral("横浜"));
        search.portType = portType;
        const PickerStatement statement = CodePickerQuery(PickerTable::Port).search(search);
        // An empty kind marks the rows that expect no filter, which leaves just the five patterns
        // of the text search.
        if (kind.isEmpty()) {
            QVERIFY(!statement.sql.contains(QStringLiteral("PORT_TYPE = ?")));
            QCOMPARE(statement.values.size(), 5);
            return;
        }
        // The parentheses matter because AND binds more tightly than OR. Without them the port
        // type would limit just the first LIKE, and the other alternatives would let ports of
        // either kind through.
        QVERIFY(statement.sql.contains(QStringLiteral("WHERE PORT_TYPE = ? AND (PORT_CODE LIKE")));
        QVERIFY(statement.sql.endsWith(QLatin1Char(')')));
        // The kind comes first among the values because its placeholder stands before those of the
        // text: one kind and five patterns make six.
        QCOMPARE(statement.values.size(), 6);
        QCOMPARE(statement.values.first().toString(), kind);
    }

    void statusCodes()
    {
        PickerSearch search = searchFor({}, 0);
        // Without text and without old codes the list is still limited, to six current codes that
        // are bound like typed text.
        const PickerStatement current = CodePickerQuery(PickerTable::Status).search(search);
        QVERIFY(current.sql.contains(
            QStringLiteral("WHERE STATUS_CODE IN (?, ?, ?, ?, ?, ?) ORDER BY STATUS_CODE ASC")));
        QCOMPARE(current.values,
            (QVariantList { QStringLiteral("11"), QStringLiteral("14"), QStringLiteral("17"),
                QStringLiteral("91"), QStringLiteral("95"), QStringLiteral("99") }));
        // Asking for old codes removes the condition altogether instead of adding more codes to
        // it.
        search.oldStatusCodes = true;
        const PickerStatement all = CodePickerQuery(PickerTable::Status).search(search);
        QVERIFY(!all.sql.contains(QStringLiteral("WHERE")));
        QVERIFY(all.values.isEmpty());
    }

    void orderAndTitles_data()
    {
        QTest::addColumn<PickerTable>("table");
        QTest::addColumn<int>("index");
        QTest::addColumn<bool>("desc");
        QTest::addColumn<QString>("orderBy");
        QTest::addColumn<QStringList>("titles");
        // The title of the sorted column carries a mark, ▽ for ascending and △ for descending; the
        // others stay plain. The index counts columns from 0.
        QTest::newRow("country by name, ascending")
            << PickerTable::Country << 0 << false << " ORDER BY COUNTRY_NAME ASC"
            << QStringList { "国名▽", "アルファベット", "国コード", "地域" };
        QTest::newRow("country by region, descending")
            << PickerTable::Country << 3 << true << " ORDER BY COUNTRY_REG DESC"
            << QStringList { "国名", "アルファベット", "国コード", "地域△" };
        QTest::newRow("country, no sort column")
            << PickerTable::Country << -1 << false << ""
            << QStringList { "国名", "アルファベット", "国コード", "地域" };
        // Country has columns 0 to 3, so 4 is past the end and is treated like -1: no ORDER BY and
        // no mark. For port, with five columns, 4 is valid.
        QTest::newRow("country, index past the columns")
            << PickerTable::Country << 4 << false << ""
            << QStringList { "国名", "アルファベット", "国コード", "地域" };
        QTest::newRow("status by name") << PickerTable::Status << 1 << true << " ORDER BY STATUS_NAME DESC"
                                        << QStringList { "在留資格コード", "在留資格名等△", "STATUS_NOTE" };
        // Index 2 does exist among the status titles, but that column cannot be sorted by, so
        // being in range is not enough.
        QTest::newRow("status: the note does not sort")
            << PickerTable::Status << 2 << false << ""
            << QStringList { "在留資格コード", "在留資格名等", "STATUS_NOTE" };
        QTest::newRow("port by kind") << PickerTable::Port << 4 << false << " ORDER BY PORT_TYPE ASC"
                                      << QStringList { "出国地コード", "名称", "かな", "都道府県", "区分▽" };
        QTest::newRow("ship by code") << PickerTable::Ship << 0 << false << " ORDER BY SHIP_CODE ASC"
                                      << QStringList { "船コード▽", "名称" };
        QTest::newRow("liquor by code") << PickerTable::lqCode << 0 << false << " ORDER BY LQCODE_CODE ASC"
                                        << QStringList { "コード▽", "名称" };
    }
    void orderAndTitles()
    {
        QFETCH(PickerTable, table);
        QFETCH(int, index);
        QFETCH(bool, desc);
        QFETCH(QString, orderBy);
        QFETCH(QStringList, titles);
        TColumnSort sort;
        sort.Index = index;
        sort.SortDesc = desc;
        const CodePickerQuery query(table);
        QCOMPARE(query.orderBy(sort), orderBy);
        QCOMPARE(query.titles(sort), titles);
        // A search has to end with the same ORDER BY that orderBy gives on its own, with nothing
        // after it.
        QVERIFY(query.search(searchFor(QStringLiteral("x"), index, desc)).sql.endsWith(orderBy));
    }

    void defaultLists_data()
    {
        QTest::addColumn<PickerTable>("table");
        QTest::addColumn<QString>("orderBy");
        QTest::addColumn<int>("sortIndex");
        QTest::newRow("country") << PickerTable::Country << " ORDER BY COUNTRY_CODE_ALPHA_3 ASC" << 2;
        QTest::newRow("status") << PickerTable::Status << " ORDER BY STATUS_CODE ASC" << 0;
        // Port is the exception: its list is ordered by kind, yet the default sort reports no
        // column. In the other four tables the index names the column in the ORDER BY.
        QTest::newRow("port: by kind, no sort column")
            << PickerTable::Port << " ORDER BY PORT_TYPE ASC" << -1;
        QTest::newRow("ship") << PickerTable::Ship << " ORDER BY SHIP_CODE ASC" << 0;
        QTest::newRow("liquor") << PickerTable::lqCode << " ORDER BY LQCODE_CODE ASC" << 0;
    }
    void defaultLists()
    {
        QFETCH(PickerTable, table);
        QFETCH(QString, orderBy);
        QFETCH(int, sortIndex);
        const CodePickerQuery query(table);
        QVERIFY(query.defaultList().sql.endsWith(orderBy));
        // The default list is unfiltered for each table, including status, whose search is limited
        // to the current codes.
        QVERIFY(!query.defaultList().sql.contains(QStringLiteral("WHERE")));
        QCOMPARE(query.defaultSort().Index, sortIndex);
        QVERIFY(!query.defaultSort().SortDesc);
    }

    // Every statement the builder makes is one the database takes, also with texts that would break
    // a pasted statement and with one longer than any column.
    void statementsRun()
    {
        PrepareEmbeddedFirebirdEnv();
        TestDatabase database(QStringLiteral("kstl.gdb"), CodeTableSampleOptions());
        QVERIFY2(database.isValid(), qPrintable(database.error()));
        QSqlDatabase db = OpenLocalConnection(database, QStringLiteral("statements"));
        QVERIFY(db.isOpen());
        // Counted over every search, so that the test cannot pass with statements that run but
        // find nothing.
        int rowsFound = 0;
        // Five tables, five texts and two port types make 50 searches, and each table's default
        // list is run as well.
        for (PickerTable table : { PickerTable::Country, PickerTable::Status, PickerTable::Port,
                 PickerTable::Ship, PickerTable::lqCode }) {
            const CodePickerQuery query(table);
            // Nothing typed, a quotation mark, a bare wildcard, half-width kana, and 2000 katakana
            // letters as the overlong text.
            for (const QString &text : { QString(), QStringLiteral("'"), QStringLiteral("%"),
                     QStringLiteral("ﾄﾞｲﾂ"), QString(2000, QChar(0x30A2)) }) {
                for (int portType : { 0, 1 }) {
                    // Column 1 exists in all five tables. The port type is set for each of them,
                    // though it has a meaning just for ports.
                    PickerSearch search = searchFor(text, 1, true);
                    search.portType = portType;
                    const PickerStatement statement = query.search(search);
                    QSqlQuery sql(db);
                    QVERIFY(sql.prepare(statement.sql));
                    // Values are bound by position, so their order must be that of the
                    // placeholders.
                    for (const QVariant &value : statement.values)
                        sql.addBindValue(value);
                    QVERIFY2(
                        sql.exec(), qPrintable(statement.sql + QLatin1Char(' ') + sql.lastError().text()));
                    while (sql.next())
                        ++rowsFound;
                }
            }
            QSqlQuery all(db);
            QVERIFY2(all.exec(query.defaultList().sql), qPrintable(all.lastError().text()));
        }
        QVERIFY(rowsFound > 0);
        // The handle is released before the connection is closed, because Qt warns when a
        // connection is removed while a handle to it remains. The queries are already gone, as
        // they lived inside the loop.
        db = QSqlDatabase();
        CloseLocalConnection(QStringLiteral("statements"));
    }
};

KESTREL_TEST(TestCodePickerQuery)
#include "TestCodePickerQuery.moc"
