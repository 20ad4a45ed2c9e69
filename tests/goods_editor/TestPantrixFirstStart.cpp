/*
 * Drives the goods editor's real windows in an empty home, from the first start to stored rows and
 * a restart. start() builds the forms on settings and database objects that the test owns, and the
 * helpers above the class click and fill the fields as a user would. What the program says is read
 * from ScriptedMessageAnswers; what it keeps is read from the ini file or over a separate database
 * connection. A restart is played by letting one set of objects leave its scope and building a
 * second set in the same home.
 */
#include "testsupport/FreshHome.h"
#include "testsupport/PickerTestSupport.h"
#include "testsupport/TestRegistry.h"

#include "goods_editor/GoodsListModel.h"
#include "goods_editor/PantrixApplication.h"
#include "goods_editor/PantrixDatabase.h"
#include "goods_editor/PantrixForms.h"
#include "goods_editor/PantrixSettings.h"
#include "goods_editor/TPtrxMainForm.h"
#include "goods_editor/TptrxProForm.h"
#include "shared/AppDataFolder.h"
#include "shared/AppMessageDlg.h"
#include "shared/FirebirdEnv.h"
#include "shared/IniFile.h"
#include "shared/LayoutSettings.h"
#include "shared/ScriptedMessageAnswers.h"
#include "shared/TNumberEdit.h"
#include "shared/TplDBGrid.h"

#include <QComboBox>
#include <QFile>
#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlQuery>
#include <QTest>
#include <memory>

namespace {

// Says that the database files were missing and have been newly made. Spelled out here, so a
// change of wording in the program fails the tests.
const QString kMadeText = QStringLiteral("データベースファイルがなかったため、新しく作成しました。");

// Searches by class and object name together, so a control of the right name but another class
// counts as missing too. The warning tells which one it was, as the null result cannot.
template <class W> W *firstStartControl(QWidget *window, const char *name)
{
    W *found = window->findChild<W *>(QString::fromLatin1(name));
    if (!found)
        qWarning("no control %s", name);
    return found;
}

// Clicks the control where it shows on screen: the click goes to whatever the window has at that
// point, so a control hidden behind another one is not reached.
bool clickWhereShown(QWidget *control)
{
    // childAt() expects window coordinates, so the centre is mapped to the top-level window here
    // and back into the widget that was hit for the click.
    QWidget *window = control->window();
    const QPoint centre = control->mapTo(window, control->rect().center());
    QWidget *hit = window->childAt(centre);
    // childAt() gives the deepest widget at the point, which may be a part inside the control, so
    // descendants count as the control. With no child there it gives null, which fails both tests
    // and is reported as "nothing".
    if (hit != control && !control->isAncestorOf(hit)) {
        qWarning("%s is covered by %s", qPrintable(control->objectName()),
            hit ? qPrintable(hit->metaObject()->className()) : "nothing");
        return false;
    }
    QTest::mouseClick(hit, Qt::LeftButton, {}, hit->mapFrom(window, centre));
    return true;
}

// The made-files message names every file it made, in its folder.
QString madeMessage(const QString &folder, const QStringList &files)
{
    QStringList paths;
    // Joined without a separator, so the folder must end in a slash: "/h/db/" and "kstl.gdb" give
    // the line "/h/db/kstl.gdb".
    for (const QString &file : files)
        paths << folder + file;
    return kMadeText + QStringLiteral("\r\n") + paths.join(QStringLiteral("\r\n"));
}

// One goods row through the entry fields, with a new in-store code.
bool registerThroughFields(TPtrxMainForm *main, const QString &name)
{
    // The new code has to be accepted, shown by "OK" in JanLabel, before the other fields are
    // filled.
    if (!clickWhereShown(firstStartControl<QPushButton>(main, "Button1")))
        return false;
    if (firstStartControl<QLabel>(main, "JanLabel")->text() != QLatin1String("OK"))
        return false;
    auto *goodsName = firstStartControl<QLineEdit>(main, "GoodsNameLEdit");
    goodsName->setFocus();
    goodsName->insert(name);
    firstStartControl<TNumberEdit>(main, "Price2NEdit")->setValue(1500);
    // True says only that the click reached the button. Whether a row came of it is for the caller
    // to check, through the row count or storedNames().
    return clickWhereShown(firstStartControl<QPushButton>(main, "AddButton"));
}

} // namespace

// Pantrix on an account where nothing was made beforehand: no settings, no database files, no layouts.
class TestPantrixFirstStart : public QObject {
    Q_OBJECT

