/*
 * Runs the goods button pages of the sales form against two temporary databases: pages and buttons
 * are read from page_table and button_table, clicked to fill the goods line being entered, and
 * edited through two popup menus. A test calls open() to build the databases, connect the form and
 * make an entry line active, then acts through the menu helpers and compares the widgets with rows
 * read back by SQL. Dialogs and browse mode are replaced through hooks, and message boxes are
 * answered by a script.
 */
#include "testsupport/MainPcSettings.h"
#include "testsupport/TestDatabase.h"
#include "testsupport/TestRegistry.h"

#include "FakeWorker.h"
#include "core/KestrelDatabase.h"
#include "core/KestrelSettings.h"
#include "sales_desk/GoodsButtonsWiring.h"
#include "sales_desk/GoodsLinesPanel.h"
#include "sales_desk/TKstlGoodsFrame.h"
#include "sales_desk/TkstlButton.h"
#include "sales_desk/TkstlMainForm.h"
#include "shared/AppDataFolder.h"
#include "shared/ColorMath.h"
#include "shared/ScriptedMessageAnswers.h"
#include "shared/TNumberEdit.h"

#include <QAction>
#include <QColorDialog>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QMenu>
#include <QRadioButton>
#include <QSplitter>
#include <QSqlQuery>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>

namespace {

// Two pages: a JAN button, a department button and an additive one on the first, a red one on the second.
const QString kPages = QStringLiteral(
    "INSERT INTO page_table VALUES (0, 'お茶');"
    "INSERT INTO page_table VALUES (1, '雑貨');"
    "INSERT INTO button_table VALUES (0, '緑茶', 0, ' 4901234567894 ', '2', '1', NULL);"
    "INSERT INTO button_table VALUES (0, '茶葉' || ASCII_CHAR(13) || ASCII_CHAR(10) || '量り売り', 1, "
    "'490123456789', '1', '0', 16777215);"
    "INSERT INTO button_table VALUES (0, '大', 2, '', 'n', 'n', 16777215);"
    "INSERT INTO button_table VALUES (1, '扇子', 0, '', '1', '0', 255)");

} // namespace

// init() gives each test new settings and a new message script. The form is left to open(), so
// that a test can prepare files or rows beforehand.
class TestGoodsButtonsWiring : public QObject {
    Q_OBJECT

    KestrelSettings *m_settings = nullptr;
    // Declared before the databases and the form, so it is destroyed after them.
    std::unique_ptr<ScriptedMessageAnswers> m_messages;
    std::unique_ptr<TestDatabase> m_kstl;
    std::unique_ptr<TestDatabase> m_goods;
    std::unique_ptr<TkstlMainForm> m_form;

