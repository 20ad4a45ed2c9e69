/*
 * Drives the code pickers with simulated keys and clicks and checks what they list, what they
 * return and when they close. One sample database, made before the first test and dropped after
 * the last, serves them all through the connection named kstlIBDb1. A typical test shows a form,
 * types through the search helper, reads the grid back as text, then chooses a row or presses Esc
 * and reads the result fields. Whatever shapes the list, such as the port type or the clock, is
 * set before show(), because showing loads the rows.
 */
#include "testsupport/PickerTestSupport.h"

#include "testsupport/CodeTableSamples.h"
#include "testsupport/ScreenCheck.h"
#include "testsupport/TestRegistry.h"

#include "sales_desk/TkstlCountryListForm.h"
#include "sales_desk/TkstlPortListForm.h"
#include "sales_desk/TkstlShipListForm.h"
#include "sales_desk/TkstlStatusListForm.h"
#include "sales_desk/TkstllqCodeListForm.h"
#include "shared/FirebirdEnv.h"
#include "shared/ScriptedMessageAnswers.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QSqlQuery>
#include <memory>

// The five code pickers driven as windows over the program's local connection.
class TestCodePickers : public QObject {
    Q_OBJECT

    std::unique_ptr<LocalSampleDatabase> m_db;

    // Gives null when the form has no child of that name, which is how windows() proves that the
    // status picker has no search field. Callers that use the result directly must pass a picker
    // that has one.
    static QLineEdit *edit1(QWidget &form) { return form.findChild<QLineEdit *>(QStringLiteral("Edit1")); }

    // Replaces the whole search text by keyboard and runs the event loop before checking
    // SearchText, so callers can read the filtered grid straight away. It returns void because
    // QCOMPARE leaves a function with a plain return when the values differ.
    static void search(CodePickerForm &form, const QString &text)
    {
        QLineEdit *edit = edit1(form);
        // The old text has to go first: a second search on the same form, such as ビール after ﾋﾞｰﾙ
        // in the liquor test, would otherwise be added to it.
        edit->selectAll();
        QTest::keyClick(edit, Qt::Key_Delete);
        TypeText(edit, text);
        RunEventLoop();
        QCOMPARE(form.SearchText, text);
    }

private slots:
    void initTestCase()
    {
        // The Firebird environment has to be in place before the first connection opens, so this
        // comes ahead of the database.
        PrepareEmbeddedFirebirdEnv();
        m_db = std::make_unique<LocalSampleDatabase>();
        QVERIFY2(m_db->isOpen(), qPrintable(m_db->error()));
    }
    void cleanupTestCase() { m_db.reset(); }

