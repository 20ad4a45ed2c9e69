/*
 * Runs the update check on real windows against a local HTTPS server, from the fetched list
 * through notices, questions, download and signature check to the hand-over to the installer. The
 * server, keys and opener last for the whole class, while init() rebuilds the settings, windows
 * and scripted answers for each data row. A test first serves its list and package and queues its
 * answers, then starts the check by a direct call, a button or the timer slot. cleanup() waits for
 * the check to end before it drops the windows the check works on.
 */
#include "testsupport/CurlInTests.h"
#include "testsupport/FreshHome.h"
#include "testsupport/OpenedFiles.h"
#include "testsupport/TestHttpsServer.h"
#include "testsupport/TestRegistry.h"
#include "testsupport/TestSigningKey.h"

#include "FakeWorker.h"
#include "core/KestrelProgramValues.h"
#include "core/KestrelSettings.h"
#include "maintenance/TKstlDLForm.h"
#include "maintenance/UpdateCheck.h"
#include "sales_desk/TkstlMainForm.h"
#include "sales_desk/TkstlProForm.h"
#include "sales_desk/UpdateWiring.h"
#include "shared/AppDataFolder.h"
#include "shared/ScriptedMessageAnswers.h"

#include <QApplication>
#include <QDesktopServices>
#include <QFile>
#include <QFrame>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QUrl>
#include <optional>

namespace {

// The list's path on the server. The update address in the settings holds only the part before it.
const QString kListPath = QStringLiteral("/kestrel_update.html");
// The code date set as installed. The list has to name a later day: 2024/05/02 raises the notice,
// 2024/05/01 does not.
const QDate kCodeDate(2024, 5, 1);

QByteArray buildLine(const QString &build, const QString &embedded, const QString &server = QString())
{
    return QStringLiteral("Kestrel_Latest_Build,%1,%2,%3\r\n").arg(build, embedded, server).toUtf8();
}

} // namespace

// Stands in for the desktop's opener: records what it was handed, and takes it or not.
struct Opener {
    // One entry for each call, so a test can tell a single hand-over from none or several.
    QList<QUrl> urls;
    // The file's content at the moment of the call, which shows whether the package was complete
    // when it was handed over.
    QByteArray bytes;
    bool takes = true;

    InstallerOpener::Result open(const QString &path)
    {
        urls << QUrl::fromLocalFile(path);
        QFile file(path);
        if (file.open(QIODevice::ReadOnly))
            bytes = file.readAll();
        // A refusal carries a reason, which the check is expected to repeat in its error message.
        return { takes, takes ? QString() : InstallerOpener::noInstallerText() };
    }
};

// The update check on the real windows against the local HTTPS peer.
class TestUpdateWiring : public QObject {
    Q_OBJECT

    std::unique_ptr<FreshHome> m_home;
    std::unique_ptr<TestHttpsServer> m_server;
    // Holds both key pairs and is removed together with the test object.
    QTemporaryDir m_keys;
    // Its public half is the one the update check is told to accept.
    TestSigningKey m_key;
    // Makes correct signatures with a key the update check does not know.
    TestSigningKey m_stranger;
    KestrelSettings *m_settings = nullptr;
    std::unique_ptr<TkstlProForm> m_form;
    std::unique_ptr<TkstlMainForm> m_main;
    std::unique_ptr<ScriptedMessageAnswers> m_answers;
    Opener m_opener;

    QFrame *panel(const char *name) const { return m_main->noticePanel(QString::fromLatin1(name)); }
    QString codeLabel() const { return panel("CodeUpdatePanel")->findChild<QLabel *>()->text(); }
    // isHidden() asks for the button's own state. isVisible() would be false for as long as the
    // main window is not shown, which is the case in notices().
    bool codeButtonShown() const { return !panel("CodeUpdatePanel")->findChild<QPushButton *>()->isHidden(); }

    // The server outlives the single test, so a test sets its own list before a check reads it.
    void serveList(const QByteArray &page, int status = 200)
    {
        m_server->setFile(kListPath, { page, status });
    }

