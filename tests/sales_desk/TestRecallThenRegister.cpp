/*
 * Stores a sample record in a local Firebird database, recalls it on the real main window to look
 * at, modify, cancel or reuse, and then registers through the send button. Results are read back
 * from HEADER_TABLE and DETAILS_TABLE by SQL, not from the form, and a new record is found by
 * comparing the keys before and after the click. Later tests cover what a reset must clear:
 * refusals, the scanner field and the dates it pre-fills. Each data row gets a database and a
 * window of its own from init, and cleanup takes the window down before the database.
 */
#include "testsupport/CodeTableSamples.h"
#include "testsupport/TestRegistry.h"

#include "DatePicking.h"
#include "FakeWorker.h"
#include "RecallSamples.h"
#include "SaleEntry.h"
#include "ShopSettingsSample.h"
#include "core/KestrelSettings.h"
#include "sales_desk/GoodsLinesPanel.h"
#include "sales_desk/SaleRecall.h"
#include "sales_desk/SaleRecallWiring.h"
#include "sales_desk/TaxFreeVerdict.h"
#include "sales_desk/TkstlMainForm.h"
#include "sales_desk/VisitorPages.h"
#include "shared/FirebirdEnv.h"
#include "shared/ScriptedMessageAnswers.h"
#include "shared/TNumberEdit.h"

#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTabWidget>
#include <QTest>

// A stored record recalled on the real main window and then registered.
class TestRecallThenRegister : public QObject {
    Q_OBJECT

    std::unique_ptr<LocalSampleDatabase> m_db;
    KestrelSettings *m_settings = nullptr;
    std::unique_ptr<TkstlMainForm> m_form;
    std::unique_ptr<ScriptedMessageAnswers> m_answers;
    // A fixed clock for the window, so day counts and pre-filled dates come out the same on any
    // day the test runs.
    const QDateTime m_now { QDate(2024, 5, 10), QTime(15, 0) };
    int m_made = 0;

    // The main window's own connection name. The queries below look it up with `false`, which uses
    // the connection as it is and does not try to open it.
    static QString connection() { return TkstlMainForm::kKstlIBDb1; }
    // The label tells how the form treats its record: 新規 for a new one, 確認 for looking, 修正 for a
    // modification and 取消 for a cancellation.
    QString mode() const { return m_form->goodsLinesPanel()->SendFlagLabel()->text(); }
    // Empty while the form stands for a record that has no key yet, as after a recall for
    // cancellation or reuse.
    QString masterSer() const { return m_form->goodsLinesPanel()->MasterSerLabel()->text(); }
    static int records()
    {
        return SaleEntry::value(QStringLiteral("select count(*) from HEADER_TABLE")).toInt();
    }

