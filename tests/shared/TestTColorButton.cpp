/*
 * Checks a TColorButton both through its properties and through its picture: render draws it into
 * an image and captionBox finds the caption by its red colour, so the tests compare rectangles and
 * not whole bitmaps. Tests that measure the caption therefore have to set ForeColor to red and
 * BackColor to something else first. Hover is simulated by sending enter and leave events straight
 * to the widget, without moving the pointer. PaintCounter watches for repaints on a button that is
 * really shown.
 */
#include "testsupport/TestRegistry.h"

#include "shared/TColorButton.h"

#include <QEnterEvent>
#include <QImage>
#include <QTest>

namespace {

// Counts the paint events a widget receives.
class PaintCounter : public QObject {
public:
    int count = 0;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            ++count;
        // Letting the event through keeps the button painting as usual while it is counted.
        return false;
    }
};

// Bounding box of the pixels drawn in pure red (the caption colour of these tests).
QRect captionBox(const QImage &image)
{
    // Stays null when no pixel matches, which callers test with isEmpty(); uniting a null
    // rectangle with a pixel gives that pixel.
    QRect box;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            // The margins admit anti-aliased edge pixels as well as exact red; white and black
            // both fail them.
            if (c.red() > 200 && c.green() < 120 && c.blue() < 120)
                box = box.united(QRect(x, y, 1, 1));
        }
    }
    return box;
}

QImage render(TColorButton &button)
{
    QImage image(button.size(), QImage::Format_ARGB32);
    image.fill(Qt::black);
    button.render(&image);
    return image;
}

void hoverIn(QWidget *w)
{
    QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
    QCoreApplication::sendEvent(w, &enter);
}

void hoverOut(QWidget *w)
{
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(w, &leave);
}

} // namespace

class TestTColorButton : public QObject {
    Q_OBJECT

private slots:
    void wordWrapBreaksLongLines_data()
    {
        QTest::addColumn<bool>("wrap");
        QTest::addColumn<int>("lines");
        QTest::newRow("off") << false << 2;
        QTest::newRow("on") << true << 3;
    }
    void wordWrapBreaksLongLines()
    {
        QFETCH(bool, wrap);
        TColorButton button(QStringLiteral("緑茶緑茶緑茶緑茶\r\n大"));
        button.setWordWrap(wrap);
        // Room for five of the eight characters plus 6 pixels: with wrapping the first line
        // becomes two and, with the one after the line break, makes three.
        button.resize(button.fontMetrics().horizontalAdvance(QStringLiteral("緑茶緑茶緑")) + 6, 60);
        const int lineHeight = button.fontMetrics().height();
        // Ten pixels of the hint are taken off before the division, which drops any remainder
        // smaller than a line.
        QTEST((button.sizeHint().height() - 10) / lineHeight, "lines");
    }

    void defaultsAreTheSystemColours()
    {
        TColorButton button;
        QCOMPARE(button.BackColor(), button.palette().color(QPalette::Button));
        QCOMPARE(button.ForeColor(), button.palette().color(QPalette::ButtonText));
        QCOMPARE(button.HoverColor(), button.palette().color(QPalette::Button));
        QVERIFY(!button.Flat());
        QCOMPARE(button.Tag(), 0);
    }

    void hover_data()
    {
        QTest::addColumn<int>("tag");
        QTest::addColumn<bool>("keepsHover");
        QTest::newRow("tag 0 gives the colour back") << 0 << false;
        QTest::newRow("tag 1 keeps the hover colour") << 1 << true;
        QTest::newRow("tag 2 gives the colour back") << 2 << false;
    }
    void hover()
    {
        QFETCH(int, tag);
        QFETCH(bool, keepsHover);
        TColorButton button(QStringLiteral("日本語"));
        button.setBackColor(QColor(0x11, 0x22, 0x33));
        button.setHoverColor(QColor(0xaa, 0xbb, 0xcc));
        button.setTag(tag);
        hoverIn(&button);
        QCOMPARE(button.BackColor(), QColor(0xaa, 0xbb, 0xcc));
        hoverOut(&button);
        // BackColor itself reports the hover colour after the enter event, so with tag 1 the leave
        // event must not restore the colour set before.
        QCOMPARE(button.BackColor(), keepsHover ? QColor(0xaa, 0xbb, 0xcc) : QColor(0x11, 0x22, 0x33));
    }

    void repaintsOnlyOnChange()
    {
        TColorButton button(QStringLiteral("OK"));
        button.resize(80, 40);
        button.show();
        QVERIFY(QTest::qWaitForWindowExposed(&button));
        PaintCounter counter;
        button.installEventFilter(&counter);
        QCoreApplication::processEvents();
        // The paints caused by showing the button are handled first and must not count.
        counter.count = 0;

        button.setBackColor(button.BackColor());
        button.setForeColor(button.ForeColor());
        button.setHoverColor(button.HoverColor());
        // Repaints are posted, not immediate, so a needless one gets 50 ms to arrive.
        QTest::qWait(50);
        QCOMPARE(counter.count, 0);

        button.setBackColor(Qt::yellow);
        QTRY_VERIFY(counter.count > 0);
    }

