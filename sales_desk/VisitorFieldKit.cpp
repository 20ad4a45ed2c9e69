/*
 * Makes the input controls of the visitor pages and gives them common checking, colouring and
 * focus moves. addLabelledEdit records a caption, a check and a change function for its edit; from
 * then on each text change goes through runCheck, which colours the edit and then calls the change
 * function. nameLEditEnter and nameLEditExit do the same work for focus changes and are called
 * from outside, as the input controls report to an event filter handed in. moveFocusLater relies
 * on the page orders given to setEnterOrder. The VisitorLayout functions only arrange widgets and
 * share no state with the kit.
 */
#include "sales_desk/VisitorFieldKit.h"

#include "sales_desk/DecadeCalendar.h"
#include "sales_desk/TabStops.h"
#include "shared/DateFields.h"
#include "shared/FieldMarking.h"
#include "shared/TNumberEdit.h"
#include "shared/TextHelpers.h"

#include <QBoxLayout>
#include <QCalendarWidget>
#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QTimer>
#include <QToolButton>
#include <QToolTip>

namespace {

using Field = VisitorFieldChecks::Field;

const QString kEntryDateFormat = QStringLiteral("yyyy/MM/dd");

QString monthList()
{
    return QStringLiteral("JAN. 1月\r\nFEB. 2月\r\nMAR. 3月\r\nAPR. 4月\r\nMAY 5月\r\nJUN. 6月\r\n"
                          "JUL. 7月\r\nAUG. 8月\r\nSEP. 9月\r\nOCT. 10月\r\nNOV. 11月\r\nDEC. 12月");
}

} // namespace

// Both functions are called without a test for an empty one, so both must be given: today by
// makeDatePicker, keyEnabled by nameLEditEnter.
VisitorFieldKit::VisitorFieldKit(QObject *filter, std::function<QDate()> today,
    std::function<void(QObject *, bool)> keyEnabled, QObject *parent)
    : QObject(parent)
    , m_filter(filter)
    , m_today(std::move(today))
    , m_keyEnabled(std::move(keyEnabled))
{
}

// A null marker is accepted and ignored, so callers need not test for one.
void VisitorFieldKit::SetSelectMark(bool picked, QLabel *marker)
{
    if (!marker)
        return;
    marker->setText(picked ? QStringLiteral("選択済") : QStringLiteral("未選択"));
    marker->setAutoFillBackground(true);
    QPalette palette;
    // With nothing marked as set, only the two colours below are fixed on the label; its other
    // roles keep following the parent.
    palette.setResolveMask(0);
    palette.setColor(QPalette::Window, picked ? kLightBlue : kPink);
    palette.setColor(QPalette::WindowText, QColor(0x55, 0x55, 0x55));
    marker->setPalette(palette);
}

QLineEdit *VisitorFieldKit::addLabelledEdit(QWidget *parent, const char *name, const QString &label,
    int maxLength, const QString &hint, Field field, std::function<void()> changed)
{
    auto *edit = new QLineEdit(parent);
    edit->setObjectName(QString::fromLatin1(name));
    // Zero leaves QLineEdit's own limit in place.
    if (maxLength > 0)
        edit->setMaxLength(maxLength);
    edit->setPlaceholderText(hint);
    auto *caption = new QLabel(label, parent);
    caption->setObjectName(QString::fromLatin1(name) + QStringLiteral("Label"));
    caption->setBuddy(edit);
    m_labels.insert(edit, caption);
    m_checked.insert(edit, field);
    if (changed)
        m_changed.insert(edit, std::move(changed));
    edit->installEventFilter(m_filter);
    // textChanged also comes for text set by the program, so codes from a picker or a document
    // reader are checked and reported like typed ones. Setting the same text again sends nothing.
    connect(edit, &QLineEdit::textChanged, this, [this, edit] { runCheck(edit); });
    return edit;
}

