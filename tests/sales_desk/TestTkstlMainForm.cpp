/*
 * Drives the main window of the sales desk through its life: creation, first show and first paint,
 * notices, theme and layout changes, tray use and the close with its questions. Each test gets
 * fresh temporary settings and a test database opened under the connection name the window looks
 * up. makeForm then builds a window that is not yet shown, with a fixed clock and fake worker
 * threads, so a test can set the hooks that the first show uses before calling show. Questions to
 * the clerk are answered by ScriptedMessageAnswers or by a lambda given to SetMessageAnswerer.
 * Local windows are destroyed when the test function ends, before cleanup removes the connection
 * and the database.
 */
#include "testsupport/TestRegistry.h"
#include "testsupport/ThemeSwitch.h"

#include "FakeWorker.h"
#include "HeaderRows.h"
#include "core/KestrelProgramValues.h"
#include "core/KestrelSettings.h"
#include "sales_desk/CloseQuestions.h"
#include "sales_desk/TkstlMainForm.h"
#include "sales_desk/TkstlProForm.h"
#include "sales_desk/VisitorPages.h"
#include "shared/ColorMath.h"
#include "shared/ScriptedMessageAnswers.h"
#include "shared/Theme.h"
#include "shared/TplDBGrid.h"
#include "transmission/SendCycle.h"

#include <QAbstractItemView>

#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QMap>
#include <QPushButton>
#include <QScreen>
#include <QSqlDatabase>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>
#include <atomic>

namespace {

// The returned factory keeps the pointer, not a copy of the count, so the counter must outlive
// every window that holds the factory. Here it is a member of the test class.
WorkerThreadSupervisor::Factory fakeFactory(int *made)
{
    return [made] { return FakeWorker::started(made); };
}

} // namespace

// Qt Test calls init, then one test function or one row of its _data function, then cleanup. The
// helpers above "private slots" are not run as tests; they serve the tests and init.
class TestTkstlMainForm : public QObject {
    Q_OBJECT

    KestrelSettings *m_settings = nullptr;
    // Must outlive the connection opened on it, so cleanup resets it last.
    std::unique_ptr<TestDatabase> m_db;
    // The fixed "now" of the window. Seeded record dates and certificate dates are counted from
    // it, so results don't depend on the day the tests run.
    const QDateTime m_now { QDate(2024, 5, 10), QTime(15, 0) };
    // Counts the workers made by both factories together: 2 after a first show (one sender, one
    // copier), 3 once one of them has been replaced, 4 once both have been stopped and run again.
    int m_made = 0;

    // Builds the window without showing it. The clock and the factories go in here because the
    // first show already starts both threads and works out the certificate notice; set later, they
    // would miss that. Settings the window should start with must be in m_settings before this
    // call.
    std::unique_ptr<TkstlMainForm> makeForm()
    {
        auto form = std::make_unique<TkstlMainForm>(m_settings);
        form->setClock([this] { return m_now; });
        form->workerThreads().setSenderFactory(fakeFactory(&m_made));
        form->workerThreads().setCopyFactory(fakeFactory(&m_made));
        return form;
    }

    // Opens kstlIBDb1 on the test database.
    void connectMainDatabase()
    {
        // The window finds its database by this connection name alone, so registering it here is
        // enough to hand it the test database.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QIBASE"), TkstlMainForm::kKstlIBDb1);
        db.setDatabaseName(m_db->databaseName());
        db.setUserName(m_db->user());
        db.setPassword(m_db->password());
        // Sets the character set of the connection to UTF-8. Connect options take effect when the
        // connection is opened, so they have to come before open().
        db.setConnectOptions(QStringLiteral("ISC_DPB_LC_CTYPE=UTF8"));
        // A failed check leaves just this helper, not its caller. init calls the helper as its
        // last step, so nothing there goes on without a connection.
        QVERIFY2(db.open(), qPrintable(m_db->error()));
    }

    // Looks the timer up by object name and gives null if there is no such child; the tests
    // dereference the result directly.
    QTimer *threadTimer(TkstlMainForm &form)
    {
        return form.findChild<QTimer *>(QStringLiteral("ThreadTimer"));
    }

    // Writes five records dated May 10, 4, 8, 9 and 2, seen from the fixed date May 10. The close
    // question is expected to report two unsent records and one with status 470 out of them, so a
    // changed date or status here also changes the text closeAsksAboutRecentRecords looks for.
    void seedRecentRecords()
    {
        const QDate today = m_now.date();
        QVERIFY(InsertHeaderRow(*m_db, 1, today, QStringLiteral("---")));
        QVERIFY(InsertHeaderRow(*m_db, 2, today.addDays(-6), QStringLiteral("503")));
        QVERIFY(InsertHeaderRow(*m_db, 3, today.addDays(-2), QStringLiteral("470")));
        QVERIFY(InsertHeaderRow(*m_db, 4, today.addDays(-1), QStringLiteral("201")));
        QVERIFY(InsertHeaderRow(*m_db, 5, today.addDays(-8), QStringLiteral("---")));
    }

private slots:
    void init()
    {
        m_settings = KestrelSettings::createTempInstance();
        // The main PC is the starting point because the certificate notice and the close questions
        // appear in that mode. Tests of other modes change it before makeForm, or later to see a
        // running window react.
        m_settings->setDbMode(DbMode::MainPc);
        m_made = 0;
        // A global that installerStartedQuitsWithoutQuestions sets to true. Left set, it would
        // carry over into the tests that run after it.
        UpdateInstallerStarted = false;
        m_db = std::make_unique<TestDatabase>(QStringLiteral("kstl.gdb"));
        QVERIFY2(m_db->isValid(), qPrintable(m_db->error()));
        connectMainDatabase();
    }

    // The order matters: close the connection, drop its registration, then let go of the database
    // under it. The argument false fetches the connection without opening it again, and that
    // temporary handle is gone by the end of its statement, so removeDatabase finds no handle from
    // here still in use.
    void cleanup()
    {
        QSqlDatabase::database(TkstlMainForm::kKstlIBDb1, false).close();
        QSqlDatabase::removeDatabase(TkstlMainForm::kKstlIBDb1);
        m_db.reset();
    }