    // Every column but the detail rows' own serial number of the rows `select` gives, one line a row: a
    // record's stored state.
    static QString rowsText(const QString &select, const QVariant &key)
    {
        QSqlQuery query(QSqlDatabase::database(connection(), false));
        query.prepare(select);
        query.addBindValue(key);
        if (!query.exec())
            return query.lastError().text();
        QStringList rows;
        while (query.next()) {
            QStringList values;
            for (int i = 0; i < query.record().count(); ++i) {
                if (query.record().fieldName(i) == QLatin1String("DETAILS_SER"))
                    continue; // drawn anew whenever a line is written
                // Each value goes with its column name, so a failed comparison shows which column
                // changed.
                values << query.record().fieldName(i) + QLatin1Char('=') + query.value(i).toString();
            }
            rows << values.join(QLatin1Char('|'));
        }
        return rows.join(QLatin1Char('\n'));
    }
    static QString recordText(const QString &key)
    {
        // The header row followed by the detail rows in SERIAL order; a fixed order is needed
        // because two such texts are compared as strings.
        return rowsText(QStringLiteral("select * from HEADER_TABLE where MASTER_SER = ?"), key)
            + QLatin1Char('\n')
            + rowsText(
                QStringLiteral("select * from DETAILS_TABLE where MASTER_SER = ? order by SERIAL"), key);
    }
    // The column is put into the statement as text, since a name cannot be bound as a value; that
    // also lets callers pass an expression such as trim(SENDNO). Without a matching row the result
    // is an invalid QVariant, which reads as 0 or as an empty string.
    static QVariant column(const QString &column, const QString &key)
    {
        QSqlQuery query(QSqlDatabase::database(connection(), false));
        query.prepare(QStringLiteral("select %1 from HEADER_TABLE where MASTER_SER = ?").arg(column));
        query.addBindValue(key);
        query.exec();
        return query.next() ? query.value(0) : QVariant();
    }
    static QList<QVariantList> details(const QString &key)
    {
        QSqlQuery query(QSqlDatabase::database(connection(), false));
        // SENDNO is trimmed so that padding does not spoil the comparison with the header's
        // trimmed number.
        query.prepare(QStringLiteral("select NUMBER, PRICE, LQNUMBER, trim(SENDNO) from DETAILS_TABLE "
                                     "where MASTER_SER = ? order by SERIAL"));
        query.addBindValue(key);
        query.exec();
        QList<QVariantList> rows;
        while (query.next())
            rows << QVariantList { query.value(0).toInt(), query.value(1).toInt(), query.value(2).toInt(),
                query.value(3).toString() };
        return rows;
    }
    // The sample of two lines, both general goods, so that a reuse asks no mixed-sale question.
    static PurchaseRecord generalSale(const QString &note = QStringLiteral("ABC"))
    {
        PurchaseRecord record = RecallSamples::sale(note);
        // The header totals have to follow the changed line: both lines are now general goods,
        // 12000 + 3000 = 15000, and nothing is left for consumables.
        record.details[1][QStringLiteral("GOODSTYPE")] = QStringLiteral("1");
        record.header[QStringLiteral("GENERALTOTAL")] = 15000;
        record.header[QStringLiteral("CONSUMTOTAL")] = 0;
        return record;
    }
    static QStringList keys()
    {
        QSqlQuery query(QSqlDatabase::database(connection(), false));
        query.exec(QStringLiteral("select MASTER_SER from HEADER_TABLE"));
        QStringList found;
        while (query.next())
            found << query.value(0).toString();
        return found;
    }
    // The one key stored since `before` was taken (the keys carry the day, so no max()).
    static QString newKey(const QStringList &before)
    {
        // Gives an empty string both when nothing was stored and when more than one record was, so
        // callers that check for an empty key catch either case.
        QStringList made = keys();
        for (const QString &key : before)
            made.removeOne(key);
        return made.size() == 1 ? made.first() : QString();
    }

private slots:
    // Runs once, before init opens the first database.
    void initTestCase() { PrepareEmbeddedFirebirdEnv(); }

    void init()
    {
        // A new database for each data row, so record counts start from zero.
        m_db = std::make_unique<LocalSampleDatabase>();
        QVERIFY2(m_db->isOpen(), qPrintable(m_db->error()));
        m_settings = SaleEntry::sampleSettings();
        // Settings are fixed before the window is opened on them. The automatic print-outs are
        // off, so that a registration does not start printing lists.
        m_settings->set(SettingKey::SendPause, false);
        m_settings->set(SettingKey::SendTestServer, false);
        m_settings->set(SettingKey::GoodsAutoPrintOut, false);
        m_settings->set(SettingKey::ConsumAutoPrintOut, false);
        // In place before the window opens, so a message shown while opening is already answered.
        m_answers = std::make_unique<ScriptedMessageAnswers>();
        m_form = SaleEntry::openWindow(m_settings, m_now, &m_made);
        QVERIFY(QTest::qWaitForWindowExposed(m_form.get()));
        // Each test starts from a form that has been reset, as it is between two customers.
        m_form->ACButtonClick();
    }
    void cleanup()
    {
        // The order matters: the window goes first, while the message answers, the settings and
        // the database it works with are still there.
        m_form.reset();
        m_answers.reset();
        m_settings = nullptr;
        m_db.reset();
    }

    // An accepted record recalled to look at: nothing to register, and a forced click is refused.
    void lookedAtIsNotRegistered()
    {
        // store gives the key and the send number of the new record; here the key is enough.
        const QString key = RecallSamples::store(connection(), QStringLiteral("201"), generalSale()).first;
        m_form->Button1Click(key);
        QCOMPARE(mode(), QStringLiteral("確認"));
        QVERIFY(!m_form->sendButton()->isEnabled());
        const QString stored = recordText(key);
        m_answers->clear();
        // The button is disabled and would ignore a click, so the handler is called directly to
        // show that it refuses by itself.
        m_form->sendButtonClick();
        QCOMPARE(m_answers->texts(),
            QStringList { QStringLiteral("送信済みデータのため、データ訂正は行えません。") });
        QCOMPARE(records(), 1);
        // The refusal must change nothing, neither in the stored rows nor in the mode and key on
        // the form.
        QCOMPARE(recordText(key), stored);
        QCOMPARE(mode(), QStringLiteral("確認"));
        QCOMPARE(masterSer(), key);
    }