    // The class name both selects the form to build and is the object name expected of it. False
    // in the last column makes windows() demand a fixed size.
    void windows_data()
    {
        QTest::addColumn<QString>("className");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<bool>("searchField");
        QTest::addColumn<bool>("toolWindow");
        QTest::newRow("country") << "TkstlCountryListForm"
                                 << "Kestrel 国コード検索" << true << true;
        QTest::newRow("status") << "TkstlStatusListForm"
                                << "Kestrel 在留資格検索" << false << true;
        QTest::newRow("port") << "TkstlPortListForm"
                              << "Kestrel 出国地" << true << true;
        QTest::newRow("ship") << "TkstlShipListForm"
                              << "Kestrel 船" << true << true;
        QTest::newRow("liquor code, fixed size") << "TkstllqCodeListForm"
                                                 << "Kestrel （酒税）品目分類" << true << false;
    }
    void windows()
    {
        QFETCH(QString, className);
        QFETCH(QString, caption);
        QFETCH(bool, searchField);
        QFETCH(bool, toolWindow);
        std::unique_ptr<CodePickerForm> form;
        if (className == QLatin1String("TkstlCountryListForm"))
            form = std::make_unique<TkstlCountryListForm>();
        else if (className == QLatin1String("TkstlStatusListForm"))
            form = std::make_unique<TkstlStatusListForm>();
        else if (className == QLatin1String("TkstlPortListForm"))
            form = std::make_unique<TkstlPortListForm>();
        else if (className == QLatin1String("TkstlShipListForm"))
            form = std::make_unique<TkstlShipListForm>();
        else
            form = std::make_unique<TkstllqCodeListForm>();
        // The last branch above takes whatever name is left, so a row with a new class name would
        // build the liquor form and fail at this comparison.
        QCOMPARE(form->objectName(), className);
        QCOMPARE(form->windowTitle(), caption);
        // A dialog to the window manager, whether it can be resized or not: no minimise or maximise.
        QCOMPARE(form->windowType(), Qt::Dialog);
        QVERIFY(!(form->windowFlags() & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint)));
        QVERIFY(form->windowFlags() & Qt::WindowCloseButtonHint);
        // Equal minimum and maximum sizes are how Qt expresses a window that cannot be resized.
        if (!toolWindow)
            QCOMPARE(form->minimumSize(), form->maximumSize());
        QCOMPARE(edit1(*form) != nullptr, searchField);
        TplDBGrid *grid = form->plDBGrid1();
        QCOMPARE(grid->objectName(), QStringLiteral("DBGrid1"));
        QCOMPARE(grid->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
        QCOMPARE(grid->editTriggers(), QAbstractItemView::NoEditTriggers);
        QCOMPARE(grid->selectionBehavior(), QAbstractItemView::SelectRows);
        QCOMPARE(grid->selectionMode(), QAbstractItemView::SingleSelection);
        auto *button = form->findChild<QPushButton *>(QStringLiteral("Button1"));
        QCOMPARE(button->text(), QStringLiteral("選択"));
        // QDialog clicks its default button when Enter is left unhandled by the focused child, so
        // this flag lets 選択 answer Enter typed in the search field.
        QVERIFY(button->isDefault());
        form->show();
        QVERIFY(grid->model()->rowCount() > 0);
        // The cast gives both branches one type, since pointers to QLineEdit and TplDBGrid do not
        // convert to each other. The form is asked for its own focus child, which it remembers
        // even while another window is active.
        QWidget *focused = searchField ? static_cast<QWidget *>(edit1(*form)) : grid;
        QCOMPARE(form->focusWidget(), focused);
        form->hide();
    }

