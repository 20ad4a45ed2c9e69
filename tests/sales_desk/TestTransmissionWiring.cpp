/*
 * Checks what InstallTransmission() connects: the certificate expiry shown in the settings window
 * and the sender thread made by the supervisor. The hooks are shared by the whole process, so they
 * are emptied and filled once, before a test builds a form or a supervisor.
 */
#include "testsupport/TestCertificates.h"
#include "testsupport/TestRegistry.h"

#include "core/KestrelSettings.h"
#include "sales_desk/TkstlProForm.h"
#include "sales_desk/TransmissionWiring.h"
#include "sales_desk/WorkerThreadSupervisor.h"
#include "shared/ScriptedMessageAnswers.h"
#include "transmission/ClientCertificate.h"
#include "transmission/TKstlSendDataTh.h"

#include <QDir>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

// The certificate page of the real settings window and the main window's sender, as the program
// connects them.
class TestTransmissionWiring : public QObject {
    Q_OBJECT

private:
    QTemporaryDir m_work;
    TestCertificates m_certs;

private slots:
    void initTestCase()
    {
        // A failure here makes Qt Test skip the test functions, which need these certificates.
        QVERIFY2(m_certs.make(m_work.path()), qPrintable(m_certs.error()));
        TkstlProForm::hooks() = {};
        InstallTransmission();
    }

    void expiryReadWithTheSettingsAndByTheButton()
    {
        ScriptedMessageAnswers answers;
        KestrelSettings *settings = KestrelSettings::createTempInstance();
        settings->set(SettingKey::ClientCert, m_certs.clientPem());
        // Saved before the form is made, because the form reads the settings file and the expiry
        // while it is constructed.
        settings->save();
        TkstlProForm form(settings);
        auto *label = form.findChild<QLabel *>(QStringLiteral("ClientCertDateLabel"));
        QVERIFY(label);
        const QDateTime expected = ClientCertificate().ReadClientCertDateTime(m_certs.clientPem());
        // Two invalid dates could compare equal, so the expected one is checked first.
        QVERIFY(expected.isValid());
        QCOMPARE(form.ClientCertDeadLineDate, expected);
        QCOMPARE(label->text(), ClientCertificate::deadlineText(expected));

        // A path that no longer holds a certificate: the placeholder and, the window being shown, why.
        form.show();
        settings->set(SettingKey::ClientCert, m_work.filePath(QStringLiteral("gone.pem")));
        form.findChild<QPushButton *>(QStringLiteral("ClientCertDateUpdateButton"))->click();
        QCOMPARE(label->text(), QStringLiteral("----/--/-- --:--:--"));
        // Only the label falls back to the placeholder; the last date that could be read stays in
        // the form.
        QCOMPARE(form.ClientCertDeadLineDate, expected);
        QCOMPARE(
            answers.texts(), QStringList { QStringLiteral("クライアント証明書の有効期限を取得できません") });
        form.hide();
    }

    void mainWindowMakesTheSender()
    {
        WorkerThreadSupervisor supervisor;
        supervisor.createThreads();
        // No sender factory is set here, so the cast shows which class the installed wiring
        // supplies.
        auto *sender = qobject_cast<TKstlSendDataTh *>(supervisor.sender());
        QVERIFY(sender);
        QVERIFY(sender->isRunning());
        QElapsedTimer timer;
        timer.start();
        supervisor.stopThreads();
        QVERIFY(!supervisor.sender());
        // The thread has to answer the stop request promptly, even when it is idle.
        QVERIFY(timer.elapsed() < 2000);
    }
};

KESTREL_TEST(TestTransmissionWiring)
#include "TestTransmissionWiring.moc"
