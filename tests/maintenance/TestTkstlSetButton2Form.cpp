/*
 * Drives the goods picking window against two database files and reads the outcome back from its
 * grid, its fields and SetButtonCompo. The files and their connections are made once for the
 * class, while each test gets a new form and a new message recorder. The form reaches the
 * connections through a hook that init sets before showing the window. Tests that add or alter
 * goods rows rely on cleanup to restore the four base rows, and a message still held by the
 * recorder at that point fails the test.
 */
#include "testsupport/MainPcSettings.h"
#include "testsupport/TestDatabase.h"
#include "testsupport/TestRegistry.h"

#include "core/KestrelDatabase.h"
#include "maintenance/TkstlSetButton2Form.h"
#include "shared/ScriptedMessageAnswers.h"
#include "shared/Tpl2DBGrid.h"

#include <QAbstractItemModel>
#include <QFile>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QSqlDatabase>
#include <QTemporaryDir>
#include <QTest>
#include <QWheelEvent>

namespace {

// Names sorted otherwise than their codes, so a sort by code shows.
const QString kGoodsTypes = QStringLiteral("DELETE FROM GOODSTYPE_TABLE;"
                                           "INSERT INTO GOODSTYPE_TABLE VALUES ('1', 'Z一般');"
                                           "INSERT INTO GOODSTYPE_TABLE VALUES ('2', 'A消耗')");
// Row 4 has goods type '3', which GOODSTYPE_TABLE does not hold, so it serves as the row whose
// copy fails. SER order differs from JAN code order: SER 2 has the lowest code and SER 1 the
// highest. The doubled quote in row 1 is SQL's way of storing a single one.
const QString kGoods = QStringLiteral(
    "UPDATE TAX_TABLE SET TAX_NAME = 'Z標準' WHERE CODE = 0;"
    "UPDATE TAX_TABLE SET TAX_NAME = 'A軽減' WHERE CODE = 1;"
    "INSERT INTO GOODS_TABLE (SER, JAN_CODE, GOODS_CODE, GOODS_NAME, PRICE2, TAXFREE_GOODS_TYPE, TAX_1) "
    "VALUES (1, '4901234567894', 'A-1', 'O''Brien 茶', 1200, '1', '0');"
    "INSERT INTO GOODS_TABLE (SER, JAN_CODE, GOODS_CODE, GOODS_NAME, PRICE2, TAXFREE_GOODS_TYPE, TAX_1) "
    "VALUES (2, '4900000000017', 'B-2', 'ＡＢＣ緑茶', 800, '2', '1');"
    "INSERT INTO GOODS_TABLE (SER, JAN_CODE, GOODS_CODE, GOODS_NAME, PRICE2, TAXFREE_GOODS_TYPE, TAX_1) "
    "VALUES (3, '4900000000024', 'C-3', 'せんべい 100%', 300, '1', '1');"
    "INSERT INTO GOODS_TABLE (SER, JAN_CODE, GOODS_CODE, GOODS_NAME, PRICE2, TAXFREE_GOODS_TYPE, TAX_1) "
    "VALUES (4, '4900000000031', 'D-4', '不明', 100, '3', '0')");

} // namespace

class TestTkstlSetButton2Form : public QObject {
    Q_OBJECT

    std::unique_ptr<ScriptedMessageAnswers> m_messages;
    // Members are destroyed in reverse order of declaration, so the form goes before the
    // connections it uses, and those before the files.
    std::unique_ptr<TestDatabase> m_kstl;
    std::unique_ptr<TestDatabase> m_goods;
    std::unique_ptr<KestrelDatabase> m_database;
    std::unique_ptr<TkstlSetButton2Form> m_form;

