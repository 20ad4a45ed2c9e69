/*
 * Drives the CSV import form the way a user does, by clicking its buttons, against two temporary
 * Firebird databases. A reading test writes a file, builds a form whose file chooser hands that
 * file back, clicks the read button, waits until the form is no longer busy, and then compares the
 * grid, the messages and the goods table. The rate database is made once for the whole run, while
 * the goods database is replaced before each test and starts with one row. Message boxes are
 * replaced by scripted answers, so an answer must be set before the click that leads to its
 * question.
 */
#include "testsupport/FreshHome.h"
#include "testsupport/PickerTestSupport.h"
#include "testsupport/TestDatabase.h"
#include "testsupport/TestRegistry.h"
#include "testsupport/TextEncodings.h"

#include "goods_editor/GoodsImportGridModel.h"
#include "goods_editor/GoodsImportReader.h"
#include "goods_editor/TptrxCSVImportForm.h"
#include "shared/FirebirdEnv.h"
#include "shared/ScriptedMessageAnswers.h"

#include <QCheckBox>
#include <QComboBox>
#include <QElapsedTimer>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

namespace {

// Two heading lines, captions and then column keys, 19 fields each. The grid puts its row number
// in column 0, so field n of the file is grid column n: JAN_CODE is 1, GOODS_NAME 3, PRICE2 10,
// TAXFREE_LQTAXRATE 17 and TAXFREE_LQPRICE 19.
const QByteArray kFormHeadings
    = "JANコード,品番,品名,メーカー,取引先,取引先名,カテゴリ,柄色,原価,売価,単位,税,"
      "物品,酒税,品目,度数,税率,容量,酒税抜\r\n"
      "JAN_CODE,GOODS_CODE,GOODS_NAME,MAKER_NAME,SUPP_CODE,SUPP_NAME,SEC_CAT_CODE,"
      "SEC_COLOR_CODE,PRICE1,PRICE2,GOODS_UNIT_NAME,TAX_1,TAXFREE_GOODS_TYPE,"
      "TAXFREE_LQINDIVIDUAL,TAXFREE_LQCODE,TAXFREE_LQALCOHOL,TAXFREE_LQTAXRATE,"
      "TAXFREE_LQCAPACITY,TAXFREE_LQPRICE\r\n";

// One data line that fits kFormHeadings field by field. The name goes in unquoted, so a caller
// whose name holds a comma or a quote must pass it already quoted, as with "A,B". The two -1
// fields are the tax rate and the price without liquor tax, which reading replaces with computed
// values.
QByteArray goodsLine(const char *jan, const char *name, const char *price = "1500")
{
    return QByteArray(jan) + ",A-1," + name + ",蔵元,,,,,800," + price + ",本,1,2,1,LQ1,15,-1,720,-1\r\n";
}

} // namespace

class TestTptrxCSVImportForm : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    // Replaced in init, so rows registered by one test never reach the next.
    std::unique_ptr<TestDatabase> m_goods;
    // Made once in initTestCase and shared; the tests here change nothing in it directly.
    std::unique_ptr<TestDatabase> m_kstl;

    // Finds a widget by object name. Both the name and the type W must match, otherwise the result
    // is null.
    template <class W> static W *child(QWidget *window, const char *name)
    {
        return window->findChild<W *>(QString::fromLatin1(name));
    }

    // Returns the path of the new file, or an empty string if it can't be opened. The local QFile
    // closes on return, so the bytes are on disk before a form reads them.
    QString writeFile(const QByteArray &bytes)
    {
        // The folder lives as long as the test class, so the counter gives each file its own name:
        // goods1.csv, goods2.csv and so on.
        static int serial = 0;
        const QString path = m_dir.filePath(QStringLiteral("goods%1.csv").arg(++serial));
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly))
            return {};
        file.write(bytes);
        return path;
    }

    // Builds a shown form that is ready to read the given path. The chooser holds its own copy of
    // the path because it runs later, after this function has returned. All options are on, since
    // tests below expect a filled-in JAN, a check digit question and computed tax columns.
    std::unique_ptr<TptrxCSVImportForm> makeForm(const QString &path)
    {
        auto form = std::make_unique<TptrxCSVImportForm>();
        form->setConnections(m_goods->connection().connectionName(), m_kstl->connection().connectionName());
        form->setFileChooser([path](QWidget *, const QString &) { return path; });
        form->setOptions(true, true, true);
        form->show();
        return form;
    }

    // visualRect gives viewport coordinates, so the click has to go to the viewport and not to the
    // table view itself.
    static void clickCell(QTableView *grid, int row, int column)
    {
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {},
            grid->visualRect(grid->model()->index(row, column)).center());
    }

    // Reading may go on after the click has returned. QTRY_VERIFY keeps the event loop running
    // while it waits, so the form can finish and show its messages.
    static void read(TptrxCSVImportForm &form)
    {
        QTest::mouseClick(child<QPushButton>(&form, "Button1"), Qt::LeftButton);
        QTRY_VERIFY(!form.isBusy());
    }

    // Counts from 1, not 0, in a fresh test, because init puts one row in.
    int goodsCount() { return m_goods->value(QStringLiteral("SELECT COUNT(*) FROM GOODS_TABLE")).toInt(); }