    // The rows go into kstl.gdb only. The steps depend on each other: databases, connection,
    // pages, then the entry line.
    void open(const QString &rows = kPages)
    {
        m_kstl = std::make_unique<TestDatabase>(QStringLiteral("kstl.gdb"), rows);
        QVERIFY2(m_kstl->isValid(), qPrintable(m_kstl->error()));
        // Placed in the folder of kstl.gdb, because MainPcSettings() is given that single folder.
        m_goods = std::make_unique<TestDatabase>(QStringLiteral("qn_goods.gdb"), QString(), m_kstl->folder());
        QVERIFY2(m_goods->isValid(), qPrintable(m_goods->error()));
        // The code stored with button 0 of page 0 has a space on both sides and this JAN_CODE has
        // none, so a match depends on trimming.
        QVERIFY(m_goods->insert(QStringLiteral("GOODS_TABLE"),
            { { "SER", 1 }, { "JAN_CODE", "4901234567894" }, { "GOODS_CODE", "A-1" },
                { "GOODS_NAME", "緑茶" }, { "PRICE2", 1200 }, { "TAX_1", "1" }, { "GOODS_UNIT_NAME", "本" },
                { "TAXFREE_GOODS_TYPE", "2" }, { "TAXFREE_LQINDIVIDUAL", "0" } }));
        m_form = std::make_unique<TkstlMainForm>(m_settings);
        // Both worker factories hand out fakes, set before the form connects and is shown.
        m_form->workerThreads().setSenderFactory([] { return FakeWorker::started(); });
        m_form->workerThreads().setCopyFactory([] { return FakeWorker::started(); });
        const DatabaseConnectionSettings settings = MainPcSettings(m_kstl->folder());
        QVERIFY(m_form->database().connectAll(settings, false).connected);
        m_form->resize(1366, 740);
        m_form->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_form.get()));
        // Reads the page tables, so it must follow connectAll().
        m_form->ResetMainFormButton();
        // Creates the line that entry() returns; last() needs a list that is not empty. The click
        // after it makes the line active, and goods buttons fill the active line.
        m_form->goodsLinesPanel()->GoodsLineSet(nullptr, false);
        entry()->goodsPanelClick();
    }

    GoodsButtonsWiring &wiring() const { return m_form->goodsButtons(); }
    QTabWidget *pages() const { return wiring().PageControl2(); }
    TKstlGoodsFrame *entry() const { return m_form->goodsLinesPanel()->goodsFrameList().last(); }
    // value() yields a null pointer for an index out of range, where at() would assert.
    TkstlButton *button(int page, int index) const { return wiring().pageButtons(page).value(index); }
    // Finds a menu entry by its exact text. The warning names a missing one, since the caller only
    // sees null.
    QAction *action(QMenu *menu, const QString &text) const
    {
        for (QAction *item : menu->actions())
            if (item->text() == text)
                return item;
        qWarning("no menu item %s", qPrintable(text));
        return nullptr;
    }
    // The button menu as a right click on the button opens it, then the command.
    void buttonCommand(TkstlButton *target, const QString &text)
    {
        // Opening tells the wiring which button is meant and sets which entries are enabled, so it
        // has to come before the entry is looked up.
        wiring().buttonMenuOpening(target);
        QAction *item = action(wiring().setButtonPopupMenu(), text);
        // QVERIFY returns from this helper on failure, so a missing or disabled entry is not
        // triggered.
        QVERIFY(item && item->isEnabled());
        item->trigger();
    }
    // The page menu over the tab of page `index`.
    void pageCommand(int index, const QString &text)
    {
        // The menu takes a global point, so the centre of the tab is mapped from tab bar
        // coordinates. The tab under that point decides the page.
        QTabBar *bar = pages()->tabBar();
        wiring().pageMenuOpening(bar->mapToGlobal(bar->tabRect(index).center()));
        // Makes sure the point was resolved to the wanted tab before a command changes or deletes
        // a page.
        QCOMPARE(m_form->Click_PageIndex(), index);
        QAction *item = action(wiring().PageControlPopupMenu(), text);
        QVERIFY(item && item->isEnabled());
        item->trigger();
    }
    // Asks the database and not the form, so it shows what was really saved. Each row becomes
    // index:caption, such as 0:お茶.
    QStringList storedPages() const
    {
        QStringList list;
        QSqlQuery query(m_kstl->connection());
        query.exec(QStringLiteral("SELECT page_index, page_caption FROM page_table ORDER BY page_index"));
        while (query.next())
            list.append(query.value(0).toString() + u':' + query.value(1).toString());
        return list;
    }
    // The two question marks are bound in order, page then index. A NULL and an empty caption both
    // compare equal to QString().
    QString storedCaption(int page, int index) const
    {
        return m_kstl
            ->value(QStringLiteral("SELECT button_caption FROM button_table WHERE button_page_ser = ? AND "
                                   "button_index = ?"),
                { page, index })
            .toString();
    }
    void showGoodsTab()
    {
        // Tab 3 holds the goods button pages, which get their size only once it is shown;
        // processEvents() lets the pending layout run.
        m_form->findChild<QTabWidget *>(QStringLiteral("PageControl1"))->setCurrentIndex(3);
        QCoreApplication::processEvents();
    }

