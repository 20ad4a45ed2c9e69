#include "testsupport/TestRegistry.h"

#include "../transmission/HeadquartersSamples.h"
#include "core/HeadquartersKeys.h"
#include "core/KestrelDatabase.h"
#include "core/KestrelSettings.h"
#include "sales_desk/HeadquartersCopyWiring.h"
#include "sales_desk/TkstlProForm.h"
#include "sales_desk/WorkerThreadSupervisor.h"
#include "shared/FirebirdEnv.h"
#include "shared/ScriptedMessageAnswers.h"
#include "testsupport/TestFirebirdServer.h"
#include "transmission/HeadquartersCopy.h"
#include "transmission/TkstlDBTransTh.h"

#include <QElapsedTimer>
#include <QPushButton>
#include <QTest>
#include <memory>

using namespace HeadquartersSamples;

namespace {

// The messages are compared as whole strings, line break included, so a change of wording in the
// program has to be repeated here.
const QString kAsk = QStringLiteral(
    "本部データから復旧するとローカルデータベースのデータはすべて削除されます。\r\n本当に復旧しますか？");
const QString kDone = QStringLiteral("本部データから復旧完了");
const QString kNoShopId
    = QStringLiteral("deVuduサーバー接続設定がされていないため、本部データを参照できません");
const QString kLocalFailed = QStringLiteral("ローカルサーバーへ接続ができませんでした。復旧を中止します。");
const QString kServerFailed = QStringLiteral("deVuduサーバーへ接続ができませんでした。復旧を中止します。");
// Only the beginning of the message: failureTellsWhy() expects a line break and the database's
// reason after it.
const QString kFailed
    = QStringLiteral("本部データからの復旧に失敗しました。ローカルデータは変更されていません。");

} // namespace

// The settings window's rebuild button and the main window's copy thread, as the program wires them.
class TestHeadquartersCopyWiring : public QObject {
    Q_OBJECT

private:
    // Declared before m_hq because members are destroyed in reverse order: the headquarters
    // database goes first, while its server object still exists.
    TestFirebirdServer m_server;
    std::unique_ptr<TestDatabase> m_hq;
    int m_opened = 0;
    // Each rebuild test sets this before the rebuild; the openDatabases hook reads it at the
    // moment it is called.
    ConnectionTarget m_mainLocal; // what the main window's local connection opens

private slots:
    void initTestCase()
    {
        PrepareEmbeddedFirebirdEnv();
        QVERIFY(m_server.addAlias(QStringLiteral("KSTL_W1"), QStringLiteral("hq_w1.gdb")));
        QVERIFY2(m_server.start(), qPrintable(m_server.error()));
        m_hq = makeHeadquarters(m_server, QStringLiteral("hq_w1.gdb"));
        QVERIFY2(m_hq->isValid(), qPrintable(m_hq->error()));
        TestDatabase shop(QStringLiteral("kstl.gdb"));
        // One record with 2 details, and answer 8 with code W001: rebuildButton() looks for
        // exactly these values after the rebuild.
        QVERIFY(addRecord(shop, 453210000005, 2));
        QVERIFY(addAnswer(shop, 8, qlonglong(453210000005), { QStringLiteral("W001") }));
        QCOMPARE(HeadquartersCopy(shop.connection(), m_hq->connection(), kShop12).CopyToServer().records, 1);

        // Clear first, then install, then replace the opener: clearing later would throw away
        // hooks already set, this test's counter among them.
        TkstlProForm::hooks() = {};
        InstallHeadquartersCopy();
        TkstlProForm::hooks().openDatabases = [this](TkstlProForm &, QObject *) {
            ++m_opened;
            KestrelDatabase::addConnection(KestrelDatabase::kLocal1, m_mainLocal);
        };
    }

    // The hook registers the connection under a fixed name in Qt's global list, where it would
    // outlast this class.
    void cleanupTestCase() { QSqlDatabase::removeDatabase(KestrelDatabase::kLocal1); }

