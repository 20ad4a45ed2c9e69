/*
 * Drives the certificate page's load and date buttons without the settings window, and the real
 * password dialog on its own. The fixture's members play the page: the hooks from actions() read
 * the scripted file and password from them and write path, deadline, label and call counts back.
 * init() resets these before every test and data row, while the test CA, the window and the work
 * folder last for the whole class. A test sets the inputs, makes a ScriptedMessageAnswers, clicks,
 * then compares messages and fields.
 */
#include "testsupport/TestCertificates.h"
#include "testsupport/TestRegistry.h"

#include "shared/ScriptedMessageAnswers.h"
#include "transmission/ClientCertActions.h"
#include "transmission/TPasswordDlg.h"

#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QWidget>

namespace {

// Has 21 characters, exactly the length limit that passwordPrompt() expects of the dialog's field.
const QString kPassword = QStringLiteral("123456789012345678901");

} // namespace

// The certificate page's actions as the settings window drives them: the chosen file, the
// password prompt, the messages and what ends up in the page's fields.
class TestClientCertActions : public QObject {
    Q_OBJECT

private:
    // Holds the test CA in "ca", the certificate data folder in "data" and the .p12 files beside
    // them; all are removed with the object.
    QTemporaryDir m_work;
    TestCertificates m_certs;
    QWidget m_window;

    // The page's state as the window keeps it.
    QString m_certPath;
    QDateTime m_deadline;
    QString m_label;
    int m_refreshes = 0;
    int m_prompts = 0;
    // What the file dialog returns; empty means it was closed without a choice.
    QString m_file;
    // What the prompt returns: no value means cancelled, while an empty string is an answer with
    // an empty password.
    std::optional<QString> m_password;

    // Each call builds a new object, but the hooks point at this fixture, so a second click finds
    // the path and deadline the first one left.
    ClientCertActions actions()
    {
        ClientCertActions::Hooks hooks;
        hooks.window = &m_window;
        hooks.certPath = [this] { return m_certPath; };
        hooks.setCertPath = [this](const QString &path) { m_certPath = path; };
        hooks.setDeadline = [this](const QDateTime &deadline) { m_deadline = deadline; };
        hooks.setDateLabel = [this](const QString &text) { m_label = text; };
        hooks.refreshNotices = [this] { ++m_refreshes; };
        hooks.chooseFile = [this] { return m_file; };
        hooks.askPassword = [this] {
            ++m_prompts;
            return m_password;
        };
        ClientCertificate::Options options;
        options.dataFolder = m_work.filePath(QStringLiteral("data"));
        return ClientCertActions(hooks, ClientCertificate(options));
    }
    // Returns the path even when the certificate could not be made; the warning then explains why
    // the test that loads it fails. A negative `days` gives a certificate that has already
    // expired.
    QString makeP12(const QString &name, int days)
    {
        const QString p12 = m_work.filePath(name);
        if (!m_certs.makeClientP12(p12, kPassword, days))
            qWarning() << m_certs.error();
        return p12;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(QDir().mkpath(m_work.filePath(QStringLiteral("ca"))));
        QVERIFY(QDir().mkpath(m_work.filePath(QStringLiteral("data"))));
        QVERIFY2(m_certs.make(m_work.filePath(QStringLiteral("ca"))), qPrintable(m_certs.error()));
        // The warning about an unreadable date depends on the window being visible, so tests start
        // with it shown.
        m_window.show();
    }
    void init()
    {
        m_certPath.clear();
        m_deadline = {};
        m_label.clear();
        m_refreshes = 0;
        m_prompts = 0;
        m_file.clear();
        m_password = kPassword;
    }

    void loadFillsThePage()
    {
        m_file = makeP12(QStringLiteral("shop.cert.p12"), 30);
        ScriptedMessageAnswers answers;
        actions().ClientCertLoadButtonClick();
        QCOMPARE(answers.texts(), QStringList { QStringLiteral("クライアント証明書を読み込みました。") });
        QCOMPARE(answers.shown().constFirst().kind, MsgKind::Information);
        // Only the last suffix is replaced: shop.cert.p12 becomes shop.cert.pem in the data
        // folder, not shop.pem.
        QCOMPARE(m_certPath,
            QDir(m_work.filePath(QStringLiteral("data"))).filePath(QStringLiteral("shop.cert.pem")));
        QVERIFY(m_deadline.isValid());
        QCOMPARE(m_label, ClientCertificate::deadlineText(m_deadline));
        QCOMPARE(m_refreshes, 1);
    }

