/*
 * Drives the main form's sale recall through its buttons and the send log, and checks what the
 * user would see. The sample database is opened once for the class, while the form, its settings
 * and the scripted message answers are rebuilt for each test or data row. A test stores a record
 * on the connection the form reads, triggers a recall, then compares controls, goods frames and
 * recorded messages. Hooks replace the database mode and expose the progress window, which also
 * gives a way to break the connection in mid-read. Tests that close the shared connection must
 * reopen it for those that follow.
 */
#include "testsupport/CodeTableSamples.h"
#include "testsupport/TestRegistry.h"

#include "FakeWorker.h"
#include "RecallSamples.h"
#include "core/KestrelDatabase.h"
#include "core/KestrelSettings.h"
#include "sales_desk/GoodsLinesPanel.h"
#include "sales_desk/SaleRecallWiring.h"
#include "sales_desk/TKstlGoodsFrame.h"
#include "sales_desk/TkstlMainForm.h"
#include "sales_desk/TkstlProgressForm.h"
#include "sales_desk/VisitorPages.h"
#include "shared/FirebirdEnv.h"
#include "shared/ScriptedMessageAnswers.h"
#include "shared/TNumberEdit.h"
#include "transmission/SendStatusPanel.h"

#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QSqlQuery>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>

class TestSaleRecallWiring : public QObject {
    Q_OBJECT

    std::unique_ptr<LocalSampleDatabase> m_db;
    // Not deleted here; cleanup merely drops the pointer after the form that was given it is gone.
    KestrelSettings *m_settings = nullptr;
    std::unique_ptr<TkstlMainForm> m_form;
    std::unique_ptr<ScriptedMessageAnswers> m_answers;
    // A fixed clock makes the form's default dates predictable.
    const QDateTime m_now { QDate(2024, 5, 10), QTime(15, 0) };
    int m_made = 0;

    // Finds a control by its object name and type. Callers use the result without checking it, so
    // the warning names the control that was missing.
    template <class T = QLineEdit> T *field(const char *name) const
    {
        T *found = m_form->findChild<T *>(QString::fromLatin1(name));
        if (!found)
            qWarning("no control %s", name);
        return found;
    }
    SaleRecallWiring &recall() const { return m_form->saleRecall(); }
    QString mode() const { return m_form->goodsLinesPanel()->SendFlagLabel()->text(); }
    QString masterSer() const { return m_form->goodsLinesPanel()->MasterSerLabel()->text(); }
    // Returns the panel's own list by reference, so its size and frames reflect the current state
    // at each call.
    const QList<TKstlGoodsFrame *> &frames() const { return m_form->goodsLinesPanel()->goodsFrameList(); }
    static QString connection() { return TkstlMainForm::kKstlIBDb1; }
    // Counts the stored headers so that a test can show a recall adds none. A failed query gives
    // -1, which differs from an empty table.
    static int records()
    {
        QSqlQuery query(QSqlDatabase::database(connection(), false));
        query.exec(QStringLiteral("select count(*) from HEADER_TABLE"));
        return query.next() ? query.value(0).toInt() : -1;
    }

private slots:
    void initTestCase()
    {
        // The embedded engine's environment is prepared before the first connection is opened.
        PrepareEmbeddedFirebirdEnv();
        m_db = std::make_unique<LocalSampleDatabase>();
        QVERIFY2(m_db->isOpen(), qPrintable(m_db->error()));
    }
    void cleanupTestCase() { m_db.reset(); }

