/*
 * Drives the four picker windows as a user would, with keys, clicks and typed text, and checks
 * what they show, return and remember. All of them derive from GoodsPickerForm, so makePicker
 * creates one by class name and most tests share a single body; only result fields and lookups
 * need a cast to the concrete class. Each window reads the sample tables held in m_samples, which
 * must outlive it. Showing a window starts a new choice: results are emptied and the first row
 * becomes current. The supplier window also clears its search box then, while the liquor window
 * keeps its text.
 */
#include "GoodsPickerSamples.h"

#include "testsupport/PickerTestSupport.h"
#include "testsupport/TestRegistry.h"

#include "goods_editor/PantrixForms.h"
#include "goods_editor/TPtrxMainForm.h"
#include "goods_editor/TptrxCatListForm.h"
#include "goods_editor/TptrxColorListForm.h"
#include "goods_editor/TptrxSuppListForm.h"
#include "goods_editor/TptrxlqCodeListForm.h"
#include "shared/IniFile.h"
#include "shared/LayoutSettings.h"
#include "shared/ScriptedMessageAnswers.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

namespace {

// The caller owns the window, and destroying it is part of some tests. A name that matches none of
// the first three gives the liquor picker, so a misspelt class name does not fail here.
std::unique_ptr<GoodsPickerForm> makePicker(const QString &className, QWidget *parent = nullptr)
{
    if (className == QLatin1String("TptrxCatListForm"))
        return std::make_unique<TptrxCatListForm>(parent);
    if (className == QLatin1String("TptrxColorListForm"))
        return std::make_unique<TptrxColorListForm>(parent);
    if (className == QLatin1String("TptrxSuppListForm"))
        return std::make_unique<TptrxSuppListForm>(parent);
    return std::make_unique<TptrxlqCodeListForm>(parent);
}

// Goes through the model's columns, so hidden ones are included; the supplier's KANA title is
// therefore expected although the user does not see it.
QStringList titles(const TplDBGrid *grid)
{
    QStringList shown;
    for (int c = 0; c < grid->model()->columnCount(); ++c)
        shown << GridTitle(grid, c);
    return shown;
}

} // namespace

// The goods editor's four pickers as windows, and the entry window's use of them.
class TestGoodsPickers : public QObject {
    Q_OBJECT

    std::unique_ptr<GoodsPickerSamples> m_samples;

private slots:
    void initTestCase()
    {
        m_samples = std::make_unique<GoodsPickerSamples>();
        QVERIFY2(m_samples->isValid(), qPrintable(m_samples->error()));
    }
    void cleanupTestCase() { m_samples.reset(); }