    // A cancellation and a reuse are new records of their own; the recalled one stays as it was.
    void storedAsNewRecord_data()
    {
        QTest::addColumn<QString>("status");
        QTest::addColumn<int>("recallMode");
        QTest::addColumn<int>("sign");
        QTest::addColumn<QStringList>("messages");
        // Mode 0 recalls through Button9Click as a cancellation, mode 2 through Button10Click as a
        // reuse. The sign is the factor for the expected amounts: -1 turns the 15000 of the sample
        // into -15000.
        QTest::newRow("cancellation of 201") << "201" << 0 << -1 << QStringList();
        QTest::newRow("reuse of 201") << "201" << 2 << 1 << QStringList { SaleRecall::reuseWarningText() };
        QTest::newRow("reuse of 470") << "470" << 2 << 1 << QStringList { SaleRecall::reuseWarningText() };
    }
    void storedAsNewRecord()
    {
        QFETCH(QString, status);
        QFETCH(int, recallMode);
        QFETCH(int, sign);
        QFETCH(QStringList, messages);
        const auto [key, sendNo] = RecallSamples::store(connection(), status, generalSale());
        // Taken before the recall, so a change made by either the recall or the registration would
        // show.
        const QString stored = recordText(key);
        m_answers->clear();
        if (recallMode == 0)
            m_form->Button9Click(key);
        else
            m_form->Button10Click(key);
        QCOMPARE(mode(), recallMode == 0 ? QStringLiteral("取消") : QStringLiteral("新規"));
        // No key on the form: the registration has to add a record and cannot write over the
        // recalled one.
        QVERIFY(masterSer().isEmpty());
        QVERIFY(m_form->sendButton()->isEnabled());
        const QStringList before = keys();
        m_form->sendButton()->click();
        // Covers the recall as well as the registration, since the answers were cleared before
        // both. A reuse brings its one warning, a cancellation nothing.
        QCOMPARE(m_answers->texts(), messages);

        QCOMPARE(records(), 2);
        QCOMPARE(recordText(key), stored);
        const QString made = newKey(before);
        QVERIFY(!made.isEmpty());
        const QString madeSendNo = column(QStringLiteral("trim(SENDNO)"), made).toString();
        // The new record has a send number of its own, of full length and different from that of
        // the recalled one.
        QCOMPARE(madeSendNo.size(), 17);
        QVERIFY(madeSendNo != sendNo);
        // A newly stored record carries "---" as its status; a modified one gets "R--", as
        // unchangedModificationKeepsNote shows.
        QCOMPARE(column(QStringLiteral("trim(HTTP_STATUS)"), made).toString(), QStringLiteral("---"));
        QCOMPARE(column(QStringLiteral("trim(NAME)"), made).toString(), QStringLiteral("JOHN SMITH"));
        QCOMPARE(column(QStringLiteral("GENERALTOTAL"), made).toInt(), 15000 * sign);
        QCOMPARE(column(QStringLiteral("CONSUMTOTAL"), made).toInt(), 0);
        QCOMPARE(column(QStringLiteral("LQTOTAL"), made).toInt(), 3000 * sign);
        QCOMPARE(column(QStringLiteral("LQTOTALNUM"), made).toInt(), 2 * sign);
        // In a cancellation the quantities are negative along with the amounts: the lines become
        // -1 for -12000 and -2 for -3000, the second with -2 in LQNUMBER. The lines carry the send
        // number of the new header.
        QCOMPARE(details(made),
            (QList<QVariantList> {
                { sign, 12000 * sign, 0, madeSendNo }, { 2 * sign, 3000 * sign, 2 * sign, madeSendNo } }));
        // The form is ready for the next customer.
        QCOMPARE(mode(), QStringLiteral("新規"));
        QCOMPARE(m_form->saleRecall().sendNoLEdit()->text(), QStringLiteral("New"));
    }

