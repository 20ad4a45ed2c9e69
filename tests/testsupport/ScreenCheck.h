#pragma once

#include <QList>
#include <QPoint>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QTest>
#include <optional>

class QWidget;

// Clicks `target` where it shows on screen (its centre unless `at` is given, in its own
// coordinates), as the clerk's mouse reaches it (scrolling a scrolled page to it first): the press
// goes to whatever widget shows at that point. Fails, saying what is in the way, when the target is hidden,
// lies outside the screen or its window, or another widget covers that point; a child of the target (the edit
// of a combo box) counts as the target.
[[nodiscard]] bool ClickOnScreen(QWidget *target, QString *why, std::optional<QPoint> at = std::nullopt,
    Qt::MouseButton button = Qt::LeftButton);

// The checks of ClickOnScreen without the click: the widget that shows at that point (the target
// or a child of it), or null with `why` said.
[[nodiscard]] QWidget *ReachableOnScreen(
    QWidget *target, QString *why, std::optional<QPoint> at = std::nullopt);

// Fails unless the clerk could click the widget where it shows.
#define VERIFY_ON_SCREEN(widget)                                                                             \
    do {                                                                                                     \
        QString reachWhy_;                                                                                   \
        QVERIFY2(ReachableOnScreen((widget), &reachWhy_), qPrintable(reachWhy_));                            \
    } while (false)

#define CLICK_ON_SCREEN(widget)                                                                              \
    do {                                                                                                     \
        QString clickWhy_;                                                                                   \
        QVERIFY2(ClickOnScreen((widget), &clickWhy_), qPrintable(clickWhy_));                                \
    } while (false)

// Types `text` as key presses that carry it into the focused widget (Japanese too, which
// QTest::keyClicks cannot send). Returns false when nothing has the focus.
bool TypeIntoFocus(const QString &text);

// Clicks a field where it shows, then types `text` into whatever took the focus.
#define TYPE_ON_SCREEN(widget, text)                                                                         \
    do {                                                                                                     \
        CLICK_ON_SCREEN(widget);                                                                             \
        QVERIFY2(TypeIntoFocus(text), "nothing took the focus");                                             \
    } while (false)

// Two sibling controls that overlap on purpose; `first` and `second` are object names or class
// names, in either order. Every entry says why in a comment where it is listed.
struct IntendedOverlap {
    QString first;
    QString second;
};

// The faults a clerk would see in a shown window and its visible children: two visible sibling
// controls that overlap; a label, button, check box, radio button, field or combo box whose own
// text is wider (or taller) than the room it has; a child that runs past its parent's edge (unless
// the parent scrolls it); and the window itself (with a title bar's room above it) outside the
// available screen. Each fault is one line naming the widgets.
QStringList LayoutProblems(const QWidget *window, const QList<IntendedOverlap> &intended = {});

// The same check over every visible top-level widget.
QStringList LayoutProblemsOfAllWindows(const QList<IntendedOverlap> &intended = {});

// Room a window manager takes around a window: a title bar above and thin borders.
inline constexpr int kTitleBarRoom = 30;
inline constexpr int kBorderRoom = 4;

#define VERIFY_LAYOUT(window, intended)                                                                      \
    do {                                                                                                     \
        const QStringList layoutFaults_ = LayoutProblems((window), (intended));                              \
        QVERIFY2(layoutFaults_.isEmpty(), qPrintable(layoutFaults_.join(QLatin1Char('\n'))));                \
    } while (false)

// Runs this test executable again on one offscreen screen of `size` (work area the whole screen),
// with KESTREL_SCREEN_CHECK set so that the functions run there instead of skipping, and the
// given functions of `testClass`. Returns whether every one passed; `output` gets the child's output.
bool RunOnScreenOfSize(
    const QSize &size, const QString &testClass, const QStringList &functions, QString *output);

// In the child of RunOnScreenOfSize: whether it runs on such a screen.
bool OnCheckedScreen();

// The look the programs start with: their user-interface font and the guard that keeps windows on
// the screen.
void UseProgramLook();

// With KESTREL_SCREEN_SHOTS naming a folder, saves the whole screen there as "<name>.png" (run
// under a real X server to see the window manager's frames too); otherwise nothing.
void SaveScreenShot(const QString &name);