    // Loads a good certificate first, then the same file with a wrong password; path, deadline,
    // label and the stored file must survive the failure.
    void wrongPasswordKeepsTheLoadedCertificate()
    {
        m_file = makeP12(QStringLiteral("shop.p12"), 30);
        ScriptedMessageAnswers answers;
        actions().ClientCertLoadButtonClick();
        const QString loaded = m_certPath;
        const QDateTime deadline = m_deadline;
        // Without a first load that worked, the comparisons below would only match empty with
        // empty.
        QVERIFY(!loaded.isEmpty());
        answers.clear();

        m_password = QStringLiteral("000000000000000000000");
        actions().ClientCertLoadButtonClick();
        QCOMPARE(answers.texts(), QStringList { QStringLiteral("クライアント証明書 読み込みエラー。") });
        QCOMPARE(answers.shown().constFirst().kind, MsgKind::Warning);
        QCOMPARE(m_certPath, loaded);
        QCOMPARE(m_deadline, deadline);
        QCOMPARE(m_label, ClientCertificate::deadlineText(deadline));
        QVERIFY(QFile::exists(loaded));
        // One refresh per attempt: a failed load refreshes the notices as well.
        QCOMPARE(m_refreshes, 2);
    }

    // An expired certificate is still loaded: the path is set and the deadline lies in the past,
    // with the expiry message taking the place of the success message.
    void expiredCertificateIsReported()
    {
        m_file = makeP12(QStringLiteral("expired.p12"), -2);
        ScriptedMessageAnswers answers;
        actions().ClientCertLoadButtonClick();
        QCOMPARE(
            answers.texts(), QStringList { QStringLiteral("クライアント証明書の有効期限が切れています。") });
        QCOMPARE(answers.shown().constFirst().kind, MsgKind::Information);
        QVERIFY(!m_certPath.isEmpty());
        QVERIFY(m_deadline < QDateTime::currentDateTime());
    }

    void emptyPasswordIsRefused()
    {
        m_file = makeP12(QStringLiteral("empty.p12"), 30);
        // This sets the optional to an empty string, so the prompt counts as answered, not
        // cancelled.
        m_password = QString();
        ScriptedMessageAnswers answers;
        actions().ClientCertLoadButtonClick();
        QCOMPARE(answers.texts(),
            QStringList { QStringLiteral(
                "クライアント証明書 読み込みエラー。 パスワード(識別符号)を入力してください。") });
        QVERIFY(m_certPath.isEmpty());
        // A refused password still refreshes the notices, unlike a cancelled prompt, which leaves
        // the count at 0.
        QCOMPARE(m_refreshes, 1);
    }

    void cancellingChangesNothing_data()
    {
        QTest::addColumn<bool>("fileChosen");
        QTest::newRow("file dialog closed") << false;
        QTest::newRow("prompt cancelled") << true;
    }
    void cancellingChangesNothing()
    {
        QFETCH(bool, fileChosen);
        // Otherwise m_file stays empty from init(), and the load has to end before the password
        // prompt: 0 prompts, against 1 when a file was chosen.
        if (fileChosen)
            m_file = makeP12(QStringLiteral("cancel.p12"), 30);
        m_password = std::nullopt;
        // A path no load would produce, so any write to the field shows.
        m_certPath = QStringLiteral("/kept/shop.pem");
        ScriptedMessageAnswers answers;
        actions().ClientCertLoadButtonClick();
        QVERIFY(answers.shown().isEmpty());
        QCOMPARE(m_certPath, QStringLiteral("/kept/shop.pem"));
        QVERIFY(m_label.isEmpty());
        QCOMPARE(m_prompts, fileChosen ? 1 : 0);
        QCOMPARE(m_refreshes, 0);
    }