private slots:
    void init()
    {
        m_settings = KestrelSettings::createTempInstance();
        m_settings->setDbMode(DbMode::MainPc);
        m_messages = std::make_unique<ScriptedMessageAnswers>();
    }
    void cleanup()
    {
        // The form goes first because it uses both databases, and qn_goods.gdb goes before the
        // database whose folder it shares.
        m_form.reset();
        m_goods.reset();
        m_kstl.reset();
        // An unexpected message fails the test here. A test that expects one must therefore
        // compare it and then clear() the list.
        QVERIFY2(m_messages->texts().isEmpty(), qPrintable(m_messages->texts().join(u'|')));
        m_messages.reset();
    }

    void pagesAreBuiltFromTheTables()
    {
        open();
        QCOMPARE(pages()->count(), 2);
        QCOMPARE(pages()->tabPosition(), QTabWidget::South);
        // The number of the last page name given out, not the count of pages: pages 0 and 1 leave
        // it at 1.
        QCOMPARE(m_form->P2PageCount, 1);
        QCOMPARE(pages()->widget(1)->objectName(), QStringLiteral("PC2TabSheet1"));
        QCOMPARE(pages()->tabText(0), QStringLiteral("お茶"));
        QVERIFY(pages()->widget(1)->findChild<QWidget *>(QStringLiteral("GridPanel1")));
        // A page has its full 40 buttons, although the table holds a single row for page 1.
        QCOMPARE(wiring().pageButtons(1).size(), 40);
        QCOMPARE(button(1, 39)->objectName(), QStringLiteral("PC1Button39"));
        QCOMPARE(button(0, 0)->Code(), QStringLiteral(" 4901234567894 "));
        // This button's colour is NULL in the table, which gives white.
        QCOMPARE(button(0, 0)->BackColor(), QColor(Qt::white));
        QCOMPARE(button(0, 0)->HoverColor(), QColor(0xEE, 0xEE, 0xEE));
        QCOMPARE(button(0, 1)->text(), QStringLiteral("茶葉\r\n量り売り"));
        QCOMPARE(button(0, 2)->GoodsType(), TkstlGoodsType::gtNone);
        // The stored number has red in its lowest byte, so 255 is pure red and 16777215 is white.
        QCOMPARE(button(1, 0)->BackColor(), QColor(Qt::red));
        // The text colour follows from the background: grey on red here, white on black in
        // dialogsAndColour().
        QCOMPARE(button(1, 0)->ForeColor(), QColor(0x80, 0x80, 0x80));
        QVERIFY(button(1, 0)->Flat());
        QVERIFY(!button(1, 1)->Flat()); // no row: the default look
        // The ten columns and four rows divide the page evenly.
        showGoodsTab();
        pages()->setCurrentIndex(1);
        QTRY_VERIFY(button(1, 0)->width() > 0);
        // The index runs along the row first: 9 is the last button of the first row and 30 the
        // first of the fourth. One pixel of difference is allowed for rounding.
        QVERIFY(qAbs(button(1, 9)->width() - button(1, 0)->width()) <= 1);
        QVERIFY(qAbs(button(1, 30)->height() - button(1, 0)->height()) <= 1);
        QVERIFY(qAbs(button(1, 9)->geometry().right() - button(1, 0)->parentWidget()->width()) < 6);
        // A second connect rebuilds the pages with new names.
        m_form->ResetMainFormButton();
        QCOMPARE(pages()->count(), 2);
        // Numbering starts again at 0; going on from the last name would have given PC2TabSheet2.
        QCOMPARE(pages()->widget(0)->objectName(), QStringLiteral("PC2TabSheet0"));
    }

    void janButtonPutsItsGoodsOnTheActiveLine()
    {
        open();
        showGoodsTab();
        QTest::mouseClick(button(0, 0), Qt::LeftButton);
        QCOMPARE(entry()->janCodeEdit->text(), QStringLiteral("4901234567894"));
        // Name and article number come from the goods database; the button's own caption is just
        // 緑茶.
        QCOMPARE(entry()->goodsNameEdit->text(), QStringLiteral("A-1 緑茶"));
        QVERIFY(entry()->goodsType2RB->isChecked());
        QCOMPARE(entry()->priceNEdit->AsInt64(), 1200);
    }

    void departmentAndAdditiveButtons()
    {
        open();
        showGoodsTab();
        // Values that the department button has to empty or overwrite.
        entry()->janCodeEdit->setText(QStringLiteral("123"));
        entry()->priceNEdit->setAsInteger(500);
        entry()->reduced2RB->setChecked(true);
        // A 12-character code fills the line as a department; the two lines are joined.
        QTest::mouseClick(button(0, 1), Qt::LeftButton);
        QCOMPARE(entry()->janCodeEdit->text(), QString());
        QCOMPARE(entry()->goodsNameEdit->text(), QStringLiteral("茶葉量り売り"));
        QCOMPARE(entry()->priceNEdit->AsInt64(), 0);
        // The button's type 1 and reduced 0 select the first radio button of each group, replacing
        // the reduced2RB set above.
        QVERIFY(entry()->goodsType1RB->isChecked());
        QVERIFY(entry()->reduced1RB->isChecked());
        // Focus can be checked only when the application has a focused window; on a headless run
        // without one, the second condition lets the check pass.
        QTRY_VERIFY(entry()->numberNEdit->hasFocus() || !QApplication::focusWindow());
        // Additive twice after a typed name: one space and the caption each time, the types stay.
        entry()->goodsNameEdit->setText(QStringLiteral("ほうじ茶"));
        entry()->goodsType2RB->setChecked(true);
        entry()->reduced2RB->setChecked(true);
        // Both type columns of this button hold 'n', which is why the radio buttons do not move.
        QTest::mouseClick(button(0, 2), Qt::LeftButton);
        QTest::mouseClick(button(0, 2), Qt::LeftButton);
        QCOMPARE(entry()->goodsNameEdit->text(), QStringLiteral("ほうじ茶 大 大"));
        QVERIFY(entry()->goodsType2RB->isChecked());
        QVERIFY(entry()->reduced2RB->isChecked());
    }

    void insertDeleteAndClearAreSaved()
    {
        open();
        // Inserting at 1 pushes the later buttons up by one: 茶葉 goes from 1 to 2 and 大 from 2 to
        // 3.
        buttonCommand(button(0, 1), QStringLiteral("挿入"));
        QCOMPARE(button(0, 2)->text(), QStringLiteral("茶葉\r\n量り売り"));
        QCOMPARE(button(0, 1)->text(), QString());
        QCOMPARE(button(0, 1)->GoodsType(), TkstlGoodsType::gtNone);
        QCOMPARE(storedCaption(0, 3), QStringLiteral("大"));
        // A save writes the blank buttons too: 2 pages × 40 = 80 rows, where the test began with
        // four.
        QCOMPARE(m_kstl->value(QStringLiteral("SELECT COUNT(*) FROM button_table")).toInt(), 80);
        // Deleting 0 pulls the rest down: the blank that the insertion left at 1 lands at 0, and
        // 茶葉 goes from 2 to 1.
        buttonCommand(button(0, 0), QStringLiteral("削除"));
        QCOMPARE(storedCaption(0, 0), QString());
        QCOMPARE(storedCaption(0, 1), QStringLiteral("茶葉\r\n量り売り"));
        buttonCommand(button(1, 0), QStringLiteral("内容クリア"));
        QCOMPARE(storedCaption(1, 0), QString());
        // Clearing empties the caption but keeps the colour, still the 255 of the inserted row.
        QCOMPARE(m_kstl
                     ->value(QStringLiteral("SELECT button_color FROM button_table WHERE button_page_ser = 1 "
                                            "AND button_index = 0"))
                     .toInt(),
            255);
        // The custom colours file is written along with the buttons.
        QVERIFY(QFile::exists(KestrelDataFolder() + QStringLiteral("/Kestrel.btn")));
    }

    // Another PC saved the pages after this one read them: this PC's edit is refused with a
    // message, nothing of the other PC's is lost, and the pages shown are read again.
    void editAfterAnotherPcSavedIsRefusedAndReloads()
    {
        open();
        // Changed straight in the table, so the form still holds 雑貨 for page 1 and its copy is out
        // of date.
        QVERIFY(
            m_kstl->exec(QStringLiteral("UPDATE page_table SET page_caption = '他PC' WHERE page_index = 1")));
        // Refused as a whole: the new page is afterwards in neither the table nor the tabs.
        pageCommand(0, QStringLiteral("ページ追加"));
        QCOMPARE(m_messages->texts().size(), 1);
        QVERIFY2(m_messages->texts().constLast().contains(QStringLiteral("他のPCで変更")),
            qPrintable(m_messages->texts().constLast()));
        QCOMPARE(storedPages(), QStringList({ "0:お茶", "1:他PC" }));
        QCOMPARE(pages()->count(), 2);
        QCOMPARE(pages()->tabText(1), QStringLiteral("他PC"));
        // Read again, the next edit goes through.
        pageCommand(0, QStringLiteral("ページ追加"));
        QCOMPARE(storedPages(), QStringList({ "0:お茶", "1:他PC", "2:New" }));
        // Still the one message from before, so the second edit raised none.
        QCOMPARE(m_messages->texts().size(), 1);
        m_messages->clear();
    }

    void pageMenu()
    {
        open();
        // Forty buttons go with a page: it asks first, and No keeps it.
        m_messages->setNextAnswer(MsgButton::No);
        pageCommand(0, QStringLiteral("ページ削除"));
        QCOMPARE(m_messages->texts().size(), 1);
        QVERIFY2(m_messages->texts().constLast().contains(QStringLiteral("削除しますか")),
            qPrintable(m_messages->texts().constLast()));
        QCOMPARE(storedPages().size(), 2);
        QCOMPARE(pages()->count(), 2);
        // The answer must be set before the command, because the question is asked and answered
        // inside trigger().
        m_messages->setNextAnswer(MsgButton::Yes);
        pageCommand(0, QStringLiteral("ページ削除"));
        QCOMPARE(m_messages->texts().size(), 2);
        m_messages->clear();
        // The remaining page moves from index 1 to 0 in the table, in step with its tab.
        QCOMPARE(storedPages(), QStringList({ "0:雑貨" }));
        // With one page left the delete is disabled.
        wiring().pageMenuOpening(pages()->tabBar()->mapToGlobal(pages()->tabBar()->tabRect(0).center()));
        QVERIFY(!action(wiring().PageControlPopupMenu(), QStringLiteral("ページ削除"))->isEnabled());
        pageCommand(0, QStringLiteral("ページ追加"));
        pageCommand(0, QStringLiteral("ページ追加"));
        // Names are not reused after a deletion: 0 and 1 came from the tables, so the two
        // additions take 2 and 3. The newest page stands last even though the menu was opened over
        // page 0.
        QCOMPARE(pages()->widget(2)->objectName(), QStringLiteral("PC2TabSheet3"));
        QCOMPARE(storedPages(), QStringList({ "0:雑貨", "1:New", "2:New" }));
        // A page added from the menu answers clicks at once.
        QVERIFY(button(2, 0)->Flat());
        // An added page is saved at once with its full set of blank buttons.
        QCOMPARE(m_kstl->value(QStringLiteral("SELECT COUNT(*) FROM button_table WHERE button_page_ser = 2"))
                     .toInt(),
            40);
        pageCommand(0, QStringLiteral("ページを前へ移動")); // first stays first
        QCOMPARE(storedPages(), QStringList({ "0:雑貨", "1:New", "2:New" }));
        pageCommand(0, QStringLiteral("ページを後へ移動"));
        QCOMPARE(storedPages(), QStringList({ "0:New", "1:雑貨", "2:New" }));
        // The buttons travel with their page: 扇子 is now stored under page 1.
        QCOMPARE(storedCaption(1, 0), QStringLiteral("扇子"));
        pageCommand(2, QStringLiteral("ページを後へ移動")); // last stays last
        // The hook is given the present title, so 雑貨 becomes 雑貨&小物.
        wiring().hooks().pageNameDialog
            = [](const QString &title) -> std::optional<QString> { return title + QStringLiteral("&小物"); };
        pageCommand(1, QStringLiteral("タイトル名変更"));
        QCOMPARE(storedPages(), QStringList({ "0:New", "1:雑貨&小物", "2:New" }));
        // A single & in a tab text marks a shortcut letter, so it is doubled for display while the
        // table keeps one.
        QCOMPARE(pages()->tabText(1), QStringLiteral("雑貨&&小物"));
    }

    void dialogsAndColour()
    {
        open();
        // The hook edits the face in place and returns true for an accepted dialog.
        wiring().hooks().setButtonDialog = [](GoodsButtonFace &face) {
            face.caption = QStringLiteral("菓子\r\n");
            face.code.clear();
            face.goodsType = TkstlGoodsType::gtConsum;
            face.reducedType = TkstlReducedType::rtReduced;
            return true;
        };
        buttonCommand(button(1, 5), QStringLiteral("登録（部門管理）"));
        QCOMPARE(storedCaption(1, 5), QStringLiteral("菓子\r\n"));
        QVERIFY(button(1, 5)->Flat());
        QString seen;
        // seen captures the caption handed to the second dialog, which must be what the first one
        // left on the button.
        wiring().hooks().setButton2Dialog = [&seen](GoodsButtonFace &face) {
            seen = face.caption;
            face.code = QStringLiteral("4901234567894");
            return true;
        };
        buttonCommand(button(1, 5), QStringLiteral("登録（単品管理）"));
        QCOMPARE(seen, QStringLiteral("菓子\r\n"));
        QCOMPARE(m_kstl
                     ->value(QStringLiteral("SELECT button_code FROM button_table WHERE button_page_ser = 1 "
                                            "AND button_index = 5"))
                     .toString(),
            QStringLiteral("4901234567894"));
        // Black comes back only if the dialog is opened with the button's present red; any other
        // colour gives nullopt, and the checks below fail.
        wiring().hooks().colorDialog = [](const QColor &initial) -> std::optional<QColor> {
            if (initial != QColor(Qt::red))
                return std::nullopt;
            return QColor(0, 0, 0);
        };
        buttonCommand(button(1, 0), QStringLiteral("ボタン色変更"));
        QCOMPARE(button(1, 0)->ForeColor(), QColor(Qt::white));
        QCOMPARE(m_kstl
                     ->value(QStringLiteral("SELECT button_color FROM button_table WHERE button_page_ser = 1 "
                                            "AND button_index = 0"))
                     .toInt(),
            0);
    }

    void customColoursFile()
    {
        // The file must exist before open(), during which the colours are read.
        QDir().mkpath(KestrelDataFolder());
        QFile file(KestrelDataFolder() + QStringLiteral("/Kestrel.btn"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        // The hex digits run blue, green, red: 0000FF is red and 00FF00 green. The blue put in
        // slot 2 below is thus written as ColorC=FF0000.
        file.write("ColorA=0000FF\r\nColorB=00FF00\r\n");
        file.close();
        open();
        QCOMPARE(QColorDialog::customColor(0), QColor(Qt::red));
        QCOMPARE(QColorDialog::customColor(1), QColor(Qt::green));
        QColorDialog::setCustomColor(2, QColor(Qt::blue));
        // Any saved button edit would do here; the save is what writes the custom colours.
        buttonCommand(button(0, 0), QStringLiteral("内容クリア"));
        QVERIFY(file.open(QIODevice::ReadOnly));
        QVERIFY(file.readAll().startsWith("ColorA=0000FF\r\nColorB=00FF00\r\nColorC=FF0000\r\n"));
    }

    void browseModeRefusesEdits()
    {
        open();
        // Turned on after open(), so the pages have loaded normally and only editing is shut off.
        wiring().hooks().browseMode = [] { return true; };
        wiring().buttonMenuOpening(button(0, 0));
        // Separators are actions too, and their enabled state does not matter here.
        for (QAction *item : wiring().setButtonPopupMenu()->actions())
            QVERIFY(item->isSeparator() || !item->isEnabled());
        wiring().pageMenuOpening(pages()->tabBar()->mapToGlobal(pages()->tabBar()->tabRect(0).center()));
        for (QAction *item : wiring().PageControlPopupMenu()->actions())
            QVERIFY(item->isSeparator() || !item->isEnabled());
        // A direct save is refused as well, not just the menu entries that lead to one.
        QVERIFY(!m_form->SaveButtons());
        QCOMPARE(storedPages(), QStringList({ "0:お茶", "1:雑貨" }));
        // The pages still work for the sale.
        QTest::mouseClick(button(0, 1), Qt::LeftButton);
        QCOMPARE(entry()->goodsNameEdit->text(), QStringLiteral("茶葉量り売り"));
    }

    void failedLoadKeepsEditsDisabled()
    {
        // kPages has no closing semicolon, so the added text begins with one. page_table is kept,
        // to show that its rows survive the failed load.
        open(kPages + QStringLiteral(";DROP TABLE button_table"));
        QCOMPARE(m_messages->texts(), QStringList({ "データベースに接続できませんでした。" }));
        m_messages->clear();
        // Editing stays off, since a save from here could replace the stored pages with what
        // little the form holds.
        QVERIFY(!wiring().editable());
        QVERIFY(!m_form->SaveButtons());
        wiring().pageMenuOpening(QPoint());
        QVERIFY(!action(wiring().PageControlPopupMenu(), QStringLiteral("ページ追加"))->isEnabled());
        QCOMPARE(storedPages(), QStringList({ "0:お茶", "1:雑貨" }));
    }

    void failedSaveKeepsTheTables()
    {
        open();
        // Dropped after a good load, so editing is enabled and the failure comes only with the
        // save.
        QVERIFY(m_kstl->exec(QStringLiteral("DROP TABLE button_table")));
        buttonCommand(button(0, 0), QStringLiteral("内容クリア"));
        QCOMPARE(m_messages->texts(), QStringList({ "データベースエラー：ボタンの保存が行えませんでした" }));
        m_messages->clear();
        QCOMPARE(storedPages(), QStringList({ "0:お茶", "1:雑貨" }));
    }

    void splitValueIsThePagesHeight()
    {
        open();
        // Before the goods tab was ever laid out the stored value stays.
        wiring().setPagesHeight(280);
        QCOMPARE(wiring().pagesHeight(), 280);
        showGoodsTab();
        wiring().setPagesHeight(300);
        // The splitter may settle its sizes only after further events, hence the retrying compare.
        QTRY_COMPARE(wiring().pagesHeight(), 300);
        QCOMPARE(m_form->hooks().goodsButtonPagesHeight(), 300);
        QCOMPARE(pages()->parentWidget()->objectName(), QStringLiteral("Splitter2"));
    }
};

// The .moc include below is needed because a class with Q_OBJECT is defined in a .cpp file.
KESTREL_TEST(TestGoodsButtonsWiring)
#include "TestGoodsButtonsWiring.moc"
