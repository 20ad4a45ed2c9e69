/*
 * Drives the goods entry window as a user would, with keys and clicks, and checks the fields, the
 * messages, the list and the stored rows. init() builds two fresh databases, connects
 * PantrixDatabase to them and shows the form; cleanup() takes these down in the opposite order.
 * The list reads in the background, so tests wait with QTRY macros or qWaitFor before they look at
 * it. Rows that another PC would write go in through the test's own connection, which is closed
 * afterwards. ScriptedMessageAnswers must exist before the click that brings up a message, as it
 * answers the box and keeps its text.
 */
#include "GoodsListSamples.h"
#include "testsupport/PickerTestSupport.h"
#include "testsupport/TestDatabase.h"
#include "testsupport/TestRegistry.h"

#include "goods_editor/GoodsListFetcher.h"
#include "goods_editor/GoodsListModel.h"
#include "goods_editor/GoodsSearchCopyKeeper.h"
#include "goods_editor/PantrixDatabase.h"
#include "goods_editor/TPtrxMainForm.h"
#include "shared/AppIcons.h"
#include "shared/DatabaseScript.h"
#include "shared/ScriptedMessageAnswers.h"
#include "shared/TNumberEdit.h"
#include "shared/TplDBGrid.h"

#include <QComboBox>
#include <QElapsedTimer>
#include <QFrame>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QSqlQuery>
#include <QStyle>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QToolButton>
#include <atomic>
#include <memory>

using SerList = QList<int>;

namespace {

// One category and one supplier, with no goods, so row counts in the tests start from zero.
// Category '99' in a later test is unknown because only '01' is put in here.
const QString kListGoodsRows = QStringLiteral("INSERT INTO SEC_CAT_TABLE VALUES ('01', '衣料', 0, 0);"
                                              "INSERT INTO SUPP_TABLE VALUES ('00001', '問屋', 'トンヤ');");

} // namespace

class TestTPtrxMainForm : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    // Members are destroyed from the last to the first, so the form goes before the database it
    // uses, and the folder above outlives the database files in it.
    std::unique_ptr<TestDatabase> m_kstl;
    std::unique_ptr<TestDatabase> m_goods;
    std::unique_ptr<PantrixDatabase> m_database;
    std::unique_ptr<TPtrxMainForm> m_form;
    int m_runs = 0;

    // Finds a control by object name and type. An unknown name or a wrong type gives null after
    // the warning, and callers use the pointer unchecked, so they must name an existing control.
    template <class W> W *child(const char *name) const
    {
        W *found = m_form->findChild<W *>(QString::fromLatin1(name));
        if (!found)
            qWarning("no control %s", name);
        return found;
    }
    // Counts rows in the database itself, not in the list, so the result does not depend on
    // whether the list has been refreshed. The condition is put into the SQL as it stands.
    int goodsRows(const QString &where = QStringLiteral("1 = 1"))
    {
        const int rows
            = m_goods->value(QStringLiteral("SELECT COUNT(*) FROM GOODS_TABLE WHERE ") + where).toInt();
        return rows;
    }
    // Adds to what the field already holds, since nothing is cleared here; a test that types twice
    // into one field has to clear it in between.
    void typeInto(const char *name, const QString &text)
    {
        auto *edit = child<QLineEdit>(name);
        edit->setFocus();
        typeHere(edit, text);
    }
    // Key clicks for ASCII; Japanese comes as the input method would commit it.
    static void typeHere(QWidget *widget, const QString &text)
    {
        // One character outside ASCII sends the whole text by insert(), as with "12\" モニター". In
        // that case a widget that is not a QLineEdit receives nothing.
        bool ascii = true;
        for (QChar c : text)
            ascii = ascii && c.unicode() < 0x80;
        if (ascii)
            QTest::keyClicks(widget, text);
        else if (auto *edit = qobject_cast<QLineEdit *>(widget))
            edit->insert(text);
    }
    // Selects the list's row with this JAN code, once the list has read it.
    bool selectRow(const QString &jan)
    {
        GoodsListModel *list = m_form->goodsList();
        // qWaitFor() runs the event loop between calls to this check, which lets the rows read in
        // the background reach the model.
        const auto read = [list] { return !list->loading(); };
        if (!QTest::qWaitFor(read))
            return false;
        // The list reads in portions, so the row may lie beyond the first one; all portions are
        // read before the search begins.
        while (list->canFetchMore()) {
            list->fetchMore();
            if (!QTest::qWaitFor(read))
                return false;
        }
        for (int row = 0; row < list->rowCount(); ++row)
            if (list->data(list->index(row, GoodsListModel::JanColumn)).toString() == jan) {
                // Only makes the row current. Calling it up into the entry fields takes a separate
                // click on Button5.
                m_form->plDBGrid1()->setCurrentIndex(list->index(row, 1));
                return true;
            }
        return false;
    }

    // The SERs of the list's rows as shown.
    SerList listedSers() const
    {
        // Taken from the grid rather than the model, so the tests compare what is on screen. A
        // blank cell would count as 0 and not be dropped.
        SerList sers;
        for (const QString &ser : GridColumn(m_form->plDBGrid1(), GoodsListModel::SerColumn))
            sers << ser.toInt();
        return sers;
    }
    QStringList sortTitles() const
    {
        QStringList titles;
        // The columns whose titles change with sorting: JAN code, goods code, goods name and the
        // two prices, in the order in which the expected title lists give them.
        for (int position : { 1, 2, 3, 7, 8 })
            titles << GridTitle(m_form->plDBGrid1(), position);
        return titles;
    }
    // The sample rows in a list just opened.
    bool openSamples()
    {
        if (!m_goods->exec(GoodsListSampleRows()))
            return false;
        // Closing the test's connection ends any transaction it still holds before the form reads
        // the table.
        m_goods->connection().close();
        m_form->OpenGoodsList();
        // The samples are seven rows. A false return means that they did not all appear before the
        // wait ran out.
        return QTest::qWaitFor([this] { return listedSers().size() == 7; });
    }
    // Goods rows named "商品" and a number, after the samples if any.
    bool addGoods(int count)
    {
        bool added = false;
        {
            // The query lives in its own block so that it is destroyed before the connection is
            // closed; Qt does not want a connection closed under a live query.
            QSqlQuery fill(m_goods->connection());
            // Fills the table in one statement instead of one round trip for each row. With 300,
            // the names run from 商品0 to 商品299, and the rows have no JAN code.
            added = fill.exec(QStringLiteral(
                "EXECUTE BLOCK AS DECLARE i INTEGER = 0; BEGIN WHILE (i < %1) DO BEGIN "
                "INSERT INTO GOODS_TABLE (GOODS_NAME, TAX_1, TAXFREE_GOODS_TYPE, TAXFREE_LQINDIVIDUAL) "
                "VALUES ('商品' || :i, '0', '1', '0'); i = i + 1; END END")
                                  .arg(count));
        }
        m_goods->connection().close();
        return added;
    }
    // Reads on until the list holds this row.
    bool readUpTo(int row)
    {
        GoodsListModel *list = m_form->goodsList();
        // The check itself asks for the next portion whenever one can be fetched. Row numbers
        // start at 0, so readUpTo(260) waits until at least 261 rows are there.
        return QTest::qWaitFor([list, row] {
            if (list->rowCount() > row)
                return true;
            if (list->canFetchMore())
                list->fetchMore();
            return false;
        });
    }
    // A new row through the entry fields; the registration refreshes the list.
    void registerGoods(const QString &jan, const QString &name)
    {
        // Lives only in this helper and must end up empty: a message of any kind means that the
        // registration did not go through cleanly. A failed comparison returns from the helper
        // alone, not from the test that called it.
        ScriptedMessageAnswers answers;
        typeInto("JanCodeLEdit", jan);
        // Return in the JAN field runs the check that sets JanLabel, so it has to come before the
        // click on AddButton.
        QTest::keyClick(child<QLineEdit>("JanCodeLEdit"), Qt::Key_Return);
        QCOMPARE(child<QLabel>("JanLabel")->text(), QStringLiteral("OK"));
        typeInto("GoodsNameLEdit", name);
        QTest::mouseClick(child<QPushButton>("AddButton"), Qt::LeftButton);
        QCOMPARE(answers.texts(), QStringList());
    }