    // Whatever stood on the form before the reset, a sale typed after it registers.
    void newSaleAfterReset_data()
    {
        QTest::addColumn<QString>("before");
        QTest::newRow("first show") << "";
        QTest::newRow("look ended") << "look";
        QTest::newRow("modification ended") << "modify";
        QTest::newRow("cancellation ended") << "cancel";
        QTest::newRow("sale registered") << "sale";
    }
    void newSaleAfterReset()
    {
        QFETCH(QString, before);
        // The record of the sale at the end; each branch below that stores one beforehand adds one
        // more.
        int expected = 1;
        if (before == QLatin1String("sale")) {
            QVERIFY(SaleEntry::fillSale(*m_form, QStringLiteral("JANE DOE"), m_now.date()));
            m_form->sendButton()->click();
            QCOMPARE(records(), 1);
            ++expected;
        } else if (!before.isEmpty()) {
            // The stored status decides what Button1Click does with the record: 470 opens it for
            // modification, 201 only for looking.
            const QString status
                = before == QLatin1String("modify") ? QStringLiteral("470") : QStringLiteral("201");
            const QString key = RecallSamples::store(connection(), status, generalSale()).first;
            ++expected;
            if (before == QLatin1String("cancel"))
                m_form->Button9Click(key);
            else
                m_form->Button1Click(key);
            // Makes sure the recall took effect, as otherwise the reset below would have nothing
            // to end.
            QVERIFY(mode() != QStringLiteral("新規"));
            m_form->saleRecall().ACButton()->click();
        }
        QCOMPARE(mode(), QStringLiteral("新規"));
        m_answers->clear();
        QVERIFY(SaleEntry::fillSale(*m_form, QStringLiteral("JOHN SMITH"), m_now.date()));
        QVERIFY(m_form->sendButton()->isEnabled());
        // Taken after the earlier record was stored, so newKey finds the last sale alone.
        const QStringList earlier = keys();
        m_form->sendButton()->click();
        QCOMPARE(m_answers->texts(), QStringList());
        QCOMPARE(records(), expected);
        const QString made = newKey(earlier);
        QCOMPARE(column(QStringLiteral("trim(NAME)"), made).toString(), QStringLiteral("JOHN SMITH"));
        QCOMPARE(column(QStringLiteral("trim(HTTP_STATUS)"), made).toString(), QStringLiteral("---"));
        // fillSale enters one general line of 10000 and one consumables line of 6000, each with a
        // quantity of 1, which the two detail rows below confirm.
        QCOMPARE(column(QStringLiteral("GENERALTOTAL"), made).toInt(), 10000);
        QCOMPARE(column(QStringLiteral("CONSUMTOTAL"), made).toInt(), 6000);
        QCOMPARE(SaleEntry::value(QStringLiteral("select count(*) from DETAILS_TABLE where MASTER_SER = %1 "
                                                 "and NUMBER = 1")
                                      .arg(made))
                     .toInt(),
            2);
    }

    // A modification saved without a change writes back the note (and the lines) it was read from.
    void unchangedModificationKeepsNote_data()
    {
        QTest::addColumn<QString>("status");
        QTest::addColumn<QString>("note");
        QTest::addColumn<QString>("clerkText"); // what the note field shows after the recall
        QTest::newRow("note only") << "11"
                                   << "ABC"
                                   << "ABC";
        QTest::newRow("no note") << "11"
                                 << ""
                                 << "";
        // The stored note joins the clerk's words and a confirmation text. The recall shows only
        // "ABC" in the note field and spreads the rest over other fields, and the save has to put
        // the same string together again.
        QTest::newRow("note and residence") << "95"
                                            << "ABC 確認事項（在、M、20240401、D 1、N）"
                                            << "ABC";
        // Without words of the clerk the note field is empty, yet the confirmation text must come
        // back, and with no blank in front.
        QTest::newRow("register copy alone") << "95"
                                             << "確認事項（附、20240401、大阪府）"
                                             << "";
        QTest::newRow("paper copy") << "95"
                                    << "確認事項（紙保存適用）附"
                                    << "";
    }
    void unchangedModificationKeepsNote()
    {
        QFETCH(QString, status);
        QFETCH(QString, note);
        QFETCH(QString, clerkText);
        PurchaseRecord record = generalSale(note);
        // This is the visitor's status of the data row; the 470 passed to store is the record's
        // sending status, which makes the recall a modification.
        record.header[QStringLiteral("STATUS")] = status;
        const QString key = RecallSamples::store(connection(), QStringLiteral("470"), record).first;
        // rowsText leaves out DETAILS_SER, so lines that are written anew with the same content
        // still compare as equal.
        const QString lines = rowsText(
            QStringLiteral("select * from DETAILS_TABLE where MASTER_SER = ? order by SERIAL"), key);
        m_answers->clear();
        m_form->Button1Click(key);
        QCOMPARE(mode(), QStringLiteral("修正"));
        // The confirmation text was taken apart, so the save builds it again from the fields.
        QCOMPARE(SaleEntry::control<QLineEdit>(m_form.get(), QStringLiteral("noteLEdit"))->text(), clerkText);
        QVERIFY(m_form->sendButton()->isEnabled());
        m_form->sendButton()->click();
        QCOMPARE(m_answers->texts(), QStringList());
        // The modification is saved into the same record, so the count stays at one and the old
        // key is still valid.
        QCOMPARE(records(), 1);
        QCOMPARE(column(QStringLiteral("trim(HTTP_STATUS)"), key).toString(), QStringLiteral("R--"));
        QCOMPARE(column(QStringLiteral("NOTE"), key).toString(), note);
        QCOMPARE(
            rowsText(QStringLiteral("select * from DETAILS_TABLE where MASTER_SER = ? order by SERIAL"), key),
            lines);
    }

