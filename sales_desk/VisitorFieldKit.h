#pragma once

#include "core/VisitorFieldChecks.h"

#include <QColor>
#include <QDate>
#include <QHash>
#include <QList>
#include <QObject>
#include <QString>
#include <functional>
#include <initializer_list>
#include <utility>

class QComboBox;
class QGridLayout;
class QVBoxLayout;
class QDateEdit;
class QLabel;
class QLineEdit;
class QToolButton;
class QWidget;

// What the visitor pages share: the field colours and date markers, the builders that give each
// field its name, caption, check, highlight strip and event filter, the colouring by the checks
// while typed and on entering and leaving, and the order in which Enter walks each page.
class VisitorFieldKit : public QObject {
    Q_OBJECT

public:
    // `filter` receives the fields' focus and key events; `today` dates a new picker; `keyEnabled`
    // tells the on-screen keyboard whether its Enter key serves the field entered.
    VisitorFieldKit(QObject *filter, std::function<QDate()> today,
        std::function<void(QObject *sender, bool enabled)> keyEnabled, QObject *parent);

    static constexpr QColor kPink { 249, 215, 222 };
    static constexpr QColor kLightBlue { 197, 223, 255 };
    // "選択済" on light blue when picked, else "未選択" on pink.
    static void SetSelectMark(bool picked, QLabel *marker);

    // A labelled edit checked as `field` whenever its text changes; `changed` runs after the check.
    QLineEdit *addLabelledEdit(QWidget *parent, const char *name, const QString &label, int maxLength,
        const QString &hint, VisitorFieldChecks::Field field, std::function<void()> changed = {});
    QLabel *caption(QLineEdit *edit) const { return m_labels.value(edit); }
    // A date picker whose `picked` runs when its date changes or is picked again in its calendar.
    QDateEdit *makeDatePicker(
        QWidget *parent, const char *name, const std::function<void()> &picked, bool withDecades = false);
    QComboBox *makeComboBox(QWidget *parent, const char *name, const QStringList &items);
    QToolButton *makePickerButton(QWidget *parent, const char *name);
    QLabel *makeMarker(QWidget *parent, const char *name);
    // The light-blue strip under `picker`, shown while it has the focus.
    QWidget *makeStrip(QWidget *parent, const char *name, QWidget *picker);
    QWidget *strip(QWidget *picker) const { return m_strips.value(picker); }
    QToolButton *makeMonthListButton(QWidget *parent, const char *name);
    // Hands the widget's focus and key events to the pages' filter.
    void watch(QWidget *widget);

    // The field's check and colour, then what its change also does.
    void runCheck(QLineEdit *edit);
    // Entering and leaving an edit (nameLEditEnter, nameLEditExit).
    void nameLEditEnter(QLineEdit *edit);
    void nameLEditExit(QLineEdit *edit);

    // Each page's fields in the order Enter and Tab walk them.
    void setEnterOrder(const QList<QList<QWidget *>> &pages);
    // Moves the focus `stops` fields on from `from` once the current key is handled, within its
    // page, whose last field leads back to its first.
    void moveFocusLater(QWidget *from, int stops);

private:
    void colourEdit(QLineEdit *edit);

    QObject *m_filter;
    std::function<QDate()> m_today;
    std::function<void(QObject *, bool)> m_keyEnabled;
    QHash<QLineEdit *, VisitorFieldChecks::Field> m_checked;
    QHash<QLineEdit *, std::function<void()>> m_changed;
    QHash<QLineEdit *, QLabel *> m_labels;
    QHash<QWidget *, QWidget *> m_strips;
    QList<QList<QWidget *>> m_enterOrder;
};

// The layout pieces of the visitor pages.
namespace VisitorLayout {

// A page's column: the grid of its fields (caption, field) above a stretch.
std::pair<QVBoxLayout *, QGridLayout *> fieldGrid(QWidget *page);
// A picker with its strip under it.
QWidget *withStrip(QWidget *parent, QWidget *picker, QWidget *strip);
// The widgets side by side, closed by a stretch unless `stretch` is false.
QWidget *row(QWidget *parent, std::initializer_list<QWidget *> widgets, bool stretch = true);
// A read-only name beside a code field, not a tab stop.
QLineEdit *readOnlyName(QWidget *parent, const char *name, int width);
// The page's fields in a scroll area, so that the window still fits a small screen.
QWidget *scrolledContent(QWidget *page);
QLabel *redLabel(QWidget *parent, const char *name, const QString &text);
void halfWidthOnly(QLineEdit *edit);
void inputMethodClosed(QLineEdit *edit);

} // namespace VisitorLayout