    // Finds a child by object name and type. A wrong name or type gives null, and the warning puts
    // the name in the log before a caller uses the pointer.
    template <class T = QLineEdit> T *control(const char *name) const
    {
        T *found = m_form->findChild<T *>(QString::fromLatin1(name));
        if (!found)
            qWarning("no control %s", name);
        return found;
    }
    QAbstractItemModel *model() const { return m_form->pl2DBGrid1->model(); }
    // Reads the cells in the order the model holds them now, so comparing the list checks both the
    // rows found and their sort order.
    QStringList column(int index) const
    {
        QStringList values;
        for (int row = 0; row < model()->rowCount(); ++row)
            values.append(model()->index(row, index).data().toString());
        return values;
    }
    QString title(int index) const { return model()->headerData(index, Qt::Horizontal).toString(); }
    // Rows move with each sort or search, so tests look them up by JAN code. A code that is not
    // listed gives -1, and selectRow would then set an invalid index.
    int rowOf(const QString &code) const { return int(column(TkstlSetButton2Form::JanCode).indexOf(code)); }
    void selectRow(int row) { m_form->pl2DBGrid1->setCurrentIndex(model()->index(row, 1)); }

private slots:
    // The files are made once; the tests that change rows put them back.
    void initTestCase()
    {
        // Goods types go into kstl.gdb, goods and tax names into qn_goods.gdb, so one grid row
        // draws on both files.
        m_kstl = std::make_unique<TestDatabase>(QStringLiteral("kstl.gdb"), kGoodsTypes);
        QVERIFY2(m_kstl->isValid(), qPrintable(m_kstl->error()));
        // Made in the folder of the first file, because the connection settings below name a
        // single folder for both.
        m_goods = std::make_unique<TestDatabase>(QStringLiteral("qn_goods.gdb"), kGoods, m_kstl->folder());
        QVERIFY2(m_goods->isValid(), qPrintable(m_goods->error()));
        m_database = std::make_unique<KestrelDatabase>();
        const DatabaseConnectionSettings settings = MainPcSettings(m_kstl->folder());
        QVERIFY(m_database->connectAll(settings, false).connected);
    }
    void cleanupTestCase()
    {
        // The connections go before the files they are open on, and the goods file before the one
        // whose folder it shares.
        m_database.reset();
        m_goods.reset();
        m_kstl.reset();
    }

    void init()
    {
        m_messages = std::make_unique<ScriptedMessageAnswers>();
        m_form = std::make_unique<TkstlSetButton2Form>();
        // The lambda looks up m_database at each call and hands out a reference, so the
        // connections stay owned by the test class.
        m_form->hooks().database = [this]() -> KestrelDatabase & { return *m_database; };
        // A small pause keeps the search tests quick. The search still comes after the typing, not
        // with it, so search() has to wait for it.
        m_form->setSearchPause(10);
        m_form->show();
        // The mouse clicks and the scroll bar range depend on a window that is laid out and on
        // screen.
        QVERIFY(QTest::qWaitForWindowExposed(m_form.get()));
    }
    void cleanup()
    {
        // The form goes first, so no window is open on the rows while they are put back.
        m_form.reset();
        // SER 10 and up are the rows of the wheel test, and SER 2 is the one renamed by the long
        // name test. After other tests this changes nothing.
        QVERIFY(
            m_goods->exec(QStringLiteral("DELETE FROM GOODS_TABLE WHERE SER >= 10;"
                                         "UPDATE GOODS_TABLE SET GOODS_NAME = 'ＡＢＣ緑茶' WHERE SER = 2")));
        // A test that expects a message has to clear the recorder itself. Anything left is an
        // unexpected message, and its text becomes the failure text.
        QVERIFY2(m_messages->texts().isEmpty(), qPrintable(m_messages->texts().join(u'|')));
        m_messages.reset();
    }