    // Checks the window as built, before any show: its pages and captions are in place, but no
    // thread exists and the watchdog timer stands still.
    void creation()
    {
        auto form = makeForm();
        QCOMPARE(form->objectName(), QStringLiteral("TkstlMainForm"));
        QCOMPARE(form->windowTitle(), QStringLiteral("Kestrel  build:") + QStringLiteral(KESTREL_VERSION));
        auto *pages = form->findChild<QTabWidget *>(QStringLiteral("PageControl1"));
        QVERIFY(pages);
        // Object names in tab order. TabSheet6 stands second, so the number in a page's name is
        // not its position.
        const QStringList names { "TabSheet1", "TabSheet6", "TabSheet2", "TabSheet3", "TabSheet4",
            "TabSheet5" };
        const QStringList captions { "パスポート情報", "査証情報", "制度説明", "商品情報", "梱包・登録",
            "送信結果" };
        for (int i = 0; i < pages->count(); ++i) {
            QCOMPARE(pages->widget(i)->objectName(), names.at(i));
            QCOMPARE(pages->tabText(i), captions.at(i));
        }
        QVERIFY(form->HeaderTableDBplGrid2());
        QVERIFY(!form->HeaderTableDBplGrid2()->HideScrollBars());
        QCOMPARE(form->HeaderTableDBplGrid2()->editTriggers(), QAbstractItemView::NoEditTriggers);
        QVERIFY(form->findChild<QWidget *>(QStringLiteral("SpeedButton1")));
        QVERIFY(!form->FKstlSendDataTh());
        QVERIFY(!threadTimer(*form)->isActive());
    }

    // The checks follow show() directly, without waiting, so the threads and timers have to be
    // started inside the call and not by a later event.
    void firstShowStartsThreadsAndNotices()
    {
        auto form = makeForm();
        int cleared = 0;
        form->hooks().clearSaleInput = [&cleared] { ++cleared; };
        form->show();
        QVERIFY(form->FKstlSendDataTh() && form->FKstlSendDataTh()->isRunning());
        QVERIFY(form->FKstlDBTransTh() && form->FKstlDBTransTh()->isRunning());
        QVERIFY(threadTimer(*form)->isActive());
        // 15000 ms: the watchdog looks at the threads every 15 seconds.
        QCOMPARE(threadTimer(*form)->interval(), 15000);
        QVERIFY(form->findChild<QTimer *>(QStringLiteral("UpdateTimer"))->isActive());
        // 3600000 ms is 60 × 60 × 1000, one hour between update checks.
        QCOMPARE(form->findChild<QTimer *>(QStringLiteral("UpdateTimer"))->interval(), 3600000);
        // No certificate has been read on this main PC.
        QFrame *client = form->noticePanel(QStringLiteral("ClientUpdatePanel"));
        QVERIFY(client->isVisible());
        QCOMPARE(client->findChild<QLabel *>()->text(),
            QStringLiteral("クライアント証明書の読み込みを行ってください"));

        // A second show (after hiding) repeats only the every-show steps.
        form->hide();
        form->show();
        // Still one clearing and two workers after the second show: neither the sale input nor the
        // threads are started over when a hidden window comes back.
        QCOMPARE(cleared, 1);
        QCOMPARE(m_made, 2);
    }

    // Shown as the program shows it, the window is first drawn as the active window, once: drawn
    // before its activation it was drawn again. A window the desktop never activates is drawn all
    // the same, a moment later.
    void firstPictureIsTheActiveWindows_data()
    {
        QTest::addColumn<bool>("activates");
        QTest::newRow("activated") << true;
        QTest::newRow("never activated") << false;
    }
    void firstPictureIsTheActiveWindows()
    {
        QFETCH(bool, activates);
        auto form = makeForm();
        // The flag has to be set before the window is shown, because changing window flags hides a
        // window that is already visible.
        if (!activates)
            form->setWindowFlag(Qt::WindowDoesNotAcceptFocus);
        // Installed on the application, this filter sees the events of every object. It counts
        // paints of the form and its children by whether the form was the active window at that
        // moment.
        struct Paints : QObject {
            QWidget *window = nullptr;
            int active = 0;
            int inactive = 0;
            bool eventFilter(QObject *watched, QEvent *event) override
            {
                // The type check comes before the cast, since the application also delivers events
                // to objects that are not widgets. Comparing window() leaves out paints of other
                // top-level windows.
                if (event->type() == QEvent::Paint && watched->isWidgetType()
                    && static_cast<QWidget *>(watched)->window() == window)
                    ++(window->isActiveWindow() ? active : inactive);
                // False lets the event go on to its receiver; true would swallow it.
                return false;
            }
        } paints;
        paints.window = form.get();
        qApp->installEventFilter(&paints);
        form->showActive();
        QTRY_VERIFY(form->firstPictureShown());
        qApp->removeEventFilter(&paints);
        QVERIFY(paints.active + paints.inactive > 0);
        // A window that refuses focus can't be painted as active, so for that row it is enough
        // that something was painted at all.
        if (activates)
            QCOMPARE(paints.inactive, 0);
    }