private slots:
    void init()
    {
        // A folder for each run, rows of a table included.
        const QString folder
            = m_dir.filePath(QStringLiteral("db%1-%2").arg(QTest::currentTestFunction()).arg(++m_runs)) + '/';
        QDir().mkpath(folder);
        TestDatabase::Options local;
        local.script = DatabaseCreationScript(QStringLiteral("kstl.gdb"));
        local.folder = folder;
        // Only these codes are present, which makes lookups predictable. Code 001 has a single
        // rate row: 100000 for the degrees 1 to 22, valid from 2023-10-01.
        local.rows = WithoutSeededCodes(
            QStringLiteral("INSERT INTO LQCODE_TABLE VALUES ('001', '清酒');"
                           "INSERT INTO LQRATE_TABLE VALUES (1, '001', 100000, 0, 0, 1, 22, '2023-10-01');"));
        m_kstl = std::make_unique<TestDatabase>(QStringLiteral("kstl.gdb"), local);
        m_goods = std::make_unique<TestDatabase>(QStringLiteral("qn_goods.gdb"), kListGoodsRows, folder);
        QVERIFY2(m_kstl->isValid() && m_goods->isValid(), qPrintable(m_kstl->error() + m_goods->error()));
        m_database = std::make_unique<PantrixDatabase>();
        PantrixSettingsValues values;
        // The form's connection must open the very files made above, so the folder and login come
        // from the test databases.
        values.localDbName = folder;
        values.user = m_goods->user();
        values.password = m_goods->password();
        QVERIFY(m_database->connectAll(values).connected);
        m_form = std::make_unique<TPtrxMainForm>();
        m_form->resize(1000, 700);
        m_form->show();
        // Keyboard focus exists only in an active window; without this wait,
        // QApplication::focusWidget() could be null in the tests that follow the focus.
        QVERIFY(QTest::qWaitForWindowActive(m_form.get()));
    }
    // The form goes first because it works on the database object, which in turn holds connections
    // to the files of the two test databases.
    void cleanup()
    {
        m_form.reset();
        m_database.reset();
        m_goods.reset();
        m_kstl.reset();
    }

    void firstShowFillsListsAndFocusesTheJanField()
    {
        // The first 27 characters end with "build:"; what follows is left out of the comparison
        // because it changes from build to build.
        QCOMPARE(m_form->windowTitle().left(27), QStringLiteral("Pantrix for Kestrel  build:"));
        QCOMPARE(child<QComboBox>("TaxPerComboBox")->count(), 2);
        QCOMPARE(child<QComboBox>("GoodsTypeComboBox")->itemText(0), QStringLiteral("一般物品"));
        QCOMPARE(child<QComboBox>("Taxfree_lqIndividualComboBox")->count(), 2);
        // The date of the rate row from init() in the Japanese calendar: 2023 is year 5 of Reiwa,
        // which began in 2019.
        QCOMPARE(child<QLabel>("lqTaxRatedateLabel")->text(), QStringLiteral("適用酒税率：令和05/10/01～"));
        QCOMPARE(child<QComboBox>("UnitComboBox")->currentText(), QStringLiteral("個"));
        QCOMPARE(child<QLabel>("SerLabel")->text(), QStringLiteral("New"));
        QVERIFY(!child<QFrame>("lqPanel")->isEnabled());
        QVERIFY(!child<QPushButton>("Button6")->isEnabled());
        // Focus can arrive through the event loop after the window is shown, so this is waited for
        // and not read once.
        QTRY_COMPARE(QApplication::focusWidget(), child<QWidget>("JanCodeLEdit"));
        // Empty: pink.
        QVERIFY(m_form->janFieldMarked());
        QCOMPARE(
            child<QLineEdit>("JanCodeLEdit")->palette().color(QPalette::Base), TPtrxMainForm::kJanErrorColor);
        QVERIFY(m_form->plDBGrid1()->horizontalScrollBarPolicy() == Qt::ScrollBarAlwaysOn);
        QVERIFY(m_form->plDBGrid1()->verticalScrollBarPolicy() == Qt::ScrollBarAlwaysOn);
        // A drag of the thumb acts on release.
        QVERIFY(!m_form->plDBGrid1()->thumbTracking());
    }

    // Walks the entry fields with Return alone, registers the row, then compares the stored
    // columns and the list. It fixes both the focus order and the way list box positions turn into
    // stored codes.
    void registerByKeysThenList()
    {
        ScriptedMessageAnswers answers;
        auto *jan = child<QLineEdit>("JanCodeLEdit");
        jan->setFocus();
        // Twelve digits are one short of a JAN code, so the field keeps its mark; the digit 4
        // completes it. The weighted sum of the twelve is 24 + 3 × 34 = 126, and 4 brings it to
        // 130.
        QTest::keyClicks(jan, QStringLiteral("490123456789"));
        QVERIFY(m_form->janFieldMarked());
        QTest::keyClicks(jan, QStringLiteral("4"));
        QVERIFY(!m_form->janFieldMarked());
        QVERIFY(jan->palette().color(QPalette::Base) != TPtrxMainForm::kJanErrorColor);
        QTest::keyClick(jan, Qt::Key_Return);
        QCOMPARE(child<QLabel>("JanLabel")->text(), QStringLiteral("OK"));
        QTRY_COMPARE(QApplication::focusWidget(), child<QWidget>("GoodsCodeLEdit"));
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("A-1"));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QTRY_COMPARE(QApplication::focusWidget(), child<QWidget>("GoodsNameLEdit"));
        typeHere(QApplication::focusWidget(), QStringLiteral("純米酒"));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return); // maker name left empty
        // The disabled supplier, category and colour fields are passed over.
        QTRY_COMPARE(QApplication::focusWidget(), child<QWidget>("Price1NEdit"));
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("1200"));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QTRY_COMPARE(QApplication::focusWidget(), child<QWidget>("Price2NEdit"));
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("1500"));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        auto *tax = child<QComboBox>("TaxPerComboBox");
        // The tax box may take the focus itself or open its list, whose view then has it. Both
        // count as arriving here, and the list is closed before a value is set.
        QTRY_VERIFY(tax->hasFocus() || tax->view()->isVisible());
        tax->hidePopup();
        tax->setCurrentIndex(1);
        // Position 0 is stored as '1' in TAXFREE_GOODS_TYPE, whereas TAX_1 and
        // TAXFREE_LQINDIVIDUAL store the position itself, as the query below shows.
        child<QComboBox>("GoodsTypeComboBox")->setCurrentIndex(0);
        // Liquor values typed while the panel was enabled stay when it is disabled again.
        auto *individual = child<QComboBox>("Taxfree_lqIndividualComboBox");
        individual->setCurrentIndex(1);
        QVERIFY(child<QFrame>("lqPanel")->isEnabled());
        child<TNumberEdit>("Taxfree_lqCapacityNEdit")->setValue(720);
        child<TNumberEdit>("Taxfree_lqTaxRateNEdit")->setValue(-1);
        individual->setCurrentIndex(0);
        QVERIFY(!child<QFrame>("lqPanel")->isEnabled());
        QTest::mouseClick(child<QPushButton>("AddButton"), Qt::LeftButton);
        QCOMPARE(answers.texts(), QStringList());

        QSqlQuery row(m_goods->connection());
        QVERIFY(row.exec(QStringLiteral(
            "SELECT GOODS_CODE, GOODS_NAME, PRICE1, PRICE2, TAX_1, TAXFREE_GOODS_TYPE, "
            "TAXFREE_LQINDIVIDUAL, TAXFREE_LQCAPACITY, TAXFREE_LQTAXRATE, GOODS_UNIT_NAME, "
            "SEC_CAT_CODE, TAXFREE_LQPRICE FROM GOODS_TABLE WHERE JAN_CODE = '4901234567894'")));
        QVERIFY(row.next());
        QCOMPARE(row.value(0).toString(), QStringLiteral("A-1"));
        QCOMPARE(row.value(1).toString(), QStringLiteral("純米酒"));
        QCOMPARE(row.value(2).toInt(), 1200);
        QCOMPARE(row.value(3).toInt(), 1500);
        QCOMPARE(row.value(4).toString().trimmed(), QStringLiteral("1"));
        QCOMPARE(row.value(5).toString().trimmed(), QStringLiteral("1"));
        QCOMPARE(row.value(6).toString().trimmed(), QStringLiteral("0"));
        // Capacity and rate are stored although TAXFREE_LQINDIVIDUAL is 0: disabling the panel
        // does not empty its fields.
        QCOMPARE(row.value(7).toInt(), 720);
        QCOMPARE(row.value(8).toInt(), -1);
        QCOMPARE(row.value(9).toString().trimmed(), QStringLiteral("個"));
        QCOMPARE(row.value(10).toString().trimmed(), QString());
        QCOMPARE(row.value(11).toInt(), 0);
        // The result is released before the commit, so the test's connection holds nothing open
        // while the form goes on reading.
        row.finish();
        m_goods->connection().commit();

        // Cleared, and the list shows the row with its names and groupings.
        QCOMPARE(child<QLabel>("SerLabel")->text(), QStringLiteral("New"));
        QCOMPARE(child<QLineEdit>("JanCodeLEdit")->text(), QString());
        GoodsListModel *list = m_form->goodsList();
        // The refresh after a registration runs in the background, so the row count is waited for
        // before single cells are read.
        QTRY_COMPARE(list->rowCount(), 1);
        QCOMPARE(list->data(list->index(0, 1)).toString(), QStringLiteral("4901234567894"));
        QCOMPARE(list->data(list->index(0, 8)).toString(), QStringLiteral("1,500"));
        QCOMPARE(list->data(list->index(0, 9)).toString(), QStringLiteral("軽減税率"));
        QCOMPARE(list->data(list->index(0, 11)).toString(), QStringLiteral("一般物品"));
        QCOMPARE(list->data(list->index(0, 12)).toString(), QStringLiteral("適用なし"));
        QCOMPARE(list->data(list->index(0, 17)).toString(), QString()); // 0 shows empty
        QCOMPARE(list->headerData(9, Qt::Horizontal).toString(), QStringLiteral("税率"));
        QVERIFY(m_form->plDBGrid1()->isColumnHidden(0));
        QVERIFY(!m_form->plDBGrid1()->isColumnHidden(18));
        QVERIFY(m_form->plDBGrid1()->isColumnHidden(23));
    }

    // The JAN code is checked twice: on Return, and again when the row is stored. Another PC takes
    // the code between the two, so the second check has to refuse it, and the typed name must stay
    // for another try.
    void janStoredMeanwhileIsRefused()
    {
        ScriptedMessageAnswers answers;
        typeInto("JanCodeLEdit", QStringLiteral("4901234567894"));
        QTest::keyClick(child<QLineEdit>("JanCodeLEdit"), Qt::Key_Return);
        QCOMPARE(child<QLabel>("JanLabel")->text(), QStringLiteral("OK"));
        QVERIFY(m_goods->exec(QStringLiteral(
            "INSERT INTO GOODS_TABLE (JAN_CODE, GOODS_NAME) VALUES ('4901234567894', '他PC')")));
        m_goods->connection().close();
        typeInto("GoodsNameLEdit", QStringLiteral("後から"));
        QTest::mouseClick(child<QPushButton>("AddButton"), Qt::LeftButton);
        QCOMPARE(answers.texts(),
            QStringList { QStringLiteral("登録エラー：\r\n4901234567894のJANコードが重複しています") });
        QCOMPARE(goodsRows(), 1);
        QCOMPARE(child<QLineEdit>("GoodsNameLEdit")->text(), QStringLiteral("後から"));
    }

    void wrongJanIsNotRegistered()
    {
        ScriptedMessageAnswers answers;
        // The check digit is wrong: for these twelve digits it is 4, not 0. Return therefore shows
        // Error and keeps the focus in the field, and AddButton stores nothing.
        typeInto("JanCodeLEdit", QStringLiteral("4901234567890"));
        QTest::keyClick(child<QLineEdit>("JanCodeLEdit"), Qt::Key_Return);
        QCOMPARE(child<QLabel>("JanLabel")->text(), QStringLiteral("Error"));
        QCOMPARE(QApplication::focusWidget(), child<QWidget>("JanCodeLEdit"));
        QTest::mouseClick(child<QPushButton>("AddButton"), Qt::LeftButton);
        QCOMPARE(
            answers.texts(), QStringList { QStringLiteral("エラー：JANコードを正しく入力してください。") });
        QCOMPARE(goodsRows(), 0);
    }

    void inStoreCodeButton()
    {
        QTest::mouseClick(child<QPushButton>("Button1"), Qt::LeftButton);
        // The code for an empty goods table. Its last digit is the check digit: 2 + 3 × (9 + 1) =
        // 32, and 8 brings it to 40.
        QCOMPARE(child<QLineEdit>("JanCodeLEdit")->text(), QStringLiteral("2900000000018"));
        QCOMPARE(child<QLabel>("JanLabel")->text(), QStringLiteral("OK"));
    }

    void listSearchAsTyped_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<SerList>("sers");
        QTest::newRow("49") << "49" << SerList { 2, 7, 1 };
        // Full-width digits must find the same rows as plain ones, since an input method may leave
        // either in the box.
        QTest::newRow("full-width 49") << "４９" << SerList { 2, 7, 1 };
        // An apostrophe ends a text in SQL unless it is handled, so it must be searched for like
        // any other character; one sample row holds it.
        QTest::newRow("apostrophe") << "'" << SerList { 5 };
    }
    void listSearchAsTyped()
    {
        QFETCH(QString, text);
        QFETCH(SerList, sers);
        QVERIFY(openSamples());
        // A newly opened list shows all seven samples in SER order. Searching changes both the
        // order and the set of rows.
        QCOMPARE(listedSers(), (SerList { 1, 2, 3, 4, 5, 6, 7 }));
        auto *box = child<QLineEdit>("Edit1");
        box->setFocus();
        TypeText(box, text);
        // Ordered by JAN code, ascending, although the list opened in SER order.
        QTRY_COMPARE(listedSers(), sers);
        QCOMPARE(sortTitles(), (QStringList { "JANコード▽", "品番", "品名", "原価", "売価" }));
        // The empty box lists every row with a JAN code, goods code or name.
        box->clear();
        // SER 4 is the row that drops out.
        QTRY_COMPARE(listedSers(), (SerList { 6, 2, 3, 5, 7, 1 }));
    }

    // ▽ marks ascending order and △ descending. A new column starts ascending and a second click
    // turns it round. The sorted lists have six rows, as SER 4 appears only in the list as first
    // opened.
    void listTitleClicks_data()
    {
        QTest::addColumn<QList<int>>("clicks");
        QTest::addColumn<int>("index");
        QTest::addColumn<bool>("desc");
        QTest::addColumn<QStringList>("titles");
        QTest::addColumn<SerList>("sers");
        QTest::newRow("品番") << QList<int> { 2 } << 2 << false
                              << QStringList { "JANコード", "品番▽", "品名", "原価", "売価" }
                              << SerList { 5, 2, 6, 7, 1, 3 };
        QTest::newRow("品番 again") << QList<int> { 2, 2 } << 2 << true
                                    << QStringList { "JANコード", "品番△", "品名", "原価", "売価" }
                                    << SerList { 3, 1, 7, 6, 2, 5 };
        QTest::newRow("then 売価") << QList<int> { 2, 2, 8 } << 8 << false
                                   << QStringList { "JANコード", "品番", "品名", "原価", "売価▽" }
                                   << SerList { 6, 3, 2, 1, 5, 7 };
        // A newly opened list already has JAN ascending as its sort setting, though its rows stand
        // in SER order. The first click on that title therefore turns the setting round and gives
        // the descending order.
        QTest::newRow("first JAN click descends")
            << QList<int> { 1 } << 1 << true << QStringList { "JANコード△", "品番", "品名", "原価", "売価" }
            << SerList { 1, 7, 5, 3, 2, 6 };
        // Column 4 cannot be sorted by. The list stays as opened, with all seven rows and the
        // longer first titles, which change only once a sort or search has run.
        QTest::newRow("maker name changes nothing")
            << QList<int> { 4 } << 1 << false
            << QStringList { "Janコード", "品番", "品名", "原価（税抜）", "売価（税抜）" }
            << SerList { 1, 2, 3, 4, 5, 6, 7 };
        // The click on column 13 must leave the sort by name from the first click in place, mark
        // included.
        QTest::newRow("nor after a sort")
            << QList<int> { 3, 13 } << 3 << false
            << QStringList { "JANコード", "品番", "品名▽", "原価", "売価" } << SerList { 6, 5, 2, 3, 7, 1 };
    }
    void listTitleClicks()
    {
        QFETCH(QList<int>, clicks);
        QFETCH(int, index);
        QFETCH(bool, desc);
        QFETCH(QStringList, titles);
        QFETCH(SerList, sers);
        QVERIFY(openSamples());
        for (int column : clicks) {
            ClickTitle(m_form->plDBGrid1(), column);
            // Each click's reading has to finish before the next click, so that the clicks take
            // effect one after the other.
            QTRY_VERIFY(!m_form->goodsList()->loading());
        }
        QCOMPARE(m_form->ColumnSort.Index, index);
        QCOMPARE(m_form->ColumnSort.SortDesc, desc);
        QTRY_COMPARE(sortTitles(), titles);
        QCOMPARE(listedSers(), sers);
        QCOMPARE(GridTitle(m_form->plDBGrid1(), 4), QStringLiteral("メーカー名"));
    }

    // A click on a title that cannot be sorted by must not leave a column behind that the next
    // search would order by; the search still goes by JAN code.
    void typingFiltersAfterAnUnsortableTitle()
    {
        QVERIFY(openSamples());
        ClickTitle(m_form->plDBGrid1(), 4);
        auto *box = child<QLineEdit>("Edit1");
        box->setFocus();
        QTest::keyClicks(box, QStringLiteral("49"));
        QTRY_COMPARE(listedSers(), (SerList { 2, 7, 1 }));
        QCOMPARE(sortTitles(), (QStringList { "JANコード▽", "品番", "品名", "原価", "売価" }));
    }

    // A refresh without a search must bring back the current cell, the top row and the goods under
    // them. The new row gets the highest SER and the list is in SER order, so the rows above it do
    // not move and row 250 can be compared by its SER.
    void registrationKeepsTheListInPlace()
    {
        QVERIFY(addGoods(300));
        m_form->OpenGoodsList();
        TplDBGrid *grid = m_form->plDBGrid1();
        QVERIFY(readUpTo(260));
        grid->setCurrentIndex(m_form->goodsList()->index(250, 3));
        grid->scrollTo(m_form->goodsList()->index(246, 3), QAbstractItemView::PositionAtTop);
        // rowAt(0) is the row at the upper edge of the grid. Checking it here proves that the
        // scroll took effect before it is compared again after the refresh.
        QCOMPARE(grid->rowAt(0), 246);
        const std::optional<int> ser = m_form->goodsList()->serAt(250);
        // Set up before the registration, so the signal cannot be missed. The count of 1 also
        // means that a registration opens the list once, not repeatedly.
        QSignalSpy opened(m_form->goodsList(), &GoodsListModel::opened);
        registerGoods(QStringLiteral("4901234567894"), QStringLiteral("新しい品"));
        // The test asks for no further rows after this, so the reopened list must already reach
        // down to row 250.
        QTRY_COMPARE(opened.count(), 1);
        QCOMPARE(grid->currentIndex().row(), 250);
        QCOMPARE(grid->currentIndex().column(), 3);
        QCOMPARE(grid->rowAt(0), 246);
        QCOMPARE(m_form->goodsList()->serAt(250), ser);
    }

    // The counterpart of the test above: with text in the search box, a registration empties the
    // box and the list starts again at its first row, in JAN order.
    void registrationWithASearchStartsAtTheFirstRow()
    {
        QVERIFY(addGoods(300));
        m_form->OpenGoodsList();
        TplDBGrid *grid = m_form->plDBGrid1();
        auto *box = child<QLineEdit>("Edit1");
        box->setFocus();
        TypeText(box, QStringLiteral("商品"));
        // loading() alone could be false before the search has begun, so the text of the statement
        // is checked too. The wait after the registration does the same with the empty text.
        QTRY_VERIFY(m_form->goodsList()->statement().text == box->text() && !m_form->goodsList()->loading());
        QVERIFY(readUpTo(150));
        grid->setCurrentIndex(m_form->goodsList()->index(140, 1));
        grid->scrollTo(m_form->goodsList()->index(130, 1), QAbstractItemView::PositionAtTop);
        registerGoods(QStringLiteral("4901234567894"), QStringLiteral("新しい品"));
        QCOMPARE(box->text(), QString());
        QTRY_VERIFY(m_form->goodsList()->statement().text.isEmpty() && !m_form->goodsList()->loading());
        QCOMPARE(grid->currentIndex().row(), 0);
        QCOMPARE(grid->rowAt(0), 0);
        QCOMPARE(sortTitles().first(), QStringLiteral("JANコード▽"));
    }

    // The searches wait for a slow database in the worker; every key is on screen at once.
    void slowSearchKeepsTheBoxLive()
    {
        QVERIFY(openSamples());
        // Delays a statement by 300 ms in the fetcher, to stand for a slow database.
        m_form->goodsList()->fetcher()->setBeforeStatement([] { QThread::msleep(300); });
        auto *box = child<QLineEdit>("Edit1");
        box->setFocus();
        QTRY_VERIFY(box->hasFocus());
        const QString text = QStringLiteral("AB4");
        for (qsizetype i = 0; i < text.size(); ++i) {
            const QString key(text.at(i));
            QElapsedTimer shown;
            shown.start();
            // Posted events are delivered by the event loop, as real keys are, so the measured
            // time includes any blocking of the window's thread. Qt takes ownership of the events.
            // The text they carry is enough for the line edit; the key code is not needed.
            QCoreApplication::postEvent(
                box, new QKeyEvent(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, key));
            QCoreApplication::postEvent(
                box, new QKeyEvent(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, key));
            QTRY_COMPARE_WITH_TIMEOUT(box->text(), text.left(i + 1), 1000);
            // The limit lies well below the 300 ms of a delayed statement, so a search that ran in
            // the window's thread would exceed it.
            QVERIFY2(shown.elapsed() < 100, qPrintable(QStringLiteral("%1 ms").arg(shown.elapsed())));
            RunEventLoop(120); // a search is running when the next key comes
        }
        // Searches for "A" and "AB" may still be under way here; the list has to settle on the
        // result for the whole text, and the statement must be the last one.
        QTRY_COMPARE_WITH_TIMEOUT(listedSers(), SerList { 2 }, 5000);
        QCOMPARE(m_form->goodsList()->statement().text, text);
    }

    // A search whose first rows have not come by the time they are handed on is read in one pass
    // over the table instead; one that finds them at once keeps the index's order.
    void slowFirstRowsAreReadInOnePass_data()
    {
        QTest::addColumn<bool>("slow");
        QTest::newRow("slow") << true;
        QTest::newRow("at once") << false;
    }
    void slowFirstRowsAreReadInOnePass()
    {
        QFETCH(bool, slow);
        QVERIFY(openSamples());
        // As before the search copy has been read (with it, a text few rows hold goes by its keys).
        m_form->goodsList()->searchCopy()->drop();
        // Shared, because the fetcher keeps the hook after this function has returned and its
        // locals are gone; atomic, because the hook is called from the worker while the test runs
        // in another thread.
        auto statements = std::make_shared<std::atomic<int>>(0);
        m_form->goodsList()->fetcher()->setBeforeStatement([statements, slow] {
            // Only the first statement waits 400 ms. fetch_add() returns the old count, so the
            // first call sees 0 and later ones do not, which lets the replacement search run at
            // full speed.
            if (slow && statements->fetch_add(1) == 0)
                QThread::msleep(400);
        });
        auto *box = child<QLineEdit>("Edit1");
        // Set in one step, so there is no earlier search for "4" that would use up the delay.
        box->setText(QStringLiteral("49"));
        QTRY_COMPARE_WITH_TIMEOUT(listedSers(), (SerList { 2, 7, 1 }), 5000);
        QTRY_VERIFY(!m_form->goodsList()->loading());
        QCOMPARE(m_form->goodsList()->statement().text, QStringLiteral("49"));
        // Both ways must list the same rows in the same order; the statement's text is what tells
        // them apart.
        QCOMPARE(m_form->goodsList()->statement().sql.contains(QLatin1String("PLAN SORT")), slow);
    }

    // Deleting goes by the row in the entry fields. A is called up, then B is made current in the
    // list, and the delete button must still remove A and leave B.
    void deleteRemovesTheCalledUpRowNotTheCurrentOne()
    {
        QVERIFY(m_goods->exec(QStringLiteral(
            "INSERT INTO GOODS_TABLE (JAN_CODE, GOODS_NAME, TAX_1, TAXFREE_GOODS_TYPE, TAXFREE_LQINDIVIDUAL) "
            "VALUES ('4901234567894', 'A', '0', '1', '0');"
            "INSERT INTO GOODS_TABLE (JAN_CODE, GOODS_NAME, TAX_1, TAXFREE_GOODS_TYPE, TAXFREE_LQINDIVIDUAL) "
            "VALUES ('4909999999996', 'B', '0', '1', '0')")));
        m_goods->connection().close();
        m_form->RefreshButtonClick();
        QVERIFY(selectRow(QStringLiteral("4901234567894")));
        QTest::mouseClick(child<QPushButton>("Button5"), Qt::LeftButton);
        QCOMPARE(child<QLineEdit>("GoodsNameLEdit")->text(), QStringLiteral("A"));
        // A called-up row shows "--" in place of a check result, and its JAN field is locked, so
        // the code of a stored row cannot be edited here.
        QCOMPARE(child<QLabel>("JanLabel")->text(), QStringLiteral("--"));
        QVERIFY(!child<QLineEdit>("JanCodeLEdit")->isEnabled());
        QVERIFY(!child<QPushButton>("Button4")->isEnabled());
        QVERIFY(child<QPushButton>("Button6")->isEnabled());
        QVERIFY(selectRow(QStringLiteral("4909999999996")));
        ScriptedMessageAnswers answers;
        // The answer has to be set before the click, because the question is asked while the click
        // is being handled.
        answers.setNextAnswer(MsgButton::Yes);
        QTest::mouseClick(child<QPushButton>("Button6"), Qt::LeftButton);
        QCOMPARE(
            answers.texts(), QStringList { QStringLiteral("削除します。\r\n本当に削除してよいですか？") });
        QCOMPARE(goodsRows(QStringLiteral("JAN_CODE = '4901234567894'")), 0);
        QCOMPARE(goodsRows(QStringLiteral("JAN_CODE = '4909999999996'")), 1);
        QCOMPARE(child<QLabel>("SerLabel")->text(), QStringLiteral("New"));
        QTRY_COMPARE(m_form->goodsList()->rowCount(), 1);
    }

    // The delete question comes as usual, but no row is left to remove. The user must be told so,
    // and the window then returns to a new entry as after a normal deletion.
    void deleteOfARowGoneMeanwhileSaysSo()
    {
        QVERIFY(m_goods->exec(QStringLiteral(
            "INSERT INTO GOODS_TABLE (JAN_CODE, GOODS_NAME, TAX_1, TAXFREE_GOODS_TYPE, TAXFREE_LQINDIVIDUAL) "
            "VALUES ('4901234567894', 'A', '0', '1', '0')")));
        m_goods->connection().close();
        m_form->RefreshButtonClick();
        QVERIFY(selectRow(QStringLiteral("4901234567894")));
        QTest::mouseClick(child<QPushButton>("Button5"), Qt::LeftButton);
        // Read from the label before the row is gone, because the second message has to name this
        // number.
        const int ser = child<QLabel>("SerLabel")->text().toInt();
        QVERIFY(ser > 0);
        // Another PC deletes it first.
        QVERIFY(m_goods->exec(QStringLiteral("DELETE FROM GOODS_TABLE")));
        m_goods->connection().close();
        ScriptedMessageAnswers answers;
        answers.setNextAnswer(MsgButton::Yes);
        QTest::mouseClick(child<QPushButton>("Button6"), Qt::LeftButton);
        QCOMPARE(answers.texts(),
            (QStringList { QStringLiteral("削除します。\r\n本当に削除してよいですか？"),
                GoodsEntryRules::vanishedRowText(ser) }));
        // The comparison above uses the same function as the form, so it would pass even if the
        // text had no number in it; this line checks the number itself.
        QVERIFY(answers.texts().at(1).contains(QStringLiteral("Ser:%1").arg(ser)));
        QCOMPARE(child<QLabel>("SerLabel")->text(), QStringLiteral("New"));
        QTRY_COMPARE(m_form->goodsList()->rowCount(), 0);
    }

    // A name that the sales desk's goods line refuses is warned of, and stored as it stands on OK.
    void quotedNameIsWarnedOf_data()
    {
        QTest::addColumn<int>("answer");
        QTest::addColumn<int>("stored");
        // The buttons travel as int, so the enum needs no metatype for the data column, and are
        // turned back when the answer is set.
        QTest::newRow("OK stores it") << int(MsgButton::OK) << 1;
        QTest::newRow("Cancel keeps the fields") << int(MsgButton::Cancel) << 0;
    }
    void quotedNameIsWarnedOf()
    {
        QFETCH(int, answer);
        QFETCH(int, stored);
        ScriptedMessageAnswers answers;
        typeInto("JanCodeLEdit", QStringLiteral("4901234567894"));
        QTest::keyClick(child<QLineEdit>("JanCodeLEdit"), Qt::Key_Return);
        typeInto("GoodsNameLEdit", QStringLiteral("12\" モニター"));
        answers.setNextAnswer(MsgButton(answer));
        QTest::mouseClick(child<QPushButton>("AddButton"), Qt::LeftButton);
        QCOMPARE(answers.texts(), QStringList { GoodsEntryRules::quotedNameWarning(QStringLiteral("\"")) });
        QCOMPARE(answers.shown().at(0).kind, MsgKind::Warning);
        QCOMPARE(goodsRows(QStringLiteral("GOODS_NAME = '12\" モニター'")), stored);
        // The cleared field is the sign of a finished registration; after Cancel the name stays so
        // that it can be corrected.
        QCOMPARE(
            child<QLineEdit>("GoodsNameLEdit")->text(), stored ? QString() : QStringLiteral("12\" モニター"));
        // An empty warning means that the name is accepted without a question.
        QVERIFY(GoodsEntryRules::quotedNameWarning(QStringLiteral("12インチ")).isEmpty());
    }

    void gearButtonShowsItsOwnPicture()
    {
        auto *gear = child<QToolButton>("SpeedButton1");
        QVERIFY(!gear->icon().isNull());
        // Both icons are drawn at the same size, so the images can be compared pixel by pixel. The
        // last check makes sure that the picture is not the style's own detail-view icon.
        const QImage shown = gear->icon().pixmap(20, 20).toImage();
        const QImage gearPicture = GearIcon().pixmap(20, 20).toImage();
        QCOMPARE(shown, gearPicture);
        QVERIFY(shown
            != QApplication::style()
                   ->standardIcon(QStyle::SP_FileDialogDetailedView)
                   .pixmap(20, 20)
                   .toImage());
    }

    // Calls up a row and registers it again without an edit. What the window cannot show in full,
    // such as a category missing from its table or a fraction of a degree, must not be changed by
    // that.
    void calledUpRowKeepsUnknownCodesAndItsDegree()
    {
        QVERIFY(m_goods->exec(QStringLiteral(
            "INSERT INTO GOODS_TABLE (JAN_CODE, GOODS_NAME, SEC_CAT_CODE, SUPP_CODE, SUPP_NAME, TAX_1, "
            "TAXFREE_GOODS_TYPE, TAXFREE_LQINDIVIDUAL, TAXFREE_LQCODE, TAXFREE_LQALCOHOL) "
            "VALUES ('4901234567894', 'A', '99', '00001', '問屋', '1', '2', '1', '001', 13.6)")));
        m_goods->connection().close();
        m_form->RefreshButtonClick();
        QVERIFY(selectRow(QStringLiteral("4901234567894")));
        QTest::mouseClick(child<QPushButton>("Button5"), Qt::LeftButton);
        QCOMPARE(child<QLineEdit>("SecCatCodeLEdit")->text(), QStringLiteral("99"));
        QCOMPARE(child<QLineEdit>("SecCatNameEdit")->text(), QString());
        QCOMPARE(child<QLineEdit>("Taxfree_lqCodeNameEdit")->text(), QStringLiteral("清酒"));
        // The field shows 13.6 rounded to 14. The query at the end looks for 13.6, so the exact
        // degree has to be kept apart from the rounded number.
        QCOMPARE(child<TNumberEdit>("Taxfree_lqAlcoholNEdit")->AsInteger(), 14);
        // Type '2' is position 1 in the list: the stored code is one higher than the position.
        QCOMPARE(child<QComboBox>("GoodsTypeComboBox")->currentIndex(), 1);
        QVERIFY(child<QFrame>("lqPanel")->isEnabled());
        ScriptedMessageAnswers answers;
        QTest::mouseClick(child<QPushButton>("AddButton"), Qt::LeftButton);
        QCOMPARE(answers.texts(), QStringList());
        QCOMPARE(goodsRows(
                     QStringLiteral("SEC_CAT_CODE = '99' AND SUPP_NAME = '問屋' AND TAXFREE_LQALCOHOL = 13.6 "
                                    "AND TAXFREE_GOODS_TYPE = '2'")),
            1);
    }

    // TAX_1 is NULL in this row, which makes the call-up fail. The typed name and the New state
    // must survive, so the fields may be filled only once the whole row has proved readable.
    void failedCallUpLeavesTheWindowAsItWas()
    {
        QVERIFY(
            m_goods->exec(QStringLiteral("INSERT INTO GOODS_TABLE (JAN_CODE, GOODS_NAME, TAX_1, "
                                         "TAXFREE_GOODS_TYPE) VALUES ('4901234567894', 'A', NULL, '1')")));
        m_goods->connection().close();
        m_form->RefreshButtonClick();
        typeInto("GoodsNameLEdit", QStringLiteral("入力中"));
        QVERIFY(selectRow(QStringLiteral("4901234567894")));
        ScriptedMessageAnswers answers;
        QTest::mouseClick(child<QPushButton>("Button5"), Qt::LeftButton);
        QCOMPARE(answers.texts().size(), 1);
        // Only the start is compared, since the rest of the text carries the details of the error.
        QVERIFY(answers.texts().first().startsWith(QStringLiteral("呼び出しエラー：")));
        QCOMPARE(child<QLabel>("SerLabel")->text(), QStringLiteral("New"));
        QCOMPARE(child<QLineEdit>("GoodsNameLEdit")->text(), QStringLiteral("入力中"));
        QVERIFY(child<QLineEdit>("JanCodeLEdit")->isEnabled());
    }

    // Button8 looks up the rate from code and degree, and Button7 takes the liquor tax off the
    // price. With rate 100000 and capacity 720 the tax is 100000 × 720 / 1,000,000 = 72, so 1500
    // becomes 1428. The rate must be found first, as the price depends on it.
    void rateAndPriceButtons()
    {
        child<QComboBox>("Taxfree_lqIndividualComboBox")->setCurrentIndex(1);
        child<QLineEdit>("Taxfree_lqCodeLEdit")->setText(QStringLiteral("001"));
        child<TNumberEdit>("Taxfree_lqAlcoholNEdit")->setValue(15);
        child<TNumberEdit>("Price2NEdit")->setValue(1500);
        child<TNumberEdit>("Taxfree_lqCapacityNEdit")->setValue(720);
        QTest::mouseClick(child<QPushButton>("Button8"), Qt::LeftButton);
        QCOMPARE(child<TNumberEdit>("Taxfree_lqTaxRateNEdit")->AsInteger(), 100000);
        QTest::mouseClick(child<QPushButton>("Button7"), Qt::LeftButton);
        QCOMPARE(child<TNumberEdit>("TaxFree_LqPriceNEdit")->AsInteger(), 1428);
        // No band: a warning, the rate stays.
        child<TNumberEdit>("Taxfree_lqAlcoholNEdit")->setValue(30);
        // 30 degrees lies outside the only rate row, which ends at 22. The earlier rate must stay
        // in the field and not turn to 0.
        ScriptedMessageAnswers answers;
        QTest::mouseClick(child<QPushButton>("Button8"), Qt::LeftButton);
        QCOMPARE(answers.texts(),
            QStringList {
                QStringLiteral("酒税率を算出できませんでした。品目分類とアルコール分を確認してください。") });
        QCOMPARE(child<TNumberEdit>("Taxfree_lqTaxRateNEdit")->AsInteger(), 100000);
    }

    // Return in the code field fills in the name for a known code. For an unknown one it empties
    // both fields, so the name of the code entered before cannot remain beside a wrong code.
    void liquorCodeEnterLooksUp()
    {
        child<QComboBox>("Taxfree_lqIndividualComboBox")->setCurrentIndex(1);
        typeInto("Taxfree_lqCodeLEdit", QStringLiteral("001"));
        QTest::keyClick(child<QLineEdit>("Taxfree_lqCodeLEdit"), Qt::Key_Return);
        QCOMPARE(child<QLineEdit>("Taxfree_lqCodeNameEdit")->text(), QStringLiteral("清酒"));
        QTRY_COMPARE(QApplication::focusWidget(), child<QWidget>("Taxfree_lqCodeNameEdit"));
        // Without this, the 9 would be added to the 001 that is still in the field.
        child<QLineEdit>("Taxfree_lqCodeLEdit")->clear();
        typeInto("Taxfree_lqCodeLEdit", QStringLiteral("9"));
        QTest::keyClick(child<QLineEdit>("Taxfree_lqCodeLEdit"), Qt::Key_Return);
        QCOMPARE(child<QLineEdit>("Taxfree_lqCodeLEdit")->text(), QString());
        QCOMPARE(child<QLineEdit>("Taxfree_lqCodeNameEdit")->text(), QString());
    }
};

// Registers the class with the test program. The .moc include has to follow the class, because the
// generated code needs its full definition.
KESTREL_TEST(TestTPtrxMainForm)
#include "TestTPtrxMainForm.moc"