    void faceIsFilledWithBackColor()
    {
        TColorButton button(QStringLiteral("X"));
        button.resize(60, 30);
        button.setBackColor(QColor(0x12, 0x80, 0x40));
        const QImage image = render(button);
        // The probes sit 5 pixels in from opposite corners of the 60 × 30 button: 59 - 5 = 54 and
        // 29 - 5 = 24.
        QCOMPARE(image.pixelColor(5, 5), QColor(0x12, 0x80, 0x40));
        QCOMPARE(image.pixelColor(54, 24), QColor(0x12, 0x80, 0x40));
    }

    void pressedCaptionMovesOnePixelRightAndDown_data()
    {
        QTest::addColumn<bool>("flat");
        QTest::newRow("raised") << false;
        QTest::newRow("flat") << true;
    }
    void pressedCaptionMovesOnePixelRightAndDown()
    {
        QFETCH(bool, flat);
        TColorButton button(QStringLiteral("商品"));
        button.setFlat(flat);
        button.resize(100, 41);
        button.setBackColor(Qt::white);
        button.setForeColor(Qt::red);
        const QRect released = captionBox(render(button));
        QVERIFY(!released.isEmpty());
        button.setDown(true);
        const QRect pressed = captionBox(render(button));
        if (flat) {
            // The flat frame is one pixel thinner than the raised one, so the pressed face of the
            // same size starts where the released one does, plus the pressed shift.
            QCOMPARE(pressed.left() - released.left(), 1);
        } else {
            QCOMPARE(pressed.topLeft(), released.topLeft() + QPoint(1, 1));
        }
        // An equal size shows that the caption moved and was not clipped or redrawn at another
        // size.
        QCOMPARE(pressed.size(), released.size());
    }

    // The expected tops fit half the face less half the text: 41 / 2 = 20 less 21 / 2 = 10 gives
    // 10, two lines of 15 in 40 give 20 - 15 = 5, and text taller than the face goes negative, 5 -
    // 15 = -10.
    void captionTopRule_data()
    {
        QTest::addColumn<int>("height");
        QTest::addColumn<int>("lineHeight");
        QTest::addColumn<int>("lines");
        QTest::addColumn<int>("top");
        QTest::newRow("one line even") << 40 << 20 << 1 << 10;
        QTest::newRow("one line odd halves round down") << 41 << 21 << 1 << 10;
        QTest::newRow("two lines sit around the middle") << 40 << 15 << 2 << 5;
        QTest::newRow("two lines odd face") << 41 << 15 << 2 << 5;
        QTest::newRow("text taller than face") << 10 << 30 << 1 << -10;
    }
    void captionTopRule()
    {
        QFETCH(int, height);
        QFETCH(int, lineHeight);
        QFETCH(int, lines);
        QFETCH(int, top);
        QCOMPARE(TColorButton::captionTop(height, lineHeight, lines), top);
    }

    void twoLineCaptionIsCentredAroundTheMiddle()
    {
        TColorButton button(QStringLiteral("酒類\r\n一般"));
        button.resize(100, 70);
        button.setBackColor(Qt::white);
        button.setForeColor(Qt::red);
        const QImage image = render(button);
        const QRect box = captionBox(image);
        // The face is 70 high, so row 35 is its middle and must lie inside the caption. An empty
        // box has its bottom above its top and fails here, before the loop below.
        QVERIFY(box.top() < 35 && box.bottom() > 35);
        // Two separate lines: some row between them holds no caption pixel.
        bool gap = false;
        // Each row is tested as an image one pixel high; the first one without red ends the
        // search.
        for (int y = box.top(); y <= box.bottom() && !gap; ++y)
            gap = captionBox(image.copy(0, y, image.width(), 1)).isEmpty();
        QVERIFY(gap);
        // Centred: the caption's middle is within a few pixels of the face's middle.
        QVERIFY(qAbs((box.top() + box.bottom()) / 2 - 35) <= 4);
        QVERIFY(qAbs((box.left() + box.right()) / 2 - 50) <= 2);
    }

    void disabledCaptionIsNotInForeColor()
    {
        TColorButton button(QStringLiteral("無効"));
        button.resize(100, 40);
        button.setBackColor(Qt::white);
        button.setForeColor(Qt::red);
        button.setEnabled(false);
        QVERIFY(captionBox(render(button)).isEmpty());
    }
};

KESTREL_TEST(TestTColorButton)
#include "TestTColorButton.moc"