    // Work queued for after the first picture waits for it, runs once, and runs not at all once the
    // close has begun (the close has let the connections and windows go).
    void workAfterTheFirstPicture()
    {
        {
            // The first window lives in its own block and is destroyed before the second is made,
            // so the two never share the connection or the settings.
            auto form = makeForm();
            int ran = 0;
            form->afterFirstPaint([&ran] { ++ran; });
            // Runs the event loop with the window still unshown. Work that was merely posted as an
            // event would run here; it has to wait for a paint.
            QTest::qWait(20);
            QCOMPARE(ran, 0);
            form->show();
            QCOMPARE(ran, 0); // not inside the first show's work
            QTRY_COMPARE(ran, 1);
            form->afterFirstPaint([&ran] { ran += 10; }); // past the first picture: at once
            // 1 + 10: the late work ran inside the call, with no event loop in between. A second
            // run of the first work would show as 12.
            QCOMPARE(ran, 11);
            // A further paint must not run the queued work again, so the count stays 11.
            form->repaint();
            QTest::qWait(20);
            QCOMPARE(ran, 11);
        }
        auto form = makeForm();
        bool ran = false;
        form->afterFirstPaint([&ran] { ran = true; });
        form->show();
        form->repaint(); // the first picture, its queued work still to run
        ScriptedMessageAnswers answers;
        // No records were seeded, so the backup offer is the single question this close asks.
        answers.setNextAnswer(MsgButton::No); // no backup
        QVERIFY(form->close());
        // Gives a timer or event left over from the first picture time to fire, so that a late run
        // would be noticed.
        QTest::qWait(400);
        QVERIFY(!ran);
        // Unlike the first window, where late work ran at once, a closed window drops it although
        // its first picture has been drawn.
        form->afterFirstPaint([&ran] { ran = true; });
        QVERIFY(!ran);
    }

    // The first picture comes while the close asks its question: its work waits, and runs when the
    // clerk keeps the program open.
    void workHeldBackByACancelledClose()
    {
        seedRecentRecords();
        auto form = makeForm();
        int ran = 0;
        form->afterFirstPaint([&ran] { ++ran; });
        form->show();
        form->repaint(); // drawn before the window is active: its work follows a little later
        int asked = 0;
        // SetMessageAnswerer returns the answerer it replaces. The lambda refers to local
        // variables, so the previous one has to be put back before this function ends.
        const MessageAnswerer previous = SetMessageAnswerer([&](const AppMessage &) {
            ++asked;
            // qWait runs events while close() is still on the stack, much as an open message box
            // would. That lets the delayed first-picture work come due in the middle of the close.
            QTest::qWait(500); // the question stays open past the wait for an active window
            return MsgButton::No;
        });
        const bool closed = form->close();
        SetMessageAnswerer(previous);
        QVERIFY(!closed);
        // "No" to the unsent-records question ends the close there; the backup is never offered.
        QCOMPARE(asked, 1);
        // Still 0 after half a second of running events: the work was held back, and follows once
        // the close has been given up.
        QCOMPARE(ran, 0);
        QTRY_COMPARE(ran, 1);
        QVERIFY(form->firstPictureShown());
        QTest::qWait(20);
        QCOMPARE(ran, 1);
    }

    void certificateNoticeFromDates_data()
    {
        QTest::addColumn<DbMode>("mode");
        QTest::addColumn<int>("days");
        QTest::addColumn<QString>("text");
        // Days are counted from May 10, 2024: 20 days ahead is May 30, inside one month; -1 is May
        // 9, already past; 200 days ahead is November 26, too far off for a notice. An empty text
        // means the panel must stay hidden. The last two rows repeat the expired date in the other
        // modes, where it gives no notice.
        QTest::newRow("20 days ahead")
            << DbMode::MainPc << 20 << "クライアント証明書の有効期限が1か月を切りました";
        QTest::newRow("yesterday") << DbMode::MainPc << -1 << "クライアント証明書の有効期限が切れています";
        QTest::newRow("far ahead") << DbMode::MainPc << 200 << "";
        QTest::newRow("other PC, yesterday") << DbMode::OtherPc << -1 << "";
        QTest::newRow("headquarters, yesterday") << DbMode::HqBrowse << -1 << "";
    }
    void certificateNoticeFromDates()
    {
        QFETCH(DbMode, mode);
        QFETCH(int, days);
        QFETCH(QString, text);
        m_settings->setDbMode(mode);
        auto form = makeForm();
        // Has to be set before show(), which reads the dates. The text is the same in every row
        // and just the date varies, so the notice must come from the date.
        form->hooks().clientCertificateDates = [this, days] {
            return std::pair { QStringLiteral("2024/06/01 00:00:00"), m_now.addDays(days) };
        };
        form->show();
        QFrame *client = form->noticePanel(QStringLiteral("ClientUpdatePanel"));
        QCOMPARE(client->isVisible(), !text.isEmpty());
        if (!text.isEmpty())
            QCOMPARE(client->findChild<QLabel *>()->text(), text);
    }