    // The visitor's fields but the landing date, which stays as the reset pre-filled it.
    void typeVisitorButBirth(const QString &name, const QString &passportNo = QStringLiteral("TR1234567"))
    {
        // Leaves the birth date as well as the landing date as the reset filled them; a caller
        // that wants to register has to pick both. typeVisitor adds the birth date.
        const auto edit = [this](const char *objectName) {
            return SaleEntry::control<QLineEdit>(m_form.get(), QString::fromLatin1(objectName));
        };
        edit("nameLEdit")->setText(name);
        edit("nationLEdit")->setText(QStringLiteral("USA"));
        edit("passportNoLEdit")->setText(passportNo);
        edit("statusLEdit")->setText(QStringLiteral("11"));
    }
    void typeVisitor(const QString &name, const QString &passportNo = QStringLiteral("TR1234567"))
    {
        typeVisitorButBirth(name, passportNo);
        SaleEntry::control<QDateEdit>(m_form.get(), QStringLiteral("birthDTP"))->setDate(QDate(1980, 5, 17));
    }
    void setReceiptSum()
    {
        // Copies the total as it stands now, so it has to be called after the last line is
        // confirmed or removed.
        SaleEntry::control<TNumberEdit>(m_form.get(), QStringLiteral("ReceiptSumNEdit"))
            ->setAsInt64(
                SaleEntry::control<TNumberEdit>(m_form.get(), QStringLiteral("sumTotalNEdit"))->AsInt64());
    }

