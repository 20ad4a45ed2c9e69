/*
 * Drives the two name list dialogs with simulated clicks and keys against a sample database that
 * is built anew before each test function and data row. The dialogs work over the program's local
 * connection, while stored rows are counted through the sample's separate file attachment, so a
 * change shows there once it is committed. A typical test shows a form, ticks the edit mode box to
 * bring up the navigator buttons, types in the in-place editor, and then checks the table, the
 * grid and the recorded message texts.
 */
#include "testsupport/PickerTestSupport.h"

#include "testsupport/CodeTableSamples.h"
#include "testsupport/TestRegistry.h"

#include "sales_desk/TkstlNoteListForm.h"
#include "sales_desk/TkstlTransListForm.h"
#include "shared/FirebirdEnv.h"
#include "shared/ScriptedMessageAnswers.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlQuery>
#include <QToolButton>
#include <memory>

// The carrier and note lists driven by clicks and keys over the program's local connection.
class TestNameLists : public QObject {
    Q_OBJECT

    std::unique_ptr<LocalSampleDatabase> m_db;

    // The false argument keeps Qt from opening a closed connection, so asking for the handle does
    // not change its state.
    static QSqlDatabase local() { return QSqlDatabase::database(QStringLiteral("kstlIBDb1"), false); }

    // Rows as another attachment sees them: only what is committed.
    int committed(const QString &table, const QString &name)
    {
        // The table and column names are pasted into the SQL because a placeholder cannot stand
        // for an identifier; the searched name is bound. A table other than TRANS_TABLE gets the
        // NOTE_NAME column. Trailing blanks do not hinder the match: init() stores one carrier
        // with two of them, and refusedRows() still counts it by the bare name.
        return m_db->file()
            .value(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE %2 = ?")
                       .arg(table,
                           table == QLatin1String("TRANS_TABLE") ? QStringLiteral("TRANS_NAME")
                                                                 : QStringLiteral("NOTE_NAME")),
                { name })
            .toInt();
    }

    // Clicks 5 pixels from the left edge at half height, where the box's indicator is, because the
    // centre of a wide check box can lie beyond its label and then toggles nothing. A failed
    // QVERIFY returns from this helper alone; the calling test runs on.
    static void tickEditMode(NameListForm &form)
    {
        auto *box = form.findChild<QCheckBox *>(QStringLiteral("CheckBox1"));
        QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(5, box->height() / 2));
        QVERIFY(box->isChecked());
    }

    static void showInEditMode(NameListForm &form)
    {
        form.show();
        // The click that follows needs the final layout, so the window has to be exposed first.
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        tickEditMode(form);
    }

    static void navigate(NameListForm &form, const char *button)
    {
        auto *tool = form.findChild<QToolButton *>(QLatin1String(button));
        // The navigator is hidden until edit mode is ticked, so a test that skips tickEditMode()
        // fails here.
        QVERIFY(tool->isVisible());
        QTest::mouseClick(tool, Qt::LeftButton);
    }

    // Gives null while no cell is being edited. The editor comes and goes with each edit, so tests
    // look it up again for each use and poll with QTRY_VERIFY after starting an edit.
    static QLineEdit *editor(NameListForm &form)
    {
        return form.findChild<QLineEdit *>(QStringLiteral("InplaceEditor"));
    }

    // Transactions the connection has open besides the one of this question.
    static int openTransactions()
    {
        // The monitoring query runs in a transaction of its own, which it counts too. With nothing
        // else open the count is 1 and the result 0; a failed query gives -1, which cannot pass
        // for the expected 0.
        QSqlQuery query(local());
        query.exec(QStringLiteral(
            "SELECT COUNT(*) FROM MON$TRANSACTIONS WHERE MON$ATTACHMENT_ID = CURRENT_CONNECTION"));
        return query.next() ? query.value(0).toInt() - 1 : -1;
    }