    std::unique_ptr<FreshHome> m_home;

    // Ends in a slash because madeMessage() and storedNames() append file names to it directly.
    QString defaultFolder() const { return DefaultDatabaseFolder() + QLatin1Char('/'); }

    // Callers declare settings and database before the returned forms, so the forms are destroyed
    // first.
    static std::unique_ptr<PantrixForms> start(PantrixSettings &settings, PantrixDatabase &database)
    {
        auto forms = std::make_unique<PantrixForms>(settings, database);
        TPtrxMainForm *main = forms->PtrxMainForm();
        main->resize(1000, 700);
        main->show();
        // QVERIFY returns without a value and cannot stand in a function that returns one, so a
        // window that stays inactive only leaves a warning.
        if (!QTest::qWaitForWindowActive(main))
            qWarning("main window not active");
        return forms;
    }

    // Reads the goods file through a connection of its own, so only rows the program has committed
    // are seen. A file that cannot be opened gives an empty list, which then fails the comparison
    // in the caller.
    static QStringList storedNames(const QString &folder)
    {
        QStringList names;
        {
            // The inner braces destroy this handle and the query before removeDatabase(), which Qt
            // requires; otherwise it warns that the connection is still in use.
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QIBASE"), QStringLiteral("check"));
            db.setDatabaseName(folder + PantrixDatabase::kGoodsFile);
            db.setUserName(QStringLiteral("SYSDBA"));
            db.setConnectOptions(QStringLiteral("ISC_DPB_LC_CTYPE=UTF8"));
            if (db.open()) {
                QSqlQuery query(db);
                query.exec(QStringLiteral(
                    "SELECT GOODS_NAME, TAX_1, TAXFREE_GOODS_TYPE, TAXFREE_LQINDIVIDUAL FROM GOODS_TABLE "
                    "ORDER BY SER"));
                // Each row becomes one string such as "手ぬぐい|0|1|0". The three codes are trimmed
                // because fixed-width CHAR columns come back padded with blanks.
                while (query.next())
                    names << QStringList { query.value(0).toString(),
                        TrimCharPadding(query.value(1).toString()),
                        TrimCharPadding(query.value(2).toString()),
                        TrimCharPadding(query.value(3).toString()) }
                                 .join(QLatin1Char('|'));
            }
            db.close();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("check"));
        return names;
    }

private slots:
    void initTestCase()
    {
        // Has to come before the first embedded connection of the class, hence here and not in a
        // test.
        PrepareEmbeddedFirebirdEnv();
        SetLayoutProfile(PantrixLayoutProfile());
        SetPantrixMessageCaptions();
    }
    void cleanupTestCase()
    {
        // The captions are set through free functions and would outlast this class, so they are
        // put back.
        SetMessageCaptionPrefix(QStringLiteral("Kestrel - "));
        SetCustomMessageWord(QString());
    }
    // Qt Test calls init() before and cleanup() after each test, also after a failed one, so no
    // test finds the files or settings of another.
    void init() { m_home = std::make_unique<FreshHome>(); }
    void cleanup() { m_home.reset(); }

    void firstStartMakesFilesFillsListsAndRegisters()
    {
        // Declared outside the inner scope because it must catch the messages of both starts.
        ScriptedMessageAnswers answers;
        {
            PantrixSettings settings;
            PantrixDatabase database;
            const auto forms = start(settings, database);
            QCOMPARE(answers.texts(),
                QStringList { madeMessage(
                    defaultFolder(), { QStringLiteral("kstl.gdb"), QStringLiteral("qn_goods.gdb") }) });
            QCOMPARE(answers.shown().at(0).caption, QStringLiteral("Pantrix for Kestrel - 情報"));
            TPtrxMainForm *main = forms->PtrxMainForm();
            // Waits for the first list to fill; the two comparisons after it expect the other
            // lists to be ready by then.
            QTRY_COMPARE(firstStartControl<QComboBox>(main, "TaxPerComboBox")->count(), 2);
            QCOMPARE(firstStartControl<QComboBox>(main, "GoodsTypeComboBox")->count(), 2);
            QCOMPARE(firstStartControl<QComboBox>(main, "Taxfree_lqIndividualComboBox")->count(), 2);
            QVERIFY(registerThroughFields(main, QStringLiteral("手ぬぐい")));
            // Still the one message about the made files: registering went through without
            // another.
            QCOMPARE(answers.texts().size(), 1);
            QTRY_COMPARE(main->goodsList()->rowCount(), 1);
            // Must be set before close(), which asks its question while it runs.
            answers.setNextAnswer(MsgButton::No); // no backup on closing
            main->close();
        }
        // The three codes are those stored for choices that nobody touched in the form.
        QCOMPARE(storedNames(defaultFolder()), QStringList { QStringLiteral("手ぬぐい|0|1|0") });

        // Told once: the next start finds its files.
        answers.clear();
        PantrixSettings settings;
        PantrixDatabase database;
        const auto forms = start(settings, database);
        QTRY_COMPARE(forms->PtrxMainForm()->goodsList()->rowCount(), 1);
        QCOMPARE(answers.texts(), QStringList());
    }

