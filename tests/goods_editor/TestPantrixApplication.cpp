/*
 * Checks the order in which the forms are created and that a second start hands over to the first.
 * For the latter the test executable starts itself again as a real second process, which runs
 * helperSecondStart alone and finds the first guard through a shared folder. The first process
 * keeps its event loop running meanwhile, so that the guard's signal can restore the minimized
 * window.
 */
#include "testsupport/TestRegistry.h"

#include "goods_editor/PantrixApplication.h"
#include "goods_editor/PantrixForms.h"
#include "goods_editor/TPtrxMainForm.h"
#include "shared/ScriptedMessageAnswers.h"
#include "shared/SingleInstanceGuard.h"

#include <QApplication>
#include <QProcess>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Passes the guard's folder to the second process. When it is unset, helperSecondStart knows it
// was started as an ordinary test and skips.
const char *const kHelperVariable = "PANTRIX_GUARD_FOLDER";

} // namespace

class TestPantrixApplication : public QObject {
    Q_OBJECT

private slots:
    void creationOrder()
    {
        QCOMPARE(PantrixForms::creationOrder(),
            QStringList({ QStringLiteral("TPtrxMainForm"), QStringLiteral("TptrxCSVImportForm"),
                QStringLiteral("TptrxProForm"), QStringLiteral("TptrxlqCodeListForm"),
                QStringLiteral("TptrxCatListForm"), QStringLiteral("TptrxColorListForm"),
                QStringLiteral("TptrxSuppListForm"), QStringLiteral("TBackupSplashForm"),
                QStringLiteral("TptrxBackupRestorePassForm") }));
    }

    void secondStartBringsFirstForward()
    {
        QTemporaryDir dir;
        SingleInstanceGuard first(QStringLiteral("deVudu-Pantrix"), dir.path());
        QVERIFY(StartAsFirstPantrix(first));
        // No database here: the first show's stopped-database message is answered.
        ScriptedMessageAnswers answers;
        TPtrxMainForm mainForm;
        QVERIFY(mainForm.windowTitle().startsWith(QStringLiteral("Pantrix for Kestrel  build:")));
        // 774 x 661, or less where the screen (800 x 600 here) is smaller.
        const QSize available = mainForm.screen()->availableGeometry().size();
        // With 800 x 600 available, the width is min(774, 788) = 774 and the height min(661, 558)
        // = 558.
        QCOMPARE(mainForm.minimumSize(),
            QSize(qMin(774, available.width() - 12), qMin(661, available.height() - 42)));
        QVERIFY(mainForm.findChild<QWidget *>(QStringLiteral("GoodsEntryArea")));
        connect(
            &first, &SingleInstanceGuard::showRequested, &mainForm, [&mainForm] { mainForm.BringForward(); });
        mainForm.show();
        mainForm.showMinimized();
        // The window must be seen minimized before the second process starts; otherwise the last
        // check could pass without anything having restored it.
        QTRY_VERIFY(mainForm.isMinimized());

        QProcess second;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QString::fromLatin1(kHelperVariable), dir.path());
        second.setProcessEnvironment(env);
        second.start(QCoreApplication::applicationFilePath(),
            { QStringLiteral("TestPantrixApplication"), QStringLiteral("helperSecondStart") });
        QVERIFY(second.waitForStarted(5000));
        // QTRY_VERIFY keeps processing events while it waits; a blocking waitForFinished() would
        // keep this process from answering the second one.
        QTRY_VERIFY_WITH_TIMEOUT(second.state() == QProcess::NotRunning, 20000);
        const QByteArray output = second.readAllStandardOutput();
        QCOMPARE(second.exitCode(), 0);
        // A skipped test also exits with 0, so the printed line is what proves that the helper ran
        // to its end.
        QVERIFY2(output.contains("ended without a window"), output.constData());
        QTRY_VERIFY(!mainForm.isMinimized());
    }

    // Run only as the other process of secondStartBringsFirstForward.
    void helperSecondStart()
    {
        if (qEnvironmentVariableIsEmpty(kHelperVariable))
            QSKIP("the second process of secondStartBringsFirstForward");
        SingleInstanceGuard guard(QStringLiteral("deVudu-Pantrix"), qEnvironmentVariable(kHelperVariable));
        QVERIFY(!StartAsFirstPantrix(guard, 10000));
        QVERIFY(QApplication::topLevelWidgets().isEmpty());
        std::printf("ended without a window\n");
        // Output to a pipe is buffered, so the line is pushed out at once for the parent to read.
        std::fflush(stdout);
    }
};

KESTREL_TEST(TestPantrixApplication)
#include "TestPantrixApplication.moc"
