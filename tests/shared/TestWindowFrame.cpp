#include "testsupport/TestRegistry.h"

#include "shared/IniFile.h"
#include "shared/LayoutSettings.h"
#include "shared/WindowFrame.h"

#include <QDialog>
#include <QFile>
#include <QScreen>
#include <QTest>
#include <QWindow>

class TestWindowFrame : public QObject {
    Q_OBJECT

    static QRect available() { return QGuiApplication::primaryScreen()->availableGeometry(); }
    // The window with its frame, or with room for a title bar where the platform has none.
    static QRect outer(const QWidget &window)
    {
        return window.frameGeometry() == window.geometry()
            ? window.geometry().marginsAdded(QMargins(4, 30, 4, 4))
            : window.frameGeometry();
    }

private slots:
    void initTestCase() { WindowPlacementGuard::install(); }
    void init() { QFile::remove(LayoutSettingsPath()); }

    void dialogFrameHasTitleAndCloseOnly_data()
    {
        QTest::addColumn<bool>("stayOnTop");
        QTest::newRow("dialog") << false;
        QTest::newRow("floating") << true;
    }

    void dialogFrameHasTitleAndCloseOnly()
    {
        QFETCH(bool, stayOnTop);
        QDialog dialog;
        UseDialogFrame(dialog, stayOnTop);
        const Qt::WindowFlags flags = dialog.windowFlags();
        QCOMPARE(dialog.windowType(), Qt::Dialog);
        QVERIFY(flags & Qt::WindowTitleHint);
        QVERIFY(flags & Qt::WindowCloseButtonHint);
        QVERIFY(!(flags & Qt::WindowMinimizeButtonHint));
        QVERIFY(!(flags & Qt::WindowMaximizeButtonHint));
        QCOMPARE(bool(flags & Qt::WindowStaysOnTopHint), stayOnTop);
    }

    // A window shown for the first time, not placed by its code, opens centred on its owner.
    void firstShowCentresOnOwner()
    {
        QWidget owner;
        owner.setGeometry(100, 80, 500, 400);
        owner.show();
        QVERIFY(QTest::qWaitForWindowExposed(&owner));
        QDialog dialog(&owner);
        dialog.resize(200, 100);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        QCOMPARE(dialog.geometry().center(), owner.geometry().center());
        QCOMPARE(dialog.windowHandle()->transientParent(), owner.windowHandle());
        // Moved by the clerk, it opens there again.
        dialog.hide();
        dialog.move(owner.x() + 10, owner.y() + 20);
        dialog.show();
        QCOMPARE(dialog.pos(), QPoint(owner.x() + 10, owner.y() + 20));
    }

    // A stored or coded place outside the screen (a title bar above its top edge, a corner past
    // its right) is moved in, room for the frame kept.
    // A dialog made without a parent (as the program's windows made at start) goes with the window
    // it opens over.
    void parentlessDialogIsTiedToItsOwner()
    {
        QWidget owner;
        owner.setGeometry(100, 80, 500, 400);
        owner.show();
        QVERIFY(QTest::qWaitForWindowExposed(&owner));
        owner.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&owner));
        QDialog dialog;
        UseDialogFrame(dialog);
        dialog.resize(200, 100);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        QCOMPARE(dialog.windowHandle()->transientParent(), owner.windowHandle());
        QCOMPARE(dialog.geometry().center(), owner.geometry().center());
    }

    void placeOutsideTheScreenIsFitted_data()
    {
        QTest::addColumn<QPoint>("at");
        QTest::newRow("top left corner") << QPoint(0, 0);
        QTest::newRow("below the bottom") << QPoint(40, 2000);
        QTest::newRow("past the right") << QPoint(5000, 40);
    }

    void placeOutsideTheScreenIsFitted()
    {
        QFETCH(QPoint, at);
        QDialog window;
        window.setGeometry(QRect(at, QSize(300, 200)));
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QVERIFY2(available().contains(outer(window)),
            qPrintable(QStringLiteral("%1,%2").arg(window.x()).arg(window.y())));
        QCOMPARE(window.size(), QSize(300, 200));
    }

    void storedPlacementIsFittedToTheScreen()
    {
        FormPlacement placement;
        placement.normalRect = QRect(0, 0, 300, 200); // saved before it was ever shown
        IniFile ini(LayoutSettingsPath());
        ini.writeString(QStringLiteral("WINDOWS"), QStringLiteral("Probe"), EncodeFormPlacement(placement));
        ini.save();
        QDialog window;
        LoadFormPlacement(window, QStringLiteral("Probe"), false);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QVERIFY(available().contains(outer(window)));
        QCOMPARE(window.size(), QSize(300, 200));
    }
};

KESTREL_TEST(TestWindowFrame)
#include "TestWindowFrame.moc"