    void windows_data()
    {
        QTest::addColumn<QString>("className");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<bool>("searchBox");
        QTest::addColumn<QStringList>("titles");
        // May be shorter than the titles: the supplier list has three columns but two widths,
        // since its third is hidden.
        QTest::addColumn<QList<int>>("widths"); // of the shown columns
        QTest::addColumn<int>("rows");
        QTest::newRow("category") << "TptrxCatListForm"
                                  << "Pantrix カテゴリーコード" << false
                                  << QStringList { "コード", "名称", "税1コード", "税1名称" }
                                  << QList<int> { 60, 200, 70, 120 } << 3;
        QTest::newRow("colour") << "TptrxColorListForm"
                                << "Pantrix カラーコード" << false << QStringList { "コード", "柄・色　名称" }
                                << QList<int> { 60, 250 } << 2;
        // Of the four lists only this one opens with a sort mark, as its opening order is already
        // that of the name column.
        QTest::newRow("supplier") << "TptrxSuppListForm"
                                  << "Pantrix 取引先コード" << true
                                  << QStringList { "コード", "取引先名▽", "KANA" } << QList<int> { 75, 240 }
                                  << 5;
        QTest::newRow("liquor code") << "TptrxlqCodeListForm"
                                     << "Pantrix 酒品目コード" << true << QStringList { "コード", "名称" }
                                     << QList<int> { 66, 394 } << 3;
    }
    void windows()
    {
        QFETCH(QString, className);
        QFETCH(QString, caption);
        QFETCH(bool, searchBox);
        QFETCH(QStringList, titles);
        QFETCH(QList<int>, widths);
        QFETCH(int, rows);
        std::unique_ptr<GoodsPickerForm> form = makePicker(className);
        QCOMPARE(form->objectName(), className);
        QCOMPARE(form->windowTitle(), caption);
        // The category and colour windows have no search box, and edit1 gives null for them; the
        // tests use it unchecked only with the other two.
        QCOMPARE(edit1(*form) != nullptr, searchBox);
        if (searchBox) {
            auto *label = form->findChild<QLabel *>(QStringLiteral("Label1"));
            QCOMPARE(label->text(), QStringLiteral("検索"));
            // Japanese text is composed through an input method, so without this attribute the box
            // could not take kana or kanji that way.
            QVERIFY(edit1(*form)->testAttribute(Qt::WA_InputMethodEnabled));
        }
        TplDBGrid *grid = form->plDBGrid1();
        QCOMPARE(grid->objectName(), QStringLiteral("DBGrid1"));
        QCOMPARE(grid->editTriggers(), QAbstractItemView::NoEditTriggers);
        QCOMPARE(grid->selectionBehavior(), QAbstractItemView::SelectRows);
        QCOMPARE(grid->selectionMode(), QAbstractItemView::SingleSelection);
        QCOMPARE(grid->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
        QCOMPARE(grid->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
        QVERIFY(!grid->verticalScrollBar()->hasTracking()); // a drag acts on release
        QCOMPARE(button1(*form)->text(), QStringLiteral("選択"));
        // In a dialog, Enter that no other widget consumes presses the default button, so it
        // chooses the current row.
        QVERIFY(button1(*form)->isDefault());

        form->show();
        // Focus, column widths and geometry are settled only once the window is really on screen,
        // so the checks below wait for that.
        QVERIFY(QTest::qWaitForWindowExposed(form.get()));
        QCOMPARE(grid->model()->rowCount(), rows);
        // QFETCH has declared a local variable called titles, which hides the helper; the leading
        // colons reach the function.
        QCOMPARE(::titles(grid), titles);
        for (int c = 0; c < widths.size(); ++c)
            QCOMPARE(grid->columnWidth(c), widths.at(c));
        if (className == QLatin1String("TptrxSuppListForm"))
            QVERIFY(grid->isColumnHidden(2));
        // Only the supplier window starts in its search box. The liquor window has one too but
        // starts in the grid. The cast gives both branches one type, since a line edit and a grid
        // pointer have no common type of their own.
        QWidget *focused
            = className == QLatin1String("TptrxSuppListForm") ? static_cast<QWidget *>(edit1(*form)) : grid;
        QCOMPARE(form->focusWidget(), focused);
        // A row is current from the start, so Enter or the button can choose without a click
        // first.
        QCOMPARE(grid->currentIndex().row(), 0);
        // Both scroll bars stay inside the window at its first size.
        QVERIFY(form->rect().contains(grid->geometry()));
        form->hide();
    }

    void placementUnderItsOwnName_data()
    {
        QTest::addColumn<QString>("className");
        QTest::addColumn<QString>("name");
        QTest::newRow("category") << "TptrxCatListForm"
                                  << "SecCatCodeListForm";
        QTest::newRow("colour") << "TptrxColorListForm"
                                << "SecColorCodeListForm";
        QTest::newRow("supplier") << "TptrxSuppListForm"
                                  << "SuppCodeListForm";
        QTest::newRow("liquor code") << "TptrxlqCodeListForm"
                                     << "lqCodeListForm";
    }
    void placementUnderItsOwnName()
    {
        QFETCH(QString, className);
        QFETCH(QString, name);
        // One rectangle shared by the three other pickers, far enough from the next one that a
        // mixed-up placement shows.
        const QRect others(QPoint(40, 30), QSize(350, 300));
        // The name's length makes the rectangle different for each picker: 18 characters give x
        // 138 and width 448, 20 give 140 and 450. A value left behind by another data row cannot
        // pass for this one.
        const QRect own(QPoint(120 + name.size(), 80), QSize(430 + name.size(), 410));
        {
            // Every other picker stores a placement of its own first.
            for (const QString &other :
                { "TptrxCatListForm", "TptrxColorListForm", "TptrxSuppListForm", "TptrxlqCodeListForm" }) {
                if (other == className)
                    continue;
                // The window is never shown or closed. It is destroyed at the end of each turn,
                // and by then its placement must be stored.
                std::unique_ptr<GoodsPickerForm> form = makePicker(other);
                form->setGeometry(others);
            }
            std::unique_ptr<GoodsPickerForm> form = makePicker(className);
            form->setGeometry(own);
        }
        // Opened only after the block above has destroyed its windows, so that it reads what they
        // stored.
        IniFile ini(LayoutSettingsPath());
        QVERIFY(!ini.readString(QStringLiteral("WINDOWS"), name, QString()).isEmpty());
        // The fallback is an empty string, so a 0 can only have come from the file. It is written
        // although these windows have no splitter position to keep.
        QCOMPARE(ini.readString(QStringLiteral("Windows"), name + QStringLiteral("_SplitWidth"), QString()),
            QStringLiteral("0"));
        // A new window that is not shown either, so the stored placement must be applied during
        // construction.
        std::unique_ptr<GoodsPickerForm> again = makePicker(className);
        QCOMPARE(again->geometry(), own);
    }

    void choiceAndEsc_data()
    {
        QTest::addColumn<QString>("className");
        QTest::addColumn<QString>("how");
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("name");
        // All choices are made on the second row. The category list runs 01, 12, 03, so 12 is
        // expected. An empty code marks the cases in which the window is left without a choice.
        QTest::newRow("category: double click") << "TptrxCatListForm"
                                                << "double click"
                                                << "12"
                                                << "食品";
        QTest::newRow("category: Enter") << "TptrxCatListForm"
                                         << "Enter"
                                         << "12"
                                         << "食品";
        QTest::newRow("colour: button") << "TptrxColorListForm"
                                        << "button"
                                        << "07"
                                        << "青";
        QTest::newRow("category: Esc in the grid") << "TptrxCatListForm"
                                                   << "Esc grid"
                                                   << ""
                                                   << "";
        QTest::newRow("colour: Esc in the window") << "TptrxColorListForm"
                                                   << "Esc window"
                                                   << ""
                                                   << "";
        // Enter in the box takes the grid's current row, not the text in the box, which is empty
        // here.
        QTest::newRow("supplier: Enter in the box") << "TptrxSuppListForm"
                                                    << "Enter box"
                                                    << "20003"
                                                    << "O'Brien商会";
        QTest::newRow("supplier: Esc in the box") << "TptrxSuppListForm"
                                                  << "Esc box"
                                                  << ""
                                                  << "";
        QTest::newRow("liquor: double click") << "TptrxlqCodeListForm"
                                              << "double click"
                                              << "002"
                                              << "合成清酒";
        QTest::newRow("liquor: Esc in the box") << "TptrxlqCodeListForm"
                                                << "Esc box"
                                                << ""
                                                << "";
    }
    void choiceAndEsc()
    {
        QFETCH(QString, className);
        QFETCH(QString, how);
        QFETCH(QString, code);
        QFETCH(QString, name);
        std::unique_ptr<GoodsPickerForm> form = makePicker(className);
        form->show();
        QVERIFY(QTest::qWaitForWindowExposed(form.get()));
        TplDBGrid *grid = form->plDBGrid1();
        // Showing the window made the first row current. Moving to the second proves that the
        // choice follows the current row instead of the top one.
        grid->setCurrentIndex(grid->model()->index(1, 1));
        if (how == QLatin1String("double click")) {
            DoubleClickRow(grid, 1, 1);
        } else if (how == QLatin1String("Enter")) {
            QTest::keyClick(grid, Qt::Key_Return);
        } else if (how == QLatin1String("button")) {
            QTest::mouseClick(button1(*form), Qt::LeftButton);
        } else if (how == QLatin1String("Esc grid")) {
            QTest::keyClick(grid, Qt::Key_Escape);
        } else if (how == QLatin1String("Esc window")) {
            // The button has no use for Esc and passes the key up to the window, which stands for
            // Esc pressed outside grid and box.
            QTest::keyClick(button1(*form), Qt::Key_Escape);
        } else if (how == QLatin1String("Enter box")) {
            QTest::keyClick(edit1(*form), Qt::Key_Return);
        } else {
            QTest::keyClick(edit1(*form), Qt::Key_Escape);
        }
        // Waits, since the window may close only after some events have been processed.
        QTRY_VERIFY(!form->isVisible());
        // The casts give both sides the type int, which QCOMPARE requires. The expected result
        // follows from the code: empty means rejected.
        QCOMPARE(form->result(), code.isEmpty() ? int(QDialog::Rejected) : int(QDialog::Accepted));
        // Each class keeps its results in fields with names of their own, so they are found by
        // trying the casts. The last cast is used unchecked because makePicker creates only these
        // four classes. The return type is spelled out because a braced list gives the compiler
        // none to deduce.
        const auto results = [&]() -> QStringList {
            if (auto *f = qobject_cast<TptrxCatListForm *>(form.get()))
                return { f->SecCatCode, f->SecCatName };
            if (auto *f = qobject_cast<TptrxColorListForm *>(form.get()))
                return { f->SecColorCode, f->SecColorName };
            if (auto *f = qobject_cast<TptrxSuppListForm *>(form.get()))
                return { f->Supp_Code, f->Supp_Name };
            auto *f = qobject_cast<TptrxlqCodeListForm *>(form.get());
            return { f->lqCode_Code, f->lqCode_Name };
        };
        QCOMPARE(results(), (QStringList { code, name }));

        // The next showing starts with empty results.
        if (!code.isEmpty()) {
            // No events are processed between showing and checking, so the results have to be
            // emptied by the showing itself. Otherwise an Esc in the second round would leave the
            // earlier choice standing.
            form->show();
            QCOMPARE(results(), (QStringList { QString(), QString() }));
            form->hide();
        }
    }

    void supplierBoxMovesTheGridAndSearchesWhenIdle()
    {
        // Given no answers, it serves to record messages; the empty list near the end proves that
        // none was shown.
        ScriptedMessageAnswers answers;
        TptrxSuppListForm form;
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        TplDBGrid *grid = form.plDBGrid1();
        QLineEdit *box = edit1(form);
        QCOMPARE(GridColumn(grid, 0), (QStringList { "30005", "20003", "10002", "00004", "00001" }));
        // The key goes to the box but moves the grid: two steps down reach row 2, one up returns
        // to row 1. The focus must stay in the box so that typing can go on.
        QTest::keyClick(box, Qt::Key_Down);
        QTest::keyClick(box, Qt::Key_Down);
        QCOMPARE(grid->currentIndex().row(), 2);
        QTest::keyClick(box, Qt::Key_Up);
        QCOMPARE(grid->currentIndex().row(), 1);
        QCOMPARE(form.focusWidget(), static_cast<QWidget *>(box));

        // Typed in one go, the text is searched once the program is idle, not letter by letter.
        TypeText(box, QStringLiteral("しょうじ"));
        // Neither the text searched for nor the rows have changed yet, because no events have run
        // since the typing.
        QCOMPARE(form.SearchText, QString());
        QCOMPARE(grid->model()->rowCount(), 5);
        // Gives the program its idle moment, in which the waiting search runs once for the whole
        // text.
        RunEventLoop();
        QCOMPARE(form.SearchText, QStringLiteral("しょうじ"));
        QCOMPARE(GridColumn(grid, 0), QStringList { "10002" });
        // The search replaced the rows, so the current row starts again at the top instead of
        // staying at 1.
        QCOMPARE(grid->currentIndex().row(), 0);

        // The rows are read whole: no cursor or transaction of the picker stays open.
        QSqlQuery open(PantrixDatabase::database(PantrixDatabase::kGoods));
        // MON$TRANSACTIONS lists the active transactions, narrowed here to this connection. The
        // question needs one itself, so a transaction held by the picker would make the count 2.
        QVERIFY(open.exec(QStringLiteral(
            "SELECT COUNT(*) FROM MON$TRANSACTIONS WHERE MON$ATTACHMENT_ID = CURRENT_CONNECTION")));
        QVERIFY(open.next());
        QCOMPARE(open.value(0).toInt(), 1); // this question's own
        // Ends the test's own query before the picker uses the same connection again.
        open.finish();

        search(form, QStringLiteral("7"));
        QCOMPARE(GridColumn(grid, 0), QStringList {}); // "77777" never shows
        // With no rows there is no current row to take. The button then closes the window as
        // rejected and does not complain in a message.
        QTest::mouseClick(button1(form), Qt::LeftButton);
        QTRY_VERIFY(!form.isVisible()); // nothing to choose: closed with empty results
        QCOMPARE(form.result(), int(QDialog::Rejected));
        QCOMPARE(form.Supp_Code, QString());
        QCOMPARE(answers.texts(), QStringList {});

        // The next showing empties the box and lists every supplier again.
        form.hide();
        form.show();
        QCOMPARE(box->text(), QString());
        // The earlier search for 7 had emptied the grid, so five rows mean that the list was read
        // again without the old text.
        QCOMPARE(grid->model()->rowCount(), 5);
        form.hide();
    }

    void titleClicksSort()
    {
        TptrxSuppListForm supp;
        supp.show();
        QVERIFY(QTest::qWaitForWindowExposed(&supp));
        TplDBGrid *grid = supp.plDBGrid1();
        // The list already stands in ascending name order, so the first click on that title turns
        // it around; 00001 moves from last to first.
        ClickTitle(grid, 1);
        QCOMPARE(titles(grid), (QStringList { "コード", "取引先名△", "KANA" }));
        QCOMPARE(GridColumn(grid, 0).first(), QStringLiteral("00001"));
        // A click on another title starts ascending, whatever the direction of the column before,
        // and moves the mark there.
        ClickTitle(grid, 0);
        QCOMPARE(titles(grid), (QStringList { "コード▽", "取引先名", "KANA" }));
        // The code column sorts by the last four characters, which puts 10002 ahead of 00004.
        QCOMPARE(GridColumn(grid, 0), (QStringList { "00001", "10002", "20003", "00004", "30005" }));
        supp.hide();

        // The liquor list opens by code without a mark; its sort column is the name's until clicked.
        TptrxlqCodeListForm liquor;
        liquor.show();
        QVERIFY(QTest::qWaitForWindowExposed(&liquor));
        grid = liquor.plDBGrid1();
        QCOMPARE(titles(grid), (QStringList { "コード", "名称" }));
        // No mark was shown, so the first click sorts ascending and only the second one reverses
        // it.
        ClickTitle(grid, 0);
        QCOMPARE(titles(grid), (QStringList { "コード▽", "名称" }));
        ClickTitle(grid, 0);
        QCOMPARE(titles(grid), (QStringList { "コード△", "名称" }));
        QCOMPARE(GridColumn(grid, 0), (QStringList { "011", "002", "001" }));
        liquor.hide();
    }

    void liquorBoxKeepsItsTextAndItsRows()
    {
        TptrxlqCodeListForm form;
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        search(form, QStringLiteral("清酒"));
        // The window opened by code, but a search uses the sort column, which is still the name:
        // 合成清酒 comes before 清酒, so 002 precedes 001.
        QCOMPARE(GridColumn(form.plDBGrid1(), 0), (QStringList { "002", "001" })); // by name
        QTest::keyClick(edit1(form), Qt::Key_Escape);
        QTRY_VERIFY(!form.isVisible());
        // Unlike the supplier window, this one comes back with the text and the matching rows.
        // Both are checked without running events, so they must be there as soon as it is shown.
        form.show();
        QCOMPARE(edit1(form)->text(), QStringLiteral("清酒"));
        QCOMPARE(GridColumn(form.plDBGrid1(), 0), (QStringList { "002", "001" }));
        // The box had the focus when Esc was pressed, yet each showing starts in the grid.
        QCOMPARE(form.focusWidget(), static_cast<QWidget *>(form.plDBGrid1()));
        form.hide();
    }

    void lookupsReadAfresh_data()
    {
        QTest::addColumn<QString>("className");
        QTest::addColumn<QString>("shown"); // a search that leaves the code out
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("name");
        QTest::newRow("category 01") << "TptrxCatListForm" << QString() << "01"
                                     << "衣料";
        // The lookup wants the whole code: 1 is not completed to 01, and a code that is not found
        // gives an empty name.
        QTest::newRow("category 1 is not 01") << "TptrxCatListForm" << QString() << "1" << QString();
        QTest::newRow("colour") << "TptrxColorListForm" << QString() << "07"
                                << "青";
        // The search leaves only 10002 in the grid. Finding 00001 all the same shows that the
        // lookup asks the table and not the rows on display.
        QTest::newRow("supplier after a search without it") << "TptrxSuppListForm"
                                                            << "しょうじ"
                                                            << "00001"
                                                            << "問屋";
        // The supplier left out of the list is left out of the lookup as well, although the table
        // has it.
        QTest::newRow("supplier 77777") << "TptrxSuppListForm" << QString() << "77777" << QString();
        QTest::newRow("liquor after a search without it") << "TptrxlqCodeListForm"
                                                          << "ビール"
                                                          << "001"
                                                          << "清酒";
    }
    void lookupsReadAfresh()
    {
        QFETCH(QString, className);
        QFETCH(QString, shown);
        QFETCH(QString, code);
        QFETCH(QString, name);
        std::unique_ptr<GoodsPickerForm> form = makePicker(className);
        form->show();
        if (!shown.isEmpty()) {
            search(*form, shown);
            // Makes sure the search really removed the code; otherwise a lookup that used the grid
            // would pass too.
            QVERIFY(!GridColumn(form->plDBGrid1(), 0).contains(code));
        }
        // The lookups have to work while the window is hidden, without a choice being made in it.
        form->hide();
        QString found;
        // Each class names its lookup differently, so the cast that succeeds picks the call. The
        // last branch needs no test, as only the liquor picker is left.
        if (auto *f = qobject_cast<TptrxCatListForm *>(form.get()))
            found = f->CatNameLookup(code);
        else if (auto *f = qobject_cast<TptrxColorListForm *>(form.get()))
            found = f->ColorNameLookup(code);
        else if (auto *f = qobject_cast<TptrxSuppListForm *>(form.get()))
            found = f->SuppNameLookup(code);
        else
            found = qobject_cast<TptrxlqCodeListForm *>(form.get())->lqCodeNameLookup(code);
        QCOMPARE(found, name);
    }
};

KESTREL_TEST(TestGoodsPickers)
#include "TestGoodsPickers.moc"
