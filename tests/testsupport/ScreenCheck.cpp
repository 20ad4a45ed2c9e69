/*
 * Drives and inspects Qt windows the way a person at the screen meets them. A click first scrolls
 * its target into view, asks the application which widget shows at that global point, and goes to
 * that widget only if it is the target or its descendant. The layout check walks the widget tree
 * from a window down, comparing siblings, parent edges and text widths, and gathers one line for
 * each fault. The same executable can be started again on an offscreen screen of a chosen size; an
 * environment variable tells that child process where it runs.
 */
#include "ScreenCheck.h"

#include "shared/TColorButton.h"
#include "shared/WindowFrame.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QFile>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QScreen>
#include <QScrollArea>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QTabBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTextDocument>
#include <QToolButton>

namespace {

// Falls back to the class name when the widget has no object name, then puts the nearest named
// ancestor in front, looking at the parent and grandparent only. A button "ok" in an unnamed box
// inside "orderForm" becomes "orderForm/ok".
QString nameOf(const QWidget *widget)
{
    QString name = widget->objectName();
    if (name.isEmpty())
        name = QString::fromLatin1(widget->metaObject()->className());
    const QWidget *parent = widget->parentWidget();
    for (int depth = 0; parent && depth < 2; ++depth, parent = parent->parentWidget())
        if (!parent->objectName().isEmpty())
            return parent->objectName() + QLatin1Char('/') + name;
    return name;
}

// Because inherits() accepts base classes too, an entry "QLabel" also matches each subclass of
// QLabel, while an object name has to match exactly.
bool matches(const QWidget *widget, const QString &name)
{
    return widget->objectName() == name || widget->inherits(name.toLatin1().constData());
}

// Tries both orders, since the caller passes siblings in the order their parent holds them, which
// whoever lists an entry need not know.
bool intendedOverlap(const QWidget *a, const QWidget *b, const QList<IntendedOverlap> &intended)
{
    for (const IntendedOverlap &entry : intended)
        if ((matches(a, entry.first) && matches(b, entry.second))
            || (matches(a, entry.second) && matches(b, entry.first)))
            return true;
    return false;
}

// Containers that move their children past their own edges on purpose: a scroll area's viewport
// and the goods tab's box of lines, which scrolls its lines itself.
bool scrollsItsChildren(const QWidget *parent)
{
    if (parent->objectName() == QLatin1String("goodsScrollBox"))
        return true;
    // The viewport is itself a child of the scroll area, so the test is made one level up.
    // Comparing with viewport() keeps the area's other children, such as its scroll bars, under
    // the normal edge check.
    const auto *area = qobject_cast<const QAbstractScrollArea *>(parent->parentWidget());
    return area && area->viewport() == parent;
}

// Gives the lines as they are drawn: an ampersand marks a mnemonic and takes no width, and both
// line endings count as one break. "&Save\r\nall" gives "Save" and "all". Empty text still gives
// one empty line, so a line count taken from here is at least 1.
QStringList textLines(QString text)
{
    text.remove(QLatin1Char('&'));
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    return text.split(QLatin1Char('\n'));
}

int widestLine(const QFontMetrics &metrics, const QString &text)
{
    int widest = 0;
    for (const QString &line : textLines(text))
        widest = qMax(widest, metrics.horizontalAdvance(line));
    return widest;
}

// Returns what is cut, or nothing when the text fits. Rich text is passed over, because its source
// holds tags and the width of that source says nothing about the width shown.
std::optional<QString> labelCut(const QLabel *label)
{
    if (label->text().isEmpty() || label->textFormat() == Qt::RichText
        || (label->textFormat() == Qt::AutoText && Qt::mightBeRichText(label->text())))
        return std::nullopt;
    const QRect room = label->contentsRect().adjusted(
        label->margin(), label->margin(), -label->margin(), -label->margin());
    const QFontMetrics metrics = label->fontMetrics();
    // With word wrap the width always adapts, so only the height can fall short; the label itself
    // works out the height its text needs at the present width.
    if (label->wordWrap()) {
        const int needed = label->heightForWidth(label->width());
        if (needed > label->height() + 1)
            return QStringLiteral("wraps to %1 px in %2 px").arg(needed).arg(label->height());
        return std::nullopt;
    }
    const int width = widestLine(metrics, label->text());
    if (width > room.width() + 1)
        return QStringLiteral("text %1 px wide in %2 px").arg(width).arg(room.width());
    // Line spacing includes the leading, which the last line does not need. Two lines with a
    // spacing of 17 and a leading of 1 come to 33 px, and with the 3 px of tolerance below they
    // still pass in a room of 30.
    const int height = int(textLines(label->text()).size()) * metrics.lineSpacing() - metrics.leading();
    if (height > room.height() + 3)
        return QStringLiteral("text %1 px high in %2 px").arg(height).arg(room.height());
    return std::nullopt;
}

// Chooses the measure by the kind of button, so the order of the tests matters: wrapping colour
// buttons and check or radio buttons return early, before the general rule for captions is
// reached.
std::optional<QString> buttonCut(const QAbstractButton *button)
{
    if (button->text().isEmpty())
        return std::nullopt;
    // Colour buttons with word wrap break and elide their captions themselves: they need room
    // for one line of two characters to be readable.
    if (const auto *colour = qobject_cast<const TColorButton *>(button); colour && colour->wordWrap()) {
        const QFontMetrics metrics = button->fontMetrics();
        // One wide CJK character serves as the measure. If it is 12 px wide and the font 15 px
        // high, the button must be at least 30x17 px.
        const QSize least(2 * metrics.horizontalAdvance(QChar(0x54C1)) + 6, metrics.height() + 2);
        if (button->width() < least.width() || button->height() < least.height())
            return QStringLiteral("%1x%2 px, too small to read its caption")
                .arg(button->width())
                .arg(button->height());
        return std::nullopt;
    }
    // The size hint of these two includes the indicator and its gap, which the width of the text
    // alone would miss.
    if (qobject_cast<const QCheckBox *>(button) || qobject_cast<const QRadioButton *>(button)) {
        const int needed = button->sizeHint().width();
        if (button->width() < needed - 1)
            return QStringLiteral("needs %1 px, has %2 px").arg(needed).arg(button->width());
        return std::nullopt;
    }
    // Width taken by an icon beside the text, with a 4 px gap. A 16 px icon next to 40 px of text
    // makes the button need 40 + 20 + 8 = 68 px.
    int icon = 0;
    if (!button->icon().isNull())
        icon = button->iconSize().width() + 4;
    // A tool button that shows only its icon never draws its text, so nothing can be cut. With the
    // text under the icon the two share the width, and the icon must not be added to it.
    if (const auto *tool = qobject_cast<const QToolButton *>(button)) {
        if (tool->toolButtonStyle() == Qt::ToolButtonIconOnly && !tool->icon().isNull())
            return std::nullopt;
        if (tool->toolButtonStyle() == Qt::ToolButtonTextUnderIcon)
            icon = 0;
    }
    const QFontMetrics metrics = button->fontMetrics();
    // The text needs its own width, the frame and a little air on each side.
    const int needed = widestLine(metrics, button->text()) + icon + 8;
    if (button->width() < needed)
        return QStringLiteral("text needs %1 px, has %2 px").arg(needed).arg(button->width());
    const int lines = int(textLines(button->text()).size());
    const int height = lines * metrics.height() + 2;
    if (button->height() < height)
        return QStringLiteral("%1 lines need %2 px high, has %3 px")
            .arg(lines)
            .arg(height)
            .arg(button->height());
    return std::nullopt;
}

// Only plainly echoed text is measured, as the other echo modes do not show the characters that
// text() returns.
std::optional<QString> fieldCut(const QLineEdit *edit)
{
    if (edit->text().isEmpty() || edit->echoMode() != QLineEdit::Normal)
        return std::nullopt;
    // A field without a frame gives the whole width to its text. With a 2 px frame and no margins,
    // a field 100 px wide leaves 100 - 4 - 4 = 92 px.
    const int frame
        = edit->hasFrame() ? edit->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, edit) : 0;
    const QMargins margins = edit->textMargins();
    // QLineEdit keeps 2 px free on each side of its text.
    const int room = edit->width() - 2 * frame - margins.left() - margins.right() - 4;
    const int width = edit->fontMetrics().horizontalAdvance(edit->text());
    if (width > room)
        return QStringLiteral("\"%1\" %2 px wide in %3 px").arg(edit->text()).arg(width).arg(room);
    return std::nullopt;
}