    // The name a package has after its signature was verified; partial() is the name it is written
    // under while it is downloaded.
    QString installer() const { return UpdateCheck::installerPath(KestrelDataFolder()); }
    QString partial() const { return UpdateCheck::partialInstallerPath(KestrelDataFolder()); }

    // Counts since the server was started, over earlier tests too. A caller that shares a path
    // with other tests has to compare with a count taken before.
    int requestsFor(const QString &path) const
    {
        int n = 0;
        for (const auto &request : m_server->requests())
            n += request.path == path ? 1 : 0;
        return n;
    }

private slots:
    void initTestCase()
    {
        m_home = std::make_unique<FreshHome>();
        TestHttpsServer::Options options;
        options.askClientCertificate = false;
        m_server = std::make_unique<TestHttpsServer>(options);
        QVERIFY2(m_server->start(), qPrintable(m_server->error()));
        QVERIFY2(m_key.make(m_keys.path()), qPrintable(m_key.error()));
        QVERIFY2(m_stranger.make(m_keys.path(), TestSigningKey::Algorithm::Rsa, QStringLiteral("stranger")),
            qPrintable(m_stranger.error()));
        // These two settings live in a process-wide instance, so cleanupTestCase() has to take
        // them back.
        UpdateWiring::instance().setSigningKeyPath(m_key.publicKey());
        // The call goes through this to the member, so the new Opener assigned in init() is used
        // without registering it again.
        UpdateWiring::instance().setOpener([this](const QString &path) { return m_opener.open(path); });
    }
    void cleanupTestCase()
    {
        // The registered function captures this test object and must not outlast it.
        UpdateWiring::instance().setOpener({});
        UpdateWiring::instance().setSigningKeyPath(QString());
    }

    void init()
    {
        UpdateInstallerStarted = false;
        m_opener = Opener();
        // The data folder is shared by the tests, so a package left by one row could make the file
        // checks of the next row wrong.
        QFile::remove(installer());
        QFile::remove(partial());
        m_settings = KestrelSettings::createTempInstance();
        TkstlProForm::hooks() = {};
        // Keeps the settings window from opening databases, which these tests do not need.
        TkstlProForm::hooks().openDatabases = [](TkstlProForm &, QObject *) {};
        // Follows the clearing of the hooks, which would otherwise undo it, and comes before the
        // form that uses them.
        InstallUpdateCheck();
        m_form = std::make_unique<TkstlProForm>(m_settings);
        // The window reads the settings file when it is made; the test's settings come after.
        m_settings->setDbMode(DbMode::MainPc);
        // The address ends in a slash here, yet notices() counts the request under a path with a
        // single slash, so the two parts have to be joined without doubling it.
        m_settings->set(SettingKey::EndpointUpdate, m_server->baseUrl() + QStringLiteral("/"));
        // The server's certificate is accepted only through this root; the "untrusted" row of
        // notices() clears it again.
        m_settings->set(SettingKey::EndpointCAFile, m_server->certificates().caCertificate());
        m_settings->set(SettingKey::CodeUpdate, kCodeDate);
        m_main = std::make_unique<TkstlMainForm>(m_settings);
        m_main->workerThreads().setSenderFactory([] { return FakeWorker::started(); });
        m_main->workerThreads().setCopyFactory([] { return FakeWorker::started(); });
        m_answers = std::make_unique<ScriptedMessageAnswers>();
    }
    void cleanup()
    {
        // A check still running would go on using the windows that are destroyed below.
        QTRY_VERIFY(!UpdateCheckRunning());
        m_answers.reset();
        // The main window goes before the settings window, because it may have been given a
        // pointer to it.
        m_main.reset();
        m_form.reset();
        TkstlProForm::hooks() = {};
        UpdateInstallerStarted = false;
    }

