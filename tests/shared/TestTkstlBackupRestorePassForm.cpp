/*
 * Drives the password prompt and the progress splash of backup and restore without a user. The
 * prompt's ask() returns only when the form is closed, so each answer is queued with a zero timer
 * before the call and runs inside it. Child widgets are found by object name, so renaming one in
 * the form breaks the lookup here.
 */
#include "testsupport/TestRegistry.h"

#include "shared/TBackupSplashForm.h"
#include "shared/TkstlBackupRestorePassForm.h"

#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QTimer>

class TestTkstlBackupRestorePassForm : public QObject {
    Q_OBJECT

private slots:
    void okOnlyWhileTypedAndFieldEmptiedOnShow()
    {
        TkstlBackupRestorePassForm form;
        QCOMPARE(form.windowTitle(), QStringLiteral("Kestrel - バックアップ・リストア"));
        QCOMPARE(form.size(), QSize(509, 210));
        QVERIFY(form.windowFlags() & Qt::WindowStaysOnTopHint);
        auto *pass = form.findChild<QLineEdit *>(QStringLiteral("PassLEdit"));
        auto *ok = form.findChild<QPushButton *>(QStringLiteral("Button1"));
        QVERIFY(pass && ok);
        QCOMPARE(pass->echoMode(), QLineEdit::Password);
        // Stands for text left from an earlier use; ask() must empty the field before the clerk
        // sees it.
        pass->setText(QStringLiteral("前回"));
        std::optional<QString> typed;
        QTimer::singleShot(0, &form, [&] {
            QVERIFY(pass->text().isEmpty());
            QVERIFY(!ok->isEnabled());
            QTest::keyClicks(pass, QStringLiteral("abc"));
            QVERIFY(ok->isEnabled());
            if (!qEnvironmentVariableIsEmpty("KESTREL_SHOT_DIR"))
                form.grab().save(qEnvironmentVariable("KESTREL_SHOT_DIR") + QStringLiteral("/prompt.png"));
            ok->click();
        });
        typed = form.ask(
            QStringLiteral("バックアップ時にパスワードを設定した場合は\rパスワードを入力してください"));
        QCOMPARE(typed, std::optional<QString>(QStringLiteral("abc")));
        // Only the start is compared, so how the \r in the message is shown as a line break is
        // left open.
        QVERIFY(form.findChild<QLabel *>(QStringLiteral("Label1"))
                    ->text()
                    .startsWith(QStringLiteral("バックアップ時")));

        // Cancelling gives an empty optional, which is distinct from any typed text.
        QTimer::singleShot(0, &form, [&] { form.reject(); });
        QCOMPARE(form.ask(QStringLiteral("x")), std::optional<QString>());
    }

    void splashBarRunsWhileWorking()
    {
        TBackupSplashForm splash;
        auto *bar = splash.findChild<QProgressBar *>();
        splash.setWorking(true);
        QCOMPARE(bar->property("state").toString(), QStringLiteral("normal"));
        // A QProgressBar whose minimum and maximum are both 0 shows a busy animation instead of a
        // percentage.
        QCOMPARE(bar->maximum(), 0);
        splash.setStep(QStringLiteral("圧縮しています…"));
        if (!qEnvironmentVariableIsEmpty("KESTREL_SHOT_DIR")) {
            splash.show();
            QTest::qWait(200);
            splash.grab().save(qEnvironmentVariable("KESTREL_SHOT_DIR") + QStringLiteral("/splash.png"));
        }
        splash.setWorking(false);
        QCOMPARE(bar->property("state").toString(), QStringLiteral("paused"));
        QVERIFY(!splash.isWorking());
    }
};

KESTREL_TEST(TestTkstlBackupRestorePassForm)
#include "TestTkstlBackupRestorePassForm.moc"