// An editable combo box is left out here because its text sits in a line edit of its own, which
// checkChildren reaches as a child and measures with fieldCut.
std::optional<QString> comboCut(const QComboBox *combo)
{
    if (combo->isEditable() || combo->currentText().isEmpty())
        return std::nullopt;
    // The style needs a filled option to tell where the text goes. It is filled by hand, since
    // QComboBox keeps its own initStyleOption protected. The resulting field excludes the arrow
    // and the frame.
    QStyleOptionComboBox option;
    option.initFrom(combo);
    option.editable = false;
    option.frame = combo->hasFrame();
    option.currentText = combo->currentText();
    const QRect field
        = combo->style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, combo);
    int width = combo->fontMetrics().horizontalAdvance(combo->currentText());
    if (!combo->itemIcon(combo->currentIndex()).isNull())
        width += combo->iconSize().width() + 4;
    if (width > field.width())
        return QStringLiteral("\"%1\" %2 px wide in %3 px")
            .arg(combo->currentText())
            .arg(width)
            .arg(field.width());
    return std::nullopt;
}

// Picks the measure by widget class. A widget of another class gives no result, but its children
// are still visited by checkChildren.
std::optional<QString> textCut(const QWidget *widget)
{
    if (const auto *label = qobject_cast<const QLabel *>(widget))
        return labelCut(label);
    if (const auto *button = qobject_cast<const QAbstractButton *>(widget))
        return buttonCut(button);
    if (const auto *edit = qobject_cast<const QLineEdit *>(widget))
        return fieldCut(edit);
    if (const auto *combo = qobject_cast<const QComboBox *>(widget))
        return comboCut(combo);
    return std::nullopt;
}