    // Notices and messages by list, mode and dialogs; every question is answered Cancel.
    void notices_data()
    {
        QTest::addColumn<QByteArray>("page");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("address"); // "peer", "", "untrusted" (no root file) or "no libcurl"
        QTest::addColumn<DbMode>("mode");
        QTest::addColumn<bool>("dialogs");
        QTest::addColumn<bool>("program");
        QTest::addColumn<QString>("code"); // the code notice's text, empty when hidden
        QTest::addColumn<bool>("codeButton");
        QTest::addColumn<QStringList>("messages");
        const QString version = ProgramVersion();
        const QByteArray same = buildLine(version, QStringLiteral("https://h/e.deb"));
        // An older build counts as an update too: the notice depends on the build being different,
        // not on it being higher.
        const QByteArray older = buildLine(QStringLiteral("0.9"), QStringLiteral("https://h/e.deb"));
        const QByteArray newer = buildLine(version + QStringLiteral(".1"), QStringLiteral("https://h/e.deb"));
        const QByteArray later = "Code_Latest_Update,2024/05/02\r\n";
        const QString main = QStringLiteral("コードのアップデートがあります");
        const QString parent = QStringLiteral("コードを親PCでアップデートしてください");
        const QString peer = QStringLiteral("peer");
        const QStringList none;
        const DbMode pc = DbMode::MainPc;

        QTest::newRow("equal build, silent")
            << same << 200 << peer << pc << false << false << QString() << false << none;
        // Only a check with dialogs reports that there is nothing new.
        QTest::newRow("equal build, dialogs") << same << 200 << peer << pc << true << false << QString()
                                              << false << QStringList { UpdateCheck::upToDateText() };
        QTest::newRow("older build, silent")
            << older << 200 << peer << pc << false << true << QString() << false << none;
        QTest::newRow("newer build, silent")
            << newer << 200 << peer << pc << false << true << QString() << false << none;
        // The question is answered Cancel, so the notice stays and nothing is downloaded.
        QTest::newRow("newer build, dialogs") << newer << 200 << peer << pc << true << true << QString()
                                              << false << QStringList { UpdateCheck::downloadQuestion() };
        // The same day is not later. The list has no build line either, so even with dialogs no
        // up-to-date message appears.
        QTest::newRow("code not later") << QByteArray("Code_Latest_Update,2024/05/01") << 200 << peer << pc
                                        << true << false << QString() << false << none;
        QTest::newRow("code later, main PC, silent")
            << later << 200 << peer << pc << false << false << main << true << none;
        QTest::newRow("code later, main PC, dialogs") << later << 200 << peer << pc << true << false << main
                                                      << true << QStringList { UpdateCheck::codeQuestion() };
        // A PC that is not the main one is told to update at the parent PC, so its notice has no
        // button.
        QTest::newRow("code later, other PC, silent")
            << later << 200 << peer << DbMode::OtherPc << false << false << parent << false << none;
        QTest::newRow("code later, other PC, dialogs")
            << later << 200 << peer << DbMode::OtherPc << true << false << parent << false
            << QStringList { UpdateCheck::codeAtParentPcText() };
        // In this mode a later code date gives neither a notice nor a message, even with dialogs.
        QTest::newRow("code later, headquarters")
            << later << 200 << peer << DbMode::HqBrowse << true << false << QString() << false << none;
        // Month 99 is no date, so the line counts as if it were not there.
        QTest::newRow("bad date, silent") << QByteArray("Code_Latest_Update,2024/99/99") << 200 << peer << pc
                                          << false << false << QString() << false << none;
        QTest::newRow("unknown lines") << QByteArray("<html><body>Kestrel</body></html>") << 200 << peer << pc
                                       << true << false << QString() << false << none;
        // The body holds a newer build, but with status 404 it must not be read as a list.
        QTest::newRow("unreadable list")
            << newer << 404 << peer << pc << true << false << QString() << false << none;
        QTest::newRow("empty address, silent")
            << newer << 200 << QString() << pc << false << false << QString() << false << none;
        // A missing address is the one failure among these rows that gets a message, and only with
        // dialogs.
        QTest::newRow("empty address, dialogs")
            << newer << 200 << QString() << pc << true << false << QString() << false
            << QStringList { UpdateCheck::noAddressText() };
        // With the root cleared the connection fails before a request is sent, so the server
        // counts none.
        QTest::newRow("untrusted certificate") << newer << 200 << QStringLiteral("untrusted") << pc << true
                                               << false << QString() << false << none;
        // As an unreadable list: no notice, no message.
        QTest::newRow("no libcurl, dialogs") << newer << 200 << QStringLiteral("no libcurl") << pc << true
                                             << false << QString() << false << none;
    }
    void notices()
    {
        QFETCH(QByteArray, page);
        QFETCH(int, status);
        QFETCH(QString, address);
        QFETCH(DbMode, mode);
        QFETCH(bool, dialogs);
        QFETCH(bool, program);
        QFETCH(QString, code);
        QFETCH(bool, codeButton);
        QFETCH(QStringList, messages);
        serveList(page, status);
        m_settings->setDbMode(mode);
        if (address.isEmpty())
            m_settings->set(SettingKey::EndpointUpdate, QString());
        if (address == QLatin1String("untrusted"))
            m_settings->set(SettingKey::EndpointCAFile, QString());
        // Filled only for the row without libcurl, and then kept until the test function returns.
        std::optional<CurlInTests> missing;
        if (address == QLatin1String("no libcurl"))
            missing.emplace();
        // Both notices shown before: the check hides them first.
        m_main->setProgramUpdateNotice(true);
        m_main->setCodeUpdateNotice(true, QStringLiteral("old"), true);
        // Earlier rows asked for the same path, so only the difference belongs to this check.
        const int before = requestsFor(kListPath);
        // More answers than a row can use, so an unexpected further question would also be
        // cancelled and then show up in the compared texts.
        for (int i = 0; i < 3; ++i)
            m_answers->setNextAnswer(MsgButton::Cancel);

        ProgramUpdateConfirm(*m_form, m_main.get(), dialogs);
        // A silent check can still be running when the call returns.
        QTRY_VERIFY(!UpdateCheckRunning());

        QCOMPARE(!panel("ProgramUpdatePanel")->isHidden(), program);
        QCOMPARE(!panel("CodeUpdatePanel")->isHidden(), !code.isEmpty());
        if (!code.isEmpty()) {
            QCOMPARE(codeLabel(), code);
            // A label 200 pixels wide gives a panel of 200 + 50 + 8 = 258.
            QCOMPARE(codeButtonShown(), codeButton);
            // Label, button and margin, also when the button is hidden.
            QCOMPARE(panel("CodeUpdatePanel")->width(),
                panel("CodeUpdatePanel")->findChild<QLabel *>()->sizeHint().width() + 50 + 8);
        }
        // The strip around both panels is hidden only when neither notice is shown.
        QCOMPARE(m_main->findChild<QWidget *>(QStringLiteral("UpdatePageScroller"))->isHidden(),
            !program && code.isEmpty());
        QCOMPARE(m_answers->texts(), messages);
        // The row with status 404 does reach the server and counts one request. An empty address,
        // a failed certificate check and a missing libcurl count none.
        QCOMPARE(requestsFor(kListPath) - before, address == QLatin1String("peer") ? 1 : 0);
        QVERIFY(m_opener.urls.isEmpty());
    }

