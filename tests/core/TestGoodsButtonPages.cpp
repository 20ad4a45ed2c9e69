/*
 * Checks GoodsButtonPages in two ways: through a scratch Firebird database, and through plain
 * values that touch no storage. A database slot first calls makeDatabase, then drives save, load
 * or saveIfUnchanged, and compares the result with rows read by raw SQL, so a mistake shared by
 * save and load can't hide itself. The connection in m_db is the state the slots share, and
 * cleanup drops it after each of them. The remaining slots feed button lists, colours, captions
 * and colour files straight to the static functions, mostly from tables of rows.
 */
#include "testsupport/TestDatabase.h"

#include "testsupport/TestRegistry.h"
#include <QSqlError>

#include "core/GoodsButtonPages.h"
#include "shared/AppError.h"
#include "shared/FirebirdEnv.h"

#include <QFile>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

// QVariant must know these enums before a data table can hold them: addColumn and QFETCH below
// rely on the declarations, which have to stand at global scope ahead of their first use.
Q_DECLARE_METATYPE(TkstlGoodsType)
Q_DECLARE_METATYPE(TkstlReducedType)
Q_DECLARE_METATYPE(GoodsButtonAction::Kind)

namespace {

// Builds one full page whose captions equal their indexes, "0" to "39", so a test can tell from a
// caption where a button stood before a shift. The goods and reduced types keep the defaults of
// GoodsButtonFace.
QList<GoodsButtonFace> numberedButtons()
{
    QList<GoodsButtonFace> buttons;
    for (int i = 0; i < GoodsButtonPages::kButtonsPerPage; ++i) {
        GoodsButtonFace face;
        face.caption = QString::number(i);
        face.setColor(0x0000FF);
        buttons.append(face);
    }
    return buttons;
}

// Reduces a page to its captions so that the order of several buttons can be compared in one step.
QStringList captions(const QList<GoodsButtonFace> &buttons)
{
    QStringList list;
    for (const GoodsButtonFace &face : buttons)
        list.append(face.caption);
    return list;
}

} // namespace

// The class has Q_OBJECT inside a .cpp file, so its moc output must be included at the end of the
// same file; without that include the slots would not link.
class TestGoodsButtonPages : public QObject {
    Q_OBJECT

    std::unique_ptr<TestDatabase> m_db;

    // Replaces m_db with a new database and runs the given SQL in it. Several statements are
    // separated by semicolons, with none after the last one in the callers here.
    void makeDatabase(const QString &rows = {})
    {
        m_db = std::make_unique<TestDatabase>(QStringLiteral("kstl.gdb"), rows);
        QVERIFY2(m_db->isValid(), qPrintable(m_db->error()));
    }
    // Reads one value of a query as an int, so it also serves for MAX, a generator or a colour. A
    // NULL reads as 0, which matters when a test expects 0.
    int count(const QString &select) { return m_db->value(select).toInt(); }

private slots:
    void initTestCase() { PrepareEmbeddedFirebirdEnv(); }
    // Qt Test runs this after each test function and after each data row, so no row sees what an
    // earlier one stored. For tests that opened no database the pointer is null and the reset does
    // nothing.
    void cleanup() { m_db.reset(); }