    void showListsEveryRowWithItsNames()
    {
        QCOMPARE(m_form->windowTitle(), QStringLiteral("Kestrel ボタンへ商品登録"));
        QVERIFY(m_form->minimumWidth() >= 750 && m_form->minimumHeight() >= 400);
        QCOMPARE(model()->rowCount(), 4);
        // This code belongs to SER 2, so the first row shows that the list opens sorted by JAN
        // code and not by SER.
        QCOMPARE(column(TkstlSetButton2Form::JanCode).first(), QStringLiteral("4900000000017"));
        QCOMPARE(title(0), QStringLiteral("JANコード▽"));
        QCOMPARE(title(5), QStringLiteral("物品区分名称"));
        // Row 2 holds goods type '2' and tax '1', which the lists turn into A消耗 and A軽減.
        const int row = rowOf(QStringLiteral("4900000000017"));
        QCOMPARE(model()->index(row, TkstlSetButton2Form::GoodsTypeName).data().toString(),
            QStringLiteral("A消耗"));
        QCOMPARE(
            model()->index(row, TkstlSetButton2Form::TaxName).data().toString(), QStringLiteral("A軽減"));
        QCOMPARE(model()->index(row, TkstlSetButton2Form::Price2).data().toString(), QStringLiteral("800"));
        // The code columns are hidden but stay in the model, where the sort test reads them.
        QVERIFY(m_form->pl2DBGrid1->isColumnHidden(TkstlSetButton2Form::GoodsType));
        QVERIFY(m_form->pl2DBGrid1->isColumnHidden(TkstlSetButton2Form::TaxCode));
        QCOMPARE(m_form->pl2DBGrid1->columnWidth(TkstlSetButton2Form::GoodsName), 200);
        QVERIFY(!m_form->pl2DBGrid1->HideScrollBars());
        QCOMPARE(control("Edit1")->placeholderText(), QStringLiteral("JANコード, 品番, 品名"));
        QVERIFY(!control("JanLEdit")->isEnabled());
        QVERIFY(!control<QWidget>("GoodsTypeRadioGroup")->isEnabled());
        QVERIFY(!control<QWidget>("Tax_RadioGroup")->isEnabled());
    }