    // The server offers nothing above TLS 1.1, so the handshake has to fail. Even with dialogs
    // this is treated as an unreadable list, without a message.
    void peerOnOldTlsGivesNoList()
    {
        TestHttpsServer::Options old;
        old.askClientCertificate = false;
        old.minTls = QStringLiteral("1.0");
        old.maxTls = QStringLiteral("1.1");
        TestHttpsServer server(old);
        QVERIFY2(server.start(), qPrintable(server.error()));
        server.setFile(
            kListPath, { buildLine(QStringLiteral("0.1"), QStringLiteral("https://h/e.deb")), 200 });
        m_settings->set(SettingKey::EndpointUpdate, server.baseUrl());
        // The root of this second server is set as well, so the TLS version is the only reason
        // left for the failure.
        m_settings->set(SettingKey::EndpointCAFile, server.certificates().caCertificate());
        ProgramUpdateConfirm(*m_form, m_main.get(), true);
        QVERIFY(panel("ProgramUpdatePanel")->isHidden());
        QVERIFY(m_answers->texts().isEmpty());
        // Zero requests show that the connection ended before the list was asked for.
        QCOMPARE(server.requestCount(), 0);
    }

    // The hourly refresh through the main window's hook: notices only, never a question or a download.
    void noticeRefreshChecksSilently()
    {
        // Both notices are due, and the package is really served, so a wrongly started download
        // would succeed and be counted.
        serveList(buildLine(QStringLiteral("0.1"), m_server->url(QStringLiteral("/pkg/silent.deb")))
            + "Code_Latest_Update,2030/01/01\r\n");
        m_server->setFile(QStringLiteral("/pkg/silent.deb"), { QByteArray("package"), 200 });
        // The timer slot needs a settings window for the check, so it is handed over first.
        m_main->useSettingsWindow(m_form.get());
        // Called directly instead of waiting for the timer.
        m_main->UpdateTimerTimer();
        QTRY_VERIFY(!UpdateCheckRunning());
        QTRY_VERIFY(!panel("ProgramUpdatePanel")->isHidden());
        QVERIFY(!panel("CodeUpdatePanel")->isHidden());
        QVERIFY(m_answers->shown().isEmpty());
        QCOMPARE(requestsFor(QStringLiteral("/pkg/silent.deb")), 0);
        QVERIFY(!UpdateInstallerStarted);
        QVERIFY(!QFile::exists(partial()));
    }