    void savedPagesAreStoredAndReadBack()
    {
        // Moves the generator off its start value first. Without this, the check for 0 after the
        // save would pass even if save left the generator alone.
        makeDatabase(QStringLiteral("SELECT GEN_ID(gen_button_ser, 7) FROM RDB$DATABASE"));
        QList<GoodsButtonPage> pages { { QStringLiteral("P1"), numberedButtons() },
            { QStringLiteral("P2"), numberedButtons() } };
        // This caption has 10 + 2 + 13 = 25 characters with its line break. The checks below
        // expect 20 to be stored: 10 + 2 + 8, so the break counts towards the limit.
        pages[0].buttons[3].caption = QStringLiteral("あいうえおかきくけこ\r\nさしすせそたちつてとなにぬ");
        pages[0].buttons[3].code = QStringLiteral("4901234567894");
        // The last button of the second page gets codes other than the defaults, which tests the
        // far end of both index ranges.
        pages[1].buttons[39].goodsType = TkstlGoodsType::gtConsum;
        pages[1].buttons[39].reducedType = TkstlReducedType::rtNone;
        GoodsButtonPages::save(m_db->connection(), pages);

        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM page_table")), 2);
        QCOMPARE(m_db->value(QStringLiteral("SELECT page_caption FROM page_table WHERE page_index = 1")),
            QVariant(QStringLiteral("P2")));
        // Two pages of 40 buttons make 80 rows. Buttons get a row each even when their content is
        // left at the defaults.
        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM button_table")), 80);
        // Pages and buttons both count from 0 in the tables, so the second page has
        // button_page_ser 1 and its last button has index 39.
        QCOMPARE(
            count(QStringLiteral("SELECT MAX(button_index) FROM button_table WHERE button_page_ser = 1")),
            39);
        QCOMPARE(m_db->value(QStringLiteral("SELECT button_caption FROM button_table "
                                            "WHERE button_page_ser = 0 AND button_index = 3"))
                     .toString(),
            QStringLiteral("あいうえおかきくけこ\r\nさしすせそたちつ"));
        // Joining both columns checks two codes at once: "2" for gtConsum and "n" for rtNone. A
        // NULL in either column would make the whole SQL result NULL and fail the comparison.
        QCOMPARE(m_db->value(QStringLiteral("SELECT button_goodsType || button_reducedType FROM "
                                            "button_table WHERE button_page_ser = 1 AND button_index = 39"))
                     .toString(),
            QStringLiteral("2n"));
        // The generator stood at 7 before the save, so 0 here shows that save sets it back.
        QCOMPARE(count(QStringLiteral("SELECT GEN_ID(gen_button_ser, 0) FROM RDB$DATABASE")), 0);

        const QList<GoodsButtonPage> loaded = GoodsButtonPages::load(m_db->connection());
        QCOMPARE(loaded.size(), 2);
        QCOMPARE(loaded[0].caption, QStringLiteral("P1"));
        QCOMPARE(loaded[0].buttons.size(), 40);
        QCOMPARE(loaded[0].buttons[3].caption, QStringLiteral("あいうえおかきくけこ\r\nさしすせそたちつ"));
        QCOMPARE(loaded[0].buttons[3].code, QStringLiteral("4901234567894"));
        // The long caption came back shortened, so this one button must differ from what was
        // saved. Taking over the stored button lets the next line compare all the rest, colours
        // and types included, in one step.
        pages[0].buttons[3] = loaded[0].buttons[3];
        QCOMPARE(loaded, pages);
    }

    // Follows a button without a stored colour through load, save and load. At first it has white
    // with the fixed hover colour 0xEEEEEE; the save writes white as a real value, and from then
    // on the hover colour is the calculated one, 0xE6E6E6.
    void nullColourShowsWhiteUntilSaved()
    {
        makeDatabase(QStringLiteral("INSERT INTO page_table VALUES (0, 'P1');"
                                    "INSERT INTO button_table VALUES (0, 'お茶', 0, '', '1', '0', NULL)"));
        QList<GoodsButtonPage> pages = GoodsButtonPages::load(m_db->connection());
        QCOMPARE(pages.size(), 1);
        // A page holding a single row loads as a single button; load does not fill it up to 40.
        QCOMPARE(pages[0].buttons.size(), 1);
        const GoodsButtonFace face = pages[0].buttons[0];
        QCOMPARE(face.backColor, 0xFFFFFF);
        QCOMPARE(face.hoverColor, 0xEEEEEE);
        QCOMPARE(face.textColor, 0);
        GoodsButtonPages::save(m_db->connection(), pages);
        // 16777215 is 0xFFFFFF in decimal, so the NULL has been replaced by a stored white.
        QCOMPARE(count(QStringLiteral("SELECT button_color FROM button_table")), 16777215);
        const GoodsButtonFace again = GoodsButtonPages::load(m_db->connection())[0].buttons[0];
        QCOMPARE(again.backColor, 0xFFFFFF);
        QCOMPARE(again.hoverColor, GoodsButtonPages::ButtonHoverColor(0xFFFFFF));
        QVERIFY(again.hoverColor != 0xEEEEEE);
    }

