/*
 * Checks, against a local HTTPS server, how the settings window obtains the Visit Japan Web public
 * keys: by a background download at creation, from a saved file, or on a Button10 click. One
 * server and one generated key serve the whole class, while init builds a new home folder,
 * settings and main window for each test. An outcome travels from the settings window through the
 * static keySetNotice hook to the main window's notice panel, and ScriptedMessageAnswers records
 * the dialogs. Because the hooks are static, init sets them anew and cleanup empties them.
 */
#include "testsupport/CurlInTests.h"
#include "testsupport/FreshHome.h"
#include "testsupport/JoseFixture.h"
#include "testsupport/TestHttpsServer.h"
#include "testsupport/TestRegistry.h"

#include "core/KestrelSettings.h"
#include "sales_desk/TkstlMainForm.h"
#include "sales_desk/TkstlProForm.h"
#include "sales_desk/VisitJapanWiring.h"
#include "shared/AppDataFolder.h"
#include "shared/ScriptedMessageAnswers.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <optional>

namespace {

using Answer = TestHttpsServer::Answer;

const QString kFetched = QStringLiteral("Visit Japan Web QRコード用公開鍵　取得しました。");
const QString kNotFetched = QStringLiteral("Visit Japan Web QRコード用公開鍵　取得できませんでした。");
const QString kUnavailable
    = QStringLiteral("Visit Japan Web 利用不可\r\n2次元コード検証用　公開鍵が取得できませんでした");

// A file that cannot be opened gives "(missing)", so a comparison of two reads can tell a lost
// file from an empty one.
QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(missing)");
}

} // namespace

// The key set as the settings window loads it, its Button10 and the main window's key-error notice.
class TestVisitJapanWiring : public QObject {
    Q_OBJECT

private slots:
    // Qt Test skips the test functions when this one fails, so they can count on a running server
    // and a generated "ec-1" key.
    void initTestCase()
    {
        QVERIFY2(m_server.start(), qPrintable(m_server.error()));
        const QJsonArray keys { QJsonObject { { QStringLiteral("kid"), QStringLiteral("ec-1") },
            { QStringLiteral("type"), QStringLiteral("EC") },
            { QStringLiteral("curve"), QStringLiteral("P-256") } } };
        QVERIFY2(m_keys.make({ { QStringLiteral("keys"), keys } }), qPrintable(m_keys.error()));
    }

    void init()
    {
        m_home = std::make_unique<FreshHome>();
        m_settings = KestrelSettings::createTempInstance();
        m_settings->set(SettingKey::EndpointVJW, m_server.baseUrl());
        m_settings->set(SettingKey::EndpointCAFile, m_server.certificates().caCertificate());
        // The server outlives each test, so answers left by the previous one are dropped and a 200
        // with the real key set becomes the default. Tests that expect 0 requests also rely on the
        // request count starting again here.
        m_server.clearAnswers();
        m_server.setJwksAnswers({ { 200, m_keys.jwks() } });
        // Emptying has to come first: done after InstallVisitJapanKeys, it would wipe whatever
        // that call had put into the hooks.
        TkstlProForm::hooks() = {};
        InstallVisitJapanKeys();
        m_main = std::make_unique<TkstlMainForm>(m_settings);
        // The program's windows are not made here: the notice goes to this main window.
        TkstlProForm::hooks().keySetNotice
            = [this](TkstlProForm &, bool inUse) { m_main->showKeySetErrorNotice(!inUse); };
    }

    // The notice hook calls through m_main, so it must not stay installed once the main window is
    // gone.
    void cleanup()
    {
        m_main.reset();
        TkstlProForm::hooks() = {};
    }

    void creationDownloadsInTheBackground()
    {
        m_server.setJwksAnswers({ { 200, m_keys.jwks(), false, 500 } });
        m_settings->save();
        ScriptedMessageAnswers answers;
        TkstlProForm form(m_settings);
        // The window is made before the download has ended.
        QVERIFY(form.VisitJapanQR_KeyFileName().isEmpty());
        const QString keyFile = KestrelDataFolder() + QStringLiteral("/vjw_pk.json");
        // QTRY keeps the event loop running, which lets the background download finish and report
        // to the form.
        QTRY_COMPARE_WITH_TIMEOUT(form.VisitJapanQR_KeyFileName(), keyFile, 15000);
        QCOMPARE(form.VisitJapanQR_Secret, QString::fromLatin1(readAll(keyFile)));
        // The key file is a JSON object from key id to PEM text, not the JWKS as served, so the
        // secret begins with "ec-1" and its PEM header.
        QVERIFY(
            form.VisitJapanQR_Secret.startsWith(QStringLiteral("{\"ec-1\":\"-----BEGIN PUBLIC KEY-----")));
        QVERIFY(keyNotice()->isHidden());
        QVERIFY(answers.texts().isEmpty());
        QCOMPARE(m_server.jwksRequestCount(), 1);
        // The name is kept in the settings file, so the next start loads the file.
        form.WriteINIFile();
        m_settings->load();
        QCOMPARE(m_settings->text(SettingKey::VJWKey), keyFile);
    }