// Child windows are left out because their geometry is in screen coordinates and cannot be
// compared with that of siblings. Widgets of no width or height show nothing, so they cannot cover
// anything.
QList<const QWidget *> shownChildren(const QWidget *parent)
{
    QList<const QWidget *> children;
    for (const QObject *object : parent->children()) {
        const auto *child = qobject_cast<const QWidget *>(object);
        if (child && !child->isWindow() && child->isVisible() && child->width() > 0 && child->height() > 0)
            children << child;
    }
    return children;
}

// Qt's own composite widgets that lay parts over each other by design.
bool qtComposite(const QWidget *parent)
{
    // The tab bar sits over the top edge of the page frame.
    return qobject_cast<const QTabWidget *>(parent) || qobject_cast<const QTabBar *>(parent);
}

// Works down the tree depth first and appends to `problems`. The text of `parent` is not measured
// here: its own caller does that, so the text of the topmost widget goes unmeasured.
void checkChildren(const QWidget *parent, const QList<IntendedOverlap> &intended, QStringList *problems)
{
    const QList<const QWidget *> children = shownChildren(parent);
    const QRect inside = parent->rect();
    for (qsizetype i = 0; i < children.size(); ++i) {
        const QWidget *child = children.at(i);
        // Inside Qt's composites the overlap and edge tests are skipped, but the text check and
        // the descent below still run, so pages of a tab widget are fully checked.
        if (!qtComposite(parent)) {
            // Starting after i meets each pair once and never compares a widget with itself.
            for (qsizetype j = i + 1; j < children.size(); ++j) {
                // A dialog's size grip lies over its bottom right corner by design.
                if (child->inherits("QSizeGrip") || children.at(j)->inherits("QSizeGrip"))
                    continue;
                // Both geometries are in the parent's coordinates. A touch of 1 px is allowed: for
                // a sibling 50 px wide at x 0, a neighbour at x 49 passes and one at x 48 is
                // reported if they also share 2 px of height.
                const QRect both = child->geometry().intersected(children.at(j)->geometry());
                if (both.width() >= 2 && both.height() >= 2
                    && !intendedOverlap(child, children.at(j), intended))
                    *problems << QStringLiteral("%1 and %2 overlap by %3x%4 px")
                                     .arg(nameOf(child), nameOf(children.at(j)))
                                     .arg(both.width())
                                     .arg(both.height());
            }
            if (!scrollsItsChildren(parent)) {
                // QRect::right() is the last pixel inside, so in a parent 100 px wide the edge is
                // 99 and a child may reach 100 before it counts as running over.
                const QRect outside = child->geometry();
                if (outside.right() > inside.right() + 1 || outside.bottom() > inside.bottom() + 1
                    || outside.left() < -1 || outside.top() < -1)
                    *problems
                        << QStringLiteral("%1 runs past the edge of %2").arg(nameOf(child), nameOf(parent));
            }
        }
        if (const std::optional<QString> cut = textCut(child))
            *problems << QStringLiteral("%1 cut: %2").arg(nameOf(child), *cut);
        checkChildren(child, intended, problems);
    }
}

} // namespace