    void storedCodesAreRead_data()
    {
        QTest::addColumn<QString>("goodsType");
        QTest::addColumn<QString>("reducedType");
        QTest::addColumn<TkstlGoodsType>("expectedGoods");
        QTest::addColumn<TkstlReducedType>("expectedReduced");
        QTest::newRow("general, standard")
            << "1"
            << "0" << TkstlGoodsType::gtGeneral << TkstlReducedType::rtNotReduced;
        QTest::newRow("consumables, reduced")
            << "2"
            << "1" << TkstlGoodsType::gtConsum << TkstlReducedType::rtReduced;
        QTest::newRow("both unset") << "n"
                                    << "n" << TkstlGoodsType::gtNone << TkstlReducedType::rtNone;
        // Unknown codes do not make load fail. The button gets the same types as one stored with
        // "1" and "0".
        QTest::newRow("unknown codes keep the defaults")
            << "x"
            << "9" << TkstlGoodsType::gtGeneral << TkstlReducedType::rtNotReduced;
    }
    void storedCodesAreRead()
    {
        QFETCH(QString, goodsType);
        QFETCH(QString, reducedType);
        makeDatabase(QStringLiteral("INSERT INTO page_table VALUES (0, 'P1')"));
        // The blanks around the caption and the code are deliberate, because load treats the two
        // differently: the caption "A  " loses its trailing blanks, while the code keeps the
        // blanks on both sides. It is clickAction that ignores blanks around a code.
        QVERIFY(m_db->insert(QStringLiteral("button_table"),
            { { "button_page_ser", 0 }, { "button_caption", "A  " }, { "button_index", 0 },
                { "button_code", " 49123456 " }, { "button_goodsType", goodsType },
                { "button_reducedType", reducedType }, { "button_color", 255 } }));
        const GoodsButtonFace face = GoodsButtonPages::load(m_db->connection())[0].buttons[0];
        QTEST(face.goodsType, "expectedGoods");
        QTEST(face.reducedType, "expectedReduced");
        QCOMPARE(face.caption, QStringLiteral("A"));
        QCOMPARE(face.code, QStringLiteral(" 49123456 "));
        QCOMPARE(face.backColor, 255);
    }

    // A page may have at most 40 buttons. With 41 rows, load keeps the page but gives it no
    // buttons at all, instead of dropping the surplus row or throwing.
    void morePagesRowsThanButtonsLeaveThePageEmpty()
    {
        QString rows = QStringLiteral("INSERT INTO page_table VALUES (0, 'P1');");
        for (int i = 0; i < 41; ++i)
            rows += QStringLiteral("INSERT INTO button_table VALUES (0, 'B', %1, '', '1', '0', 0);").arg(i);
        // Removes the semicolon after the last INSERT, so that the script does not end in an empty
        // statement.
        rows.chop(1);
        makeDatabase(rows);
        const QList<GoodsButtonPage> pages = GoodsButtonPages::load(m_db->connection());
        QCOMPARE(pages.size(), 1);
        QVERIFY(pages[0].buttons.isEmpty());
    }

    void failedSaveChangesNothing()
    {
        makeDatabase(QStringLiteral("INSERT INTO page_table VALUES (0, 'old')"));
        // A caption too long for page_caption fails the page insert after both deletes ran.
        const QList<GoodsButtonPage> pages { { QString(200, QLatin1Char('x')), numberedButtons() } };
        QVERIFY_THROWS_EXCEPTION(AppError, GoodsButtonPages::save(m_db->connection(), pages));
        // The old page must still be there although its delete had already run, so save has to
        // undo all its steps before the error reaches the caller.
        QCOMPARE(m_db->value(QStringLiteral("SELECT page_caption FROM page_table")),
            QVariant(QStringLiteral("old")));
        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM button_table")), 0);
    }