    void download_data()
    {
        QTest::addColumn<QString>("line"); // %1: the peer's address
        QTest::addColumn<bool>("noEmbMode");
        QTest::addColumn<QString>("packagePath"); // where the peer serves the package
        QTest::addColumn<int>("packageStatus");
        // -1 serves the whole package; a positive number ends the transfer after that many bytes.
        QTest::addColumn<int>("cutAfter");
        QTest::addColumn<QString>("signature"); // "good", "bad", "stranger", "none"
        QTest::addColumn<QStringList>("messages"); // after the download question
        QTest::addColumn<bool>("started");
        // The notice strip's "更新" instead of the settings window's button.
        QTest::addColumn<bool>("fromNotice");
        QTest::addColumn<bool>("installerTakes"); // whether the desktop has a program for the package
        // The line names two locations. The first is used unless NoEmbMode is set, which selects
        // the second.
        const QString good = QStringLiteral("Kestrel_Latest_Build,0.1,%1/pkg/k.deb,%1/pkg/server.deb");
        const QStringList started { UpdateCheck::startingText() };
        const QStringList runError { UpdateCheck::runErrorText() };
        QTest::newRow("good signature")
            << good << false << "/pkg/k.deb" << 200 << -1 << "good" << started << true << false << true;
        QTest::newRow("good signature, from the notice")
            << good << false << "/pkg/k.deb" << 200 << -1 << "good" << started << true << true << true;
        // Fields may be separated by blanks when a location containing one is quoted. The blank is
        // requested as %20, so the package is served under that path.
        QTest::newRow("server kind: quoted location with a blank")
            << QStringLiteral("Kestrel_Latest_Build 0.1 %1/pkg/k.deb \"%1/pkg/a server.deb\"") << true
            << "/pkg/a%20server.deb" << 200 << -1 << "good" << started << true << false << true;
        // The signature is right but the opener refuses. The message adds the reason and the
        // package's path, and the program keeps running.
        QTest::newRow("good signature, nothing on the PC installs it")
            << good << false << "/pkg/k.deb" << 200 << -1 << "good"
            << QStringList { UpdateCheck::startingText(),
                   UpdateCheck::runErrorText() + QStringLiteral("\r\n\r\n")
                       + InstallerOpener::noInstallerText() + QStringLiteral("\r\n") + installer() }
            << false << false << false;
        // This row and the next two differ only in what is wrong with the signature: made over
        // other bytes, made with another key, or absent. All three end before the opener is
        // called.
        QTest::newRow("bad signature")
            << good << false << "/pkg/k.deb" << 200 << -1 << "bad" << runError << false << false << true;
        QTest::newRow("foreign key") << good << false << "/pkg/k.deb" << 200 << -1 << "stranger" << runError
                                     << false << false << true;
        QTest::newRow("missing signature")
            << good << false << "/pkg/k.deb" << 200 << -1 << "none" << runError << false << false << true;
        // The signature fits the whole package, but only 1000 bytes arrive, so the download counts
        // as aborted.
        QTest::newRow("cut off") << good << false << "/pkg/k.deb" << 200 << 1000 << "good"
                                 << QStringList { UpdateCheck::abortedText() } << false << false << true;
        QTest::newRow("not found") << good << false << "/pkg/k.deb" << 404 << -1 << "good"
                                   << QStringList { UpdateCheck::notFoundText() } << false << false << true;
        // A plain http location is not downloaded and gives the same message as an aborted
        // download.
        QTest::newRow("http location")
            << QStringLiteral("Kestrel_Latest_Build,0.1,http://127.0.0.1:1/pkg/k.deb") << false
            << "/pkg/k.deb" << 200 << -1 << "good" << QStringList { UpdateCheck::abortedText() } << false
            << false << true;
    }
    void download()
    {
        QFETCH(QString, line);
        QFETCH(bool, noEmbMode);
        QFETCH(QString, packagePath);
        QFETCH(int, packageStatus);
        QFETCH(int, cutAfter);
        QFETCH(QString, signature);
        QFETCH(QStringList, messages);
        QFETCH(bool, started);
        QFETCH(bool, fromNotice);
        QFETCH(bool, installerTakes);
        m_opener.takes = installerTakes;
        // Starts like a Debian package and is filled up to 21 + 204800 = 204821 bytes, far more
        // than the 1000 at which the "cut off" row stops.
        QByteArray package = "!<arch>\ndebian-binary";
        package += QByteArray(200 * 1024, 'k');
        TestHttpsServer::File file { package, packageStatus };
        file.cutAfter = cutAfter;
        m_server->setFile(packagePath, file);
        // Rows share a package path on the same server, so a signature left by an earlier row
        // would hide that this one has none.
        m_server->removeFile(packagePath + QStringLiteral(".sig"));
        if (signature != QLatin1String("none")) {
            TestSigningKey &signer = signature == QLatin1String("stranger") ? m_stranger : m_key;
            // The "bad" row signs other content with the accepted key, so only the comparison with
            // the package can fail.
            const QByteArray sig
                = signer.sign(signature == QLatin1String("bad") ? QByteArray("other") : package);
            m_server->setFile(packagePath + QStringLiteral(".sig"), { sig, 200 });
        }
        // The http row has no %1, and arg() on a text without a place marker would print a
        // warning.
        serveList((line.contains(QLatin1String("%1")) ? line.arg(m_server->baseUrl()) : line).toUtf8());
        m_settings->set(SettingKey::NoEmbMode, noEmbMode);
        // Has to be visible first, because the test later checks that a started installer closes
        // it.
        m_main->show();
        QTRY_VERIFY(!UpdateCheckRunning()); // the first show's silent check
        // Drops what the first check may have shown, so that only messages of the pressed button
        // are compared.
        m_answers->clear();
        m_answers->setNextAnswer(MsgButton::OK);

        if (fromNotice)
            m_main->findChild<QPushButton *>(QStringLiteral("ProgramUpdateButton"))->click();
        else
            m_form->findChild<QPushButton *>(QStringLiteral("Button5"))->click();

        // The results are compared right after the click, which returns only when the check and
        // its download are over.
        QCOMPARE(m_answers->texts(), QStringList { UpdateCheck::downloadQuestion() } + messages);
        QCOMPARE(bool(UpdateInstallerStarted), started);
        // Starting the installer also makes the program quit, so that its files can be replaced;
        // in the other rows the window stays open.
        QCOMPARE(m_main->QuitFlag(), started);
        QCOMPARE(m_main->isVisible(), !started);
        // A verified package keeps its name when nothing took it, for an administrator to install.
        QCOMPARE(QFile::exists(installer()), started || !installerTakes);
        if (started || !installerTakes) {
            // Exactly one hand-over, and under the verified name instead of the partial one.
            QCOMPARE(m_opener.urls, QList<QUrl> { QUrl::fromLocalFile(installer()) });
            QCOMPARE(m_opener.bytes, package);
        } else {
            QVERIFY(m_opener.urls.isEmpty());
        }
        // The download window goes with the check.
        for (QWidget *window : QApplication::topLevelWidgets())
            QVERIFY(!qobject_cast<TKstlDLForm *>(window));
    }