QDateEdit *VisitorFieldKit::makeDatePicker(
    QWidget *parent, const char *name, const std::function<void()> &picked, bool withDecades)
{
    auto *picker = new QDateEdit(parent);
    picker->setObjectName(QString::fromLatin1(name));
    picker->setDisplayFormat(kEntryDateFormat);
    // Set before the connection below, so the starting date does not count as picked.
    picker->setDate(m_today());
    if (picked)
        connect(picker, &QDateEdit::dateChanged, this, [picked] { picked(); });
    // A date picked in the calendar counts also when it is the one the field shows.
    SetDropDownCalendar(
        picker,
        [withDecades](QDateEdit *field) {
            QCalendarWidget *calendar = withDecades ? new DecadeCalendar(field) : new QCalendarWidget(field);
            // The drop-down calendar: 20-pixel letters and twice its height, to read and hit easily.
            QFont font = calendar->font();
            font.setPixelSize(20);
            calendar->setFont(font);
            // Measured after the font is set, so the doubling applies to the larger letters: a
            // hint of 180 gives a minimum of 360.
            calendar->setMinimumHeight(calendar->minimumSizeHint().height() * 2);
            calendar->setMinimumWidth(calendar->minimumSizeHint().width());
            return calendar;
        },
        picked);
    SelectSectionOnClick(picker);
    picker->installEventFilter(m_filter);
    return picker;
}

QComboBox *VisitorFieldKit::makeComboBox(QWidget *parent, const char *name, const QStringList &items)
{
    auto *combo = new QComboBox(parent);
    combo->setObjectName(QString::fromLatin1(name));
    combo->addItems(items);
    // Wide enough for its longest item, so no choice is shown cut: the style's own hint leaves a
    // long Japanese item a few pixels short of its text field.
    combo->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    int widest = 0;
    for (const QString &item : items)
        widest = qMax(widest, combo->fontMetrics().horizontalAdvance(item));
    QStyleOptionComboBox option;
    option.initFrom(combo);
    // The combo box has not been laid out yet, so the style is asked about a box of the hinted
    // size instead of the current one.
    option.rect = QRect(QPoint(0, 0), combo->sizeHint());
    const QRect field
        = combo->style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, combo);
    // Frame and arrow take what the edit field leaves of the hinted width, and 4 pixels are spare.
    // With a widest item of 120, a hint of 150 and a field of 118, the minimum is 120 + 150 - 118
    // + 4 = 156.
    combo->setMinimumWidth(widest + option.rect.width() - field.width() + 4);
    combo->installEventFilter(m_filter);
    return combo;
}

