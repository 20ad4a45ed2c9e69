/*
 * Looks for layout faults in the goods editor's windows on two small screen sizes, in the light
 * and the dark look. It works in two stages: onCounterScreens() starts a child run on a screen of
 * the wanted size, and everyWindow() does the checking inside that child. OnCheckedScreen() tells
 * the two runs apart, so whichever test does not belong to the current one skips itself.
 */
#include "testsupport/ScreenCheck.h"
#include "testsupport/TestRegistry.h"
#include "testsupport/ThemeSwitch.h"

#include "goods_editor/PantrixDatabase.h"
#include "goods_editor/PantrixForms.h"
#include "goods_editor/PantrixSettings.h"
#include "goods_editor/TPtrxMainForm.h"
#include "shared/ScriptedMessageAnswers.h"
#include "shared/Theme.h"

#include <QApplication>
#include <QDialog>
#include <QTabWidget>
#include <QTest>

// Pantrix's windows on the screens of a shop's PCs: nothing covers, cuts or leaves the screen.
class TestPantrixScreenLayout : public QObject {
    Q_OBJECT

private slots:
    void onCounterScreens_data()
    {
        QTest::addColumn<QSize>("screen");
        QTest::newRow("1024x600") << QSize(1024, 600);
        QTest::newRow("1366x768") << QSize(1366, 768);
    }

    void onCounterScreens()
    {
        // Keeps a child from starting children in turn.
        if (OnCheckedScreen())
            QSKIP("the child runs the checks themselves");
        QFETCH(QSize, screen);
        QString output;
        const bool passed = RunOnScreenOfSize(
            screen, QStringLiteral("TestPantrixScreenLayout"), { QStringLiteral("everyWindow") }, &output);
        // Only the last 6000 characters are shown, since the collected faults are printed at the
        // end of the child's test.
        QVERIFY2(passed, qPrintable(output.right(6000)));
    }

    void everyWindow_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::newRow("light") << false;
        QTest::newRow("dark") << true;
    }

    // The main window as it opens and maximised, then every other window as it shows over it.
    void everyWindow()
    {
        if (!OnCheckedScreen())
            QSKIP("run on a counter screen by onCounterScreens");
        QFETCH(bool, dark);
        UseProgramLook();
        ScriptedMessageAnswers answers; // no database here: its messages are answered
        PantrixSettings settings;
        PantrixDatabase database;
        PantrixForms forms(settings, database);
        // After the windows are made (the main window takes the system's style), and as the running
        // program meets a switch, so that every window follows.
        SwitchThemeWhileRunning(dark);
        TPtrxMainForm &form = *forms.PtrxMainForm();
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        SaveScreenShot(QStringLiteral("pantrix main window %1").arg(QTest::currentDataTag()));
        // Faults are collected rather than failing at once, so one run reports those of all
        // windows.
        QStringList found = LayoutProblems(&form);
        form.showMaximized();
        // The window system may maximise with a delay, so the state is awaited before measuring.
        QTRY_VERIFY(form.isMaximized());
        for (const QString &fault : LayoutProblems(&form))
            found << QStringLiteral("maximised: ") + fault;
        // Back to the normal size, so that the other windows appear over the main window as it
        // opens.
        form.showNormal();
        for (QWidget *window : forms.windows()) {
            if (window == &form)
                continue;
            const QString name = window->objectName();
            window->show();
            QVERIFY(QTest::qWaitForWindowExposed(window));
            SaveScreenShot(QStringLiteral("pantrix %1 %2").arg(name, QTest::currentDataTag()));
            // Applies to QDialog windows only; others may offer these buttons.
            if (qobject_cast<QDialog *>(window)
                && (window->windowFlags() & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint)))
                found << name + QStringLiteral(": offers minimise or maximise");
            const QList<QTabWidget *> tabs = window->findChildren<QTabWidget *>();
            if (tabs.isEmpty())
                for (const QString &fault : LayoutProblems(window))
                    found << name + QStringLiteral(": ") + fault;
            // Every page is measured on its own, as only the current one is visible. The search
            // also finds nested tab widgets; one that lies on a hidden page is passed over.
            for (QTabWidget *pages : tabs)
                for (int page = 0; pages->isVisible() && page < pages->count(); ++page) {
                    pages->setCurrentIndex(page);
                    // Lets the newly shown page be laid out before it is measured.
                    QCoreApplication::processEvents();
                    for (const QString &fault : LayoutProblems(window))
                        found << QStringLiteral("%1 page %2: %3").arg(name, pages->tabText(page), fault);
                }
            window->hide();
        }
        // Logs each fault on a line of its own before the check below fails with the whole list.
        for (const QString &fault : std::as_const(found))
            qInfo("%s", qPrintable(fault));
        QVERIFY2(found.isEmpty(), qPrintable(found.join(QLatin1Char('\n'))));
    }
};

KESTREL_TEST(TestPantrixScreenLayout)
#include "TestPantrixScreenLayout.moc"
