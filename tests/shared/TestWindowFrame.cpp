#include "testsupport/TestRegistry.h"

#include "shared/IniFile.h"
#include "shared/LayoutSettings.h"
#include "shared/WindowFrame.h"

#include <QDialog>
#include <QFile>
#include <QScreen>
#include <QTest>
#include <QWindow>

namespace {

// Notes that a window was minimised, however briefly.
class MinimisedSpy : public QObject {
public:
    explicit MinimisedSpy(QWidget &window) { window.installEventFilter(this); }
    bool seen = false;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::WindowStateChange && static_cast<QWidget *>(watched)->isMinimized())
            seen = true;
        return false;
    }
};

} // namespace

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

    // Whatever buttons a window manager draws on a modal dialog, neither it nor the window under
    // it stays minimised while it is open: the clerk is never left blocked with nothing to see.
    void modalWindowComesBackFromMinimised_data()
    {
        QTest::addColumn<bool>("ownerMinimised");
        QTest::newRow("the dialog") << false;
        QTest::newRow("the window under it") << true;
    }

    void modalWindowComesBackFromMinimised()
    {
        QFETCH(bool, ownerMinimised);
        QWidget owner;
        owner.setGeometry(100, 80, 500, 400);
        owner.show();
        QVERIFY(QTest::qWaitForWindowExposed(&owner));
        QDialog dialog(&owner);
        UseDialogFrame(dialog);
        dialog.resize(200, 100);
        dialog.open();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        QWidget &minimised = ownerMinimised ? owner : static_cast<QWidget &>(dialog);
        MinimisedSpy spy(minimised);
        // As the window manager does it: the state changes from outside the program's code.
        minimised.windowHandle()->setWindowStates(Qt::WindowMinimized);
        QTRY_VERIFY(spy.seen);
        QTRY_VERIFY(!minimised.isMinimized());
        QVERIFY(dialog.isVisible());
        QVERIFY(!dialog.isMinimized());
    }

    // Without a modal window open, minimising is the clerk's own choice and stays.
    void minimisedWithoutModalStays()
    {
        QWidget window;
        window.resize(300, 200);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        window.windowHandle()->setWindowStates(Qt::WindowMinimized);
        QTRY_VERIFY(window.isMinimized());
        QTest::qWait(50);
        QVERIFY(window.isMinimized());
    }

    // A dialog maximised by the window manager goes back to its size; one that offers a maximise
    // button itself (the camera window) stays maximised.
    void maximisedDialogGoesBack_data()
    {
        QTest::addColumn<bool>("offersMaximise");
        QTest::newRow("dialog") << false;
        QTest::newRow("with its own maximise button") << true;
    }

    void maximisedDialogGoesBack()
    {
        QFETCH(bool, offersMaximise);
        QDialog dialog;
        UseDialogFrame(dialog);
        if (offersMaximise)
            dialog.setWindowFlag(Qt::WindowMaximizeButtonHint);
        dialog.resize(300, 200);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        dialog.windowHandle()->setWindowStates(Qt::WindowMaximized);
        // The guard puts it back from the event loop: on a busy PC that can take longer than a moment.
        if (offersMaximise) {
            QTest::qWait(50);
            QVERIFY(dialog.isMaximized());
        } else {
            QTRY_VERIFY(!dialog.isMaximized());
            QTRY_COMPARE(dialog.size(), QSize(300, 200));
        }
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