    // Runs before each data row as well, so a recall always starts from a form in new-sale state.
    void init()
    {
        m_settings = KestrelSettings::createTempInstance();
        m_settings->setDbMode(DbMode::MainPc);
        m_form = std::make_unique<TkstlMainForm>(m_settings);
        m_form->setClock([this] { return m_now; });
        // Fake workers stand in for the sender and copy threads, so showing the form starts no
        // real transmission.
        m_form->workerThreads().setSenderFactory([this] { return FakeWorker::started(&m_made); });
        m_form->workerThreads().setCopyFactory([this] { return FakeWorker::started(&m_made); });
        m_answers = std::make_unique<ScriptedMessageAnswers>();
        // Set on each new form; the browse tests replace this hook with HqBrowse before they
        // recall.
        recall().hooks().dbMode = [] { return DbMode::MainPc; };
        m_form->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_form.get()));
    }
    void cleanup()
    {
        // The form is destroyed while the scripted answers still exist, in the reverse order of
        // their creation.
        m_form.reset();
        m_answers.reset();
        m_settings = nullptr;
    }

    void reset()
    {
        field("nameLEdit")->setText(QStringLiteral("JANE DOE"));
        recall().ACButton()->click();
        // The defaults count back from the fixed clock, 2024-05-10: landing is 14 days earlier,
        // birth 20 years earlier.
        QCOMPARE(field<QDateEdit>("landDateDTP")->date(), QDate(2024, 4, 26));
        QCOMPARE(field<QDateEdit>("birthDTP")->date(), QDate(2004, 5, 10));
        // A default date is shown but does not count as chosen: the label says 未選択 and the change
        // flags stay false.
        QCOMPARE(field<QLabel>("birthDTPRPanel")->text(), QStringLiteral("未選択"));
        QCOMPARE(field<QLabel>("landDateDTPRPanel")->text(), QStringLiteral("未選択"));
        QVERIFY(!m_form->visitorPages().BirthChangeCheck);
        QVERIFY(!m_form->visitorPages().landDateChangeCheck);
        QVERIFY(field("nameLEdit")->text().isEmpty());
        QCOMPARE(field<QComboBox>("docTypeComboBox")->currentIndex(), 0);
        QCOMPARE(recall().sendNoLEdit()->text(), QStringLiteral("New"));
        QCOMPARE(mode(), QStringLiteral("新規"));
        QCOMPARE(recall().ACButton()->text(), QStringLiteral("入力データクリア\r\n 最初から始める"));
        QCOMPARE(recall().sendButton()->text(), QStringLiteral("登録"));
        // A new sale has one goods frame, the blank one for entering the first line.
        QCOMPARE(frames().size(), 1);
        QVERIFY(masterSer().isEmpty());
        QCOMPARE(
            field<QTabWidget>("PageControl1")->currentWidget()->objectName(), QStringLiteral("TabSheet1"));
    }

    void recalled_data()
    {
        // The plain string literals are converted to QString when added to a row, matching the
        // QString columns.
        QTest::addColumn<QString>("status");
        QTest::addColumn<int>("recallMode"); // 0 Button9, 1 Button1, 2 Button10
        QTest::addColumn<QString>("formMode");
        QTest::addColumn<QString>("acCaption");
        QTest::addColumn<QString>("sendCaption");
        QTest::addColumn<int>("sign");
        QTest::newRow("470 modifies") << "470" << 1 << "修正"
                                      << "修正を終了して\r\n最初から始める"
                                      << "修正登録" << 1;
        QTest::newRow("201 looks") << "201" << 1 << "確認"
                                   << "確認を終了して\r\n最初から始める"
                                   << "登録" << 1;
        // The stored record is a normal sale, so the sign of -1 comes from the cancellation alone.
        // Captions are those of a new sale, as for reuse.
        QTest::newRow("201 cancels") << "201" << 0 << "取消"
                                     << "入力データクリア\r\n 最初から始める"
                                     << "登録" << -1;
        QTest::newRow("reuse") << "470" << 2 << "新規"
                               << "入力データクリア\r\n 最初から始める"
                               << "登録" << 1;
    }
    void recalled()
    {
        QFETCH(QString, status);
        QFETCH(int, recallMode);
        QFETCH(QString, formMode);
        QFETCH(QString, acCaption);
        QFETCH(QString, sendCaption);
        QFETCH(int, sign);
        // The note holds free text followed by five confirmation fields, which are compared one by
        // one further down.
        const auto [key, sendNo] = RecallSamples::store(connection(), status,
            RecallSamples::sale(QStringLiteral("ABC 確認事項（在、M、20230401、D 1、N）")));
        // Taken after the sample is stored, so the later comparison covers the recall alone.
        const int before = records();
        int progressMaximum = -1;
        // Called with the progress window while the recall runs. A failing QCOMPARE in here leaves
        // just the lambda; the test is still marked as failed.
        recall().hooks().progressShown = [&](TkstlProgressForm *progress) {
            QCOMPARE(progress->windowTitle(), QStringLiteral("Kestrel"));
            QCOMPARE(progress->Label1->text(), QStringLiteral("読み込み中..."));
            QVERIFY(progress->windowFlags() & Qt::WindowStaysOnTopHint);
            // The bar is captured by value because the progress parameter is gone once the hook
            // returns, while the signal fires later. The maximum is read on each change, so the
            // last one seen remains.
            connect(progress->ProgressBar1, &QProgressBar::valueChanged, this,
                [&, bar = progress->ProgressBar1] { progressMaximum = bar->maximum(); });
        };
        // Starts on another page, so the later check proves that the recall switches back to the
        // first one.
        field<QTabWidget>("PageControl1")->setCurrentIndex(3);
        if (recallMode == 0)
            m_form->Button9Click(key);
        else if (recallMode == 1)
            m_form->Button1Click(key);
        else
            m_form->Button10Click(key);

        // Reuse asks for confirmation first, and the scripted answer lets it go on. The other two
        // modes must show no message.
        QCOMPARE(m_answers->texts(),
            recallMode == 2 ? QStringList { SaleRecall::reuseWarningText() } : QStringList());
        // The maximum is one more than the two goods lines of the sample.
        QCOMPARE(progressMaximum, 3);
        QCOMPARE(mode(), formMode);
        QCOMPARE(recall().ACButton()->text(), acCaption);
        QCOMPARE(recall().sendButton()->text(), sendCaption);
        // The key and send number stay only when the stored record itself is looked at or
        // modified; cancelling and reusing start a record of their own.
        QCOMPARE(masterSer(), recallMode == 1 ? key : QString());
        QCOMPARE(recall().sendNoLEdit()->text(), recallMode == 1 ? sendNo : QStringLiteral("New"));
        QCOMPARE(
            field<QTabWidget>("PageControl1")->currentWidget()->objectName(), QStringLiteral("TabSheet1"));

        QCOMPARE(field("nameLEdit")->text(), QStringLiteral("JOHN SMITH"));
        QCOMPARE(field("nationLEdit")->text(), QStringLiteral("USA"));
        // The nation name comes with the code, as do the status and port names below.
        QVERIFY(!field("nationNameEdit")->text().isEmpty());
        QCOMPARE(field<QDateEdit>("birthDTP")->date(), QDate(1980, 5, 17));
        // Unlike the default after a reset, a recalled birth date counts as chosen.
        QCOMPARE(field<QLabel>("birthDTPRPanel")->text(), QStringLiteral("選択済"));
        QCOMPARE(field<QDateEdit>("landDateDTP")->date(), QDate(2024, 4, 20));
        QCOMPARE(field("StatusNameEdit")->text().isEmpty(), false);
        QCOMPARE(field<QDateEdit>("sellDateDTP")->date(), QDate(2024, 5, 1));
        QCOMPARE(field("receiptNoLEdit")->text(), QStringLiteral("R-001"));
        QCOMPARE(field("portLEdit")->text(), QStringLiteral("NRT"));
        QCOMPARE(field("PortNameEdit")->text(), QStringLiteral("成田国際空港"));
        QCOMPARE(field("vehicleLEdit")->text(), QStringLiteral("JL005"));
        // The departure date, port and flight survive a modification: its box is ticked.
        QVERIFY(m_form->visitorPages().departDateChecked());
        QCOMPARE(m_form->visitorEntry().departDate, std::optional<QDate>(QDate(2024, 5, 20)));
        // The note is split at 確認事項. "ABC" stays as the note, 在 selects index 0, M fills the next
        // field, 20230401 becomes 2023-04-01, and "D 1" and "N" fill the last two.
        QCOMPARE(field("noteLEdit")->text(), QStringLiteral("ABC"));
        QCOMPARE(field<QComboBox>("ShoumeiShoComboBox")->currentIndex(), 0);
        QCOMPARE(field("ZaigaiKoukanLEdit")->text(), QStringLiteral("M"));
        QCOMPARE(field<QDateEdit>("ShoumeiDTP")->date(), QDate(2023, 4, 1));
        QCOMPARE(field("HonsekiLEdit")->text(), QStringLiteral("D 1"));
        QCOMPARE(field("HakyuuNoLEdit")->text(), QStringLiteral("N"));
        // 15000 for a normal recall, -15000 for a cancellation.
        QCOMPARE(field<TNumberEdit>("ReceiptSumNEdit")->AsInt64(), 15000 * sign);

        // Read back from the form, not from the recall result, so this also covers the way through
        // the goods frames.
        const GoodsLines lines = m_form->goodsLines();
        QCOMPARE(lines.size(), 2);
        QCOMPARE(lines.at(0).goodsName, QStringLiteral("カメラ"));
        QCOMPARE(lines.at(1).quantity, 2 * sign);
        QCOMPARE(lines.at(1).linePrice, 3000 * sign);
        QCOMPARE(lines.at(1).lqBottles, 2 * sign);
        QCOMPARE(lines.at(1).lqCodeName, QStringLiteral("清酒"));
        // Recalled lines must arrive confirmed, as if the user had set them one after the other.
        for (const GoodsLine &line : lines)
            QCOMPARE(line.state, GoodsLine::State::Set);
        // Two recalled lines plus the blank frame for a further one.
        QCOMPARE(frames().size(), 3);
        const bool look = formMode == QStringLiteral("確認");
        // Looking at a sale hides the blank frame and disables the editing of existing ones, so
        // nothing can be added, changed or deleted.
        QCOMPARE(frames().last()->isHidden(), look);
        QCOMPARE(frames().first()->DelSpeedButton->isEnabled(), !look);
        QCOMPARE(frames().first()->goodsPanel->isEnabled(), !look);
        if (sign < 0)
            QCOMPARE(frames().last()->numberNEdit->AsInteger(), -1); // a new line of a cancellation
        // Recalling just reads; even a cancellation or reuse must not write a record at this
        // point.
        QCOMPARE(records(), before);

        // Leaving any mode for a new sale.
        recall().ACButton()->click();
        QCOMPARE(mode(), QStringLiteral("新規"));
        QCOMPARE(frames().size(), 1);
        QVERIFY(field("noteLEdit")->text().isEmpty());
    }

    void refusedChangesNothing_data()
    {
        QTest::addColumn<QString>("status");
        QTest::addColumn<bool>("browse");
        QTest::addColumn<QString>("message");
        QTest::newRow("---") << "---" << false << SaleRecall::notAcceptedText();
        QTest::newRow("470") << "470" << false << SaleRecall::notAcceptedText();
        QTest::newRow("browse") << "201" << true << PurchaseRecordStore::browseRefusalText();
    }
    // A refusal must come before the form is touched, so what the user has typed, the mode and the
    // single blank frame all remain.
    void refusedChangesNothing()
    {
        QFETCH(QString, status);
        QFETCH(bool, browse);
        QFETCH(QString, message);
        // Replaces the hook set in init, and must happen before the button call that reads it.
        if (browse)
            recall().hooks().dbMode = [] { return DbMode::HqBrowse; };
        const QString key = RecallSamples::store(connection(), status).first;
        field("nameLEdit")->setText(QStringLiteral("JANE DOE"));
        const int before = records();
        // Goes through the cancellation button, which refuses --- and 470 by status and refuses
        // 201 in browse mode.
        m_form->Button9Click(key);
        QCOMPARE(m_answers->texts(), QStringList { message });
        QCOMPARE(field("nameLEdit")->text(), QStringLiteral("JANE DOE"));
        QCOMPARE(mode(), QStringLiteral("新規"));
        QCOMPARE(frames().size(), 1);
        QCOMPARE(records(), before);
    }

    void browseLooksOnly()
    {
        recall().hooks().dbMode = [] { return DbMode::HqBrowse; };
        // Status 470 would open for modification on the main PC; in browse mode it is shown as 確認
        // instead.
        const QString key = RecallSamples::store(connection(), QStringLiteral("470")).first;
        m_form->Button1Click(key);
        QCOMPARE(mode(), QStringLiteral("確認"));
        QVERIFY(frames().last()->isHidden());
        // Cleared so that the next comparison sees just the messages of the reuse attempt.
        m_answers->clear();
        m_form->Button10Click(key);
        // The order matters: the reuse warning is answered first, and the refusal follows when the
        // recall runs. The sale shown before stays in place.
        QCOMPARE(m_answers->texts(),
            (QStringList { SaleRecall::reuseWarningText(), PurchaseRecordStore::browseRefusalText() }));
        QCOMPARE(mode(), QStringLiteral("確認"));
    }

    void unknownKeyChangesNothing()
    {
        field("nameLEdit")->setText(QStringLiteral("JANE DOE"));
        // Called directly to see the return value: an unknown key gives false, with no message and
        // no change to the form.
        QVERIFY(!recall().LoadSaleRecord(QStringLiteral("1"), 1, true));
        QVERIFY(m_answers->texts().isEmpty());
        QCOMPARE(field("nameLEdit")->text(), QStringLiteral("JANE DOE"));
    }

    void badCertificateDate()
    {
        // 20231341 has month 13 and day 41, so it is no date. There is no text before 確認事項, so the
        // note must end up empty.
        const QString key = RecallSamples::store(connection(), QStringLiteral("470"),
            RecallSamples::sale(QStringLiteral("確認事項（附、20231341、大阪府）")))
                                .first;
        m_form->Button1Click(key);
        // A bad date brings a warning but does not stop the recall: the mode, the certificate
        // choice and 大阪府 are still filled in.
        QCOMPARE(m_answers->texts(), QStringList { ConfirmationDateWarning(1) });
        QCOMPARE(mode(), QStringLiteral("修正"));
        QCOMPARE(field<QComboBox>("ShoumeiShoComboBox")->currentIndex(), 1);
        QCOMPARE(field("HonsekiLEdit")->text(), QStringLiteral("大阪府"));
        QVERIFY(field("noteLEdit")->text().isEmpty());
        // The unreadable date must not count as one the user has chosen.
        QVERIFY(!m_form->visitorPages().ShoumeiDateChangeCheck);
    }

    void lineThatWillNotConfirm()
    {
        PurchaseRecord record = RecallSamples::sale();
        // The double quotes in the second line's name keep its goods frame from confirming it,
        // after the header has been read without trouble.
        record.details[1][QStringLiteral("GOODS_NAME")] = QStringLiteral("日本酒 \"純米\"");
        const QString key = RecallSamples::store(connection(), QStringLiteral("470"), record).first;
        m_form->Button1Click(key);
        // Uses contains, since the frame may raise a message of its own beside this one.
        QVERIFY(m_answers->texts().contains(SaleRecallWiring::lineFailureText()));
        // The sale is dropped as a whole. The form returns to a blank new sale instead of keeping
        // the header and the first line without the second.
        QCOMPARE(mode(), QStringLiteral("新規"));
        QVERIFY(masterSer().isEmpty());
        QVERIFY(field("nameLEdit")->text().isEmpty());
        QCOMPARE(frames().size(), 1);
    }

    void readFailureChangesNothing()
    {
        const QString key = RecallSamples::store(connection(), QStringLiteral("470")).first;
        field("nameLEdit")->setText(QStringLiteral("JANE DOE"));
        // The progress window is the context object, so the connection made here ends with it and
        // cannot affect a later recall.
        recall().hooks().progressShown = [](TkstlProgressForm *progress) {
            // Drops the connection once the header is read.
            connect(progress->ProgressBar1, &QProgressBar::valueChanged, progress, [] {
                QSqlDatabase db = QSqlDatabase::database(connection(), false);
                // The transaction is ended before closing, so that no open work holds on to the
                // connection.
                db.rollback();
                db.close();
            });
        };
        m_form->Button1Click(key);
        QCOMPARE(m_answers->texts().size(), 1);
        // Only the beginning is compared, which leaves room for the error details after the fixed
        // text.
        QVERIFY(m_answers->texts().first().startsWith(SaleRecallWiring::readFailureText()));
        // Here the typed name survives, unlike after a line failure: the read fails before
        // anything is put into the form.
        QCOMPARE(field("nameLEdit")->text(), QStringLiteral("JANE DOE"));
        QCOMPARE(mode(), QStringLiteral("新規"));
        // Reopens the connection shared by the whole class, which the following tests depend on.
        QVERIFY(QSqlDatabase::database(connection(), false).open());
    }

    void sendLog_data()
    {
        QTest::addColumn<QString>("prefix");
        QTest::addColumn<bool>("recalls");
        QTest::newRow("send number") << QStringLiteral("送信番号:") << true;
        QTest::newRow("another line") << QStringLiteral("送信結果:") << false;
    }
    void sendLog()
    {
        QFETCH(QString, prefix);
        QFETCH(bool, recalls);
        PurchaseRecord record = RecallSamples::sale();
        // Builds a send number for each row, since both rows store into the same database. The tag
        // "send number" begins with s and gives 20240101090503007; "another line" gives
        // 20240101090503008.
        const QString sendNo = QStringLiteral("20240101090503%1")
                                   .arg(QTest::currentDataTag()[0] == 's' ? 7 : 8, 3, 10, QLatin1Char('0'));
        record.header[QStringLiteral("SENDNO")] = sendNo;
        RecallSamples::store(connection(), QStringLiteral("201"), record);
        QListWidget *log = m_form->sendStatusPanel()->SendTimeListBox();
        log->addItem(prefix + sendNo);
        // The double-click handler takes no argument, so the line to be recalled has to be the
        // current one.
        log->setCurrentRow(log->count() - 1);
        m_form->SendTimeListBoxDblClick();
        // Both rows have a matching record in the database, so the prefix alone decides whether
        // the line recalls it.
        QCOMPARE(mode(), recalls ? QStringLiteral("確認") : QStringLiteral("新規"));
        QCOMPARE(recall().sendNoLEdit()->text(), recalls ? sendNo : QStringLiteral("New"));
        QVERIFY(m_answers->texts().isEmpty());
    }

    void sendLogSilentOnClosedDatabase()
    {
        QListWidget *log = m_form->sendStatusPanel()->SendTimeListBox();
        log->addItem(QStringLiteral("送信番号:20240101090503007"));
        log->setCurrentRow(0);
        QSqlDatabase::database(connection(), false).close();
        // With just a close, reopening the connection would succeed. The nonexistent path makes
        // that fail too.
        QSqlDatabase::database(connection(), false).setDatabaseName(QStringLiteral("/nonexistent/kstl.gdb"));
        m_form->SendTimeListBoxDblClick();
        // The same failure is treated in two ways: a double-click on the log stays silent, while a
        // direct load returns false and reports kStopped.
        QVERIFY(m_answers->texts().isEmpty());
        QVERIFY(!recall().LoadSaleRecord(QStringLiteral("1"), 1, true));
        QCOMPARE(m_answers->texts(), QStringList { KestrelDatabase::kStopped });
        // Restores the real path before opening again, so that later tests find the sample
        // database.
        QSqlDatabase::database(connection(), false).setDatabaseName(m_db->file().databaseName());
        QVERIFY(QSqlDatabase::database(connection(), false).open());
    }
};

// The moc output is included after the class because its definition is in this source file.
KESTREL_TEST(TestSaleRecallWiring)
#include "TestSaleRecallWiring.moc"
