/*
 * Checks how the text of an update page is split into entries and how those entries decide whether
 * an update is on offer. Most tests come in pairs: a slot ending in _data fills a table of named
 * rows, and Qt Test runs the slot of the same name once per row, fetching the columns by name.
 * Parsed entries are flattened to text first, so one comparison covers their content, number and
 * order. The location and page address tests need no table.
 */
#include "testsupport/TestRegistry.h"

#include "maintenance/UpdateList.h"

#include <QTest>

// One line of a parsed list as text, to compare whole lists in a table.
static QString describe(const UpdateList::Entry &entry)
{
    // All three texts go into one arg call, so a percent sign with digits inside an address is not
    // taken for a placeholder. An empty location leaves its place blank, which expected rows must
    // spell out: "build 3 |  | ".
    if (entry.build)
        return QStringLiteral("build %1 | %2 | %3")
            .arg(entry.build->build, entry.build->embeddedLocation, entry.build->serverLocation);
    if (entry.code)
        return QStringLiteral("code ")
            + (entry.code->date ? entry.code->date->toString(Qt::ISODate) : QStringLiteral("none"));
    // No expected row contains this, so an entry with neither part set fails the comparison.
    return QStringLiteral("?");
}

class TestUpdateList : public QObject {
    Q_OBJECT

private slots:
    void splitFields_data()
    {
        QTest::addColumn<QString>("line");
        QTest::addColumn<QStringList>("fields");
        QTest::newRow("commas") << QStringLiteral("a,b,c") << QStringList { "a", "b", "c" };
        QTest::newRow("blank ends a field") << QStringLiteral("a b") << QStringList { "a", "b" };
        // Blanks beside a comma merge with it; counted separately they would add empty fields.
        QTest::newRow("blanks around commas") << QStringLiteral("a , b") << QStringList { "a", "b" };
        QTest::newRow("leading and trailing blanks") << QStringLiteral("  a,b  ") << QStringList { "a", "b" };
        // The empty field stays, so the fields after it keep their positions.
        QTest::newRow("empty field") << QStringLiteral("a,,b") << QStringList { "a", "", "b" };
        QTest::newRow("comma at the end") << QStringLiteral("a,") << QStringList { "a", "" };
        QTest::newRow("quoted blank")
            << QStringLiteral("x,\"https://h/a b.deb\",y") << QStringList { "x", "https://h/a b.deb", "y" };
        QTest::newRow("quoted comma") << QStringLiteral("\"a,b\",c") << QStringList { "a,b", "c" };
        // Inside quotes two quotes stand for one; the last of the three at the end closes the
        // field.
        QTest::newRow("doubled quote")
            << QStringLiteral("\"say \"\"hi\"\"\"") << QStringList { "say \"hi\"" };
        QTest::newRow("unclosed quote") << QStringLiteral("\"abc") << QStringList { "abc" };
        QTest::newRow("tab") << QStringLiteral("a\tb") << QStringList { "a", "b" };
        // No fields at all, not one empty field, so a caller must check the list before reading
        // its first field.
        QTest::newRow("empty line") << QString() << QStringList {};
        QTest::newRow("blank line") << QStringLiteral("   ") << QStringList {};
    }
    void splitFields()
    {
        QFETCH(QString, line);
        QFETCH(QStringList, fields);
        QCOMPARE(UpdateList::splitFields(line), fields);
    }