    void countrySearch_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("rows");
        QTest::addColumn<QStringList>("codes"); // the first rows' codes
        // Four half-width characters, with the voiced mark standing apart from ﾄ, have to match
        // the three characters of ドイツ, so a plain character by character comparison would not find
        // it.
        QTest::newRow("half-width katakana finds full width") << "ﾄﾞｲﾂ" << 1 << QStringList { "DEU" };
        QTest::newRow("hiragana finds katakana") << "どいつ" << 1 << QStringList { "DEU" };
        QTest::newRow("lower case finds the code") << "usa" << 1 << QStringList { "USA" };
        QTest::newRow("alphabet name") << "germ" << 1 << QStringList { "DEU" };
        QTest::newRow("region in half-width katakana") << "ﾖｰﾛｯﾊﾟ" << 51 << QStringList { "ALA", "ALB" };
        // The quote has to reach the database as part of the searched text. One row and no error
        // message show that it did not end a string inside the statement.
        QTest::newRow("quote") << "'" << 1 << QStringList { "CIV" };
        QTest::newRow("percent is a wildcard") << "%" << 249 << QStringList { "ABW", "AFG" };
        // The percent sign stands for "rman" here, so ge%y matches Germany, and the capital G
        // makes no difference.
        QTest::newRow("percent between letters") << "ge%y" << 1 << QStringList { "DEU" };
    }
    void countrySearch()
    {
        QFETCH(QString, text);
        QFETCH(int, rows);
        QFETCH(QStringList, codes);
        // Made before the form so that messages from loading the list are collected as well as
        // those from the search.
        ScriptedMessageAnswers answers;
        TkstlCountryListForm form;
        form.show();
        QCOMPARE(form.plDBGrid1()->model()->rowCount(), 249);
        search(form, text);
        QCOMPARE(answers.texts(), QStringList {}); // no database error
        const QStringList shown = GridColumn(form.plDBGrid1(), 2);
        QCOMPARE(shown.size(), rows);
        // Only as many leading codes as the data row names are compared: for the 249-row case that
        // is ABW and AFG. The size check above covers the rest, and the order of the codes is part
        // of what is tested.
        QCOMPARE(shown.mid(0, codes.size()), codes);
        // After a search the first match is the current row, so Enter or 選択 can take it without a
        // click in the grid. An empty list has no current row, which Qt reports as -1.
        QCOMPARE(form.plDBGrid1()->currentIndex().row(), shown.isEmpty() ? -1 : 0);
        form.hide();
    }

    // A picker reads its rows whole: no cursor or transaction of it stays open on the connection.
    void nothingStaysOpenOnTheConnection()
    {
        TkstlCountryListForm form;
        form.show();
        search(form, QStringLiteral("ｱ"));
        // The false argument keeps Qt from opening the connection, so the question is asked on the
        // very connection the picker has just read through. A transaction left open by the picker
        // would raise the count to 2.
        QSqlQuery query(QSqlDatabase::database(QStringLiteral("kstlIBDb1"), false));
        QVERIFY(query.exec(QStringLiteral(
            "SELECT COUNT(*) FROM MON$TRANSACTIONS WHERE MON$ATTACHMENT_ID = CURRENT_CONNECTION")));
        QVERIFY(query.next());
        QCOMPARE(query.value(0).toInt(), 1); // this question's own
        form.hide();
    }

    void lookupAfterASearchThatHidJapan()
    {
        TkstlCountryListForm form;
        form.show();
        // With only DEU left in the grid, the lookup of JPN below can succeed only if it does not
        // depend on the filtered rows. The lookup is also case-sensitive, so jpn gives an empty
        // name, while the search accepts usa for USA.
        search(form, QStringLiteral("ドイツ"));
        QCOMPARE(GridColumn(form.plDBGrid1(), 2), QStringList { QStringLiteral("DEU") });
        QCOMPARE(form.CountryNameLookup(QStringLiteral("JPN")), QStringLiteral("日本[JPN]"));
        QCOMPARE(form.CountryNameLookup(QStringLiteral("jpn")), QString());
        form.hide();
    }

    void countryChoiceAndEsc_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("name");
        QTest::newRow("double click") << "double click"
                                      << "DEU"
                                      << "ドイツ[Germany]";
        QTest::newRow("Enter") << "Enter"
                               << "DEU"
                               << "ドイツ[Germany]";
        QTest::newRow("button") << "button"
                                << "DEU"
                                << "ドイツ[Germany]";
        QTest::newRow("Esc in the grid") << "Esc grid"
                                         << ""
                                         << "";
        QTest::newRow("Esc in the search field") << "Esc field"
                                                 << ""
                                                 << "";
    }
    // Leaves the window in one of five ways with the list narrowed to DEU, then shows the same
    // form object again to prove that nothing of the first visit remains. The Esc rows expect "",
    // and QCOMPARE counts a null QString as equal to it.
    void countryChoiceAndEsc()
    {
        QFETCH(QString, how);
        QFETCH(QString, code);
        QFETCH(QString, name);
        TkstlCountryListForm form;
        form.show();
        // Mouse events are aimed at positions inside the window, so it has to be on screen and
        // laid out before a row or button is hit.
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        search(form, QStringLiteral("ﾄﾞｲﾂ"));
        TplDBGrid *grid = form.plDBGrid1();
        if (how == QLatin1String("double click")) {
            DoubleClickRow(grid, 0);
        } else if (how == QLatin1String("Enter")) {
            grid->setFocus();
            QTest::keyClick(grid, Qt::Key_Return);
        } else if (how == QLatin1String("button")) {
            QTest::mouseClick(form.findChild<QPushButton *>(QStringLiteral("Button1")), Qt::LeftButton);
        } else if (how == QLatin1String("Esc grid")) {
            QTest::keyClick(grid, Qt::Key_Escape);
        } else {
            QTest::keyClick(edit1(form), Qt::Key_Escape);
        }
        // Closing may need further turns of the event loop, so visibility is polled instead of
        // being read once.
        QTRY_VERIFY(!form.isVisible());
        QCOMPARE(form.Country_Code, code);
        QCOMPARE(form.Country_Name, name);

        // The next showing: empty results, the full list in its default order.
        form.show();
        QCOMPARE(form.Country_Code, QString());
        QCOMPARE(edit1(form)->text(), QString());
        QCOMPARE(grid->model()->rowCount(), 249);
        QCOMPARE(GridColumn(grid, 2).first(), QStringLiteral("ABW"));
        // ▽ marks the column sorted in ascending order, here with ABW at the top;
        // titleClicksSort() shows that △ goes with SortDesc.
        QCOMPARE(GridTitle(grid, 2), QStringLiteral("国コード▽"));
        form.hide();
    }

    void titleClicksSort()
    {
        TkstlCountryListForm form;
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        TplDBGrid *grid = form.plDBGrid1();
        // The first click on another column sorts it ascending and takes the mark away from the
        // code column. A second click on the same column reverses the order, and moving on to
        // column 1 starts ascending again.
        ClickTitle(grid, 0);
        QCOMPARE(GridTitle(grid, 0), QStringLiteral("国名▽"));
        QCOMPARE(GridTitle(grid, 2), QStringLiteral("国コード"));
        ClickTitle(grid, 0);
        QCOMPARE(GridTitle(grid, 0), QStringLiteral("国名△"));
        QVERIFY(form.ColumnSort.SortDesc);
        QStringList names = GridColumn(grid, 0);
        QStringList sorted = names;
        std::sort(sorted.begin(), sorted.end(), std::greater<>());
        // Only the top name is compared, so the test depends on which name is greatest in
        // QString's own order and not on how the database arranges the rest.
        QCOMPARE(names.first(), sorted.first());
        ClickTitle(grid, 1);
        QCOMPARE(GridTitle(grid, 0), QStringLiteral("国名"));
        QCOMPARE(GridTitle(grid, 1), QStringLiteral("アルファベット▽"));
        QCOMPARE(GridColumn(grid, 1).first(), QStringLiteral("Afghanistan"));
        form.hide();
    }

    void liquorTitlesDoNotSort()
    {
        TkstllqCodeListForm form;
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        // The click goes to column 1 while the mark stays on column 0 and the codes keep their
        // order.
        ClickTitle(form.plDBGrid1(), 1);
        QCOMPARE(GridTitle(form.plDBGrid1(), 0), QStringLiteral("コード▽"));
        QCOMPARE(GridColumn(form.plDBGrid1(), 0),
            (QStringList { QStringLiteral("001"), QStringLiteral("002"), QStringLiteral("011") }));
        search(form, QStringLiteral("清酒"));
        QCOMPARE(
            GridColumn(form.plDBGrid1(), 0), (QStringList { QStringLiteral("001"), QStringLiteral("002") }));
        form.hide();
    }

    // The port type and the text narrow the list together, so 横浜 with type 1 finds nothing. In the
    // last two rows the code NRT is found from full-width letters but not from lower case: width
    // is evened out for ports, case is not.
    void portTypeFilters_data()
    {
        QTest::addColumn<int>("portType");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("codes");
        QTest::newRow("airports, text of a seaport") << 1 << "横浜" << QStringList {};
        QTest::newRow("airports, text of both") << 1 << "港" << QStringList { "NRT", "HND" };
        QTest::newRow("seaports by kana") << 2 << "ｺｳ" << QStringList { "YOK", "KOB" };
        QTest::newRow("all by code") << 0 << "nrt" << QStringList {};
        QTest::newRow("all by half-width code") << 0 << "ＮＲＴ" << QStringList { "NRT" };
    }
    void portTypeFilters()
    {
        QFETCH(int, portType);
        QFETCH(QString, text);
        QFETCH(QStringList, codes);
        TkstlPortListForm form;
        // Set before show(), which reads the list. The kind column is then checked before any
        // typing, so for type 1 the type filter is proved without help from the text.
        form.PortType = portType;
        form.show();
        for (const QString &kind : GridColumn(form.plDBGrid1(), 4))
            if (portType == 1)
                QCOMPARE(kind, QStringLiteral("空港"));
        search(form, text);
        QStringList shown = GridColumn(form.plDBGrid1(), 0);
        QCOMPARE(shown, codes);
        form.hide();
    }

    // With rows in the list, Esc in the search field leaves these three open and Esc in the grid
    // closes them. The country picker closes from both places, and emptyListCloses() covers the
    // ship picker when nothing is listed.
    void escRulesOfPortShipAndLiquor()
    {
        TkstlPortListForm port;
        TkstlShipListForm ship;
        TkstllqCodeListForm liquor;
        // The list type is spelled out because bare braces holding three different pointer types
        // give the compiler no common type to deduce.
        for (CodePickerForm *form : std::initializer_list<CodePickerForm *> { &port, &ship, &liquor }) {
            form->show();
            QVERIFY(QTest::qWaitForWindowExposed(form));
            QTest::keyClick(edit1(*form), Qt::Key_Escape); // the dialog's own Esc does not close
            // Gives a close that is still pending the chance to happen; without it the window
            // could count as visible merely because the check came too early.
            RunEventLoop();
            QVERIFY(form->isVisible());
            QTest::keyClick(form->plDBGrid1(), Qt::Key_Escape);
            QTRY_VERIFY(!form->isVisible());
        }
        QCOMPARE(port.Port_Code, QString());
        QCOMPARE(ship.Ship_Code, QString());
        QCOMPARE(liquor.lqCode_Code, QString());
    }

    void choicesOfPortShipAndLiquor()
    {
        TkstlPortListForm port;
        port.show();
        search(port, QStringLiteral("成田"));
        QTest::keyClick(port.plDBGrid1(), Qt::Key_Return);
        QTRY_VERIFY(!port.isVisible());
        QCOMPARE(port.Port_Code, QStringLiteral("NRT"));
        QCOMPARE(port.Port_Name, QStringLiteral("成田国際空港"));

        TkstlShipListForm ship;
        ship.show();
        // Hiragana finds the katakana name here, as in the country picker. ShipNameLookup below
        // returns the bare name, without the bracketed code that CountryNameLookup adds.
        search(ship, QStringLiteral("だいやもんど"));
        QTest::keyClick(ship.plDBGrid1(), Qt::Key_Return);
        QTRY_VERIFY(!ship.isVisible());
        QCOMPARE(ship.Ship_Code, QStringLiteral("DP1"));
        QCOMPARE(ship.Ship_Name, QStringLiteral("ダイヤモンド・プリンセス"));
        QCOMPARE(ship.ShipNameLookup(QStringLiteral("DP1")), QStringLiteral("ダイヤモンド・プリンセス"));

        TkstllqCodeListForm liquor;
        liquor.show();
        search(liquor, QStringLiteral("ﾋﾞｰﾙ"));
        QCOMPARE(GridColumn(liquor.plDBGrid1(), 0), QStringList {}); // the name is matched as typed
        search(liquor, QStringLiteral("ビール"));
        QTest::keyClick(liquor.plDBGrid1(), Qt::Key_Return);
        QTRY_VERIFY(!liquor.isVisible());
        QCOMPARE(liquor.lqCode_Code, QStringLiteral("011"));
        QCOMPARE(liquor.lqCode_Name, QStringLiteral("ビール"));
    }

    void statusPickerByDate_data()
    {
        QTest::addColumn<QDate>("today");
        QTest::addColumn<bool>("boxEnabled");
        QTest::addColumn<int>("rows");
        QTest::newRow("the day before the change") << QDate(2023, 3, 31) << false << 19;
        QTest::newRow("the day of the change") << QDate(2023, 4, 1) << true << 6;
    }
    // Before the change date the box is ticked and locked and all 19 codes are listed. From that
    // date it is free and unticked, the list has 6 codes, and ticking it brings back the 19.
    void statusPickerByDate()
    {
        QFETCH(QDate, today);
        QFETCH(bool, boxEnabled);
        QFETCH(int, rows);
        TkstlStatusListForm form;
        // The clock has to be replaced before show(), since the date decides both the list and the
        // state of the box. The lambda keeps its own copy of the date.
        form.setClock([today] { return today; });
        // A height other than the expected one, so that the 680 checked below must come from
        // showing the form and not from what was set here.
        form.resize(form.width(), 400);
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        auto *box = form.findChild<QCheckBox *>(QStringLiteral("OldStatusListCheckBox"));
        QCOMPARE(box->text(), QStringLiteral("R5(2023)/4/1改正より前のコードを表示"));
        QCOMPARE(box->isEnabled(), boxEnabled);
        QCOMPARE(box->isChecked(), !boxEnabled);
        QCOMPARE(form.height(), 680);
        QCOMPARE(form.focusWidget(), static_cast<QWidget *>(form.plDBGrid1()));
        QStringList codes = GridColumn(form.plDBGrid1(), 0);
        QCOMPARE(codes.size(), rows);
        if (boxEnabled) {
            QCOMPARE(codes.join(QLatin1Char(',')), QStringLiteral("11,14,17,91,95,99"));
            // Aimed 5 pixels from the left edge at half height, where the indicator sits, instead
            // of at the centre of a widget that may be much wider than its text.
            QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(5, box->height() / 2));
            QVERIFY(box->isChecked());
            QCOMPARE(form.plDBGrid1()->model()->rowCount(), 19);
        }

        // The note of the current row under the grid, at the idle moment.
        auto *note = form.findChild<QLabel *>(QStringLiteral("NoteLabel"));
        QVERIFY(note->wordWrap());
        // Both data rows list 19 codes by now, so the position of 99 is looked up afresh. In the
        // six-code list it was index 5, which need not hold in the longer one.
        const int row99 = int(GridColumn(form.plDBGrid1(), 0).indexOf(QStringLiteral("99")));
        form.plDBGrid1()->setCurrentIndex(form.plDBGrid1()->model()->index(row99, 1));
        // The note is filled in only when the event loop is idle, so the label would still hold
        // its earlier text without this call.
        RunEventLoop();
        QCOMPARE(note->text(), QStringLiteral("備考欄に在留資格等の記載が必要です"));

        // No Esc anywhere; the choice by double click.
        QTest::keyClick(form.plDBGrid1(), Qt::Key_Escape);
        RunEventLoop();
        QVERIFY(form.isVisible());
        DoubleClickRow(form.plDBGrid1(), row99, 1);
        QTRY_VERIFY(!form.isVisible());
        QCOMPARE(form.Status_Code, QStringLiteral("99"));
        QCOMPARE(form.Status_Name, QStringLiteral("その他"));
        // Neither 21 nor 85 is among the six current codes, so both lookups have to know the older
        // ones. The second is static and needs no form.
        QCOMPARE(form.StatusNameLookup(QStringLiteral("21")), QStringLiteral("芸術"));
        QCOMPARE(TkstlStatusListForm::CheckOldStatusName(QStringLiteral("85")),
            QStringLiteral("永住者の配偶者等"));
    }

    // A list with nothing in it never holds the clerk: "選択", Enter and Esc close it from the
    // search field and the grid alike, with empty results.
    void emptyListCloses_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("選択") << QStringLiteral("button");
        QTest::newRow("Enter in the search field") << QStringLiteral("Enter");
        QTest::newRow("Esc in the search field") << QStringLiteral("Esc field");
        QTest::newRow("Esc in the grid") << QStringLiteral("Esc grid");
    }

    // Esc in the search field closes the ship picker here, unlike in
    // escRulesOfPortShipAndLiquor(), because no row is left to choose. The button and Enter also
    // end as Rejected, so a caller cannot take an empty list for a choice.
    void emptyListCloses()
    {
        QFETCH(QString, how);
        TkstlShipListForm form;
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        search(form, QStringLiteral("該当なし"));
        QCOMPARE(form.plDBGrid1()->model()->rowCount(), 0);
        if (how == QLatin1String("button"))
            CLICK_ON_SCREEN(form.findChild<QPushButton *>(QStringLiteral("Button1")));
        else if (how == QLatin1String("Enter"))
            QTest::keyClick(edit1(form), Qt::Key_Return);
        else if (how == QLatin1String("Esc field"))
            QTest::keyClick(edit1(form), Qt::Key_Escape);
        else
            QTest::keyClick(form.plDBGrid1(), Qt::Key_Escape);
        QTRY_VERIFY(!form.isVisible());
        QCOMPARE(form.result(), int(QDialog::Rejected));
        QCOMPARE(form.Ship_Code, QString());
        QCOMPARE(form.Ship_Name, QString());
    }

    void searchErrorIsShownAndTheWindowStays()
    {
        TkstlPortListForm form;
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        QSqlDatabase db = QSqlDatabase::database(QStringLiteral("kstlIBDb1"), false);
        // Copies of a QSqlDatabase share one connection, so closing it through this handle cuts
        // off the picker too. The same handle later shows that the connection is open again.
        db.close(); // the search does not reopen the connection
        ScriptedMessageAnswers answers;
        TypeText(edit1(form), QStringLiteral("成田"));
        RunEventLoop();
        RunEventLoop();
        // Two characters were typed, yet only one message may appear.
        QCOMPARE(answers.texts().size(), 1);
        QVERIFY(answers.texts().first().startsWith(QStringLiteral("データベースエラー")));
        QVERIFY(form.isVisible());
        // The next showing probes and reopens it.
        form.hide();
        form.show();
        QVERIFY(db.isOpen());
        QCOMPARE(form.plDBGrid1()->model()->rowCount(), 4);
        form.hide();
    }
};

// The .moc include below is needed because a Q_OBJECT class defined in a .cpp file has its
// meta-object code compiled in from there.
KESTREL_TEST(TestCodePickers)
#include "TestCodePickers.moc"