    void unconfiguredProbeNeitherWarnsNorPauses_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<bool>("online");
        // With no address there is nothing to ask, and that counts as online; otherwise an
        // installation without a probe address would warn and hold back its sending for good.
        QTest::newRow("not configured") << QString() << true;
        // Nobody listens on port 1: a configured address that cannot be reached is offline.
        QTest::newRow("configured, unreachable") << QStringLiteral("http://127.0.0.1:1/") << false;
    }
    void unconfiguredProbeNeitherWarnsNorPauses()
    {
        QFETCH(QString, address);
        QFETCH(bool, online);
        m_settings->set(SettingKey::EndpointOnlineCheck, address);
        auto form = makeForm();
        form->show();
        // The probe runs in the background, so its answer is read after it has finished. An
        // unreachable address needs time to fail.
        QTRY_VERIFY(!form->internetProbe().probing());
        QCOMPARE(form->CheckInternetConnect(), online);
        // What the sender does with the answer each cycle.
        form->showOfflineNotice(!form->CheckInternetConnect());
        // The two negations bring both sides to "offline": the panel is shown exactly when the
        // probe says there is no connection.
        QCOMPARE(!form->noticePanel(QStringLiteral("OfflinePanel"))->isHidden(), !online);
        SendCycleSettings cycle;
        cycle.mainPc = true;
        cycle.online = form->CheckInternetConnect();
        // A send cycle on the main PC takes over the same answer: offline pauses it, online leaves
        // it running.
        SendCycle sender;
        sender.refreshSettings(cycle);
        QCOMPARE(sender.SendPause, !online);
    }

    void layoutStaysWholeWithoutWorkingArea()
    {
        auto form = makeForm();
        form->resize(918, 642);
        form->show();
        // With the pages hidden, the message label has to take over their space. Without something
        // that stretches, the bottom bar and the notice strip would not keep to their edges.
        form->setWorkingAreaVisible(false);
        QWidget *central = form->centralWidget();
        auto *label = form->findChild<QLabel *>(QStringLiteral("NoWorkingAreaLabel"));
        QWidget *bar = form->findChild<QWidget *>(QStringLiteral("Panel7"));
        QWidget *strip = form->findChild<QWidget *>(QStringLiteral("UpdatePageScroller"));
        // Layout changes are carried out by posted events, so these checks are retried until the
        // window has settled.
        QTRY_VERIFY(label->isVisible());
        QVERIFY(!form->findChild<QTabWidget *>(QStringLiteral("PageControl1"))->isVisible());
        // The bar stays at the bottom and the notices at the top; the message fills the middle.
        QTRY_COMPARE(bar->geometry().bottom(), central->rect().bottom());
        QCOMPARE(strip->geometry().top(), 0);
        QVERIFY(label->height() > central->height() / 2);
        form->setWorkingAreaVisible(true);
        QTRY_VERIFY(!label->isVisible());
    }

    void fitsSmallScreens()
    {
        auto form = makeForm();
        // No minimum size is set on the window itself, so the limit comes from its layout, which
        // minimumSizeHint reports.
        QCOMPARE(form->minimumSize(), QSize(0, 0));
        const QSize least = form->minimumSizeHint();
        // 1024x600 less a title bar and border.
        QVERIFY2(least.width() <= 1012 && least.height() <= 558,
            qPrintable(QStringLiteral("%1x%2").arg(least.width()).arg(least.height())));
        // Placed on the (offscreen) screen whole, frame included.
        const QRect available = form->screen()->availableGeometry();
        // The margins are left, top, right, bottom, so the frame is taken as 6 + 6 = 12 wide and
        // 36 + 6 = 42 high. That is the same allowance as above: 1024 - 12 = 1012 and 600 - 42 =
        // 558.
        QVERIFY(available.contains(form->geometry().marginsAdded(QMargins(6, 36, 6, 6))));
        QVERIFY(!form->windowIcon().isNull());
        // An icon can be non-null and still have no picture, for instance when its image can't be
        // loaded. Asking for a pixmap shows that it really draws.
        QVERIFY(!form->windowIcon().pixmap(32, 32).isNull());
    }

    // Starts in one mode and switches to the other while the window is up, then compares every
    // child widget with the application's palette. A control that kept a colour from before the
    // switch fails and is named in the message with its class, role and colour.
    void themeSwitchReachesEveryControl()
    {
        ApplyThemeMode(false, kDarkStyleWin11, kLightStyle);
        auto form = makeForm();
        form->show();
        form->setNoticeVisible(form->noticePanel(QStringLiteral("DataErrorPanel")), true);
        SwitchThemeWhileRunning(true);
        // Read after the switch, so the comparison is with the new colours.
        const QPalette app = QApplication::palette();
        const QFont font = form->font();
        for (QWidget *widget : form->findChildren<QWidget *>()) {
            // The notice panels keep their own colours, and so do their labels.
            if (widget->objectName().endsWith(QLatin1String("Panel")) && widget->parentWidget()
                && widget->parentWidget()->objectName() == QLatin1String("UpdatePanel"))
                continue;
            if (qobject_cast<QLabel *>(widget) && widget->parentWidget()
                && widget->parentWidget()->objectName().endsWith(QLatin1String("Panel")))
                continue;
            // The scanner field keeps its own colours in both themes (light blue while focused), with a
            // text that reads on them.
            if (widget->objectName() == QLatin1String("MRZInputEdit")) {
                // The field's background depends on focus, and which control has the focus after
                // show() is not fixed here, so the expected colour is chosen from the actual
                // state.
                const QColor own = widget->hasFocus() ? VisitorPages::kLightBlue : VisitorPages::kMoneyGreen;
                QCOMPARE(widget->palette().color(QPalette::Base), own);
                QCOMPARE(widget->palette().color(QPalette::Text), ReadableTextColor(own));
                continue;
            }
            // Each colour is looked up in the colour group the widget is in at the moment. A
            // disabled control is so compared with the disabled colours, not the active ones.
            for (QPalette::ColorRole role :
                { QPalette::Base, QPalette::Text, QPalette::Button, QPalette::ButtonText })
                QVERIFY2(
                    widget->palette().color(role) == app.color(widget->palette().currentColorGroup(), role),
                    qPrintable(widget->objectName() + QLatin1Char(' ')
                        + QString::fromLatin1(widget->metaObject()->className()) + QLatin1Char(' ')
                        + QString::number(int(role)) + QLatin1Char(' ')
                        + widget->palette().color(role).name()));
        }
        // The tabs keep the window's font and their size.
        QTabBar *tabs = form->findChild<QTabWidget *>(QStringLiteral("PageControl1"))->tabBar();
        QCOMPARE(tabs->font().pixelSize(), font.pixelSize());
        // A style change can bring its own tab metrics; the tabs must keep 145 × 50 pixels all the
        // same.
        QCOMPARE(tabs->tabRect(0).size(), QSize(145, 50));
        // The strip's button follows the theme: no palette of its own.
        auto *button = form->findChild<QPushButton *>(QStringLiteral("DataErrorButton"));
        QCOMPARE(button->palette().color(QPalette::Button), app.color(QPalette::Button));
        // The theme belongs to the whole application, so the starting mode is put back for the
        // tests that follow.
        ApplyThemeMode(false, kDarkStyleWin11, kLightStyle);
    }

    // The first show fills texts into laid-out rows (the notices, the cleared sale): the window
    // shows with its layouts settled again, not drawn once and then a second time laid out anew.
    void firstShowLeavesNoLayoutPending()
    {
        auto form = makeForm();
        form->show();
        // Geometry of each visible widget right after show(), before any posted layout request has
        // been handled.
        QMap<QWidget *, QRect> shown;
        for (QWidget *widget : form->findChildren<QWidget *>())
            if (widget->isVisible())
                shown.insert(widget, widget->geometry());
        // With an empty map the loop below would compare nothing and pass.
        QVERIFY(!shown.isEmpty());
        // Delivers the waiting layout requests, for all receivers because of the null, and no
        // other kind of event. A widget that moves now had a layout still pending when the window
        // appeared.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        for (auto it = shown.cbegin(); it != shown.cend(); ++it)
            QVERIFY2(it.key()->geometry() == it.value(),
                qPrintable(it.key()->objectName() + QLatin1Char(' ')
                    + QString::fromLatin1(it.key()->metaObject()->className())));
    }

    // Follows the widths of the notice strip as panels come and go: a panel is as wide as its
    // contents plus 8, and the strip is the sum of its visible panels with one gap between
    // neighbours.
    void noticeStripSizesAndHides()
    {
        m_settings->setDbMode(DbMode::OtherPc); // no certificate notice
        auto form = makeForm();
        form->show();
        QWidget *scroller = form->findChild<QWidget *>(QStringLiteral("UpdatePageScroller"));
        QWidget *strip = form->findChild<QWidget *>(QStringLiteral("UpdatePanel"));
        QVERIFY(!scroller->isVisible());

        QFrame *offline = form->noticePanel(QStringLiteral("OfflinePanel"));
        QFrame *data = form->noticePanel(QStringLiteral("DataErrorPanel"));
        form->setNoticeVisible(offline, true);
        QVERIFY(scroller->isVisible());
        const int offlineWidth = offline->width();
        int labels = 0;
        for (QLabel *label : offline->findChildren<QLabel *>())
            labels = qMax(labels, label->sizeHint().width());
        // The widest label decides, plus 8 pixels: labels of 120 and 200 would give a panel of
        // 208.
        QCOMPARE(offlineWidth, labels + 8);
        QCOMPARE(strip->width(), offlineWidth);

        form->setNoticeVisible(data, true);
        const auto *button = data->findChild<QPushButton *>(QStringLiteral("DataErrorButton"));
        // Label and button stand side by side here, so their widths add up before the 8 pixels are
        // added.
        QCOMPARE(data->width(), data->findChild<QLabel *>()->sizeHint().width() + button->width() + 8);
        QCOMPARE(strip->width(), offlineWidth + NoticeStrip::kGap + data->width());
        // The panel shown last stands at the left end, a gap before the next one.
        QTRY_VERIFY(data->x() < offline->x());
        // x() + width() is the first pixel after the panel, so the difference is exactly the free
        // space between the two.
        QCOMPARE(offline->x() - (data->x() + data->width()), NoticeStrip::kGap);

        // Another part hides a panel and asks for a re-size.
        offline->hide();
        form->UpdatePanelSetSize();
        QCOMPARE(strip->width(), data->width());
        // A panel never shown before, shown by another part itself, is measured then.
        QFrame *pause = form->noticePanel(QStringLiteral("SendPauseInfoPanel"));
        pause->show();
        form->UpdatePanelSetSize();
        int pauseLabel = 0;
        for (QLabel *label : pause->findChildren<QLabel *>())
            pauseLabel = qMax(pauseLabel, label->sizeHint().width());
        QCOMPARE(pause->width(), pauseLabel + 8);
        QCOMPARE(strip->width(), data->width() + NoticeStrip::kGap + pause->width());
        pause->hide();
        form->UpdatePanelSetSize();
        form->setNoticeVisible(data, false);
        // With its last panel gone the strip disappears altogether and leaves no empty band at the
        // top.
        QVERIFY(!scroller->isVisible());
    }

    // Changes the settings of a living window and expects the panels to follow at once, with no
    // further call. The window is never shown here, so the checks use isHidden: isVisible would be
    // false for every child of an unshown window.
    void sendNoticesFollowSettings()
    {
        auto form = makeForm();
        QFrame *pause = form->noticePanel(QStringLiteral("SendPauseInfoPanel"));
        QFrame *test = form->noticePanel(QStringLiteral("TestSendInfoPanel"));
        QVERIFY(pause->isHidden() && test->isHidden());
        m_settings->set(SettingKey::SendPause, true);
        QVERIFY(!pause->isHidden());
        m_settings->set(SettingKey::SendTestServer, true);
        QVERIFY(!test->isHidden());
        m_settings->setDbMode(DbMode::OtherPc);
        // The test-server setting is still on; leaving the main PC mode is enough to take the
        // notice away.
        QVERIFY(test->isHidden());
        m_settings->set(SettingKey::SendPause, false);
        QVERIFY(pause->isHidden());
    }

    void closeAsksAboutRecentRecords()
    {
        seedRecentRecords();
        auto form = makeForm();
        form->show();
        ScriptedMessageAnswers answers;
        answers.setNextAnswer(MsgButton::No);
        QVERIFY(!form->close());
        QCOMPARE(answers.shown().size(), 1);
        const AppMessage &question = answers.shown().at(0);
        QVERIFY(question.text.contains(QStringLiteral("未送信データ：2件")));
        QVERIFY(question.text.contains(QStringLiteral("修正の必要なデータ(470ステータス)：1件")));
        QCOMPARE(question.kind, MsgKind::Confirmation);
        QCOMPARE(question.buttons, MsgButton::Yes | MsgButton::No);
        // With "No" as the default button, a careless Enter keeps the program running instead of
        // quitting with unsent records.
        QCOMPARE(question.defaultButton, MsgButton::No);
        // Still running and sending.
        QVERIFY(form->isVisible());
        QVERIFY(!m_settings->flag(SettingKey::ThSendPause));
        QVERIFY(threadTimer(*form)->isActive());
        QVERIFY(form->FKstlSendDataTh()->isRunning());
        // Still 2: refusing the first question comes before the threads are touched. In
        // cancelAtBackupKeepsSendingAndWatchdog the count reaches 4.
        QCOMPARE(m_made, 2);
    }

    void closeWithTheDefaultAnswerKeepsRunning()
    {
        seedRecentRecords();
        auto form = makeForm();
        form->show();
        ScriptedMessageAnswers answers; // no answer set: the default button, No
        QVERIFY(!form->close());
        QVERIFY(form->isVisible());
    }

    void cancelAtBackupKeepsSendingAndWatchdog()
    {
        seedRecentRecords();
        auto form = makeForm();
        form->show();
        // A QPointer turns null when its object is deleted, so it can tell whether the old thread
        // is really gone. A plain pointer could not, and a new thread might even get the same
        // address.
        QPointer<WorkerThread> oldSender = form->FKstlSendDataTh();
        ScriptedMessageAnswers answers;
        // "Yes" quits in spite of the unsent records; "Cancel" at the backup offer then calls the
        // whole close off.
        answers.setNextAnswer(MsgButton::Yes);
        answers.setNextAnswer(MsgButton::Cancel);
        int backups = 0;
        form->hooks().runBackup = [&backups] {
            ++backups;
            return true;
        };
        QVERIFY(!form->close());
        QCOMPARE(answers.shown().size(), 2);
        QVERIFY(answers.shown().at(1).text.startsWith(QStringLiteral("プログラムを終了します。")));
        QCOMPARE(answers.shown().at(1).buttons, MsgButton::Yes | MsgButton::No | MsgButton::Cancel);
        QCOMPARE(backups, 0);
        QVERIFY(form->isVisible());
        QVERIFY(!m_settings->flag(SettingKey::ThSendPause));
        QVERIFY(threadTimer(*form)->isActive());
        // Both threads were stopped and run again.
        QVERIFY(oldSender.isNull());
        // Two from the first show and two more after the cancelled close.
        QCOMPARE(m_made, 4);
        QVERIFY(form->FKstlSendDataTh()->isRunning());
        QVERIFY(form->FKstlDBTransTh()->isRunning());
        // A cancelled close must leave the main connection usable, since the window and its
        // threads carry on.
        QVERIFY(QSqlDatabase::database(TkstlMainForm::kKstlIBDb1, false).isOpen());
    }

    // A log-out while the close asks its questions: the question counts as answered to quit, no
    // backup is made, and the close runs to its end.
    void signalDuringTheCloseQuestionEndsTheClose_data()
    {
        QTest::addColumn<int>("questionAnswered"); // 0: the unsent-records question, 1: the backup question
        QTest::newRow("unsent records asked") << 0;
        QTest::newRow("backup offered") << 1;
    }
    void signalDuringTheCloseQuestionEndsTheClose()
    {
        QFETCH(int, questionAnswered);
        seedRecentRecords();
        auto form = makeForm();
        form->show();
        int backups = 0;
        form->hooks().runBackup = [&backups] {
            ++backups;
            return true;
        };
        QStringList asked;
        TkstlMainForm *raw = form.get();
        const MessageAnswerer previous = SetMessageAnswerer([&](const AppMessage &message) {
            asked << message.text;
            // The text is added first, so size() - 1 is the index of the current question. In row
            // 1 the first question gives 0 < 1 and is answered "Yes", the second gives 1 < 1,
            // false, and the signal comes. In row 0 it comes at the first question.
            if (asked.size() - 1 < questionAnswered)
                return MsgButton::Yes; // the clerk quits anyway and is then offered the backup
            raw->closeWithoutQuestions(); // the signal comes while this question is open
            // The question returns the answer that would normally keep the program open: "Cancel"
            // where it is offered, otherwise "No". The close has to finish in spite of it.
            return message.buttons.testFlag(MsgButton::Cancel) ? MsgButton::Cancel : MsgButton::No;
        });
        const bool closed = form->close();
        SetMessageAnswerer(previous);
        QVERIFY(closed);
        // No question follows the one during which the signal came.
        QCOMPARE(asked.size(), questionAnswered + 1);
        QCOMPARE(backups, 0);
        QVERIFY(!form->FKstlSendDataTh());
        QVERIFY(!form->FKstlDBTransTh());
        QVERIFY(!QSqlDatabase::database(TkstlMainForm::kKstlIBDb1, false).isOpen());
    }

    // Runs the close to its end and records the order of its hooks. No records are seeded, so the
    // question about them is left out and one "Yes" accepts the backup.
    void fullCloseWithBackup()
    {
        auto form = makeForm();
        form->show();
        ScriptedMessageAnswers answers;
        answers.setNextAnswer(MsgButton::Yes);
        QStringList steps;
        form->hooks().showBackupSplash = [&steps] { steps << QStringLiteral("splash"); };
        bool pausedDuringBackup = false;
        form->hooks().runBackup = [this, &steps, &pausedDuringBackup] {
            steps << QStringLiteral("backup");
            // The flag is read from inside the backup hook, because the close has cleared it again
            // by the time it returns.
            pausedDuringBackup = m_settings->flag(SettingKey::ThSendPause);
            return true;
        };
        form->hooks().hideBackupSplash = [&steps] { steps << QStringLiteral("hide"); };
        form->hooks().clearGoodsLines = [&steps] { steps << QStringLiteral("goods"); };
        QVERIFY(form->close());
        // Nothing recent: only the backup question.
        QCOMPARE(answers.shown().size(), 1);
        // The splash is up before the backup starts and gone before the goods lines are cleared.
        QCOMPARE(steps, (QStringList { "splash", "backup", "hide", "goods" }));
        QVERIFY(pausedDuringBackup);
        QVERIFY(!form->FKstlSendDataTh());
        QVERIFY(!form->FKstlDBTransTh());
        QVERIFY(!QSqlDatabase::database(TkstlMainForm::kKstlIBDb1, false).isOpen());
        // The pause holds for the length of the backup and is not left in the settings, where it
        // would stop the sending at the next start.
        QVERIFY(!m_settings->flag(SettingKey::ThSendPause));
        QVERIFY(!threadTimer(*form)->isActive());
    }

    void backupThatMadeNoArchiveAsksAgain_data()
    {
        QTest::addColumn<MsgButton>("answer");
        QTest::addColumn<bool>("closes");
        QTest::newRow("quit without a backup") << MsgButton::Yes << true;
        QTest::newRow("stay") << MsgButton::No << false;
    }
    void backupThatMadeNoArchiveAsksAgain()
    {
        QFETCH(MsgButton, answer);
        QFETCH(bool, closes);
        auto form = makeForm();
        form->show();
        ScriptedMessageAnswers answers;
        answers.setNextAnswer(MsgButton::Yes); // take a backup
        answers.setNextAnswer(answer);
        bool splashShown = false;
        bool splashShownAtQuestion = false;
        form->hooks().showBackupSplash = [&splashShown] { splashShown = true; };
        form->hooks().hideBackupSplash = [&splashShown] { splashShown = false; };
        // False means no archive was made, which leads to the second question.
        form->hooks().runBackup = [] { return false; };
        // Giving an empty answerer is a way to take out the one ScriptedMessageAnswers installed.
        // The lambda below wraps it: it notes whether the splash is up and passes the question on,
        // so the scripted answers and the list of shown messages keep working.
        const MessageAnswerer scripted = SetMessageAnswerer({});
        SetMessageAnswerer([&](const AppMessage &message) {
            // The "or" keeps a true from an earlier question, so the splash must be down at both.
            splashShownAtQuestion = splashShownAtQuestion || splashShown;
            return scripted(message);
        });
        const bool closed = form->close();
        SetMessageAnswerer(scripted);
        QCOMPARE(closed, closes);
        QCOMPARE(answers.shown().size(), 2);
        QCOMPARE(answers.shown().at(1).text, CloseQuestions::kBackupFailedQuestion);
        QCOMPARE(answers.shown().at(1).buttons, MsgButton::Yes | MsgButton::No);
        QCOMPARE(answers.shown().at(1).defaultButton, MsgButton::No);
        QVERIFY(!splashShownAtQuestion);
        // Quitting leaves no sender and staying leaves one, so the two sides are equal in both
        // rows.
        QCOMPARE(form->FKstlSendDataTh() != nullptr, !closes);
        if (!closes) {
            QVERIFY(form->isVisible());
            QVERIFY(form->FKstlSendDataTh()->isRunning());
            QVERIFY(threadTimer(*form)->isActive());
            QVERIFY(!m_settings->flag(SettingKey::ThSendPause));
        }
    }

    void otherModesAskNothing_data()
    {
        QTest::addColumn<DbMode>("mode");
        QTest::newRow("other PC") << DbMode::OtherPc;
        QTest::newRow("headquarters") << DbMode::HqBrowse;
    }
    void otherModesAskNothing()
    {
        QFETCH(DbMode, mode);
        // Records that would raise a question on the main PC are there, so the silence comes from
        // the mode and not from an empty database.
        seedRecentRecords();
        m_settings->setDbMode(mode);
        auto form = makeForm();
        form->show();
        ScriptedMessageAnswers answers;
        QVERIFY(form->close());
        QVERIFY(answers.shown().isEmpty());
    }

    void installerStartedQuitsWithoutQuestions()
    {
        seedRecentRecords();
        auto form = makeForm();
        // The update check started by the first show sets the flag as if an installer had been
        // launched. The window then has to close by itself; the test never calls close().
        form->hooks().silentUpdateCheck = [] { UpdateInstallerStarted = true; };
        // In place before show(), because a question could come up as soon as the window closes
        // itself.
        ScriptedMessageAnswers answers;
        form->show();
        QTRY_VERIFY(!form->isVisible());
        QVERIFY(answers.shown().isEmpty());
        QVERIFY(!form->FKstlSendDataTh());
        QVERIFY(!form->findChild<QTimer *>(QStringLiteral("UpdateTimer"))->isActive());
    }

    void withoutNotificationAreaCloseNeverHides()
    {
        if (QSystemTrayIcon::isSystemTrayAvailable())
            QSKIP("this display has a notification area");
        // This mode asks no questions at the close, so close() gives a plain yes or no on whether
        // the tray setting hid the window.
        m_settings->setDbMode(DbMode::OtherPc);
        m_settings->set(SettingKey::Tray, true);
        auto form = makeForm();
        form->show();
        QVERIFY(form->close());
    }

    void trayHidesAndQuitRunsTheFullClose()
    {
        seedRecentRecords();
        m_settings->set(SettingKey::Tray, true);
        auto form = makeForm();
        // Replaces the check for a notification area, so the test runs the same on displays
        // without one.
        form->setTrayAvailable([] { return true; });
        form->show();
        form->move(40, 30);
        const QPoint placed = form->pos();
        ScriptedMessageAnswers answers;
        // Refused as a close, yet the window disappears: it was hidden to the tray, without asking
        // anything.
        QVERIFY(!form->close());
        QVERIFY(!form->isVisible());
        QVERIFY(answers.shown().isEmpty());
        // Sending goes on while hidden.
        QVERIFY(form->FKstlSendDataTh()->isRunning());
        QVERIFY(threadTimer(*form)->isActive());

        // A second start shows it again, where it was.
        form->HandOverMessage(1000);
        QVERIFY(form->isVisible());
        form->hide();
        form->TrayIcon1DblClick();
        QVERIFY(form->isVisible());
        QCOMPARE(form->pos(), placed);

        // "終了" asks the questions and quits.
        answers.setNextAnswer(MsgButton::Yes);
        answers.setNextAnswer(MsgButton::No);
        form->N13_CloseClick();
        QCOMPARE(answers.shown().size(), 2);
        QVERIFY(!form->isVisible());
        QVERIFY(!form->FKstlSendDataTh());
    }

    // A notification area is available but the tray setting is not turned on, so the close takes
    // the full way with both questions.
    void trayOffCloseRunsTheFullClose()
    {
        seedRecentRecords();
        auto form = makeForm();
        form->setTrayAvailable([] { return true; });
        form->show();
        ScriptedMessageAnswers answers;
        answers.setNextAnswer(MsgButton::Yes);
        answers.setNextAnswer(MsgButton::No);
        QVERIFY(form->close());
        QCOMPARE(answers.shown().size(), 2);
    }

    void settingsWindowIsBoundAtFirstShow()
    {
        // Made before the main window is shown, because the first show is when the main window
        // takes up the settings window.
        TkstlProForm settingsWindow(m_settings);
        settingsWindow.setClientCertDateText(QStringLiteral("2024/05/30 00:00:00"));
        QCOMPARE(settingsWindow.findChild<QLabel *>(QStringLiteral("ClientCertDateLabel"))->text(),
            QStringLiteral("2024/05/30 00:00:00"));
        // May 30, 20 days after the fixed date, hence the one-month text below. No certificate
        // hook is set, so the date has to come from this window.
        settingsWindow.ClientCertDeadLineDate = m_now.addDays(20);
        auto form = makeForm();
        form->show();
        QFrame *client = form->noticePanel(QStringLiteral("ClientUpdatePanel"));
        QCOMPARE(client->findChild<QLabel *>()->text(),
            QStringLiteral("クライアント証明書の有効期限が1か月を切りました"));

        // "設定" on the notice opens the settings window modally on its certificate page.
        QString shownPage;
        // ClientUpdateButtonClick returns only when the modal window has closed, so the checks are
        // queued beforehand and run inside its event loop.
        QTimer::singleShot(0, &settingsWindow, [&] {
            QTRY_VERIFY(settingsWindow.isVisible());
            QVERIFY(settingsWindow.isModal());
            // The search goes over all tab widgets of the settings window and takes the current
            // page of the one that holds TabSheet3.
            for (QTabWidget *pages : settingsWindow.findChildren<QTabWidget *>())
                if (pages->currentWidget() && pages->findChild<QWidget *>(QStringLiteral("TabSheet3")))
                    shownPage = pages->currentWidget()->objectName();
            // Ends the modal loop; without it the click below would never return.
            settingsWindow.reject();
        });
        form->ClientUpdateButtonClick();
        QCOMPARE(shownPage, QStringLiteral("TabSheet3"));
    }

    void watchdogReplacesEndedThread()
    {
        auto form = makeForm();
        form->show();
        // Shortens the watchdog's period from 15 seconds to 50 ms so that the replacement falls
        // within the time QTRY_VERIFY waits.
        threadTimer(*form)->setInterval(50);
        threadTimer(*form)->start();
        QPointer<WorkerThread> sender = form->FKstlSendDataTh();
        WorkerThread *copy = form->FKstlDBTransTh();
        // The factories set in makeForm return FakeWorker objects, so the cast succeeds, and
        // endNow ends this one while the window is still running.
        dynamic_cast<FakeWorker *>(sender.data())->endNow();
        QTRY_VERIFY(sender.isNull());
        QTRY_VERIFY(form->FKstlSendDataTh() && form->FKstlSendDataTh()->isRunning());
        // The copy thread is still the same object: the watchdog replaces the ended thread and
        // leaves the running one alone. The count agrees, 2 + 1 = 3.
        QCOMPARE(form->FKstlDBTransTh(), copy);
        QCOMPARE(m_made, 3);
    }

    void handOverMessage()
    {
        auto form = makeForm();
        form->show();
        form->hide();
        form->HandOverMessage(999);
        QVERIFY(!form->isVisible());
        form->HandOverMessage(1000);
        QVERIFY(form->isVisible());
        // Sent again to a window already on screen, the message must not hide it or toggle it.
        form->HandOverMessage(1000);
        QVERIFY(form->isVisible());
    }

    // Tab on the country search has to jump to the document type and open its list. The three
    // controls are put on the page by the test, and the window recognises them by object name.
    void tabOnCountrySearchOpensDocumentType()
    {
        auto form = makeForm();
        QWidget *page = form->findChild<QWidget *>(QStringLiteral("TabSheet1"));
        auto *layout = new QVBoxLayout(page);
        auto *search = new QPushButton(QStringLiteral("検索"), page);
        search->setObjectName(QStringLiteral("Button5"));
        // Made between the button and the document type, so it comes next in the ordinary tab
        // order. Focus landing here would mean the window did not step in.
        auto *other = new QComboBox(page);
        auto *docType = new QComboBox(page);
        docType->setObjectName(QStringLiteral("docTypeComboBox"));
        docType->addItems({ QStringLiteral("1"), QStringLiteral("2") });
        layout->addWidget(search);
        layout->addWidget(other);
        layout->addWidget(docType);
        form->show();
        // Keyboard focus needs a window that is on screen and active, so both are arranged before
        // the key is sent.
        QVERIFY(QTest::qWaitForWindowExposed(form.get()));
        form->activateWindow();
        search->setFocus();
        QTRY_VERIFY(search->hasFocus());
        QTest::keyClick(search, Qt::Key_Tab);
        // Opening the list can take the focus away from the box itself, so either state counts as
        // having arrived.
        QTRY_VERIFY(docType->hasFocus() || docType->view()->isVisible());
        QTRY_VERIFY(docType->view()->isVisible());
        // An open list is a popup of its own that grabs the input; it is closed before the window
        // is destroyed.
        docType->hidePopup();
    }

    void databaseProbeReopensAClosedConnection()
    {
        auto form = makeForm();
        // A handle to the same connection the window uses, so isOpen() here shows what the
        // reconnect did. It goes out of scope before cleanup removes the connection.
        QSqlDatabase db = QSqlDatabase::database(TkstlMainForm::kKstlIBDb1, false);
        db.close();
        form->DBCheckConnect_Reconnect();
        QVERIFY(db.isOpen());
        // Nothing configured under that name: nothing raised, nothing shown.
        QSqlDatabase::removeDatabase(QStringLiteral("none"));
        db.close();
        // A new database name takes effect at the next open, so the connection is closed first.
        // The path does not exist: the reconnect fails, and it must do so without a message,
        // leaving the connection closed.
        db.setDatabaseName(QStringLiteral("/nonexistent/kstl.gdb"));
        ScriptedMessageAnswers answers;
        form->DBCheckConnect_Reconnect();
        QVERIFY(!db.isOpen());
        QVERIFY(answers.shown().isEmpty());
    }
};

// The class is declared with Q_OBJECT in a source file and not a header, so the moc output has to
// be included below, after the full class definition.
KESTREL_TEST(TestTkstlMainForm)
#include "TestTkstlMainForm.moc"