private slots:
    // Runs once, before init() opens the first database.
    void initTestCase() { PrepareEmbeddedFirebirdEnv(); }

    void init()
    {
        // The browsing query is static and outlives a form. browseModeOffersNoEditMode() sets it
        // to true, so it is put back here before each test.
        NameListForm::setBrowsingQuery([] { return false; });
        TestDatabase::Options options;
        // The two blanks after the first carrier let choosing() show that a chosen name comes back
        // trimmed. The row counts in the tests below start from these two carriers.
        options.rows = QStringLiteral("INSERT INTO TRANS_TABLE VALUES ('ヤマト運輸  ');"
                                      "INSERT INTO TRANS_TABLE VALUES ('日本郵便');");
        m_db = std::make_unique<LocalSampleDatabase>(options);
        QVERIFY2(m_db->isOpen(), qPrintable(m_db->error()));
    }
    // Runs after the test function has returned, when the forms that are its locals no longer
    // exist.
    void cleanup() { m_db.reset(); }

    void windows()
    {
        TkstlTransListForm trans;
        QCOMPARE(trans.objectName(), QStringLiteral("TkstlTransListForm"));
        QCOMPARE(trans.windowTitle(), QStringLiteral("Kestrel 運送事業者リスト"));
        QCOMPARE(trans.windowType(), Qt::Dialog);
        QVERIFY(!(trans.windowFlags() & Qt::WindowMinimizeButtonHint));
        trans.show();
        TplDBGrid *grid = trans.plDBGrid1();
        QCOMPARE(GridTitle(grid, 0), QStringLiteral("運送事業者氏名名称"));
        QCOMPARE(grid->columnWidth(0), 280);
        QCOMPARE(grid->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
        QCOMPARE(grid->selectionBehavior(), QAbstractItemView::SelectItems);
        QCOMPARE(grid->editTriggers(), QAbstractItemView::NoEditTriggers);
        QVERIFY(!trans.findChild<QWidget *>(QStringLiteral("DBNavigator1"))->isVisible());
        QVERIFY(trans.findChild<QPushButton *>(QStringLiteral("Button1"))->isDefault());
        tickEditMode(trans);
        QVERIFY(trans.findChild<QWidget *>(QStringLiteral("DBNavigator1"))->isVisible());
        QVERIFY(!trans.findChild<QToolButton *>(QStringLiteral("nbInsert"))->toolTip().isEmpty());
        QVERIFY(trans.findChild<QToolButton *>(QStringLiteral("nbInsert"))->autoRaise());
        navigate(trans, "nbInsert");
        QTRY_VERIFY(editor(trans));
        QCOMPARE(editor(trans)->maxLength(), 30);
        // Withdraws the row just inserted, so that reject() closes the form with no edit pending.
        navigate(trans, "nbCancel");
        trans.reject();
        QVERIFY(!trans.isVisible());

        TkstlNoteListForm note;
        QCOMPARE(note.windowTitle(), QStringLiteral("Kestrel 備考欄リスト"));
        note.show();
        // A new note table starts with its one row.
        QCOMPARE(GridColumn(note.plDBGrid1(), 0), QStringList { QStringLiteral("米軍関係者") });
        QCOMPARE(GridTitle(note.plDBGrid1(), 0), QStringLiteral("備考欄追加テキスト"));
        tickEditMode(note);
        navigate(note, "nbEdit");
        QTRY_VERIFY(editor(note));
        QCOMPARE(editor(note)->maxLength(), 80);
        // Closed with the editor still open on the row: the next showing must be read-only again
        // all the same, and no transaction may remain.
        note.reject();

        // Every showing starts read-only, and nothing stays open on the connection between showings.
        note.show();
        QVERIFY(!note.findChild<QCheckBox *>(QStringLiteral("CheckBox1"))->isChecked());
        QVERIFY(!note.findChild<QWidget *>(QStringLiteral("DBNavigator1"))->isVisible());
        note.reject();
        QCOMPARE(openTransactions(), 0);
    }

    void addedRowSurvivesRollbackAndReconnect()
    {
        {
            // The inner scope destroys the form before its connection is closed and reopened
            // below.
            TkstlTransListForm form;
            showInEditMode(form);
            navigate(form, "nbInsert");
            QTRY_VERIFY(editor(form));
            TypeText(editor(form), QStringLiteral("佐川急便"));
            // Esc in the editor of a filled-in new row both posts the row and closes the window,
            // but it is not a choice, so Trans_Name stays empty.
            QTest::keyClick(editor(form), Qt::Key_Escape);
            QTRY_VERIFY(!form.isVisible());
            QCOMPARE(form.Trans_Name, QString());
        }
        QCOMPARE(committed(QStringLiteral("TRANS_TABLE"), QStringLiteral("佐川急便")), 1);
        QSqlDatabase db = local();
        // A row still held in an uncommitted transaction of this connection would not survive the
        // rollback and the reconnect.
        QVERIFY(db.transaction());
        QVERIFY(db.rollback());
        db.close();
        QVERIFY(db.open());
        QCOMPARE(committed(QStringLiteral("TRANS_TABLE"), QStringLiteral("佐川急便")), 1);
        TkstlTransListForm again;
        again.show();
        QVERIFY(GridColumn(again.plDBGrid1(), 0).contains(QStringLiteral("佐川急便")));
        again.reject();
    }

    void movingToAnotherRowPosts()
    {
        TkstlTransListForm form;
        showInEditMode(form);
        navigate(form, "nbInsert");
        QTRY_VERIFY(editor(form));
        TypeText(editor(form), QStringLiteral("西濃運輸"));
        // With the new row the grid has three rows, so index 2 is the last one. visualRect() gives
        // viewport coordinates, which is why the click goes to the viewport and not to the grid
        // itself.
        const QRect other = form.plDBGrid1()->visualRect(form.plDBGrid1()->model()->index(2, 0));
        QTest::mouseClick(form.plDBGrid1()->viewport(), Qt::LeftButton, {}, other.center());
        QTRY_COMPARE(committed(QStringLiteral("TRANS_TABLE"), QStringLiteral("西濃運輸")), 1);
        form.reject();
    }

    // The flag "note" picks the form and "insert" picks nbInsert over nbEdit. The reason is the
    // start of the expected message, not the whole of it.
    void refusedRows_data()
    {
        QTest::addColumn<bool>("note");
        QTest::addColumn<bool>("insert");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("reason");
        QTest::newRow("a note the list holds") << true << true << "米軍関係者"
                                               << "同じ名称がすでにリストにあります";
        // The carrier is stored without this blank, yet the two names count as the same.
        QTest::newRow("a carrier the list holds, blanks after it") << false << true << "日本郵便 "
                                                                   << "同じ名称がすでにリストにあります";
        QTest::newRow("a carrier changed to an empty name") << false << false << ""
                                                            << "名称が入力されていません";
        // An ideographic space followed by an ordinary one: both kinds must count as blank.
        QTest::newRow("a carrier changed to blanks") << false << false << "　 "
                                                     << "名称が入力されていません";
    }
    void refusedRows()
    {
        QFETCH(bool, note);
        QFETCH(bool, insert);
        QFETCH(QString, text);
        QFETCH(QString, reason);
        std::unique_ptr<NameListForm> form;
        if (note)
            form = std::make_unique<TkstlNoteListForm>();
        else
            form = std::make_unique<TkstlTransListForm>();
        form->show();
        QVERIFY(QTest::qWaitForWindowExposed(form.get()));
        // Taken before the edit starts, as the base for the row count after the refusal.
        const int rows = form->plDBGrid1()->model()->rowCount();
        tickEditMode(*form);
        navigate(*form, insert ? "nbInsert" : "nbEdit");
        QTRY_VERIFY(editor(*form));
        editor(*form)->selectAll();
        // Clears the cell first, so the rows with an empty text really leave it empty.
        QTest::keyClick(editor(*form), Qt::Key_Delete);
        TypeText(editor(*form), text);
        // Has to exist before Esc is pressed, because the refusal shows its message in answer to
        // that key.
        ScriptedMessageAnswers answers;
        QTest::keyClick(editor(*form), Qt::Key_Escape);
        RunEventLoop();
        QCOMPARE(answers.texts().size(), 1);
        QVERIFY2(answers.texts().first().startsWith(reason), qPrintable(answers.texts().first()));
        if (insert) // the database's own words below the reason
            QVERIFY(answers.texts().first().contains(QStringLiteral("PRIMARY")));
        QVERIFY(form->isVisible()); // the row stays for correction
        // A refused insert keeps its extra row: the carrier list goes from 2 to 3, the note list
        // from 1 to 2. A refused change leaves the count alone.
        QCOMPARE(form->plDBGrid1()->model()->rowCount(), rows + (insert ? 1 : 0));

        // Cancel, and the window closes with the table as it was.
        navigate(*form, "nbCancel");
        // Cancel has ended the edit, so Esc now goes to the grid. It closes the window without a
        // second message.
        QTest::keyClick(form->plDBGrid1(), Qt::Key_Escape);
        QTRY_VERIFY(!form->isVisible());
        QCOMPARE(answers.texts().size(), 1);
        QCOMPARE(committed(QStringLiteral("TRANS_TABLE"), QStringLiteral("ヤマト運輸")), 1);
        QCOMPARE(committed(QStringLiteral("NOTE_TABLE"), QStringLiteral("米軍関係者")), 1);
        QCOMPARE(m_db->file().value(QStringLiteral("SELECT COUNT(*) FROM TRANS_TABLE")).toInt(), 2);
    }

    // An untouched new row is dropped without a message, unlike a stored name changed to an empty
    // one, which refusedRows() expects to be refused. Both ways of leaving the row must bring the
    // table back to two carriers.
    void emptyNewRowPostsNothing()
    {
        ScriptedMessageAnswers answers;
        TkstlTransListForm form;
        showInEditMode(form);
        // Dropped when the focus leaves the grid.
        navigate(form, "nbInsert");
        QTRY_VERIFY(editor(form));
        QCOMPARE(form.plDBGrid1()->model()->rowCount(), 3);
        form.findChild<QCheckBox *>(QStringLiteral("CheckBox1"))->setFocus();
        QTRY_COMPARE(form.plDBGrid1()->model()->rowCount(), 2);
        // Closed with Esc while still empty.
        navigate(form, "nbInsert");
        QTRY_VERIFY(editor(form));
        QTest::keyClick(editor(form), Qt::Key_Escape);
        QTRY_VERIFY(!form.isVisible());
        QCOMPARE(answers.texts(), QStringList {});
        QCOMPARE(m_db->file().value(QStringLiteral("SELECT COUNT(*) FROM TRANS_TABLE")).toInt(), 2);
    }

    void editAndDelete()
    {
        ScriptedMessageAnswers answers;
        TkstlTransListForm form;
        showInEditMode(form);
        TplDBGrid *grid = form.plDBGrid1();
        // Looked up by name, so the test does not depend on how the grid sorts its rows.
        const int japanPost = int(GridColumn(grid, 0).indexOf(QStringLiteral("日本郵便")));
        grid->setCurrentIndex(grid->model()->index(japanPost, 0));
        navigate(form, "nbEdit");
        QTRY_VERIFY(editor(form));
        editor(form)->selectAll();
        TypeText(editor(form), QStringLiteral("日本郵便株式会社"));
        // Posting commits within the click, so the counts below need no polling.
        navigate(form, "nbPost");
        QCOMPARE(committed(QStringLiteral("TRANS_TABLE"), QStringLiteral("日本郵便株式会社")), 1);
        QCOMPARE(committed(QStringLiteral("TRANS_TABLE"), QStringLiteral("日本郵便")), 0);

        // Delete asks first; cancelled, nothing happens.
        answers.setNextAnswer(MsgButton::Cancel);
        navigate(form, "nbDelete");
        QCOMPARE(answers.texts(), QStringList { QStringLiteral("レコードを削除しますか？") });
        QCOMPARE(m_db->file().value(QStringLiteral("SELECT COUNT(*) FROM TRANS_TABLE")).toInt(), 2);
        answers.setNextAnswer(MsgButton::OK);
        // Read before the deletion, since afterwards the current index can no longer give this
        // name. The padding is trimmed to get the bare name.
        const QString current = TrimCharPadding(grid->currentIndex().data().toString());
        navigate(form, "nbDelete");
        QCOMPARE(committed(QStringLiteral("TRANS_TABLE"), current), 0);
        QCOMPARE(m_db->file().value(QStringLiteral("SELECT COUNT(*) FROM TRANS_TABLE")).toInt(), 1);
        QCOMPARE(grid->model()->rowCount(), 1);
        form.reject();
        QCOMPARE(openTransactions(), 0);
    }

    void choosing_data()
    {
        QTest::addColumn<bool>("editMode");
        QTest::addColumn<QString>("how");
        QTest::newRow("double click") << false << "double click";
        QTest::newRow("double click in edit mode") << true << "double click";
        QTest::newRow("Enter") << false << "Enter";
        QTest::newRow("button") << true << "button";
    }
    void choosing()
    {
        QFETCH(bool, editMode);
        QFETCH(QString, how);
        TkstlTransListForm form;
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        if (editMode)
            tickEditMode(form);
        TplDBGrid *grid = form.plDBGrid1();
        const int yamato = int(GridColumn(grid, 0).indexOf(QStringLiteral("ヤマト運輸")));
        grid->setCurrentIndex(grid->model()->index(yamato, 0));
        if (how == QLatin1String("double click")) {
            DoubleClickRow(grid, yamato);
        } else if (how == QLatin1String("Enter")) {
            grid->setFocus();
            QTest::keyClick(grid, Qt::Key_Return);
        } else {
            QTest::mouseClick(form.findChild<QPushButton *>(QStringLiteral("Button1")), Qt::LeftButton);
        }
        QTRY_VERIFY(!form.isVisible());
        QCOMPARE(form.Trans_Name, QStringLiteral("ヤマト運輸")); // without the stored trailing blanks
        // In edit mode too, a double click chooses the row and must not leave an editor open.
        QVERIFY(!editor(form));

        // Shown again and closed with Esc: no choice.
        form.show();
        // The same form object is shown again on purpose: its earlier choice must be gone as soon
        // as it appears, before a key is pressed.
        QCOMPARE(form.Trans_Name, QString());
        QTest::keyClick(form.plDBGrid1(), Qt::Key_Escape);
        QTRY_VERIFY(!form.isVisible());
        QCOMPARE(form.Trans_Name, QString());
    }

    void browseModeOffersNoEditMode()
    {
        NameListForm::setBrowsingQuery([] { return true; });
        TkstlNoteListForm form;
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        auto *box = form.findChild<QCheckBox *>(QStringLiteral("CheckBox1"));
        QVERIFY(!box->isEnabled());
        // The same spot that tickEditMode() clicks; that helper cannot serve here because it
        // requires the box to end up checked.
        QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(5, box->height() / 2));
        QVERIFY(!box->isChecked());
        QVERIFY(!form.findChild<QWidget *>(QStringLiteral("DBNavigator1"))->isVisible());
        TplDBGrid *grid = form.plDBGrid1();
        grid->setFocus();
        // Insert, Ctrl+Delete and a typed letter are tried on the focused grid; none may open an
        // editor or change the number of rows.
        QTest::keyClick(grid, Qt::Key_Insert);
        QTest::keyClick(grid, Qt::Key_Delete, Qt::ControlModifier);
        QTest::keyClick(grid, Qt::Key_A);
        QVERIFY(!editor(form));
        QCOMPARE(grid->model()->rowCount(), 1);
        // Choosing still works.
        DoubleClickRow(grid, 0);
        QTRY_VERIFY(!form.isVisible());
        QCOMPARE(form.Note_Name, QStringLiteral("米軍関係者"));
        QCOMPARE(m_db->file().value(QStringLiteral("SELECT COUNT(*) FROM NOTE_TABLE")).toInt(), 1);
    }
};

KESTREL_TEST(TestNameLists)
#include "TestNameLists.moc"