    // A file named in the settings is read inside the constructor: the name and the secret are
    // compared at once, with no wait.
    void aSavedFileIsLoadedWithoutADownload()
    {
        const QString saved = QDir(m_home->path()).filePath(QStringLiteral("saved.json"));
        QFile file(saved);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("{\"k\":\"x\"}");
        // Closing flushes the buffered bytes, which the form needs on disk before it reads the
        // file.
        file.close();
        m_settings->set(SettingKey::VJWKey, saved);
        m_settings->save();
        TkstlProForm form(m_settings);
        QCOMPARE(form.VisitJapanQR_KeyFileName(), saved);
        QCOMPARE(form.VisitJapanQR_Secret, QStringLiteral("{\"k\":\"x\"}"));
        QVERIFY(keyNotice()->isHidden());
        QCOMPARE(m_server.jwksRequestCount(), 0);
    }

    // An empty address counts as having no keys but not as a failed fetch: the notice appears, yet
    // no dialog does.
    void noAddressNoRequestNoDialog()
    {
        m_settings->set(SettingKey::EndpointVJW, QString());
        m_settings->save();
        ScriptedMessageAnswers answers;
        TkstlProForm form(m_settings);
        QVERIFY(form.VisitJapanQR_KeyFileName().isEmpty());
        QVERIFY(answers.texts().isEmpty());
        QVERIFY(!keyNotice()->isHidden());
        QCOMPARE(m_server.jwksRequestCount(), 0);
    }

    void button10TellsBothOutcomes()
    {
        m_settings->set(SettingKey::EndpointVJW, QString()); // nothing at creation
        m_settings->save();
        ScriptedMessageAnswers answers;
        TkstlProForm form(m_settings);
        // The form already exists here, so this also shows that the address is looked up at the
        // click and not kept from creation.
        m_settings->set(SettingKey::EndpointVJW, m_server.baseUrl());
        answers.clear();

        // The click returns only after the fetch has ended, so the checks below need no waiting.
        button(form)->click();
        QCOMPARE(answers.texts(), QStringList { kFetched });
        QCOMPARE(answers.shown().last().kind, MsgKind::Information);
        const QString keyFile = KestrelDataFolder() + QStringLiteral("/vjw_pk.json");
        QCOMPARE(form.VisitJapanQR_KeyFileName(), keyFile);
        QVERIFY(keyNotice()->isHidden());

        // A failed fetch keeps the file in use and says it did not fetch.
        m_server.setJwksAnswers({ { 500, QByteArray() } });
        const QByteArray before = readAll(keyFile);
        answers.clear();
        button(form)->click();
        // The loader's own warning comes first, then the button's verdict on the click.
        QCOMPARE(answers.texts(), (QStringList { kUnavailable, kNotFetched }));
        QCOMPARE(form.VisitJapanQR_KeyFileName(), keyFile);
        QCOMPARE(readAll(keyFile), before);
        QVERIFY(keyNotice()->isHidden());
        QCOMPARE(m_server.jwksRequestCount(), 1); // since the 500 was set
    }