    // "texts" lists every message in the order shown, the question included; "records" is the
    // number of header rows expected in the local database afterwards.
    void rebuildButton_data()
    {
        QTest::addColumn<int>("answer");
        QTest::addColumn<QString>("shopDbId");
        QTest::addColumn<QString>("server");
        QTest::addColumn<bool>("localExists");
        QTest::addColumn<QStringList>("texts");
        QTest::addColumn<int>("records");
        const QString good = QStringLiteral("good");
        QTest::newRow("rebuilt") << int(MsgButton::Yes) << QStringLiteral("12") << good << true
                                 << QStringList { kAsk, kDone } << 1;
        QTest::newRow("No changes nothing")
            << int(MsgButton::No) << QStringLiteral("12") << good << true << QStringList { kAsk } << 0;
        QTest::newRow("no shop id") << int(MsgButton::Yes) << QString() << good << true
                                    << QStringList { kAsk, kNoShopId } << 0;
        QTest::newRow("shop id too large") << int(MsgButton::Yes) << QStringLiteral("922338") << good << true
                                           << QStringList { kAsk, HeadquartersKeys::kBadShopIdMessage } << 0;
        QTest::newRow("local missing") << int(MsgButton::Yes) << QStringLiteral("12") << good << false
                                       << QStringList { kAsk, kLocalFailed } << 0;
        // Host and port are joined by a slash, so this is port 1 on the own machine, where no
        // server is expected to listen.
        QTest::newRow("server unreachable")
            << int(MsgButton::Yes) << QStringLiteral("12") << QStringLiteral("127.0.0.1/1") << true
            << QStringList { kAsk, kServerFailed } << 0;
    }
    void rebuildButton()
    {
        QFETCH(int, answer);
        QFETCH(QString, shopDbId);
        QFETCH(QString, server);
        QFETCH(bool, localExists);
        QFETCH(QStringList, texts);
        QFETCH(int, records);

        TestDatabase local(QStringLiteral("kstl.gdb"));
        // For the missing case the path leads into a folder that was never made, while `local`
        // itself stays usable, so its rows can still be counted.
        m_mainLocal = { localExists ? local.path() : local.folder() + QStringLiteral("gone/kstl.gdb"),
            QStringLiteral("SYSDBA"), {} };
        KestrelSettings *settings = KestrelSettings::createTempInstance();
        settings->set(SettingKey::ServerType1, true);
        settings->set(SettingKey::ShopDBID, shopDbId);
        settings->set(SettingKey::Brows2ServerDBName,
            server == QLatin1String("good")
                ? QStringLiteral("%1/%2").arg(m_server.host()).arg(m_server.port())
                : server);
        settings->set(SettingKey::DataDBID, QStringLiteral("W1"));
        settings->set(SettingKey::QnDbUser, m_server.user());
        settings->set(SettingKey::QnDbPass, m_server.password());
        settings->save();
        TkstlProForm form(settings);
        form.show();
        // Reset after the form is built and shown, so that only openings caused by the click are
        // counted.
        m_opened = 0;

        ScriptedMessageAnswers answers;
        // The answer has to be ready before the click, because click() returns only after the
        // handler has run and its messages have been answered.
        answers.setNextAnswer(MsgButton(answer));
        auto *button = form.findChild<QPushButton *>(QStringLiteral("honbuDataButton"));
        QVERIFY(button && button->isEnabled());
        button->click();
        QCOMPARE(answers.texts(), texts);
        // After Yes the databases are opened exactly once, even when the rebuild was refused or
        // failed; after No they are not touched.
        QCOMPARE(m_opened, answer == int(MsgButton::Yes) ? 1 : 0);
        QCOMPARE(local.value(QStringLiteral("SELECT COUNT(*) FROM HEADER_TABLE")).toInt(), records);
        if (records) {
            QCOMPARE(local
                         .value(QStringLiteral(
                             "SELECT COUNT(*) FROM DETAILS_TABLE WHERE MASTER_SER = 453210000005"))
                         .toInt(),
                2);
            QCOMPARE(local.value(
                         QStringLiteral("SELECT ERR_CODE FROM REC_DETAILS_TABLE WHERE REC_MASTER_SER = 8")),
                QVariant(QStringLiteral("W001")));
            QCOMPARE(text(local, QStringLiteral("SELECT COPY FROM HEADER_TABLE")), QStringLiteral("1"));
        }
        form.hide();
    }

    // Headquarters holds answer 8, and 8 < 0 is false, so the added constraint rejects that row.
    // The header table must then be empty too, and the message must carry the constraint's name.
    void failureTellsWhy()
    {
        TestDatabase local(QStringLiteral("kstl.gdb"));
        m_mainLocal = { local.path(), QStringLiteral("SYSDBA"), {} };
        // A local table that refuses the record: nothing of the rebuild stays.
        QVERIFY(local.exec(QStringLiteral(
            "ALTER TABLE REC_HEADER_TABLE ADD CONSTRAINT NO_ANSWERS CHECK (REC_MASTER_SER < 0)")));
        KestrelSettings *settings = KestrelSettings::createTempInstance();
        settings->set(SettingKey::ServerType1, true);
        settings->set(SettingKey::ShopDBID, QStringLiteral("12"));
        settings->set(SettingKey::Brows2ServerDBName,
            QStringLiteral("%1/%2").arg(m_server.host()).arg(m_server.port()));
        settings->set(SettingKey::DataDBID, QStringLiteral("W1"));
        settings->set(SettingKey::QnDbUser, m_server.user());
        settings->set(SettingKey::QnDbPass, m_server.password());
        settings->save();
        TkstlProForm form(settings);
        ScriptedMessageAnswers answers;
        answers.setNextAnswer(MsgButton::Yes);
        // Calls the handler directly, so the form need not be shown nor the button found.
        honbuDataButtonClick(form);
        // Checked first, since a failed comparison leaves the test before at(1) could read past
        // the end.
        QCOMPARE(answers.texts().size(), 2);
        QVERIFY(answers.texts().at(1).startsWith(kFailed + QStringLiteral("\r\n")));
        QVERIFY(answers.texts().at(1).contains(QStringLiteral("NO_ANSWERS")));
        QCOMPARE(local.value(QStringLiteral("SELECT COUNT(*) FROM HEADER_TABLE")).toInt(), 0);
    }

    void mainWindowMakesTheCopyThread()
    {
        WorkerThreadSupervisor supervisor;
        supervisor.createThreads();
        // The cast gives null for any other thread class, so this also checks which kind was
        // created.
        auto *copy = qobject_cast<TkstlDBTransTh *>(supervisor.copy());
        QVERIFY(copy);
        QVERIFY(copy->isRunning());
        QElapsedTimer timer;
        // Started just before the stop, so thread creation is not counted: a copy thread that sat
        // out a long wait before ending would exceed the second allowed.
        timer.start();
        supervisor.stopThreads();
        QVERIFY(!supervisor.copy());
        QVERIFY(timer.elapsed() < 1000);
    }
};

// The class with Q_OBJECT is defined in a .cpp file, so its moc output has to be included below
// it.
KESTREL_TEST(TestHeadquartersCopyWiring)
#include "TestHeadquartersCopyWiring.moc"
