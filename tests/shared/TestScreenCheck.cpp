/*
 * Exercises ReachableOnScreen and ClickOnScreen against a real window holding one push button.
 * init builds and exposes the window before each slot, since nothing can be reached on screen
 * until it is shown, and cleanup destroys it with whatever the slot added. The slots then cover,
 * hide, move or scroll a control and check the returned flag, the reason text or the number of
 * clicked signals.
 */
#include "testsupport/ScreenCheck.h"
#include "testsupport/TestRegistry.h"

#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

// The window tests' click where a control shows: what a clerk could not reach fails.
class TestScreenCheck : public QObject {
    Q_OBJECT

    std::unique_ptr<QWidget> m_window;
    QPushButton *m_button = nullptr;

private slots:
    void init()
    {
        m_window = std::make_unique<QWidget>();
        m_window->setGeometry(50, 50, 300, 200);
        m_button = new QPushButton(QStringLiteral("登録"), m_window.get());
        m_button->setObjectName(QStringLiteral("Button"));
        // Occupies x 20 to 139 and y 20 to 59 of the window, so its centre lies near (80, 40).
        m_button->setGeometry(20, 20, 120, 40);
        m_window->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    }
    void cleanup() { m_window.reset(); }

    void reachableControlIsClicked()
    {
        QSignalSpy clicked(m_button, &QPushButton::clicked);
        QString why;
        QVERIFY2(ClickOnScreen(m_button, &why), qPrintable(why));
        QCOMPARE(clicked.count(), 1);
    }

    void coveredControlFails_data()
    {
        QTest::addColumn<QRect>("cover");
        QTest::newRow("whole") << QRect(10, 10, 200, 80);
        // Spans 70 to 89 by 30 to 49, which takes in the centre and leaves the corners free.
        QTest::newRow("its centre only") << QRect(70, 30, 20, 20);
    }

    void coveredControlFails()
    {
        // The last check clicks at (3, 3) in the button, which is (23, 23) in the window: the 200
        // × 80 cover contains that point and the click must fail, the 20 × 20 one does not and it
        // must succeed.
        QFETCH(QRect, cover);
        auto *label = new QLabel(QStringLiteral("送信中"), m_window.get());
        label->setObjectName(QStringLiteral("Cover"));
        label->setAutoFillBackground(true);
        label->setGeometry(cover);
        label->show();
        label->raise();
        QSignalSpy clicked(m_button, &QPushButton::clicked);
        QString why;
        QVERIFY(!ReachableOnScreen(m_button, &why));
        QVERIFY2(why.contains(QStringLiteral("covered by Cover")), qPrintable(why));
        QVERIFY(!ClickOnScreen(m_button, &why));
        QCOMPARE(clicked.count(), 0);
        // A point of the control that nothing covers can still be clicked.
        QVERIFY2(
            ClickOnScreen(m_button, &why, QPoint(3, 3)) == !cover.contains(QPoint(23, 23)), qPrintable(why));
    }

    void hiddenControlFails()
    {
        m_button->hide();
        QString why;
        QVERIFY(!ClickOnScreen(m_button, &why));
        QVERIFY2(why.contains(QStringLiteral("not shown")), qPrintable(why));
    }

    void controlOutsideItsWindowFails()
    {
        // The window is 300 wide, so x 400 lies beyond its right edge.
        m_button->move(400, 20);
        QString why;
        QVERIFY(!ClickOnScreen(m_button, &why));
    }

    // A control below the visible part of a scrolled page is scrolled to, as the clerk does.
    void scrolledPageIsScrolledToTheControl()
    {
        auto *area = new QScrollArea(m_window.get());
        area->setGeometry(0, 80, 300, 120);
        area->setWidgetResizable(true);
        auto *content = new QWidget;
        auto *column = new QVBoxLayout(content);
        // The spacing puts the button below 400 pixels in an area 120 high, so it starts out of
        // view.
        column->addSpacing(400);
        auto *low = new QPushButton(QStringLiteral("下"), content);
        column->addWidget(low);
        area->setWidget(content);
        area->show();
        QCoreApplication::processEvents();
        QSignalSpy clicked(low, &QPushButton::clicked);
        QString why;
        QVERIFY2(ClickOnScreen(low, &why), qPrintable(why));
        QCOMPARE(clicked.count(), 1);
    }
};

KESTREL_TEST(TestScreenCheck)
#include "TestScreenCheck.moc"