private slots:
    // Runs once, before the first init. The Firebird environment is prepared ahead of the first
    // database. The single rate row carries the code LQ1 used by goodsLine, and its alcohol range
    // of 1 to 22 takes in the 15 written there.
    void initTestCase()
    {
        PrepareEmbeddedFirebirdEnv();
        m_kstl = std::make_unique<TestDatabase>(QStringLiteral("kstl.gdb"),
            WithoutSeededCodes(QStringLiteral(
                "INSERT INTO LQRATE_TABLE (SER, LQCODE_CODE, LQTAX_BASE_RATE, LQTAX_PRG_RATE, "
                "LQTAX_ALC_THR, LQTAX_ALC_MIN, LQTAX_ALC_MAX) VALUES (1, 'LQ1', 100000, 0, 1, 1, 22);")));
        QVERIFY2(m_kstl->isValid(), qPrintable(m_kstl->error()));
    }

    // Runs before each test and each data row. The row put in here shares its JAN with the first
    // line of the duplicate test. The new object is built before the assignment destroys the old
    // one, so both exist for a moment.
    void init()
    {
        m_goods = std::make_unique<TestDatabase>(QStringLiteral("qn_goods.gdb"),
            QStringLiteral("INSERT INTO GOODS_TABLE (JAN_CODE, GOODS_NAME, PRICE2) VALUES ('4901234567894', "
                           "'old', 1);"));
        QVERIFY2(m_goods->isValid(), qPrintable(m_goods->error()));
    }

    // Needs no database, because the chooser returns an empty path, which stands for a cancelled
    // dialog, and no read starts. The button states are therefore those of a form that has loaded
    // nothing.
    void controlsAndStartFolder()
    {
        // Declared before the form so that the fresh home is in place when the form is built and
        // outlasts it.
        FreshHome home;
        TptrxCSVImportForm form;
        QCOMPARE(form.windowTitle(), QStringLiteral("Pantrix CSVインポート"));
        QVERIFY(form.janDigit());
        QCOMPARE(child<QLabel>(&form, "Label1")->text(),
            QStringLiteral("新規登録：既存のデータはすべてクリアされます。　　追加登録：同一JANの場合は新しい"
                           "値で上書きされます。"));
        for (const char *name : { "Button2", "NewDBButton", "AddDBButton" })
            QVERIFY2(!child<QPushButton>(&form, name)->isEnabled(), name);
        auto *grid = child<QTableView>(&form, "StringGrid1");
        // The row number column plus the 19 fields of the file.
        QCOMPARE(grid->model()->columnCount(), 20);
        QCOMPARE(grid->columnWidth(5), 100);
        QString folder;
        // Records the folder the form proposes. It is called within the click, so the value can be
        // compared straight afterwards.
        form.setFileChooser([&folder](QWidget *, const QString &start) {
            folder = start;
            return QString();
        });
        QTest::mouseClick(child<QPushButton>(&form, "Button1"), Qt::LeftButton);
        QCOMPARE(folder, home.dataFolder() + QStringLiteral("/deVudu/Pantrix"));
        QVERIFY(!form.isBusy());
    }

    // The three lines cover a JAN already in the table, an empty JAN and a quoted name with a
    // comma. Reading raises no question about the first; the duplicate is asked about only when
    // the rows are registered.
    void readThenAddWithDuplicateQuestion()
    {
        const QString path = writeFile(kFormHeadings + goodsLine("4901234567894", "新")
            + goodsLine("", "付与") + goodsLine("4901234567900", "\"A,B\""));
        auto form = makeForm(path);
        int refreshed = 0;
        form->setRefreshList([&refreshed] { ++refreshed; });
        ScriptedMessageAnswers answers;
        read(*form);
        QCOMPARE(answers.texts(), QStringList());
        GoodsImportGridModel *model = form->gridModel();
        QCOMPARE(model->rowCount(), 3);
        QCOMPARE(model->heading(0, 1), QStringLiteral("JANコード"));
        // The empty JAN was filled in with a valid number. For 290000000001 the odd places add up
        // to 2 and the even ones to 10, so 2 + 3 × 10 = 32 and the check digit is 8.
        QCOMPARE(model->cell(1, 1), QStringLiteral("2900000000018"));
        QCOMPARE(model->cell(2, 3), QStringLiteral("A,B"));
        QCOMPARE(model->cell(0, 17), QStringLiteral("100000")); // computed while reading
        // The figures fit 100000 per kilolitre: 720 ml gives 100000 × 720 / 1000000 = 72, and 1500
        // - 72 = 1428.
        QCOMPARE(model->cell(0, 19), QStringLiteral("1428"));
        QCOMPARE(model->data(model->index(0, 10), Qt::DisplayRole).toString(), QStringLiteral("1,500"));
        QVERIFY(child<QPushButton>(form.get(), "AddDBButton")->isEnabled());
        QVERIFY(child<QPushButton>(form.get(), "NewDBButton")->isEnabled());

        answers.setNextAnswer(MsgButton::Yes);
        QTest::mouseClick(child<QPushButton>(form.get(), "AddDBButton"), Qt::LeftButton);
        QTRY_VERIFY(!form->isBusy());
        QCOMPARE(answers.texts(),
            (QStringList {
                QStringLiteral(
                    "1行目 データエラー:4901234567894 JANコードが重複しています。上書きしますか？"),
                QStringLiteral("登録作業が終了しました。") }));
        QCOMPARE(answers.shown().at(0).buttons,
            MsgButton::Yes | MsgButton::No | MsgButton::NoToAll | MsgButton::YesToAll);
        // The list is refreshed once for the whole registration, not once per row.
        QCOMPARE(refreshed, 1);
        // The seeded row is overwritten and the other two are added, so 1 + 2 = 3.
        QCOMPARE(goodsCount(), 3);
        QCOMPARE(m_goods->value(
                     QStringLiteral("SELECT GOODS_NAME FROM GOODS_TABLE WHERE JAN_CODE = '4901234567894'")),
            QVariant(QStringLiteral("新")));
        // The grid is emptied and may not be registered again.
        QCOMPARE(model->rowCount(), 1);
        QCOMPARE(model->cell(0, 1), QString());
        QVERIFY(!child<QPushButton>(form.get(), "AddDBButton")->isEnabled());
    }

    // Abort at a bad check digit ends the read. For 490123456789 the sums are 24 and 34, so 24 + 3
    // × 34 = 126 and the digit must be 4, not 0.
    void abortedReadCannotBeRegistered()
    {
        const QString path = writeFile(kFormHeadings + goodsLine("4901234567900", "a")
            + goodsLine("4901234567890", "b") + goodsLine("4901234567917", "c"));
        auto form = makeForm(path);
        ScriptedMessageAnswers answers;
        answers.setNextAnswer(MsgButton::Abort);
        read(*form);
        QCOMPARE(answers.texts(),
            QStringList { QStringLiteral(
                "2行目 JANコードのチェックデジットが間違っています。正しくは\"4901234567894\"です") });
        QCOMPARE(answers.shown().at(0).buttons, MsgButton::OK | MsgButton::Abort);
        // Rows up to and including the questioned one stay visible, and the third line is not
        // loaded. Both register buttons stay off, so a partial list can't replace or extend the
        // table.
        QCOMPARE(form->gridModel()->rowCount(), 2);
        QVERIFY(!child<QPushButton>(form.get(), "AddDBButton")->isEnabled());
        QVERIFY(!child<QPushButton>(form.get(), "NewDBButton")->isEnabled());
    }

    // The second line has an empty price, which reading accepts and registration refuses. After
    // the failure the grid keeps its rows and the button stays on, so the user can try again.
    void failedRegistrationKeepsGridAndTable()
    {
        const QString path = writeFile(
            kFormHeadings + goodsLine("4901234567900", "a") + goodsLine("4901234567917", "b", ""));
        auto form = makeForm(path);
        ScriptedMessageAnswers answers;
        read(*form);
        answers.setNextAnswer(MsgButton::Yes); // the new registration's question
        QTest::mouseClick(child<QPushButton>(form.get(), "NewDBButton"), Qt::LeftButton);
        QTRY_VERIFY(!form->isBusy());
        QCOMPARE(answers.texts().size(), 2);
        QCOMPARE(answers.texts().at(0),
            QStringLiteral("これまでの商品データはすべて消去されます。\r\n本当に実行しますか？"));
        // The message counts columns from 1 with the row number column included, so the price in
        // grid column 10 is reported as column 11. Rows are counted from the first data line.
        QVERIFY2(answers.texts().at(1).startsWith(
                     QStringLiteral("2行目 11列目 データエラー:入力値を確認してください。\r\n")),
            qPrintable(answers.texts().at(1)));
        QCOMPARE(answers.shown().at(1).kind, MsgKind::Warning);
        QCOMPARE(goodsCount(), 1);
        QCOMPARE(form->gridModel()->rowCount(), 2);
        QVERIFY(child<QPushButton>(form.get(), "NewDBButton")->isEnabled());

        // No to the question changes nothing.
        answers.clear();
        answers.setNextAnswer(MsgButton::No);
        QTest::mouseClick(child<QPushButton>(form.get(), "NewDBButton"), Qt::LeftButton);
        // A plain check without waiting is enough: after No, no registration is started and no
        // closing message follows the question.
        QVERIFY(!form->isBusy());
        QCOMPARE(answers.texts().size(), 1);
    }

    // A file without data lines is a valid read. Registration can still be clicked, ends with the
    // usual message and leaves the seeded row alone.
    void onlyHeadings()
    {
        auto form = makeForm(writeFile(kFormHeadings));
        ScriptedMessageAnswers answers;
        read(*form);
        QCOMPARE(form->gridModel()->rowCount(), 0);
        // heading takes the heading line first and the column second, so this is the key line of
        // the JAN column.
        QCOMPARE(form->gridModel()->heading(1, 1), QStringLiteral("JAN_CODE"));
        QTest::mouseClick(child<QPushButton>(form.get(), "AddDBButton"), Qt::LeftButton);
        QTRY_VERIFY(!form->isBusy());
        QCOMPARE(answers.texts(), QStringList { QStringLiteral("登録作業が終了しました。") });
        QCOMPARE(goodsCount(), 1);
    }

    void undecodableFileLoadsNothing()
    {
        // Neither UTF-8 nor CP932: 0x85 0x40 is unassigned there.
        auto form = makeForm(writeFile("JAN,NAME\r\nJAN_CODE,GOODS_NAME\r\n4901234567900,\x85\x40\r\n"));
        ScriptedMessageAnswers answers;
        read(*form);
        QCOMPARE(answers.texts(),
            QStringList { QStringLiteral(
                "3行目 文字コードを読み取れません。UTF-8またはShift_JISのファイルを指定してください。") });
        // The single blank row of an empty grid, so not even the readable headings' data area has
        // been replaced.
        QCOMPARE(form->gridModel()->rowCount(), 1);
        QCOMPARE(form->gridModel()->cell(0, 1), QString());
        QVERIFY(!child<QPushButton>(form.get(), "AddDBButton")->isEnabled());
    }

    // Removes the middle row, then the rest, and checks that column 0 is numbered from 1 again
    // without gaps.
    void removingRowsRenumbers()
    {
        auto form = makeForm(writeFile(kFormHeadings + goodsLine("4901234567900", "a")
            + goodsLine("4901234567917", "b") + goodsLine("4901234567924", "c")));
        ScriptedMessageAnswers answers;
        read(*form);
        auto *grid = child<QTableView>(form.get(), "StringGrid1");
        auto *remove = child<QPushButton>(form.get(), "Button2");
        QVERIFY(!remove->isEnabled());
        clickCell(grid, 1, 3);
        // TargetRow counts the two heading lines as rows, so model row 1 is 3. With nothing chosen
        // it is -1.
        QCOMPARE(form->TargetRow(), 3);
        QVERIFY(remove->isEnabled());
        QTest::mouseClick(remove, Qt::LeftButton);
        GoodsImportGridModel *model = form->gridModel();
        QCOMPARE(model->rowCount(), 2);
        QCOMPARE(model->cell(0, 0), QStringLiteral("1"));
        QCOMPARE(model->cell(1, 0), QStringLiteral("2"));
        QCOMPARE(model->cell(1, 3), QStringLiteral("c"));
        clickCell(grid, 0, 1);
        QTest::mouseClick(remove, Qt::LeftButton);
        // The cell is clicked again before each removal, so the test doesn't depend on a selection
        // surviving the last one.
        clickCell(grid, 0, 1);
        QTest::mouseClick(remove, Qt::LeftButton);
        QCOMPARE(model->rowCount(), 1); // the only row is emptied
        QCOMPARE(model->cell(0, 3), QString());
        QCOMPARE(model->cell(0, 0), QStringLiteral("1"));
    }

    // Only whole text that reads as a number is grouped. Zero is drawn as nothing, while -1 stays
    // visible and other text passes through unchanged.
    void numberColumnsDrawGrouped_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("drawn");
        QTest::newRow("thousands") << "1234567"
                                   << "1,234,567";
        QTest::newRow("zero is empty") << "0"
                                       << "";
        QTest::newRow("minus one") << "-1"
                                   << "-1";
        QTest::newRow("not a number") << "abc"
                                      << "abc";
        QTest::newRow("empty") << ""
                               << "";
    }
    void numberColumnsDrawGrouped()
    {
        QFETCH(QString, text);
        QFETCH(QString, drawn);
        QCOMPARE(GoodsImportGridModel::groupedText(text), drawn);
    }

    // Times setting, scrolling and painting together, with a limit of 1000 ms. The rows are built
    // before the timer starts, so their cost is not counted.
    void hundredThousandRowsLoadFast()
    {
        TptrxCSVImportForm form;
        form.show();
        // The window must be exposed, or the repaint below would have nothing to draw and the time
        // would mean little.
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        GoodsImportRows rows;
        rows.reserve(100000, 100000 * 40);
        QStringList row;
        for (int c = 0; c < 20; ++c)
            row << QStringLiteral("v%1").arg(c);
        for (int i = 0; i < 100000; ++i) {
            row[0] = QString::number(i + 1);
            rows.append(row);
        }
        QElapsedTimer timer;
        timer.start();
        // The rows are moved into the model and must not be used here afterwards.
        form.gridModel()->setRows({}, {}, std::move(rows));
        auto *grid = child<QTableView>(&form, "StringGrid1");
        grid->scrollToBottom();
        grid->repaint();
        QCoreApplication::processEvents();
        const qint64 elapsed = timer.elapsed();
        QCOMPARE(grid->model()->rowCount(), 100000);
        QVERIFY2(elapsed < 1000, qPrintable(QString::number(elapsed)));
    }

    // The file's bytes as a clerk's program writes them, the encoding shown and the name stored.
    void encodingsStoredAsText_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QString>("stored");
        // Only two headings but ten fields: the name is third and the price tenth, so values go by
        // position and not by heading. The price is filled in because registration refuses an
        // empty one.
        const auto file = [](const QString &name) {
            return QStringLiteral("JAN,NAME\r\nJAN_CODE,GOODS_NAME\r\n4901234567900,,%1,,,,,,,1500\r\n")
                .arg(name);
        };
        // These two kana are the bytes C3 BD in CP932, which are also valid UTF-8 for ý. The
        // reader has to prefer CP932 here although UTF-8 would decode without error.
        QTest::newRow("CP932 kana only") << IconvTo("CP932", file(QStringLiteral("ﾃｽ")))
                                         << QStringLiteral("Shift_JIS (CP932)") << QStringLiteral("ﾃｽ");
        // 髙 and ① belong to the CP932 extensions and are missing from plain Shift_JIS, so a
        // stricter decoder would fail on them.
        QTest::newRow("CP932 kanji") << IconvTo("CP932", file(QStringLiteral("髙島屋の手ぬぐい①")))
                                     << QStringLiteral("Shift_JIS (CP932)")
                                     << QStringLiteral("髙島屋の手ぬぐい①");
        QTest::newRow("UTF-8 with BOM") << QByteArray("\xEF\xBB\xBF") + file(QStringLiteral("ﾃｽ")).toUtf8()
                                        << QStringLiteral("UTF-8 (BOM付き)") << QStringLiteral("ﾃｽ");
        QTest::newRow("UTF-8 without BOM") << file(QStringLiteral("テスト商品")).toUtf8()
                                           << QStringLiteral("UTF-8") << QStringLiteral("テスト商品");
        // The opposite case to the kana row: E3 82 BF can also be read in CP932 as the pair E3 82
        // and the single byte BF, yet UTF-8 must win.
        QTest::newRow("UTF-8 also valid CP932")
            << file(QStringLiteral("タオル")).toUtf8() << QStringLiteral("UTF-8") << QStringLiteral("タオル");
    }
    // Follows the text from the file's bytes through detection and registration into the table. No
    // message may appear while reading, so the list checked at the end holds the closing message
    // alone.
    void encodingsStoredAsText()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, shown);
        QFETCH(QString, stored);
        const QString path = writeFile(bytes);
        auto form = makeForm(path);
        ScriptedMessageAnswers answers;
        read(*form);
        QCOMPARE(answers.texts(), QStringList());
        QCOMPARE(child<QLabel>(form.get(), "FileNameLabel")->text(), path);
        QCOMPARE(child<QComboBox>(form.get(), "EncodingComboBox")->currentText(), shown);
        QVERIFY(child<QComboBox>(form.get(), "EncodingComboBox")->isEnabled());
        QTest::mouseClick(child<QPushButton>(form.get(), "AddDBButton"), Qt::LeftButton);
        QTRY_VERIFY(!form->isBusy());
        QCOMPARE(answers.texts(), QStringList { QStringLiteral("登録作業が終了しました。") });
        QCOMPARE(
            m_goods
                ->value(QStringLiteral("SELECT GOODS_NAME FROM GOODS_TABLE WHERE JAN_CODE = '4901234567900'"))
                .toString(),
            stored);
    }

    // Uses the two bytes that decode in both encodings, so a changed choice shows up in the cell
    // instead of as an error.
    void encodingChosenBesideTheFileName()
    {
        const QString path = writeFile(IconvTo(
            "CP932", QStringLiteral("JAN,NAME\r\nJAN_CODE,GOODS_NAME\r\n4901234567900,,ﾃｽ,,,,,,,1500\r\n")));
        auto form = makeForm(path);
        ScriptedMessageAnswers answers;
        read(*form);
        auto *combo = child<QComboBox>(form.get(), "EncodingComboBox");
        QCOMPARE(combo->currentText(), QStringLiteral("Shift_JIS (CP932)"));
        QCOMPARE(form->gridModel()->cell(0, 3), QStringLiteral("ﾃｽ"));
        combo->setFocus();
        // Changing the choice is enough to read the same file again; the read button isn't
        // clicked. The wait is needed because this read also runs on after the key press.
        QTest::keyClick(combo, Qt::Key_Down);
        QTRY_VERIFY(!form->isBusy());
        QCOMPARE(combo->currentText(), QStringLiteral("UTF-8"));
        // C3 BD read as UTF-8 is U+00FD, a single character in place of two kana.
        QCOMPARE(form->gridModel()->cell(0, 3), QStringLiteral("ý"));
        QCOMPARE(child<QLabel>(form.get(), "FileNameLabel")->text(), path);
        QTest::keyClick(combo, Qt::Key_Up);
        QTRY_VERIFY(!form->isBusy());
        QCOMPARE(form->gridModel()->cell(0, 3), QStringLiteral("ﾃｽ"));
        QVERIFY(child<QPushButton>(form.get(), "AddDBButton")->isEnabled());
        QCOMPARE(answers.texts(), QStringList());
        // Clearing forgets the file.
        QTest::mouseClick(child<QPushButton>(form.get(), "ClearButton"), Qt::LeftButton);
        QCOMPARE(child<QLabel>(form.get(), "FileNameLabel")->text(), QString());
        QVERIFY(!combo->isEnabled());
    }

    // A row must be chosen by the user before it can be removed. Qt item views may make the first
    // cell current when they get the focus, which would point the remove button at a row nobody
    // picked.
    void noRowSelectedAfterRead()
    {
        auto form = makeForm(
            writeFile(kFormHeadings + goodsLine("4901234567900", "一") + goodsLine("4909999999998", "二")));
        // Focus events reach the grid only in an active window, so without this wait the keyboard
        // part would prove nothing.
        QVERIFY(QTest::qWaitForWindowActive(form.get()));
        ScriptedMessageAnswers answers;
        read(*form);
        RunEventLoop();
        auto *grid = child<QTableView>(form.get(), "StringGrid1");
        auto *remove = child<QPushButton>(form.get(), "Button2");
        QCOMPARE(form->TargetRow(), -1);
        QVERIFY(!remove->isEnabled());
        // Nor when the focus comes to the grid by the keyboard.
        grid->setFocus(Qt::TabFocusReason);
        RunEventLoop();
        QVERIFY(!grid->currentIndex().isValid());
        QCOMPARE(form->TargetRow(), -1);
        QVERIFY(!remove->isEnabled());
        // A click chooses the row.
        QTest::mouseClick(
            grid->viewport(), Qt::LeftButton, {}, grid->visualRect(form->gridModel()->index(1, 2)).center());
        QCOMPARE(form->TargetRow(), 3);
        QVERIFY(remove->isEnabled());
    }

    // Within a quoted field a doubled quote stands for one, so "大""吟醸""" becomes 大"吟醸". The
    // warning names data row 2 but, unlike Abort, leaves registration open.
    void quotedNameWarnedAndStoredAsItStands()
    {
        auto form = makeForm(writeFile(kFormHeadings + goodsLine("4901234567900", "平")
            + goodsLine("4909999999998", "\"大\"\"吟醸\"\"\"")));
        ScriptedMessageAnswers answers;
        read(*form);
        // The expected text comes from the reader itself; the next check pins its opening words,
        // so a change there is still noticed.
        QCOMPARE(answers.texts(), QStringList { GoodsImportReader::quotedNameWarning({ 2 }) });
        QVERIFY(answers.texts().at(0).startsWith(QStringLiteral("2行目 品名に「\"」が含まれています。")));
        QVERIFY(child<QPushButton>(form.get(), "AddDBButton")->isEnabled());
        answers.clear();
        QTest::mouseClick(child<QPushButton>(form.get(), "AddDBButton"), Qt::LeftButton);
        QTRY_VERIFY(!form->isBusy());
        QCOMPARE(answers.texts(), QStringList { QStringLiteral("登録作業が終了しました。") });
        QCOMPARE(
            m_goods
                ->value(QStringLiteral("SELECT GOODS_NAME FROM GOODS_TABLE WHERE JAN_CODE = '4909999999998'"))
                .toString(),
            QStringLiteral("大\"吟醸\""));
    }
};

KESTREL_TEST(TestTptrxCSVImportForm)
#include "TestTptrxCSVImportForm.moc"