// Sets `why` only on failure, and it must not be null. The steps go from the cheapest reason to
// the most specific, so the message names the first thing that stops the clerk.
QWidget *ReachableOnScreen(QWidget *target, QString *why, std::optional<QPoint> at)
{
    if (!target || !target->isVisible()) {
        *why = QStringLiteral("%1 is not shown").arg(target ? nameOf(target) : QStringLiteral("(none)"));
        return nullptr;
    }
    // A control inside a scrolled page is scrolled into view first, as the clerk does.
    for (QWidget *parent = target->parentWidget(); parent && !parent->isWindow();
         parent = parent->parentWidget())
        if (auto *area = qobject_cast<QScrollArea *>(parent); area && area->widget()) {
            // The loop goes outwards, so with nested scroll areas the inner one is moved first and
            // the outer one then brings the result into view. The events are processed so that the
            // move has taken effect before the point is mapped below.
            area->ensureWidgetVisible(target, 2, 2);
            QCoreApplication::processEvents();
        }
    // Taken after the scrolling, because the global position of the target changes with it.
    const QPoint local = at.value_or(target->rect().center());
    const QPoint global = target->mapToGlobal(local);
    const QScreen *screen = target->screen();
    if (!screen || !screen->geometry().contains(global)) {
        *why = QStringLiteral("%1 lies outside the screen at %2,%3")
                   .arg(nameOf(target))
                   .arg(global.x())
                   .arg(global.y());
        return nullptr;
    }
    // Finds the topmost widget of this application at the point; it is null where none of its
    // windows shows.
    QWidget *shown = QApplication::widgetAt(global);
    if (!shown) {
        *why = QStringLiteral("nothing shows at %1,%2 where %3 should")
                   .arg(global.x())
                   .arg(global.y())
                   .arg(nameOf(target));
        return nullptr;
    }
    // A child of the target may be on top, such as the edit of a combo box. isAncestorOf stops at
    // window borders, so a separate window opened by the target counts as covering it.
    if (shown != target && !target->isAncestorOf(shown)) {
        *why = QStringLiteral("%1 is covered by %2 at %3,%4")
                   .arg(nameOf(target), nameOf(shown))
                   .arg(global.x())
                   .arg(global.y());
        return nullptr;
    }
    return shown;
}

bool ClickOnScreen(QWidget *target, QString *why, std::optional<QPoint> at, Qt::MouseButton button)
{
    QWidget *shown = ReachableOnScreen(target, why, at);
    if (!shown)
        return false;
    // The clerk's click makes the window under it the active one, so that a field takes the focus.
    if (QWidget *window = target->window(); !window->isActiveWindow()) {
        // The wait lasts at most a second and its result is ignored: where no window manager
        // grants activation, the click is still sent.
        window->activateWindow();
        (void)QTest::qWaitForWindowActive(window, 1000);
    }
    // The point goes through global coordinates because the press is sent to `shown`, which may be
    // a child. With a child at 2,2 in the target, the target's 20,10 becomes 18,8.
    const QPoint global = target->mapToGlobal(at.value_or(target->rect().center()));
    QTest::mouseClick(shown, button, Qt::NoModifier, shown->mapFromGlobal(global));
    return true;
}

QStringList LayoutProblems(const QWidget *window, const QList<IntendedOverlap> &intended)
{
    QStringList problems;
    // Without this a hidden window would come back with no problems, since none of its children
    // are visible either.
    if (!window->isVisible())
        return { QStringLiteral("%1 is not shown").arg(nameOf(window)) };
    if (window->isWindow() && window->screen()) {
        // When the frame equals the client area, no window manager has added one yet, so its room
        // is added by hand. A client area of 300x200 at 10,20 grows to 308x234 at 6,-10, and its
        // title bar would lie above a screen that starts at 0.
        QRect outer = window->frameGeometry();
        const bool framed = !(window->windowFlags() & Qt::FramelessWindowHint);
        if (framed && outer == window->geometry())
            outer = outer.marginsAdded(QMargins(kBorderRoom, kTitleBarRoom, kBorderRoom, kBorderRoom));
        const QRect available = window->screen()->availableGeometry();
        if (!available.contains(outer))
            problems << QStringLiteral("%1 at %2,%3 %4x%5 lies outside the screen %6x%7")
                            .arg(nameOf(window))
                            .arg(outer.x())
                            .arg(outer.y())
                            .arg(outer.width())
                            .arg(outer.height())
                            .arg(available.width())
                            .arg(available.height());
    }
    checkChildren(window, intended, &problems);
    return problems;
}

QStringList LayoutProblemsOfAllWindows(const QList<IntendedOverlap> &intended)
{
    QStringList problems;
    // The list also holds hidden windows, which LayoutProblems would report as faults, so they are
    // filtered out first.
    for (const QWidget *window : QApplication::topLevelWidgets())
        if (window->isVisible() && window->windowType() != Qt::Popup && window->windowType() != Qt::ToolTip)
            problems << LayoutProblems(window, intended);
    return problems;
}