    void unreadableDateWarnsWhileTheWindowIsShown_data()
    {
        QTest::addColumn<bool>("shown");
        QTest::newRow("window shown") << true;
        QTest::newRow("window hidden") << false;
    }
    void unreadableDateWarnsWhileTheWindowIsShown()
    {
        QFETCH(bool, shown);
        m_window.setVisible(shown);
        // Nothing creates this file, so the path is set but no date can be read from it.
        m_certPath = m_work.filePath(QStringLiteral("gone.pem"));
        m_deadline = QDateTime(QDate(2030, 1, 1), QTime(0, 0));
        ScriptedMessageAnswers answers;
        actions().ClientCertDateUpdateButtonClick();
        // The window's visibility decides only about the message; the placeholder label appears in
        // both rows.
        QCOMPARE(answers.texts(),
            shown ? QStringList { QStringLiteral("クライアント証明書の有効期限を取得できません") }
                  : QStringList());
        QCOMPARE(m_label, QStringLiteral("----/--/-- --:--:--"));
        QCOMPARE(m_deadline, QDateTime(QDate(2030, 1, 1), QTime(0, 0))); // keeps its previous value
        // init() does not touch the window, so the hidden row has to show it again for the tests
        // that follow.
        m_window.show();
    }

    // Here init() has left the path empty, which is no error: no warning even though the window is
    // shown.
    void noCertificateShowsThePlaceholderSilently()
    {
        ScriptedMessageAnswers answers;
        actions().ClientCertDateUpdateButtonClick();
        QVERIFY(answers.shown().isEmpty());
        QCOMPARE(m_label, QStringLiteral("----/--/-- --:--:--"));
    }

    void passwordPrompt_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<bool>("cancelled");
        QTest::addColumn<QString>("password");
        QTest::newRow("OK") << QStringLiteral("ok") << false << kPassword;
        QTest::newRow("Enter") << QStringLiteral("enter") << false << kPassword;
        QTest::newRow("Cancel") << QStringLiteral("cancel") << true << QString();
        QTest::newRow("Escape") << QStringLiteral("escape") << true << QString();
        // Closing by the title bar is not a cancel: the flag stays false and the typed text is
        // dropped, so the caller sees an empty password.
        QTest::newRow("title-bar close: an empty password") << QStringLiteral("close") << false << QString();
    }
    void passwordPrompt()
    {
        QFETCH(QString, how);
        QFETCH(bool, cancelled);
        QFETCH(QString, password);
        TPasswordDlg dialog(&m_window);
        QCOMPARE(dialog.windowTitle(), QStringLiteral("パスワードダイアログ"));
        auto *edit = dialog.findChild<QLineEdit *>(QStringLiteral("Password"));
        QVERIFY(edit);
        QCOMPARE(edit->maxLength(), 21);
        QCOMPARE(edit->echoMode(), QLineEdit::Password);
        // Queued before exec(), which blocks; the steps then run inside the dialog's own event
        // loop. Each branch has to end the dialog, or exec() would not return.
        QTimer::singleShot(0, &dialog, [&] {
            // Of the 23 characters typed the field keeps the first 21, so OK and Enter must give
            // exactly kPassword. The other rows type the same text and must give none of it.
            QTest::keyClicks(edit, kPassword + QStringLiteral("99")); // two beyond the limit
            if (how == QLatin1String("ok"))
                dialog.findChild<QPushButton *>(QStringLiteral("OKBtn"))->click();
            else if (how == QLatin1String("enter"))
                QTest::keyClick(edit, Qt::Key_Return);
            else if (how == QLatin1String("cancel"))
                dialog.findChild<QPushButton *>(QStringLiteral("CancelBtn"))->click();
            else if (how == QLatin1String("escape"))
                QTest::keyClick(edit, Qt::Key_Escape);
            else
                dialog.close();
        });
        dialog.exec();
        QCOMPARE(dialog.Cancel_Flag, cancelled);
        QCOMPARE(dialog.Password_txt, password);
    }
};

// Adds the class to the registry before main() runs, under the name used on the command line. The
// moc include is needed because Q_OBJECT stands in a .cpp file, and it has to follow the class
// definition.
KESTREL_TEST(TestClientCertActions)
#include "TestClientCertActions.moc"