    // Two PCs edit the pages on connections of their own: the one that saves from an older read is
    // refused and writes nothing, so the other's pages stay whole.
    void saveFromAnOlderReadIsRefused()
    {
        makeDatabase();
        GoodsButtonPages::save(m_db->connection(),
            { { QStringLiteral("P1"), numberedButtons() }, { QStringLiteral("P2"), numberedButtons() } });
        const QString otherName = QStringLiteral("OtherPc");
        {
            // Copies of a QSqlDatabase must be gone before removeDatabase is called, otherwise Qt
            // warns that the connection is still in use. The inner block ends the life of this
            // copy in time.
            QSqlDatabase other = QSqlDatabase::cloneDatabase(m_db->connection(), otherName);
            QVERIFY2(other.open(), qPrintable(other.lastError().text()));
            // Both sides read before either one writes, so each holds the same two pages as its
            // idea of what is stored.
            const QList<GoodsButtonPage> readHere = GoodsButtonPages::load(m_db->connection());
            const QList<GoodsButtonPage> readThere = GoodsButtonPages::load(other);

            // The other PC adds a page.
            QList<GoodsButtonPage> theirs = readThere;
            theirs.append({ QStringLiteral("P3"), numberedButtons() });
            // The second argument is what the caller read earlier and the third is what it wants
            // to store. Nothing has changed since readThere, so this save is accepted.
            QVERIFY(GoodsButtonPages::saveIfUnchanged(other, readThere, theirs));

            // This PC, from its older read, renames the first page.
            QList<GoodsButtonPage> mine = readHere;
            mine[0].caption = QStringLiteral("renamed");
            // The database now holds three pages while readHere has two. The refusal comes back as
            // false, not as an AppError, and the checks below show that neither the rename nor the
            // loss of P3 reached the tables.
            QVERIFY(!GoodsButtonPages::saveIfUnchanged(m_db->connection(), readHere, mine));
            const QList<GoodsButtonPage> stored = GoodsButtonPages::load(m_db->connection());
            QCOMPARE(stored.size(), 3);
            QCOMPARE(stored[0].caption, QStringLiteral("P1"));
            QCOMPARE(stored[2].caption, QStringLiteral("P3"));

            // Read again, the rename goes through and keeps the other PC's page.
            mine = stored;
            mine[0].caption = QStringLiteral("renamed");
            QVERIFY(GoodsButtonPages::saveIfUnchanged(m_db->connection(), stored, mine));
            // Reading through the other connection shows that the accepted save was committed, not
            // merely visible to the connection that wrote it.
            QCOMPARE(GoodsButtonPages::load(other), mine);
            other.close();
        }
        QSqlDatabase::removeDatabase(otherName);
    }

    // With button_table gone, save must throw and leave the old page as it was. Load must throw as
    // well, instead of returning pages without buttons.
    void saveIntoDroppedTableFails()
    {
        makeDatabase(QStringLiteral("INSERT INTO page_table VALUES (0, 'old');DROP TABLE button_table"));
        QVERIFY_THROWS_EXCEPTION(AppError,
            GoodsButtonPages::save(m_db->connection(), { { QStringLiteral("P1"), numberedButtons() } }));
        QCOMPARE(m_db->value(QStringLiteral("SELECT page_caption FROM page_table")),
            QVariant(QStringLiteral("old")));
        QVERIFY_THROWS_EXCEPTION(AppError, GoodsButtonPages::load(m_db->connection()));
    }

    // Expected captions at three positions after one shift. Inserting at 5 moves "5" to 6 and "38"
    // to 39, and the old "39" drops off the end. Deleting at 5 moves "6" to 5 and "7" to 6, which
    // leaves 39 empty. At index 39 both operations just empty the last button.
    void shifts_data()
    {
        QTest::addColumn<bool>("insert");
        QTest::addColumn<int>("index");
        QTest::addColumn<QString>("at5");
        QTest::addColumn<QString>("at6");
        QTest::addColumn<QString>("at39");
        QTest::newRow("insert at 5") << true << 5 << ""
                                     << "5"
                                     << "38";
        QTest::newRow("insert at 39") << true << 39 << "5"
                                      << "6"
                                      << "";
        QTest::newRow("delete at 5") << false << 5 << "6"
                                     << "7"
                                     << "";
        QTest::newRow("delete at 39") << false << 39 << "5"
                                      << "6"
                                      << "";
    }
    void shifts()
    {
        QFETCH(bool, insert);
        QFETCH(int, index);
        QList<GoodsButtonFace> buttons = numberedButtons();
        if (insert)
            GoodsButtonPages::insertAt(buttons, index);
        else
            GoodsButtonPages::removeAt(buttons, index);
        QCOMPARE(buttons.size(), 40);
        QTEST(buttons[5].caption, "at5");
        QTEST(buttons[6].caption, "at6");
        QTEST(buttons[39].caption, "at39");
        // An insert leaves the empty button at the index itself; a removal leaves it at the end of
        // the page, because the later buttons move up.
        const GoodsButtonFace &emptied = buttons[insert ? index : 39];
        QCOMPARE(emptied, GoodsButtonFace::empty());
        QCOMPARE(emptied.goodsType, TkstlGoodsType::gtNone);
        QCOMPARE(emptied.hoverColor, GoodsButtonPages::ButtonHoverColor(0xFFFFFF));
        QCOMPARE(buttons[4].backColor, 0x0000FF); // moved buttons keep their colours
        // The smallest index in the table is 5, so buttons 0 to 4 must stay in place in each row.
        QCOMPARE(captions(buttons).mid(0, 5), QStringList({ "0", "1", "2", "3", "4" }));
    }

