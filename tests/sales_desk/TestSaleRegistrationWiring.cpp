#include "testsupport/CodeTableSamples.h"
#include "testsupport/TestRegistry.h"

#include "ShopSettingsSample.h"

#include "FakeWorker.h"
#include "SaleEntry.h"
#include "core/KestrelSettings.h"
#include "core/PurchaseRecordStore.h"
#include "sales_desk/GoodsLinesPanel.h"
#include "sales_desk/SaleRecallWiring.h"
#include "sales_desk/SaleRegistration.h"
#include "sales_desk/SaleRegistrationWiring.h"
#include "sales_desk/TKstlGoodsFrame.h"
#include "sales_desk/TkstlMainForm.h"
#include "sales_desk/VisitorPages.h"
#include "shared/FirebirdEnv.h"
#include "shared/ScriptedMessageAnswers.h"
#include "shared/TNumberEdit.h"

#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSqlQuery>
#include <QTabWidget>
#include <QTest>

class TestSaleRegistrationWiring : public QObject {
    Q_OBJECT

    std::unique_ptr<LocalSampleDatabase> m_db;
    KestrelSettings *m_settings = nullptr;
    std::unique_ptr<TkstlMainForm> m_form;
    std::unique_ptr<ScriptedMessageAnswers> m_answers;
    QStringList m_printed;
    int m_thanks = 0;
    int m_made = 0;
    const QDateTime m_now { QDate(2024, 5, 10), QTime(15, 0) };

    template <class T = QWidget> T *control(const QString &name) const
    {
        return SaleEntry::control<T>(m_form.get(), name);
    }
    QLineEdit *edit(const char *name) const { return control<QLineEdit>(QString::fromLatin1(name)); }
    const QList<TKstlGoodsFrame *> &frames() const { return m_form->goodsLinesPanel()->goodsFrameList(); }
    static QVariant value(const QString &select) { return SaleEntry::value(select); }
    [[nodiscard]] bool fillSale(const QString &name)
    {
        return SaleEntry::fillSale(*m_form, name, m_now.date());
    }

private slots:
    void initTestCase() { PrepareEmbeddedFirebirdEnv(); }

    // A database of each test's own: the main window's connections end with it.
    void init()
    {
        m_db = std::make_unique<LocalSampleDatabase>();
        QVERIFY2(m_db->isOpen(), qPrintable(m_db->error()));
        m_settings = SaleEntry::sampleSettings();
        m_settings->set(SettingKey::SendPause, true);
        m_settings->set(SettingKey::SendTestServer, true);
        m_settings->set(SettingKey::GoodsAutoPrintOut, true);
        m_answers = std::make_unique<ScriptedMessageAnswers>();
        m_form = SaleEntry::openWindow(m_settings, m_now, &m_made);
        m_printed.clear();
        m_thanks = 0;
        m_form->printedLists().hooks().printerName = [] { return QStringLiteral("test printer"); };
        m_form->printedLists().hooks().pdfOutput = [] { return false; };
        m_form->printedLists().hooks().print = [this](const Report &, const QString &, const QString &title) {
            m_printed << title;
            return true;
        };
        m_form->hooks().showThanks = [this] { ++m_thanks; };
        QVERIFY(QTest::qWaitForWindowExposed(m_form.get()));
        m_form->ACButtonClick();
    }
    void cleanup()
    {
        m_form.reset();
        m_answers.reset();
        m_settings = nullptr;
        m_db.reset();
    }

