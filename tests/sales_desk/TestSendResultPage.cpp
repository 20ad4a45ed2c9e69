#include "testsupport/CodeTableSamples.h"
#include "testsupport/ScreenCheck.h"
#include "testsupport/TestRegistry.h"

#include "../transmission/SendResultSamples.h"
#include "FakeWorker.h"
#include "core/KestrelSettings.h"
#include "sales_desk/TkstlMainForm.h"
#include "shared/FirebirdEnv.h"
#include "shared/ScriptedMessageAnswers.h"
#include "shared/TplDBGrid.h"
#include "transmission/SendResultPage.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QFrame>
#include <QHeaderView>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QSplitter>
#include <QTabWidget>
#include <QTest>

using namespace SendResultSamples;

class TestSendResultPage : public QObject {
    Q_OBJECT

    std::unique_ptr<LocalSampleDatabase> m_db;
    KestrelSettings *m_settings = nullptr;
    std::unique_ptr<TkstlMainForm> m_form;
    std::unique_ptr<ScriptedMessageAnswers> m_answers;
    QStringList m_recalled;
    int m_made = 0;

    template <class T = QWidget> T *control(const char *name) const
    {
        T *found = m_form->findChild<T *>(QString::fromLatin1(name));
        if (!found)
            qWarning("no control %s", name);
        return found;
    }
    SendResultPage &page() const { return *m_form->sendResultPage(); }
    TplDBGrid *grid() const { return m_form->HeaderTableDBplGrid2(); }
    bool waitForSearch() const
    {
        return QTest::qWaitFor([this] { return !page().searching(); }, 10000);
    }
    // Clicks a row where it shows in the grid; false (and why) when the clerk could not.
    [[nodiscard]] bool clickRow(int row) const
    {
        const QRect cell = grid()->visualRect(grid()->model()->index(row, 1));
        QString why;
        if (ClickOnScreen(grid()->viewport(), &why, cell.center()))
            return true;
        qWarning("%s", qPrintable(why));
        return false;
    }

private slots:
    void initTestCase()
    {
        PrepareEmbeddedFirebirdEnv();
        m_db = std::make_unique<LocalSampleDatabase>();
        QVERIFY2(m_db->isOpen(), qPrintable(m_db->error()));
    }
    void cleanupTestCase() { m_db.reset(); }