    // Clearing a button removes its caption, code and both types but keeps its background, here
    // 0x0000FF. That is the difference from the white button that insertAt and removeAt leave
    // behind.
    void clearKeepsColours()
    {
        GoodsButtonFace face = numberedButtons()[7];
        face.code = QStringLiteral("123");
        GoodsButtonPages::clearContent(face);
        QVERIFY(face.caption.isEmpty());
        QVERIFY(face.code.isEmpty());
        QCOMPARE(face.goodsType, TkstlGoodsType::gtNone);
        QCOMPARE(face.reducedType, TkstlReducedType::rtNone);
        QCOMPARE(face.backColor, 0x0000FF);
    }

    // The target is the neighbour one step away, not the end of the row of tabs: from index 2 of 3
    // pages, moving to the front gives 1. The result is -1 when there is no neighbour on that side
    // or no page is selected.
    void pageMoves_data()
    {
        QTest::addColumn<int>("index");
        QTest::addColumn<bool>("toFront");
        QTest::addColumn<int>("target");
        QTest::newRow("first to front") << 0 << true << -1;
        QTest::newRow("first to back") << 0 << false << 1;
        QTest::newRow("last to back") << 2 << false << -1;
        QTest::newRow("last to front") << 2 << true << 1;
        QTest::newRow("no tab") << -1 << true << -1;
    }
    void pageMoves()
    {
        QFETCH(int, index);
        QFETCH(bool, toFront);
        QTEST(GoodsButtonPages::pageMoveTarget(index, 3, toFront), "target");
    }

    // Light colours get darker under the mouse: white goes from 255 to 230 in each part and mid
    // grey from 128 to 102. Black cannot get darker, so it rises from 0 to 26. Red sits in the low
    // byte, as the row 0x0000FF shows.
    void colours_data()
    {
        QTest::addColumn<int>("color");
        QTest::addColumn<int>("hover");
        QTest::addColumn<int>("text");
        QTest::newRow("white") << 0xFFFFFF << 0xE6E6E6 << 0;
        QTest::newRow("red") << 0x0000FF << 0x0000CC << 0x808080;
        QTest::newRow("black") << 0 << 0x1A1A1A << 0xFFFFFF;
        QTest::newRow("mid grey") << 0x808080 << 0x666666 << 0xFFFFFF;
    }
    void colours()
    {
        QFETCH(int, color);
        QTEST(GoodsButtonPages::ButtonHoverColor(color), "hover");
        QTEST(GoodsButtonPages::ButtonTextColor(color), "text");
    }