    // A refusal on the form, then the reset that clears, follows a registration or comes with a recall:
    // the next sale's verdict is worked out from its own fields, and the sale is stored.
    void refusalGoneAfterReset_data()
    {
        QTest::addColumn<QString>("refusal");
        QTest::addColumn<QString>("reset");
        // Each of the three refusals meets each of the three resets, nine rows in all.
        for (const char *refusal : { "184 days", "consumables 500,000", "under 5,000" }) {
            for (const char *reset : { "clear", "registration", "recall" })
                QTest::addRow("%s, %s", refusal, reset)
                    << QString::fromLatin1(refusal) << QString::fromLatin1(reset);
        }
    }
    void refusalGoneAfterReset()
    {
        QFETCH(QString, refusal);
        QFETCH(QString, reset);
        const QDate today = m_now.date();
        // The pointers stay valid through the test, because a reset clears the fields of the same
        // window and does not build a new one.
        auto *landDate = SaleEntry::control<QDateEdit>(m_form.get(), QStringLiteral("landDateDTP"));
        auto *sixMonth = SaleEntry::control<QLabel>(m_form.get(), QStringLiteral("SixMonthLabel"));
        auto *status2 = SaleEntry::control<QLabel>(m_form.get(), QStringLiteral("StatusLabel2"));
        // Stored in all rows, though only the recall rows use it, so the record counts below start
        // from the same number.
        const QString recalled
            = RecallSamples::store(connection(), QStringLiteral("470"), generalSale()).first;

        // The refused sale, sold on the day that the reset pre-fills again.
        typeVisitor(QStringLiteral("JANE DOE"));
        const bool tooLate = refusal == QLatin1String("184 days");
        // From 10 May 2024, 184 days back is 8 November 2023, one day too early; 183 days back is
        // 9 November and still sells.
        landDate->setDate(today.addDays(tooLate ? -184 : -3));
        if (tooLate)
            QVERIFY(SaleEntry::confirmLine(*m_form, QStringLiteral("10000"), false));
        else if (refusal == QLatin1String("consumables 500,000"))
            QVERIFY(SaleEntry::confirmLine(*m_form, QStringLiteral("500000"), true));
        else
            QVERIFY(SaleEntry::confirmLine(*m_form, QStringLiteral("4999"), false));
        // Confirms the refusal first, since the checks after the reset would mean nothing without
        // it.
        QVERIFY(status2->text().contains(QStringLiteral("不可")));
        QVERIFY(!m_form->sendButton()->isEnabled());

        // The record stored above and the sale at the end. A registration in between adds a third.
        int expected = 2;
        if (reset == QLatin1String("clear")) {
            m_form->saleRecall().ACButton()->click();
        } else if (reset == QLatin1String("registration")) {
            // The clerk mends the one cause and stores that sale; its registration resets the form.
            if (tooLate) {
                landDate->setDate(today.addDays(-183));
            } else if (refusal == QLatin1String("under 5,000")) {
                // 4999 + 1 = 5000, the lowest sum that sells.
                QVERIFY(SaleEntry::confirmLine(*m_form, QStringLiteral("1"), false));
            } else {
                // The line of 500,000 is taken off before one of 499,999 goes on; the two together
                // would be far over the limit.
                m_form->DelStock(1);
                QVERIFY(SaleEntry::confirmLine(*m_form, QStringLiteral("499999"), true));
            }
            setReceiptSum();
            QVERIFY(m_form->sendButton()->isEnabled());
            m_answers->clear();
            m_form->sendButton()->click();
            QVERIFY2(m_answers->texts().isEmpty(), qPrintable(m_answers->texts().join(u'|')));
            // Compares with 2, the recalled record and the mended sale, and then raises the number
            // to 3 for the last sale.
            QCOMPARE(records(), expected++);
        } else {
            m_form->Button10Click(recalled);
        }
        QCOMPARE(mode(), QStringLiteral("新規"));

        // A reuse fills in the visitor and the lines from the record, so typing is needed only
        // after the other two resets.
        if (reset != QLatin1String("recall")) {
            // Another visitor: the day's purchases of the one before do not count for him.
            typeVisitor(QStringLiteral("JOHN SMITH"), QStringLiteral("TR7654321"));
            QVERIFY(SaleEntry::confirmLine(*m_form, QStringLiteral("10000"), false));
            QVERIFY(SaleEntry::confirmLine(*m_form, QStringLiteral("6000"), true));
            setReceiptSum();
        }
        // isHidden asks for the label's own state. isVisible would also be false when only the
        // page around it is not showing, and the check would pass for the wrong reason.
        QVERIFY(sixMonth->isHidden());
        QCOMPARE(status2->text(), TaxFreeVerdict::sellableText());
        QVERIFY(!SaleEntry::control<QLabel>(m_form.get(), QStringLiteral("StatusLabel"))
                     ->text()
                     .contains(QStringLiteral("不可")));
        QVERIFY(m_form->sendButton()->isEnabled());
        // Registration asks for a picked landing date; the recalled record brought its own.
        if (reset != QLatin1String("recall"))
            landDate->setDate(today.addDays(-3));

        const QStringList before = keys();
        m_answers->clear();
        m_form->sendButton()->click();
        QCOMPARE(m_answers->texts(), QStringList());
        QCOMPARE(records(), expected);
        const QString made = newKey(before);
        QVERIFY(!made.isEmpty());
        // JOHN SMITH is both the visitor typed above and the one in the sample record, so one
        // check serves all the rows; the refused sale was for JANE DOE.
        QCOMPARE(column(QStringLiteral("trim(NAME)"), made).toString(), QStringLiteral("JOHN SMITH"));
        QCOMPARE(column(QStringLiteral("trim(HTTP_STATUS)"), made).toString(), QStringLiteral("---"));
    }