    void failuresKeepTheFileAndTheSetting_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("500") << QStringLiteral("500");
        QTest::newRow("peer down") << QStringLiteral("down");
        QTest::newRow("untrusted certificate") << QStringLiteral("untrusted");
        QTest::newRow("no libcurl") << QStringLiteral("no libcurl");
    }
    // Each row starts from a successful download and then breaks one thing. The load must report
    // requestFailed and give one warning, while the file, its setting and the secret stay as they
    // were; the notice stays hidden because the old keys still serve.
    void failuresKeepTheFileAndTheSetting()
    {
        QFETCH(QString, kind);
        ScriptedMessageAnswers answers;
        m_settings->save();
        TkstlProForm form(m_settings);
        const QString keyFile = KestrelDataFolder() + QStringLiteral("/vjw_pk.json");
        QTRY_COMPARE_WITH_TIMEOUT(form.VisitJapanQR_KeyFileName(), keyFile, 15000);
        const QString secret = form.VisitJapanQR_Secret;
        const QByteArray before = readAll(keyFile);

        if (kind == QLatin1String("500"))
            m_server.setJwksAnswers({ { 500, QByteArray() } });
        else if (kind == QLatin1String("down"))
            m_settings->set(SettingKey::EndpointVJW, TestHttpsServer::unusedAddress());
        else if (kind == QLatin1String("untrusted"))
            m_settings->set(SettingKey::EndpointCAFile, QString());
        // The optional lets the object exist in one row only, and it lives until the function
        // ends, so it covers the load below.
        std::optional<CurlInTests> missing;
        if (kind == QLatin1String("no libcurl"))
            missing.emplace();
        // Taken after setJwksAnswers, which restarts the count, so that the last check compares
        // like with like.
        const int requestsBefore = m_server.jwksRequestCount();
        answers.clear();
        const KeySetLoadOutcome outcome = form.Load_VisitJapan_Key(QString());
        QVERIFY(outcome.requestFailed);
        QCOMPARE(answers.texts(), QStringList { kUnavailable });
        QCOMPARE(answers.shown().first().kind, MsgKind::Warning);
        QCOMPARE(form.VisitJapanQR_KeyFileName(), keyFile);
        QCOMPARE(m_settings->text(SettingKey::VJWKey), keyFile);
        QCOMPARE(form.VisitJapanQR_Secret, secret);
        QCOMPARE(readAll(keyFile), before);
        QVERIFY(keyNotice()->isHidden());
        if (missing)
            QCOMPARE(m_server.jwksRequestCount(), requestsBefore);
    }

    void noKeyFileShowsTheNotice()
    {
        // With a 500 at creation and no earlier file there is nothing to fall back on, unlike in
        // the test above.
        m_server.setJwksAnswers({ { 500, QByteArray() } });
        m_settings->save();
        ScriptedMessageAnswers answers;
        TkstlProForm form(m_settings);
        QTRY_VERIFY_WITH_TIMEOUT(!keyNotice()->isHidden(), 15000);
        QCOMPARE(answers.texts(), QStringList { kUnavailable });
        QVERIFY(form.VisitJapanQR_KeyFileName().isEmpty());
        QFrame *panel = keyNotice();
        QCOMPARE(panel->findChild<QLabel *>()->text(), QStringLiteral("Visit Japan Web QRコード利用不可"));
        auto *check = panel->findChild<QPushButton *>(QStringLiteral("VJKeyErrorButton"));
        QCOMPARE(check->text(), QStringLiteral("確認"));
        // The panel is exactly as wide as its text and button plus 8 pixels, so a longer text
        // widens it.
        QCOMPARE(panel->width(), panel->findChild<QLabel *>()->sizeHint().width() + check->width() + 8);

        // "確認" offers the fetch again; Yes runs Button10.
        m_main->useSettingsWindow(&form);
        m_server.setJwksAnswers({ { 200, m_keys.jwks() } });
        answers.clear();
        // Must be set before the click, because the question is asked and answered inside it.
        answers.setNextAnswer(MsgButton::Yes);
        check->click();
        QCOMPARE(answers.texts(),
            (QStringList {
                QStringLiteral("Visit Japan Web QRコード：有効な検証用公開鍵がありません。再取得しますか。"),
                kFetched }));
        QVERIFY(keyNotice()->isHidden());
        QVERIFY(!form.VisitJapanQR_KeyFileName().isEmpty());
    }

private:
    // The tests ask isHidden() because this main window is never shown: isVisible() would be false
    // even for a panel that is switched on.
    QFrame *keyNotice() const { return m_main->noticePanel(QStringLiteral("VJKeyErrorPanel")); }

    static QPushButton *button(TkstlProForm &form)
    {
        return form.findChild<QPushButton *>(QStringLiteral("Button10"));
    }

    TestHttpsServer m_server { TestHttpsServer::withoutClientCertificate() };
    JoseFixture m_keys;
    std::unique_ptr<FreshHome> m_home;
    // Plain pointer to the instance made in init; this class does not delete it.
    KestrelSettings *m_settings = nullptr;
    std::unique_ptr<TkstlMainForm> m_main;
};

// The Q_OBJECT class is declared in a .cpp file, so its moc output has to be included after it.
KESTREL_TEST(TestVisitJapanWiring)
#include "TestVisitJapanWiring.moc"