    // The rows fix the order of the decisions. A code of 8 or 13 digits, ignoring blanks around
    // it, means a JAN lookup. Otherwise a button with rtNone is an additive that extends the typed
    // name, and one with a reduced type is a department button that replaces the name.
    void clickAction_data()
    {
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("code");
        QTest::addColumn<TkstlGoodsType>("goodsType");
        QTest::addColumn<TkstlReducedType>("reducedType");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<GoodsButtonAction::Kind>("kind");
        QTest::addColumn<QString>("result"); // the JAN code looked up or the new goods name
        QTest::addColumn<bool>("setsGoodsType");
        QTest::addColumn<bool>("setsRate");
        using K = GoodsButtonAction::Kind;
        const auto g = TkstlGoodsType::gtGeneral;
        const auto r = TkstlReducedType::rtReduced;
        QTest::newRow("8 digits with blanks")
            << "茶"
            << " 49123456 " << g << r << "" << K::JanLookup << "49123456" << false << false;
        QTest::newRow("13 digits") << "茶"
                                   << "4901234567894" << g << r << "x" << K::JanLookup << "4901234567894"
                                   << false << false;
        // Twelve characters are no JAN length, so the code is ignored. The caption becomes the
        // goods name and the typed "x" is lost.
        QTest::newRow("12 characters: department")
            << "茶"
            << "490123456789" << g << r << "x" << K::Department << "茶" << true << true;
        QTest::newRow("two lines joined")
            << "緑茶\r\nペットボトル"
            << "" << g << r << "" << K::Department << "緑茶ペットボトル" << true << true;
        QTest::newRow("line 2 empty") << "緑茶\r\n"
                                      << "" << g << r << "" << K::Department << "緑茶" << true << true;
        QTest::newRow("additive after a name") << "大"
                                               << "" << TkstlGoodsType::gtNone << TkstlReducedType::rtNone
                                               << "緑茶" << K::Additive << "緑茶 大" << false << false;
        QTest::newRow("additive on an empty name") << "大"
                                                   << "" << TkstlGoodsType::gtNone << TkstlReducedType::rtNone
                                                   << "" << K::Additive << "大" << false << false;
        // An additive can still set the goods type when it has one. The rate stays unset because
        // the button has rtNone.
        QTest::newRow("additive with a goods type")
            << "小"
            << "" << TkstlGoodsType::gtConsum << TkstlReducedType::rtNone << "緑茶" << K::Additive
            << "緑茶 小" << true << false;
    }
    void clickAction()
    {
        QFETCH(QString, typed);
        QFETCH(GoodsButtonAction::Kind, kind);
        QFETCH(QString, result);
        QFETCH(bool, setsGoodsType);
        QFETCH(bool, setsRate);
        GoodsButtonFace face;
        QFETCH(QString, caption);
        QFETCH(QString, code);
        face.caption = caption;
        face.code = code;
        QFETCH(TkstlGoodsType, goodsType);
        QFETCH(TkstlReducedType, reducedType);
        face.goodsType = goodsType;
        face.reducedType = reducedType;
        const GoodsButtonAction action = GoodsButtonPages::clickAction(face, typed);
        QCOMPARE(action.kind, kind);
        // A lookup carries its result in janCode and the other kinds in goodsName, so one table
        // column can serve for both.
        QCOMPARE(kind == GoodsButtonAction::Kind::JanLookup ? action.janCode : action.goodsName, result);
        QCOMPARE(action.goodsType.has_value(), setsGoodsType);
        QCOMPARE(action.reducedType.has_value(), setsRate);
        // Reading an optional that holds no value is undefined, so the types are compared just in
        // the rows that expect them to be set.
        if (setsGoodsType)
            QCOMPARE(*action.goodsType, goodsType);
        if (setsRate)
            QCOMPARE(*action.reducedType, reducedType);
    }

    // Feeds the resulting name back in as the typed one. Each press adds a blank and the caption
    // again, without looking for an earlier copy, and the line break inside the caption
    // disappears: "大\r\n盛" is added as "大盛".
    void additivePressedTwice()
    {
        GoodsButtonFace face = GoodsButtonFace::empty();
        face.caption = QStringLiteral("大\r\n盛");
        QString name = QStringLiteral("緑茶");
        name = GoodsButtonPages::clickAction(face, name).goodsName;
        name = GoodsButtonPages::clickAction(face, name).goodsName;
        QCOMPARE(name, QStringLiteral("緑茶 大盛 大盛"));
    }