    void parse_data()
    {
        QTest::addColumn<QByteArray>("page");
        QTest::addColumn<QStringList>("entries");
        QTest::newRow("both lines") << QByteArray(
            "Kestrel_Latest_Build,2.0.2,https://h/e.deb,https://h/s.deb\r\n"
            "Code_Latest_Update,2024/05/01\r\n")
                                    << QStringList { "build 2.0.2 | https://h/e.deb | https://h/s.deb",
                                           "code 2024-05-01" };
        QTest::newRow("other lines ignored")
            << QByteArray("<html>\nhello world\nKestrel_Latest_Build 2.0.2 https://h/e.deb\n</html>")
            << QStringList { "build 2.0.2 | https://h/e.deb | " };
        // Entries come out in page order, and month and day may have one digit: 2024/5/1 reads as
        // 2024-05-01.
        QTest::newRow("LF and CR line ends")
            << QByteArray("Code_Latest_Update,2024/5/1\rKestrel_Latest_Build,3\n")
            << QStringList { "code 2024-05-01", "build 3 |  | " };
        // A build line is dropped when its build text is missing or empty, even if a location
        // follows.
        QTest::newRow("build without build text")
            << QByteArray("Kestrel_Latest_Build\nKestrel_Latest_Build,,x") << QStringList {};
        QTest::newRow("code without date") << QByteArray("Code_Latest_Update") << QStringList { "code none" };
        // Unlike a build line, a code line survives without a usable value: month 13 and a word
        // both give an entry with no date.
        QTest::newRow("code with a bad date")
            << QByteArray("Code_Latest_Update,2024/13/01\nCode_Latest_Update,tomorrow")
            << QStringList { "code none", "code none" };
        QTest::newRow("tag in other case ignored")
            << QByteArray("kestrel_latest_build,2.0.2") << QStringList {};
        // The literal is split because a hex escape takes every hex digit after it: the C of Code
        // would otherwise join \xBF.
        QTest::newRow("byte-order mark") << QByteArray("\xEF\xBB\xBF"
                                                       "Code_Latest_Update,2024/05/01")
                                         << QStringList { "code 2024-05-01" };
        QTest::newRow("empty page") << QByteArray() << QStringList {};
        // The length 5 is needed because the first byte is zero; without it the array would be
        // empty and repeat the row above.
        QTest::newRow("binary junk") << QByteArray("\x00\xFF\xFE,\x01", 5) << QStringList {};
    }
    void parse()
    {
        QFETCH(QByteArray, page);
        QFETCH(QStringList, entries);
        QStringList got;
        for (const UpdateList::Entry &entry : UpdateList::parse(page))
            got << describe(entry);
        QCOMPARE(got, entries);
    }

    void locationByServerKind()
    {
        const UpdateList::BuildLine line { QStringLiteral("2"), QStringLiteral("emb"),
            QStringLiteral("srv") };
        QCOMPARE(line.location(false), QStringLiteral("emb"));
        QCOMPARE(line.location(true), QStringLiteral("srv"));
    }

    void isUpdate_data()
    {
        QTest::addColumn<QString>("build");
        QTest::addColumn<QString>("running");
        QTest::addColumn<bool>("update");
        QTest::newRow("equal") << QStringLiteral("2.0.1") << QStringLiteral("2.0.1") << false;
        QTest::newRow("newer") << QStringLiteral("2.0.2") << QStringLiteral("2.0.1") << true;
        // Any difference from the running version counts, not only a higher number.
        QTest::newRow("older") << QStringLiteral("2.0.0") << QStringLiteral("2.0.1") << true;
        QTest::newRow("same number, other text")
            << QStringLiteral("2.0.1.0") << QStringLiteral("2.0.1") << true;
        QTest::newRow("no version of our own") << QStringLiteral("2.0.1") << QString() << true;
    }
    void isUpdate()
    {
        QFETCH(QString, build);
        QFETCH(QString, running);
        QFETCH(bool, update);
        QCOMPARE(UpdateList::isUpdate(build, running), update);
    }

    void isCodeUpdate_data()
    {
        QTest::addColumn<QDate>("listed");
        QTest::addColumn<QDate>("current");
        QTest::addColumn<bool>("update");
        QTest::newRow("later") << QDate(2024, 5, 2) << QDate(2024, 5, 1) << true;
        QTest::newRow("same day") << QDate(2024, 5, 1) << QDate(2024, 5, 1) << false;
        QTest::newRow("earlier") << QDate(2024, 4, 1) << QDate(2024, 5, 1) << false;
        // A null date means there is nothing to compare with, so any listed date counts. Otherwise
        // the listed day must be strictly later.
        QTest::newRow("never refreshed") << QDate(2024, 4, 1) << QDate() << true;
    }
    void isCodeUpdate()
    {
        QFETCH(QDate, listed);
        QFETCH(QDate, current);
        QFETCH(bool, update);
        QCOMPARE(UpdateList::isCodeUpdate(listed, current), update);
    }

    void pageUrl()
    {
        QCOMPARE(UpdateList::pageUrl(QStringLiteral("https://maker.example/")),
            QStringLiteral("https://maker.example/kestrel_update.html"));
        QCOMPARE(UpdateList::pageUrl(QStringLiteral(" https://maker.example/kestrel ")),
            QStringLiteral("https://maker.example/kestrel/kestrel_update.html"));
        // A blank base address gives an empty result, not a bare page name.
        QVERIFY(UpdateList::pageUrl(QStringLiteral("  ")).isEmpty());
    }
};

KESTREL_TEST(TestUpdateList)
#include "TestUpdateList.moc"