    // Kestrel made its local file already: only the goods file is new.
    void onlyTheMissingFileIsMade()
    {
        QVERIFY(QDir().mkpath(defaultFolder()));
        ScriptedMessageAnswers answers;
        {
            PantrixSettings settings;
            PantrixDatabase first;
            // Connecting without any window makes both files; the scope then ends, and with it the
            // database object, before the goods file is deleted.
            first.connectAll(settings.read());
        }
        // remove() fails on a missing file, so this also proves that the first connect had made
        // it.
        QVERIFY(QFile::remove(defaultFolder() + PantrixDatabase::kGoodsFile));
        answers.clear();
        PantrixSettings settings;
        PantrixDatabase database;
        const auto forms = start(settings, database);
        QCOMPARE(answers.texts(),
            QStringList { madeMessage(defaultFolder(), { QStringLiteral("qn_goods.gdb") }) });
        QVERIFY(QFileInfo::exists(defaultFolder() + QStringLiteral("kstl.gdb")));
    }

    // One session without a restart: the forms that started without a database must become fully
    // usable once the folder is corrected.
    void failedThenFixedConnectFillsTheLists()
    {
        // A configured folder that is missing is not made: the connect fails.
        const QString missing = m_home->path() + QStringLiteral("/unmounted/db/");
        {
            // Written and saved before start(), so that the forms already meet this folder when
            // they connect.
            IniFile ini(PantrixSettings::defaultPath());
            ini.writeString(QStringLiteral("DB"), QStringLiteral("LocalDBName"), missing);
            ini.save();
        }
        ScriptedMessageAnswers answers;
        PantrixSettings settings;
        PantrixDatabase database;
        const auto forms = start(settings, database);
        QVERIFY(!QFileInfo::exists(missing));
        QTRY_COMPARE(answers.texts().size(), 2);
        // Only the opening line is fixed; the text after the line break is left open. The second
        // message says that the database has stopped and the administrator should be told.
        QVERIFY2(answers.texts().at(0).startsWith(QStringLiteral("データベースに接続できません。\r\n")),
            qPrintable(answers.texts().at(0)));
        QCOMPARE(answers.texts().at(1),
            QStringLiteral("データベースが停止しています。システム管理者へ連絡してください"));
        TPtrxMainForm *main = forms->PtrxMainForm();
        QCOMPARE(firstStartControl<QComboBox>(main, "TaxPerComboBox")->count(), 0);

        // Registering now is refused in words, before any statement runs.
        answers.clear();
        QVERIFY(clickWhereShown(firstStartControl<QPushButton>(main, "AddButton")));
        // The refusal shows exactly the text of emptyEntryList(), which names the tax rate list as
        // not loaded.
        QCOMPARE(answers.texts(), QStringList { main->emptyEntryList() });
        QVERIFY(answers.texts().at(0).contains(QStringLiteral("「税率」の一覧が読み込まれていません。")));

        // The clerk mends the folder and connects from the settings window.
        TptrxProForm *pro = forms->ptrxProForm();
        pro->show();
        QVERIFY(QTest::qWaitForWindowExposed(pro));
        firstStartControl<QLineEdit>(pro, "Local_DB_Name_Edit")->setText(defaultFolder());
        answers.clear();
        // The lookup starts at pro, so this is the Button1 of the settings window and not the one
        // that registerThroughFields() clicks.
        QVERIFY(clickWhereShown(firstStartControl<QPushButton>(pro, "Button1")));
        // The order matters: first the files that were made, then the success message.
        QCOMPARE(answers.texts(),
            (QStringList {
                madeMessage(defaultFolder(), { QStringLiteral("kstl.gdb"), QStringLiteral("qn_goods.gdb") }),
                QStringLiteral("データベースに接続できました。") }));
        QCOMPARE(answers.shown().at(1).caption, QStringLiteral("Pantrix for Kestrel - メッセージ"));
        pro->hide();
        // Compared without waiting: the lists must be filled by the time the click returns.
        QCOMPARE(firstStartControl<QComboBox>(main, "TaxPerComboBox")->count(), 2);
        QCOMPARE(firstStartControl<QComboBox>(main, "GoodsTypeComboBox")->currentText(),
            QStringLiteral("一般物品"));
        QCOMPARE(firstStartControl<QComboBox>(main, "Taxfree_lqIndividualComboBox")->currentText(),
            QStringLiteral("適用なし"));
        QVERIFY(main->emptyEntryList().isEmpty());

        answers.clear();
        // The settings window had the activation, and registerThroughFields() sets the focus to a
        // field of the main window.
        main->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(main));
        QVERIFY(registerThroughFields(main, QStringLiteral("風呂敷")));
        QCOMPARE(answers.texts(), QStringList());
        QTRY_COMPARE(main->goodsList()->rowCount(), 1);
        answers.setNextAnswer(MsgButton::No);
        main->close();
        // The forms are still alive here, so the row must have been committed to be visible to the
        // second connection.
        QCOMPARE(storedNames(defaultFolder()), QStringList { QStringLiteral("風呂敷|0|1|0") });
    }

    void listLayoutKeptAcrossRestart()
    {
        ScriptedMessageAnswers answers;
        {
            PantrixSettings settings;
            PantrixDatabase database;
            const auto forms = start(settings, database);
            TPtrxMainForm *main = forms->PtrxMainForm();
            // 甲 is registered first, so 乙 gets the higher code; the row order checked after the
            // restart rests on this.
            for (const QString &name : { QStringLiteral("甲"), QStringLiteral("乙") })
                QVERIFY(registerThroughFields(main, name));
            QTRY_COMPARE(main->goodsList()->rowCount(), 2);
            TplDBGrid *grid = main->plDBGrid1();
            grid->horizontalHeader()->resizeSection(3, 333);
            ClickTitle(grid, 1); // the JAN column is the sort column: descending
            // The triangle △ goes with descending order here and ▽ with ascending, as the rows
            // compared further down show.
            QTRY_COMPARE(GridTitle(grid, 1), QStringLiteral("JANコード△"));
            answers.setNextAnswer(MsgButton::No);
            main->close();
        }
        // Opened after the scope above has ended, so it reads what the closed session left on
        // disk.
        const IniFile grids(AppDataFolder() + QStringLiteral("/deVudu/Pantrix2.ini"));
        QCOMPARE(grids.readString(QStringLiteral("WINDOWS"), QStringLiteral("Grid1_ColumnWidth3")),
            QStringLiteral("333"));
        QCOMPARE(grids.readString(QStringLiteral("WINDOWS"), QStringLiteral("Grid1_SortIndex")),
            QStringLiteral("1"));
        QCOMPARE(grids.readString(QStringLiteral("WINDOWS"), QStringLiteral("Grid1_SortDesc")),
            QStringLiteral("1"));

        PantrixSettings settings;
        PantrixDatabase database;
        const auto forms = start(settings, database);
        TPtrxMainForm *main = forms->PtrxMainForm();
        TplDBGrid *grid = main->plDBGrid1();
        QTRY_COMPARE(main->goodsList()->rowCount(), 2);
        QCOMPARE(grid->columnWidth(3), 333);
        // Restoring the widths must not bring the hidden first column back into view.
        QVERIFY(grid->isColumnHidden(0));
        // Index, direction, title mark and row order are checked one by one, because the mark
        // could be right while the rows are not sorted, or the other way round.
        QCOMPARE(main->ColumnSort.Index, 1);
        QVERIFY(main->ColumnSort.SortDesc);
        QCOMPARE(GridTitle(grid, 1), QStringLiteral("JANコード△"));
        // Highest in-store code first.
        QCOMPARE(GridColumn(grid, 3), (QStringList { QStringLiteral("乙"), QStringLiteral("甲") }));
        // The next click goes on from the kept state.
        ClickTitle(grid, 1);
        // Descending turns to ascending. Had the direction been lost, this click would give △
        // again, as the first click did in the earlier session.
        QTRY_COMPARE(GridTitle(grid, 1), QStringLiteral("JANコード▽"));
        QTRY_COMPARE(GridColumn(grid, 3), (QStringList { QStringLiteral("甲"), QStringLiteral("乙") }));
        answers.setNextAnswer(MsgButton::No);
        main->close();
    }
};

KESTREL_TEST(TestPantrixFirstStart)
#include "TestPantrixFirstStart.moc"