    void escAbortsASlowDownloadAndTheNextLineFollows()
    {
        // The package is large and sent slowly, so Esc arrives while the transfer is still
        // running.
        m_server->setFile(
            QStringLiteral("/pkg/slow.deb"), { QByteArray(2 * 1024 * 1024, 's'), 200, 16 * 1024, 50 });
        // Both builds differ from the running one. Aborting the first download must not end the
        // check, which goes on to ask about the second line.
        serveList(buildLine(QStringLiteral("0.1"), m_server->url(QStringLiteral("/pkg/slow.deb")))
            + buildLine(QStringLiteral("0.2"), m_server->url(QStringLiteral("/pkg/second.deb"))));
        // In order: yes to the first download, OK to the message that it was aborted, and Cancel
        // to the question for the second line.
        m_answers->setNextAnswer(MsgButton::OK);
        m_answers->setNextAnswer(MsgButton::OK);
        m_answers->setNextAnswer(MsgButton::Cancel);
        QString shownStatus;
        bool pressed = false;
        QTimer watcher;
        // The call below returns only after the whole check, so Esc has to come from a timer that
        // fires in its event loop. It waits until the status label has text and presses once.
        connect(&watcher, &QTimer::timeout, this, [&] {
            for (QWidget *window : QApplication::topLevelWidgets()) {
                auto *form = qobject_cast<TKstlDLForm *>(window);
                if (!pressed && form && form->isVisible() && !form->StatusLabel()->text().isEmpty()) {
                    shownStatus = form->StatusLabel()->text();
                    pressed = true;
                    QTest::keyClick(form, Qt::Key_Escape);
                }
            }
        });
        watcher.start(20);
        ProgramUpdateConfirm(*m_form, m_main.get(), true);
        watcher.stop();
        QVERIFY(pressed);
        QVERIFY2(shownStatus.startsWith(QStringLiteral("ファイル ダウンロード中 ")), qPrintable(shownStatus));
        // The total is the package size in KB: 2 * 1024 * 1024 bytes are 2048 KB.
        QVERIFY(shownStatus.endsWith(QStringLiteral("KB/2048KB")));
        QCOMPARE(m_answers->texts(),
            (QStringList { UpdateCheck::downloadQuestion(), UpdateCheck::abortedText(),
                UpdateCheck::downloadQuestion() }));
        QVERIFY(!UpdateInstallerStarted);
        QVERIFY(m_opener.urls.isEmpty());
        QVERIFY(QFile::exists(partial())); // the part written stays, and is overwritten next time
        // A partial file smaller than the package shows that Esc stopped the transfer midway.
        QVERIFY(QFileInfo(partial()).size() < 2 * 1024 * 1024);
    }

    void oneCheckAtATime()
    {
        m_server->setFile(
            QStringLiteral("/pkg/slow.deb"), { QByteArray(512 * 1024, 's'), 200, 16 * 1024, 20 });
        serveList(buildLine(QStringLiteral("0.1"), m_server->url(QStringLiteral("/pkg/slow.deb"))));
        m_answers->setNextAnswer(MsgButton::OK);
        bool refused = false;
        // Fires inside the event loop of the check started below. The second call has to return
        // false at once while the first is still downloading.
        QTimer::singleShot(100, this,
            [&] { refused = UpdateCheckRunning() && !ProgramUpdateConfirm(*m_form, m_main.get(), true); });
        ProgramUpdateConfirm(*m_form, m_main.get(), true);
        QVERIFY(refused);
        // The refused call asked nothing. Only the question is counted, so the message that ends
        // the first check does not matter here.
        QCOMPARE(m_answers->texts().count(UpdateCheck::downloadQuestion()), 1);
    }
};

KESTREL_TEST(TestUpdateWiring)
#include "TestUpdateWiring.moc"