QToolButton *VisitorFieldKit::makePickerButton(QWidget *parent, const char *name)
{
    auto *button = new QToolButton(parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setText(QStringLiteral("…"));
    button->setToolTip(QStringLiteral("一覧から選択します（F2）"));
    // Reached with Tab but not focused by a click, so clicking it does not take the focus from the
    // field being edited.
    button->setFocusPolicy(Qt::TabFocus);
    button->installEventFilter(m_filter);
    return button;
}

QLabel *VisitorFieldKit::makeMarker(QWidget *parent, const char *name)
{
    auto *marker = new QLabel(parent);
    marker->setObjectName(QString::fromLatin1(name));
    marker->setFixedSize(50, 28);
    marker->setAlignment(Qt::AlignCenter);
    QFont font = marker->font();
    font.setPixelSize(12);
    marker->setFont(font);
    SetSelectMark(false, marker);
    return marker;
}

QWidget *VisitorFieldKit::makeStrip(QWidget *parent, const char *name, QWidget *picker)
{
    auto *strip = new QWidget(parent);
    strip->setObjectName(QString::fromLatin1(name));
    strip->setFixedHeight(9);
    strip->setAutoFillBackground(true);
    QPalette palette = strip->palette();
    palette.setColor(QPalette::Window, kLightBlue);
    strip->setPalette(palette);
    strip->hide();
    // The strip starts hidden and is recorded under its picker; withStrip later moves both into
    // one box.
    m_strips.insert(picker, strip);
    return strip;
}

QToolButton *VisitorFieldKit::makeMonthListButton(QWidget *parent, const char *name)
{
    auto *button = new QToolButton(parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setText(QStringLiteral("?"));
    button->setFocusPolicy(Qt::NoFocus);
    connect(button, &QToolButton::clicked, this, [button] {
        const QPoint at = button->mapToGlobal(QPoint(button->width() / 2, button->height()));
        // Escaped before the line breaks are put in; the other way round the "<br>" tags would be
        // shown as text.
        QString lines = monthList().toHtmlEscaped();
        lines.replace(QStringLiteral("\r\n"), QStringLiteral("<br>"));
        QToolTip::showText(at, QStringLiteral("<b>月名リスト</b><br>") + lines, button, QRect(), 10000);
    });
    return button;
}

// The colour comes first, then the change function. An edit recorded without one gets an empty
// function here and is only coloured.
void VisitorFieldKit::runCheck(QLineEdit *edit)
{
    colourEdit(edit);
    if (const std::function<void()> changed = m_changed.value(edit))
        changed();
}

// A failed check outranks the focus: the edit is pink even while it is being typed in. Light blue
// marks a focused edit that passes or has no check.
void VisitorFieldKit::colourEdit(QLineEdit *edit)
{
    const auto check = m_checked.constFind(edit);
    if (check != m_checked.constEnd() && VisitorFieldChecks::fails(*check, edit->text()))
        MarkFieldColor(*edit, kPink);
    else if (edit->hasFocus())
        MarkFieldColor(*edit, kLightBlue);
    else
        ClearFieldColor(*edit);
}

// For a checked edit this also calls its change function although the text is the same, so those
// functions must bear being run repeatedly.
void VisitorFieldKit::nameLEditEnter(QLineEdit *edit)
{
    m_keyEnabled(edit, true);
    MarkFieldColor(*edit, kLightBlue);
    if (m_checked.contains(edit))
        runCheck(edit);
}

// Half-width kana is widened before the check below, so the check judges the final text. The new
// text is set only when it differs, and then textChanged runs the check and the change function
// once more. Number edits are not converted.
void VisitorFieldKit::nameLEditExit(QLineEdit *edit)
{
    if (!qobject_cast<TNumberEdit *>(edit)) {
        const QString full = HalfKanaToFull(edit->text());
        if (full != edit->text())
            edit->setText(full);
    }
    // An edit that fails keeps its colour after the focus has left; the others lose theirs.
    const auto check = m_checked.constFind(edit);
    if (check == m_checked.constEnd() || !VisitorFieldChecks::fails(*check, edit->text()))
        ClearFieldColor(*edit);
}

// For controls made outside the kit, such as a check box, that should report to the same event
// filter.
void VisitorFieldKit::watch(QWidget *widget)
{
    widget->installEventFilter(m_filter);
}

// Each page's list serves twice, as the Tab order and as the order in which moveFocusLater counts,
// so Tab and Enter follow the same path.
void VisitorFieldKit::setEnterOrder(const QList<QList<QWidget *>> &pages)
{
    m_enterOrder = pages;
    for (const QList<QWidget *> &order : std::as_const(m_enterOrder))
        SetTabOrder(order);
}

// The widget is the timer's context object, so the move is dropped if it is deleted first; the kit
// itself must still exist when the timer fires.
void VisitorFieldKit::moveFocusLater(QWidget *from, int stops)
{
    // After the key is handled, as a posted "next control" message would; within the page, so Enter
    // never leaves for a control outside the pages.
    QTimer::singleShot(0, from, [this, from, stops] {
        for (const QList<QWidget *> &order : std::as_const(m_enterOrder)) {
            if (order.contains(from)) {
                StopAfterIn(order, from, stops)->setFocus(Qt::TabFocusReason);
                return;
            }
        }
        // Reached only by a widget that is in none of the page orders, for example before
        // setEnterOrder has been called.
        TabStopAfter(from, stops)->setFocus(Qt::TabFocusReason);
    });
}

namespace VisitorLayout {

// Installs the page's layout, so the page must not have one yet. The stretch at the end keeps the
// fields at the top.
std::pair<QVBoxLayout *, QGridLayout *> fieldGrid(QWidget *page)
{
    auto *outer = new QVBoxLayout(page);
    auto *grid = new QGridLayout;
    outer->addLayout(grid);
    outer->addStretch(1);
    return { outer, grid };
}

// A picker with its strip under it.
QWidget *withStrip(QWidget *parent, QWidget *picker, QWidget *strip)
{
    auto *box = new QWidget(parent);
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    picker->setParent(box);
    strip->setParent(box);
    column->addWidget(picker);
    column->addWidget(strip);
    // Keeps the row's height while the strip is hidden.
    QSizePolicy policy = strip->sizePolicy();
    policy.setRetainSizeWhenHidden(true);
    strip->setSizePolicy(policy);
    return box;
}

// The widgets are moved into the new box, so whatever parent they were made with is only
// temporary. With stretch they stay together on the left; without it the caller can let one of
// them grow.
QWidget *row(QWidget *parent, std::initializer_list<QWidget *> widgets, bool stretch)
{
    auto *box = new QWidget(parent);
    auto *line = new QHBoxLayout(box);
    line->setContentsMargins(0, 0, 0, 0);
    for (QWidget *widget : widgets) {
        widget->setParent(box);
        line->addWidget(widget);
    }
    if (stretch)
        line->addStretch(1);
    return box;
}

QLineEdit *readOnlyName(QWidget *parent, const char *name, int width)
{
    auto *edit = new QLineEdit(parent);
    edit->setObjectName(QString::fromLatin1(name));
    edit->setReadOnly(true);
    // Keeps the name out of the Tab order, as it is filled by lookups and not by the clerk.
    edit->setFocusPolicy(Qt::NoFocus);
    edit->setMinimumWidth(width);
    return edit;
}

// The page's fields in a scroll area, so that the window still fits a small screen.
QWidget *scrolledContent(QWidget *page)
{
    auto *area = new QScrollArea(page);
    // Both object names are built from the page's, so the page has to be named first.
    area->setObjectName(page->objectName() + QStringLiteral("Scroller"));
    area->setWidgetResizable(true);
    area->setFrameShape(QFrame::NoFrame);
    auto *inner = new QWidget;
    inner->setObjectName(page->objectName() + QStringLiteral("Content"));
    area->setWidget(inner);
    // The page may have a box layout or none at all. An existing one keeps its contents, with the
    // scroll area put above them; fields then belong on the returned widget, not on the page.
    auto *layout = qobject_cast<QBoxLayout *>(page->layout());
    if (!layout) {
        layout = new QVBoxLayout(page);
        layout->setContentsMargins(0, 0, 0, 0);
    }
    layout->insertWidget(0, area, 1);
    return inner;
}

QLabel *redLabel(QWidget *parent, const char *name, const QString &text)
{
    auto *label = new QLabel(text, parent);
    label->setObjectName(QString::fromLatin1(name));
    // Only the text is red; everything else follows the theme.
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, QColor(0xe0, 0x00, 0x00));
    label->setPalette(palette);
    label->setWordWrap(true);
    return label;
}

// Switches the input method off for this edit, so Japanese text cannot be composed in it. No
// validator is set.
void halfWidthOnly(QLineEdit *edit)
{
    edit->setInputMethodHints(Qt::ImhLatinOnly | Qt::ImhNoPredictiveText);
    edit->setAttribute(Qt::WA_InputMethodEnabled, false);
}

// Only asks for Latin letters first; unlike with halfWidthOnly, the input method can still be
// used.
void inputMethodClosed(QLineEdit *edit)
{
    edit->setInputMethodHints(Qt::ImhPreferLatin | Qt::ImhNoPredictiveText);
}

} // namespace VisitorLayout