    void registersThenRecalls()
    {
        QVERIFY(m_form->saleRegistration().SendButton2()->isHidden());
        QCOMPARE(m_form->saleRegistration().SendButton2()->text(), QStringLiteral("送信テスト"));
        QVERIFY(fillSale(QStringLiteral("JOHN SMITH")));
        QVERIFY(m_form->sendButton()->isEnabled());
        m_answers->clear();
        m_answers->setNextAnswer(MsgButton::OK);
        m_answers->setNextAnswer(MsgButton::OK);
        m_answers->setNextAnswer(MsgButton::Yes); // print the consumables list
        m_form->sendButton()->click();

        QCOMPARE(m_answers->texts(),
            QStringList({ SaleRegistrationWiring::sendPausedText(), SaleRegistrationWiring::testServerText(),
                SaleRegistrationWiring::consumablesOfferText() }));
        QCOMPARE(m_printed.size(), 2);
        QCOMPARE(m_thanks, 1);
        // The reset followed.
        QCOMPARE(frames().size(), 1);
        QVERIFY(m_form->goodsLinesPanel()->MasterSerLabel()->text().isEmpty());
        QCOMPARE(m_form->saleRecall().sendNoLEdit()->text(), QStringLiteral("New"));

        QCOMPARE(value(QStringLiteral("select count(*) from HEADER_TABLE")).toInt(), 1);
        QCOMPARE(value(QStringLiteral("select count(*) from DETAILS_TABLE")).toInt(), 2);
        QCOMPARE(
            value(QStringLiteral("select NAME from HEADER_TABLE")).toString(), QStringLiteral("JOHN SMITH"));
        QCOMPARE(value(QStringLiteral("select GENERALTOTAL from HEADER_TABLE")).toInt(), 10000);
        QCOMPARE(value(QStringLiteral("select CONSUMTOTAL from HEADER_TABLE")).toInt(), 6000);
        QCOMPARE(value(QStringLiteral("select trim(RECEIPTNO) from HEADER_TABLE")).toString(),
            QStringLiteral("R-77"));
        const QString key = value(QStringLiteral("select MASTER_SER from HEADER_TABLE")).toString();
        const QString sendNo = value(QStringLiteral("select SENDNO from HEADER_TABLE")).toString().trimmed();

        // Sent and answered for correction: recalled for a modification and rewritten in place.
        QVERIFY(m_db->file().exec(QStringLiteral("update HEADER_TABLE set HTTP_STATUS = '470'")));
        m_answers->clear();
        QVERIFY(m_form->saleRecall().LoadSaleRecord(key, 1, true));
        QCOMPARE(m_form->goodsLinesPanel()->SendFlagLabel()->text(), QStringLiteral("修正"));
        QCOMPARE(m_form->goodsLinesPanel()->MasterSerLabel()->text(), key);
        QCOMPARE(m_form->saleRecall().sendNoLEdit()->text(), sendNo);
        QCOMPARE(frames().size(), 3);
        edit("receiptNoLEdit")->setText(QStringLiteral("R-78"));
        m_answers->setNextAnswer(MsgButton::OK);
        m_answers->setNextAnswer(MsgButton::OK);
        m_answers->setNextAnswer(MsgButton::No);
        m_form->sendButton()->click();
        QCOMPARE(value(QStringLiteral("select count(*) from HEADER_TABLE")).toInt(), 1);
        QCOMPARE(value(QStringLiteral("select trim(HTTP_STATUS) from HEADER_TABLE")).toString(),
            QStringLiteral("R--"));
        QCOMPARE(value(QStringLiteral("select trim(RECEIPTNO) from HEADER_TABLE")).toString(),
            QStringLiteral("R-78"));
        QCOMPARE(value(QStringLiteral("select trim(SENDNO) from HEADER_TABLE")).toString(), sendNo);
        QCOMPARE(value(QStringLiteral("select count(*) from DETAILS_TABLE")).toInt(), 2);
    }

    void dataErrorShowsItsPageAndField()
    {
        QVERIFY(fillSale(QStringLiteral("John")));
        m_answers->clear();
        m_form->sendButton()->click();
        const QString error = SaleRegistration::dataErrorText(QStringLiteral(
            "「氏名」に使用できない文字が含まれています。\r\n使用可能文字；半角英大字　半角スペース"));
        QCOMPARE(m_answers->texts().last(), error);
        QCOMPARE(m_form->visitorPages().StatusLabel()->text(), error);
        QCOMPARE(control<QLabel>(QStringLiteral("StatusLabel2"))->text(),
            SaleRegistration::statusLabel2ErrorText());
        auto *pages = control<QTabWidget>(QStringLiteral("PageControl1"));
        QCOMPARE(pages->tabText(pages->currentIndex()), QStringLiteral("パスポート情報"));
        QCOMPARE(QApplication::focusWidget(), edit("nameLEdit"));
        QCOMPARE(value(QStringLiteral("select count(*) from HEADER_TABLE")).toInt(), 0);
        QCOMPARE(frames().size(), 3); // the sale is kept
        QCOMPARE(m_thanks, 0);
        QVERIFY(m_printed.isEmpty());
        if (!qEnvironmentVariableIsEmpty("KESTREL_SCREENSHOT")) {
            pages->setCurrentIndex(4);
            m_form->grab().save(qEnvironmentVariable("KESTREL_SCREENSHOT"));
        }
    }
};

KESTREL_TEST(TestSaleRegistrationWiring)
#include "TestSaleRegistrationWiring.moc"