    // Each row gives a typed text and the JAN codes it must leave. They cover the goods name,
    // goods code and JAN code, and both character widths.
    void search_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("found");
        QTest::newRow("a quote, bound") << "'Br" << QStringList { "4901234567894" };
        QTest::newRow("half-width typing finds a full-width name")
            << "ABC" << QStringList { "4900000000017" };
        QTest::newRow("full-width typing finds a half-width code")
            << "Ｃ－３" << QStringList { "4900000000024" };
        QTest::newRow("part of a JAN code") << "0000003" << QStringList { "4900000000031" };
        // As a wildcard the percent sign would let this text match any value with a 0 in it, and
        // all four JAN codes have one. As a plain character it fits only "100%".
        QTest::newRow("a percent sign is a character") << "0%" << QStringList { "4900000000024" };
        QTest::newRow("nothing") << "zzz" << QStringList {};
    }
    void search()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, found);
        control("Edit1")->setText(text);
        // SearchText takes the typed text once the pause is over, so waiting for it keeps the next
        // line from reading the unfiltered list.
        QTRY_COMPARE(m_form->SearchText, text);
        QCOMPARE(column(TkstlSetButton2Form::JanCode), found);
        // An emptied field brings back all four rows, including after the search that found none.
        control("Edit1")->clear();
        QTRY_COMPARE(model()->rowCount(), 4);
    }

    void sortByTitles()
    {
        m_form->titleClick(TkstlSetButton2Form::GoodsTypeName);
        // By name, A消耗 (type 2) would come before Z一般 (type 1). The order 1, 1, 2, 3 shows that a
        // click on the name column sorts by the code behind it.
        QCOMPARE(column(TkstlSetButton2Form::GoodsType), QStringList({ "1", "1", "2", "3" }));
        QCOMPARE(title(5), QStringLiteral("物品区分名称▽"));
        QCOMPARE(title(0), QStringLiteral("JANコード"));
        // A second click on the same title reverses the order and turns the mark from ▽ to △.
        m_form->titleClick(TkstlSetButton2Form::GoodsTypeName);
        QCOMPARE(column(TkstlSetButton2Form::GoodsType), QStringList({ "3", "2", "1", "1" }));
        QCOMPARE(title(5), QStringLiteral("物品区分名称△"));
        // Sent through the header's own signal, so the connection to the handler is tested too. A
        // newly chosen column starts ascending: 0, 0, 1, 1, although A軽減 (tax 1) would come first
        // by name.
        emit m_form->pl2DBGrid1->horizontalHeader()->sectionClicked(TkstlSetButton2Form::TaxName);
        QCOMPARE(column(TkstlSetButton2Form::TaxCode), QStringList({ "0", "0", "1", "1" }));
        QCOMPARE(title(6), QStringLiteral("税名称▽"));
        // The reload goes back to the JAN code, ascending, and reopens a dropped goods connection.
        m_database->database(KestrelDatabase::Connection::Goods).close();
        QTest::mouseClick(control<QWidget>("BitBtn1"), Qt::LeftButton);
        QCOMPARE(title(0), QStringLiteral("JANコード▽"));
        QCOMPARE(model()->rowCount(), 4);
        QCOMPARE(column(TkstlSetButton2Form::JanCode).first(), QStringLiteral("4900000000017"));
    }

    void rowCopiedAndRegistered()
    {
        // The old caption must be replaced by the copied row, while the colour, which the window
        // does not edit here, must come back as 255.
        GoodsButtonFace face;
        face.caption = QStringLiteral("旧");
        face.backColor = 255;
        m_form->setButton(face);
        selectRow(rowOf(QStringLiteral("4900000000017")));
        QTest::mouseClick(control<QPushButton>("Button1"), Qt::LeftButton);
        QCOMPARE(control("JanLEdit")->text(), QStringLiteral("4900000000017"));
        QCOMPARE(control("Name1LEdit")->text(), QStringLiteral("B-2"));
        QCOMPARE(control("Name2LEdit")->text(), QStringLiteral("ＡＢＣ緑茶"));
        // Radio items count from 0, so Item1 is the second choice: type '2' becomes gtConsum and
        // tax '1' becomes rtReduced.
        QVERIFY(control<QRadioButton>("GoodsTypeRadioGroupItem1")->isChecked());
        QVERIFY(control<QRadioButton>("Tax_RadioGroupItem1")->isChecked());
        QTest::mouseClick(control<QPushButton>("AddButton"), Qt::LeftButton);
        const GoodsButtonFace &result = m_form->SetButtonCompo;
        QCOMPARE(result.caption, QStringLiteral("B-2\r\nＡＢＣ緑茶"));
        QCOMPARE(result.code, QStringLiteral("4900000000017"));
        QCOMPARE(result.goodsType, TkstlGoodsType::gtConsum);
        QCOMPARE(result.reducedType, TkstlReducedType::rtReduced);
        QCOMPARE(result.backColor, 255);
        QCOMPARE(m_form->result(), int(QDialog::Accepted));
    }

    void rowWithUnknownTypeReportsTheCopyError()
    {
        // Type '3' has no entry in the goods type list, so the copy ends in one message and the
        // JAN field stays empty.
        selectRow(rowOf(QStringLiteral("4900000000031")));
        m_form->Button1Click();
        QCOMPARE(m_messages->texts().size(), 1);
        QVERIFY(m_messages->texts().first().startsWith(QStringLiteral("呼び出しエラー：")));
        // Without this, cleanup would take the expected message for a stray one.
        m_messages->clear();
        QVERIFY(control("JanLEdit")->text().isEmpty());
    }

    void longGoodsNameIsShortenedInTheField()
    {
        QVERIFY(m_goods->exec(QStringLiteral("UPDATE GOODS_TABLE SET GOODS_NAME = '%1' WHERE SER = 2")
                                  .arg(QString(30, QChar(0x8336)))));
        // The form loaded its rows in init, before the update, so it needs a reload to see the
        // long name.
        m_form->BitBtn1Click();
        selectRow(rowOf(QStringLiteral("4900000000017")));
        m_form->Button1Click();
        QCOMPARE(control("Name2LEdit")->text(), QString(15, QChar(0x8336)));
        QTest::mouseClick(control<QPushButton>("AddButton"), Qt::LeftButton);
        // The goods code "B-2" has 3 characters, the line break 2 and the shortened name 15, which
        // makes 20.
        QCOMPARE(m_form->SetButtonCompo.caption.size(), 20);
    }

    void wheelTowardTheUserScrollsDownOneLine()
    {
        QString rows;
        // Sixty rows overflow the grid. Two-digit numbers complete 13-digit codes and fall in the
        // SER range that cleanup deletes.
        for (int i = 10; i < 70; ++i)
            rows += QStringLiteral(
                "INSERT INTO GOODS_TABLE (SER, JAN_CODE, GOODS_NAME, TAXFREE_GOODS_TYPE, TAX_1) "
                "VALUES (%1, '49100000000%1', 'x', '1', '0');")
                        .arg(i);
        // Drops the last semicolon, so the script ends like the others in this class, without an
        // empty statement.
        rows.chop(1);
        QVERIFY(m_goods->exec(rows));
        m_form->BitBtn1Click();
        QScrollBar *bar = m_form->pl2DBGrid1->verticalScrollBar();
        // The range is updated only after layout, hence the wait. More than 3 leaves room for both
        // downward steps.
        QTRY_VERIFY(bar->maximum() > 3);
        QWidget *viewport = m_form->pl2DBGrid1->viewport();
        const QPointF at = viewport->rect().center();
        // An angle of 120 is one notch of a common wheel, negative towards the user. Qt's default
        // moves several lines a notch, so the expected 1, 2 and back to 1 hold the grid to one row
        // each.
        QWheelEvent toward(at, viewport->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton,
            Qt::NoModifier, Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(viewport, &toward);
        QCOMPARE(bar->value(), 1);
        QCoreApplication::sendEvent(viewport, &toward);
        QCOMPARE(bar->value(), 2);
        QWheelEvent away(at, viewport->mapToGlobal(at), QPoint(), QPoint(0, 120), Qt::NoButton,
            Qt::NoModifier, Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(viewport, &away);
        QCOMPARE(bar->value(), 1);
    }

    void goodsEditorStartsFromTheProgramFolder()
    {
        QTemporaryDir folder;
        const QString stub = folder.filePath(QStringLiteral("pantrix"));
        QFile file(stub);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // The stub leaves a file beside itself, and only when started without arguments, so the
        // file proves both the start and the empty argument list.
        file.write("#!/bin/sh\n[ $# -eq 0 ] && touch \"$(dirname \"$0\")/started\"\n");
        // Linux refuses to run a file that is still open for writing, so it is closed before the
        // click.
        file.close();
        file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        // The hook refers to a local folder and is valid only inside this test; init gives the
        // next test a new form.
        m_form->hooks().programFolder = [&folder] { return folder.path(); };
        QTest::mouseClick(control<QPushButton>("Button2"), Qt::LeftButton);
        // The program runs as a separate process, so its file may appear some time after the click
        // returns.
        QTRY_VERIFY(QFile::exists(folder.filePath(QStringLiteral("started"))));
        // Without the program nothing happens and nothing is shown.
        QTemporaryDir empty;
        m_form->hooks().programFolder = [&empty] { return empty.path(); };
        m_form->Button2Click();
        QVERIFY(m_messages->texts().isEmpty());
    }
};

KESTREL_TEST(TestTkstlSetButton2Form)
#include "TestTkstlSetButton2Form.moc"