    // The previous visitor's passport zone leaves the scanner field with every reset.
    void resetEmptiesScannerField_data()
    {
        QTest::addColumn<QString>("reset");
        QTest::newRow("clear") << "clear";
        QTest::newRow("registration") << "registration";
        QTest::newRow("recall") << "recall";
    }
    void resetEmptiesScannerField()
    {
        QFETCH(QString, reset);
        auto *scanner = SaleEntry::control<QLineEdit>(m_form.get(), QStringLiteral("MRZInputEdit"));
        scanner->setFocus();
        // Typed key by key and ended with Return, so the field handles it as scanner input;
        // setting the text would skip the key events.
        QTest::keyClicks(scanner, VisitorPages::kDemoZone);
        QTest::keyClick(scanner, Qt::Key_Return);
        QCOMPARE(SaleEntry::control<QLineEdit>(m_form.get(), QStringLiteral("passportNoLEdit"))->text(),
            QStringLiteral("C01X00T47"));
        // Reading the zone leaves it in the field, so the empty field at the end is the work of
        // the reset.
        QCOMPARE(scanner->text(), VisitorPages::kDemoZone);
        m_answers->clear();
        if (reset == QLatin1String("clear")) {
            m_form->saleRecall().ACButton()->click();
        } else if (reset == QLatin1String("registration")) {
            QVERIFY(SaleEntry::fillSale(*m_form, QStringLiteral("ERIKA MUSTERMANN"), m_now.date()));
            m_form->sendButton()->click();
            QCOMPARE(records(), 1);
        } else {
            m_form->Button10Click(
                RecallSamples::store(connection(), QStringLiteral("470"), generalSale()).first);
            // Shows that the recall filled the form, so the scanner field was checked after a real
            // change of visitor.
            QCOMPARE(SaleEntry::control<QLineEdit>(m_form.get(), QStringLiteral("nameLEdit"))->text(),
                QStringLiteral("JOHN SMITH"));
        }
        // Emptying the field must not be taken for a bad scan. Only messages with エラー count,
        // because a reuse properly shows its warning.
        QCOMPARE(m_answers->texts().filter(QStringLiteral("エラー")), QStringList());
        QCOMPARE(scanner->text(), QString());
    }

    // A visitor who landed (or was born) on the very date the reset pre-fills: picking that date in
    // the calendar counts, and the sale is stored.
    void calendarPickOfTheShownDateRegisters_data()
    {
        QTest::addColumn<QString>("picker");
        QTest::newRow("landing date") << "landDateDTP";
        QTest::newRow("birth date") << "birthDTP";
    }
    void calendarPickOfTheShownDateRegisters()
    {
        QFETCH(QString, picker);
        const bool birth = picker == QLatin1String("birthDTP");
        auto *picked = SaleEntry::control<QDateEdit>(m_form.get(), picker);
        // Sets neither date, so the one under test still shows what the reset put there.
        typeVisitorButBirth(QStringLiteral("JOHN SMITH"));
        // The other date picked as usual.
        if (birth)
            SaleEntry::control<QDateEdit>(m_form.get(), QStringLiteral("landDateDTP"))
                ->setDate(m_now.date().addDays(-3));
        else
            SaleEntry::control<QDateEdit>(m_form.get(), QStringLiteral("birthDTP"))
                ->setDate(QDate(1980, 5, 17));
        QVERIFY(SaleEntry::confirmLine(*m_form, QStringLiteral("10000"), false));
        setReceiptSum();
        // The page with the picker is brought to the front, since its calendar is to be used the
        // way a clerk would.
        m_form->findChild<QTabWidget *>(QStringLiteral("PageControl1"))
            ->setCurrentWidget(m_form->findChild<QWidget *>(
                birth ? QStringLiteral("TabSheet1") : QStringLiteral("TabSheet6")));
        const QDate shown = picked->date();
        // The pick goes through the calendar because the date does not change: setting a QDateEdit
        // to the date it already has emits no dateChanged, so the form must notice the pick in
        // some other way.
        QVERIFY(DatePicking::pick(picked, shown));
        QCOMPARE(picked->date(), shown);

        const QStringList before = keys();
        m_answers->clear();
        m_form->sendButton()->click();
        // No message may appear: a date counted as not picked would be asked for here and the sale
        // would not be stored.
        QCOMPARE(m_answers->texts(), QStringList());
        const QString made = newKey(before);
        QVERIFY(!made.isEmpty());
        QCOMPARE(column(birth ? QStringLiteral("BIRTH") : QStringLiteral("LANDDATE"), made).toDate(), shown);
    }
};

KESTREL_TEST(TestRecallThenRegister)
#include "TestRecallThenRegister.moc"