    void captionLines_data()
    {
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("line1");
        QTest::addColumn<QString>("line2");
        QTest::newRow("two lines") << "ab\r\ncd"
                                   << "ab"
                                   << "cd";
        QTest::newRow("one line") << "abc"
                                  << "abc"
                                  << "";
        QTest::newRow("empty line 2") << "ab\r\n"
                                      << "ab"
                                      << "";
        QTest::newRow("two breaks") << "a\r\nb\r\nc"
                                    << "a"
                                    << "b\r\nc";
    }
    void captionLines()
    {
        QFETCH(QString, caption);
        QFETCH(QString, line1);
        QFETCH(QString, line2);
        const auto [first, second] = GoodsButtonPages::splitCaption(caption);
        QCOMPARE(first, line1);
        QCOMPARE(second, line2);
        QCOMPARE(GoodsButtonPages::joinCaption(QStringLiteral("ab"), QString()), QStringLiteral("ab\r\n"));
    }

    void captionLinesFit_data()
    {
        QTest::addColumn<int>("length1");
        QTest::addColumn<int>("length2");
        QTest::addColumn<int>("kept1");
        QTest::addColumn<int>("kept2");
        QTest::newRow("short") << 5 << 5 << 5 << 5;
        QTest::newRow("exactly 18") << 10 << 8 << 10 << 8;
        QTest::newRow("line 2 shortened") << 10 << 20 << 10 << 8;
        QTest::newRow("line 1 too long") << 25 << 5 << 18 << 0;
    }
    void captionLinesFit()
    {
        QFETCH(int, length1);
        QFETCH(int, length2);
        const auto [first, second] = GoodsButtonPages::fitCaptionLines(
            QString(length1, QChar(0x8336)), QString(length2, QLatin1Char('b')));
        QTEST(int(first.size()), "kept1");
        QTEST(int(second.size()), "kept2");
        QVERIFY(GoodsButtonPages::joinCaption(first, second).size() <= GoodsButtonPages::kCaptionLength);
    }

    // A single bad line makes the whole file count as unreadable. A good file may leave out keys
    // and use lower-case digits: the first row names three colours, yet the result has 16 entries.
    void customColours_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<bool>("read");
        QTest::addColumn<int>("colorB");
        QTest::newRow("good") << QByteArray("ColorA=FFFFFF\r\nColorB=0000ff\r\nColorP=123456\r\n") << true
                              << 0x0000FF;
        QTest::newRow("five digits") << QByteArray("ColorA=FFFFF\r\n") << false << 0;
        QTest::newRow("unknown key") << QByteArray("ColorQ=FFFFFF\r\n") << false << 0;
        QTest::newRow("not hexadecimal") << QByteArray("ColorB=GGGGGG\r\n") << false << 0;
        QTest::newRow("binary") << QByteArray("\x01\x02\xff", 3) << false << 0;
    }
    void customColours()
    {
        QFETCH(QByteArray, content);
        QFETCH(bool, read);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("Kestrel.btn"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(content);
        // Closing writes out what QFile still buffers; readCustomColors opens the path itself and
        // could otherwise find an incomplete file.
        file.close();
        const std::optional<QList<int>> colors = GoodsButtonPages::readCustomColors(path);
        QCOMPARE(colors.has_value(), read);
        if (read) {
            QCOMPARE(colors->size(), 16);
            QTEST(colors->at(1), "colorB");
            // Keys map to positions by letter, so ColorA is index 0 and ColorP index 15.
            QCOMPARE(colors->at(15), 0x123456);
        }
    }

    // A missing file gives no value, the same answer as an unreadable one. Written files use
    // upper-case digits, padded to six, and a CRLF after each line including the last, and reading
    // them gives back the same list.
    void customColoursWrittenAndMissing()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("Kestrel.btn"));
        QVERIFY(!GoodsButtonPages::readCustomColors(path));
        QList<int> colors(16, 0xFFFFFF);
        colors[0] = 0xABCDEF;
        colors[2] = 0x0000FF;
        QVERIFY(GoodsButtonPages::writeCustomColors(path, colors));
        QFile file(path);
        // Opened without the Text flag, so that the CRLF line ends are compared exactly as they
        // are on disk.
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray text = file.readAll();
        QVERIFY(text.startsWith("ColorA=ABCDEF\r\nColorB=FFFFFF\r\nColorC=0000FF\r\n"));
        QVERIFY(text.endsWith("ColorP=FFFFFF\r\n"));
        QCOMPARE(GoodsButtonPages::readCustomColors(path), std::optional<QList<int>>(colors));
    }
};

KESTREL_TEST(TestGoodsButtonPages)
#include "TestGoodsButtonPages.moc"