    void init()
    {
        TestDatabase &db = m_db->file();
        QVERIFY2(db.exec(kClear), qPrintable(db.error()));
        QVERIFY(store(db, 1, "20240510090000001", { { "NAME", "HANAKO SATO" } }, { { "カメラ" } }));
        QVERIFY(store(db, 2, "20240510100000001", { { "HTTP_STATUS", "470" }, { "RECENT_RESULT", "NG" } },
            { { "扇子" } }));
        QVERIFY(store(db, 3, "20240510110000001", { { "GENERALTOTAL", -12000 }, { "RECENT_RESULT", "OK" } }));
        m_settings = KestrelSettings::createTempInstance();
        m_settings->setDbMode(DbMode::MainPc);
        m_form = std::make_unique<TkstlMainForm>(m_settings);
        m_form->setClock([] { return kNow; });
        m_form->workerThreads().setSenderFactory([this] { return FakeWorker::started(&m_made); });
        m_form->workerThreads().setCopyFactory([this] { return FakeWorker::started(&m_made); });
        m_answers = std::make_unique<ScriptedMessageAnswers>();
        SendResultPageHooks &hooks = page().hooks();
        hooks.target = [&db] { return ConnectionTarget { db.databaseName(), db.user(), db.password() }; };
        hooks.viewerDatabase = [] { return QSqlDatabase::database(TkstlMainForm::kKstlIBDb1); };
        hooks.now = [] { return kNow; };
        m_recalled.clear();
        hooks.confirm = [this](const QString &key) { m_recalled << key; };
        m_form->resize(1366, 768);
        m_form->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_form.get()));
        QVERIFY(waitForSearch()); // the first show's reset
    }
    void cleanup()
    {
        m_form.reset();
        m_answers.reset();
    }

    void searchClickAndDoubleClick()
    {
        m_form->pageControl1()->setCurrentIndex(5);
        QVERIFY(waitForSearch());
        QCOMPARE(grid()->model()->rowCount(), 3);
        QCOMPARE(grid()->model()->headerData(2, Qt::Horizontal).toString(), QStringLiteral("送信ステータス"));
        QVERIFY(grid()->isColumnHidden(15));
        QVERIFY(!control("DataErrorPanel")->isHidden()); // a "470" of today

        TYPE_ON_SCREEN(control<QLineEdit>("DataSearchEdit"), QStringLiteral("カメラ"));
        CLICK_ON_SCREEN(control<QPushButton>("RefreshBitBtn"));
        QVERIFY(waitForSearch());
        QCOMPARE(grid()->model()->rowCount(), 1);
        QVERIFY(clickRow(0));
        QVERIFY(control<QPushButton>("Button1")->isEnabled());
        QVERIFY(control<QPushButton>("Button9")->isEnabled());
        QVERIFY(control<QPushButton>("Button10")->isEnabled());
        QCOMPARE(control<QPlainTextEdit>("ErrorMemo")->toPlainText(),
            QStringLiteral("未送信\n---------国税庁サーバー 返信内容---------"));
        const QRect cell = grid()->visualRect(grid()->model()->index(0, 1));
        QString why;
        QVERIFY2(ReachableOnScreen(grid()->viewport(), &why, cell.center()), qPrintable(why));
        QTest::mouseDClick(grid()->viewport(), Qt::LeftButton, {}, cell.center());
        QCOMPARE(m_recalled, QStringList { QStringLiteral("1") });
    }

    void cancellationLeavesOneButton()
    {
        m_form->pageControl1()->setCurrentIndex(5);
        QVERIFY(waitForSearch());

        const int row = [this] {
            for (int i = 0; i < page().model()->rows().size(); ++i)
                if (page().model()->rows().at(i).value("MASTER_SER").toInt() == 3)
                    return i;
            return -1;
        }();
        QVERIFY(row >= 0);
        QVERIFY(clickRow(row));
        QVERIFY(control<QPushButton>("Button1")->isEnabled());
        QVERIFY(!control<QPushButton>("Button9")->isEnabled());
        QVERIFY(!control<QPushButton>("Button10")->isEnabled());
    }

    void titleClickSortsAndMarks()
    {
        m_form->pageControl1()->setCurrentIndex(5);
        QVERIFY(waitForSearch());
        page().HeaderTableDBGrid2TitleClick(3);
        QVERIFY(waitForSearch());
        QCOMPARE(
            grid()->model()->headerData(2, Qt::Horizontal).toString(), QStringLiteral("送信ステータス▽"));
        QCOMPARE(page().model()->rows().last().value("MASTER_SER").toInt(), 2);
        page().HeaderTableDBGrid2TitleClick(3);
        QVERIFY(waitForSearch());
        QCOMPARE(
            grid()->model()->headerData(2, Qt::Horizontal).toString(), QStringLiteral("送信ステータス△"));
        QCOMPARE(page().model()->rows().first().value("MASTER_SER").toInt(), 2);
    }

    void refreshKeepsTheView()
    {
        m_form->pageControl1()->setCurrentIndex(5);
        QVERIFY(waitForSearch());
        QVERIFY(clickRow(1));
        const QString memo = control<QPlainTextEdit>("ErrorMemo")->toPlainText();
        const QString key = page().currentMasterSer();
        page().RefreshBitBtnClick(); // as the sender does after each attempt
        QVERIFY(waitForSearch());
        QCOMPARE(page().currentMasterSer(), key);
        QCOMPARE(grid()->currentIndex().row(), 1);
        QCOMPARE(control<QPlainTextEdit>("ErrorMemo")->toPlainText(), memo);
    }

    void otherPageMakesTheRefreshDoNothing()
    {
        m_form->pageControl1()->setCurrentIndex(0);
        QVERIFY(m_form->pageControl1()->currentIndex() != 5);
        page().RefreshBitBtnClick();
        QVERIFY(!page().searching());
    }

    void openSettingsWindowMakesTheSearchDoNothing()
    {
        page().hooks().settingsVisible = [] { return true; };
        page().RefreshBitBtnClick(true);
        QVERIFY(!page().searching());
    }

    void errorViewShowsTheLastEightDays()
    {
        // The notice shows after a search of the page, which finds today's "470"; the clerk then
        // works on another page and clicks it there.
        m_form->pageControl1()->setCurrentIndex(5);
        QVERIFY(waitForSearch());
        m_form->pageControl1()->setCurrentIndex(0);
        m_answers->setNextAnswer(MsgButton::OK);
        CLICK_ON_SCREEN(control<QPushButton>("DataErrorButton"));
        QVERIFY(waitForSearch());
        QVERIFY(
            m_answers->texts().value(0).startsWith(QStringLiteral("修正の必要な送信結果一覧を表示します。")));
        QCOMPARE(m_form->pageControl1()->currentIndex(), 5);
        QCOMPARE(control<QDateEdit>("SearchDateTimePicker1")->date(), kDay.addDays(-7));
        QCOMPARE(control<QDateEdit>("SearchDateTimePicker2")->date(), kDay);
        QVERIFY(control<QCheckBox>("DataSearchFlagCheckBox")->isChecked());
        QCOMPARE(grid()->model()->rowCount(), 2); // the "OK" cancellation is left out

        if (!qEnvironmentVariableIsEmpty("KESTREL_SHOT")) {
            QVERIFY(clickRow(1));
            QTest::qWait(300);
            QProcess::execute(QStringLiteral("import"),
                { QStringLiteral("-window"), QStringLiteral("root"), qEnvironmentVariable("KESTREL_SHOT") });
        }
    }

    // The focus mark comes and goes around "エラー分のみ" and leaves its font as it was.
    void focusMarkKeepsTheFont()
    {
        m_form->pageControl1()->setCurrentIndex(5);
        QVERIFY(waitForSearch());
        auto *check = control<QCheckBox>("DataSearchFlagCheckBox");
        auto *words = control<QLineEdit>("DataSearchEdit");
        const QFont before = check->font();
        const QSize sizeBefore = check->sizeHint();
        check->setFocus(Qt::TabFocusReason);
        QTRY_VERIFY(check->hasFocus());
        QCOMPARE(control("DSLCheckHighLightPanel")->property("focusMark").toBool(), true);
        CLICK_ON_SCREEN(words);
        QTRY_VERIFY(!check->hasFocus());
        QCOMPARE(control("DSLCheckHighLightPanel")->property("focusMark").toBool(), false);
        QCOMPARE(check->font(), before);
        QCOMPARE(check->sizeHint(), sizeBefore);
    }

    // The clerk's split between the memo and the log is kept in the settings.
    void logPanelWidthIsWrittenBack()
    {
        // The default size, so that the grip lies on the test's screen.
        m_form->resize(918, 642);
        m_form->pageControl1()->setCurrentIndex(5);
        QVERIFY(waitForSearch());
        auto *splitter = page().findChild<QSplitter *>(QStringLiteral("Splitter2"));
        QVERIFY(splitter);
        const QList<int> sizes = splitter->sizes();
        QSplitterHandle *handle = splitter->handle(1);
        const QPoint grip = handle->rect().center();
        QString why;
        QVERIFY2(ReachableOnScreen(handle, &why, grip), qPrintable(why));
        QTest::mousePress(handle, Qt::LeftButton, {}, grip);
        QTest::mouseMove(handle, grip - QPoint(60, 0));
        QTest::mouseRelease(handle, Qt::LeftButton, {}, grip - QPoint(60, 0));
        QTRY_VERIFY(splitter->sizes().value(1) > sizes.value(1));
        QCOMPARE(m_settings->integer(SettingKey::SplitLog), splitter->sizes().value(1));
    }

    // On a 1366x768 screen the send log shows at least eight of its lines, at the window's default
    // size and with the log panel's default width as well as on the whole screen.
    void sendLogShowsEightLines_data()
    {
        QTest::addColumn<QSize>("window");
        QTest::newRow("default size") << QSize(918, 642);
        // The client area of a window filling that screen, title bar and border left off.
        QTest::newRow("whole screen") << QSize(1366 - 2 * kBorderRoom, 768 - kTitleBarRoom - kBorderRoom);
    }

    void sendLogShowsEightLines()
    {
        QFETCH(QSize, window);
        m_form->pageControl1()->setCurrentIndex(5);
        QVERIFY(waitForSearch());
        m_form->resize(window);
        QCOMPARE(control("LogPanel")->width(), m_settings->integer(SettingKey::SplitLog));
        auto *log = control<QListWidget>("SendTimeListBox");
        for (int i = 0; i < 12; ++i)
            log->addItem(QStringLiteral("2024/05/10 09:00:%1 送信 201").arg(i, 2, 10, QLatin1Char('0')));
        QCoreApplication::processEvents();
        const int row = log->visualItemRect(log->item(0)).height();
        QVERIFY(row > 0);
        qInfo("%d px: %d lines of %d px", log->viewport()->height(), log->viewport()->height() / row, row);
        QVERIFY2(log->viewport()->height() >= 8 * row,
            qPrintable(QStringLiteral("%1 px for rows of %2 px").arg(log->viewport()->height()).arg(row)));
    }
};

KESTREL_TEST(TestSendResultPage)
#include "TestSendResultPage.moc"