bool RunOnScreenOfSize(
    const QSize &size, const QString &testClass, const QStringList &functions, QString *output)
{
    // The folder is deleted when this function returns, so it has to outlive the child, which
    // reads the configuration from it.
    QTemporaryDir folder;
    const QString config = folder.filePath(QStringLiteral("screen.json"));
    QFile file(config);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    file.write(QStringLiteral(R"({"windowFrameMargins": true, "screens": [
        {"name": "counter", "x": 0, "y": 0, "width": %1, "height": %2, "logicalDpi": 96, "dpr": 1}]})")
                   .arg(size.width())
                   .arg(size.height())
                   .toUtf8());
    file.close();
    QProcess child;
    // Starts from the present environment, so the child keeps the paths and settings it needs to
    // run, and only the platform and the flag differ.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen:configfile=") + config);
    environment.insert(QStringLiteral("KESTREL_SCREEN_CHECK"), QStringLiteral("1"));
    child.setProcessEnvironment(environment);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QCoreApplication::applicationFilePath(), QStringList { testClass } + functions);
    // Allows five minutes. What the child has printed by then is stored in `output` before it is
    // killed, so a hanging run can still be looked into.
    const bool finished = child.waitForFinished(300000);
    *output = QString::fromUtf8(child.readAll());
    if (!finished) {
        child.kill();
        child.waitForFinished();
        return false;
    }
    // The exit code alone is not enough, since a skipped function also ends with 0. The opening
    // bracket closes the name, so "open" is not taken as passed because of "openTwice".
    for (const QString &function : functions)
        if (!output->contains(QStringLiteral("PASS   : %1::%2(").arg(testClass, function)))
            return false;
    // Catches a crash or a failure that comes after the PASS lines, such as another data row of
    // the same function.
    return child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0;
}

bool OnCheckedScreen()
{
    return !qEnvironmentVariableIsEmpty("KESTREL_SCREEN_CHECK");
}

// Changes only the family and keeps the size of the font. The widths that the layout checks
// measure depend on it, so it belongs before them.
void UseProgramLook()
{
    QFont font = QApplication::font();
    font.setFamily(QStringLiteral("Noto Sans CJK JP"));
    QApplication::setFont(font);
    WindowPlacementGuard::install();
}

// The focused widget is looked up once, so the whole text goes to it even if a key press moves the
// focus on.
bool TypeIntoFocus(const QString &text)
{
    QWidget *focused = QApplication::focusWidget();
    if (!focused)
        return false;
    for (const QChar ch : text) {
        // Qt's key codes for printable ASCII equal the upper-case character, so "a" is sent as
        // Key_A while the event's text stays "a". Other characters have no such code and travel in
        // the text alone.
        const int key = ch.unicode() < 0x80 && ch.isPrint() ? ch.toUpper().unicode() : Qt::Key_unknown;
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, QString(ch));
        QApplication::sendEvent(focused, &press);
        QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, QString(ch));
        QApplication::sendEvent(focused, &release);
    }
    return true;
}

void SaveScreenShot(const QString &name)
{
    const QString folder = qEnvironmentVariable("KESTREL_SCREEN_SHOTS");
    if (folder.isEmpty() || !QGuiApplication::primaryScreen())
        return;
    // Lets pending layout and paint events run, so the picture shows the present state.
    QCoreApplication::processEvents();
    static int shots = 0;
    // The counter runs for the whole process and keeps the pictures in the order taken. A first
    // shot named "order form" becomes "001_order_form"; a name without ASCII letters or digits
    // shrinks to an underscore, and the number still tells the files apart.
    QString file = QStringLiteral("%1_").arg(++shots, 3, 10, QLatin1Char('0')) + name;
    file.replace(QRegularExpression(QStringLiteral("[^A-Za-z0-9]+")), QStringLiteral("_"));
    for (const QWidget *window : QApplication::topLevelWidgets())
        if (window->isVisible())
            qInfo("%s: %s frame %d,%d %dx%d client %d,%d %dx%d", qPrintable(file),
                qPrintable(window->objectName()), window->frameGeometry().x(), window->frameGeometry().y(),
                window->frameGeometry().width(), window->frameGeometry().height(), window->x(), window->y(),
                window->width(), window->height());
    // Window id 0 stands for the whole screen, so window frames and overlapping windows are in the
    // picture too.
    QGuiApplication::primaryScreen()->grabWindow(0).save(
        folder + QLatin1Char('/') + file + QStringLiteral(".png"));
}
