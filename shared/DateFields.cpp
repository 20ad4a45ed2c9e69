#include "shared/DateFields.h"

#include <QCalendarWidget>
#include <QDateEdit>
#include <QEvent>
#include <QLineEdit>
#include <QLocale>
#include <QMouseEvent>
#include <QPointer>

namespace {

// The index of the field's section that holds text position `position`: sections are the runs of
// digits of the shown text (the formats here are all digits and separators); a position on a
// separator belongs to the section before it. -1 without any digit.
int sectionIndexAt(const QString &text, int position)
{
    int index = -1;
    bool inDigits = false;
    for (int i = 0; i < text.size(); ++i) {
        const bool digit = text.at(i).isDigit();
        if (digit && !inDigits)
            ++index;
        inDigits = digit;
        if (i >= position && index >= 0)
            return index;
    }
    return index;
}

class SectionClick : public QObject {
public:
    explicit SectionClick(QDateTimeEdit *field)
        : QObject(field)
        , m_field(field)
    {
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::MouseButtonRelease
            || static_cast<QMouseEvent *>(event)->button() != Qt::LeftButton)
            return false;
        auto *edit = qobject_cast<QLineEdit *>(watched);
        // A drag that selected text keeps its selection.
        if (!edit || edit->hasSelectedText() || m_field->isReadOnly())
            return false;
        const int index = sectionIndexAt(edit->text(), edit->cursorPosition());
        if (index >= 0 && index < m_field->sectionCount())
            m_field->setSelectedSection(m_field->sectionAt(index));
        return false;
    }

private:
    QDateTimeEdit *m_field;
};

// Makes the field's calendar at its first mouse or key press, before the field opens its drop-down
// (which would otherwise make a plain calendar of its own).
class LaterCalendar : public QObject {
public:
    LaterCalendar(QDateEdit *field, std::function<QCalendarWidget *(QDateEdit *)> make,
        std::function<void()> shownDatePicked)
        : QObject(field)
        , m_field(field)
        , m_make(std::move(make))
        , m_shownDatePicked(std::move(shownDatePicked))
        , m_edit(field->findChild<QLineEdit *>())
    {
        setObjectName(QStringLiteral("LaterCalendar"));
        field->installEventFilter(this);
        // Keys may reach the field through its text part.
        if (m_edit)
            m_edit->installEventFilter(this);
    }

    QCalendarWidget *calendar()
    {
        if (!m_calendar)
            makeNow();
        return m_calendar;
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if ((event->type() == QEvent::MouseButtonPress || event->type() == QEvent::KeyPress) && !m_calendar
            && (watched == m_field || watched == m_edit))
            makeNow();
        return false;
    }

private:
    void makeNow()
    {
        m_field->removeEventFilter(this);
        if (m_edit)
            m_edit->removeEventFilter(this);
        QCalendarWidget *calendar = m_make ? m_make(m_field) : new QCalendarWidget(m_field);
        // The drop-down is a window of its own and takes no locale from the field.
        calendar->setLocale(QLocale(QLocale::Japanese, QLocale::Japan));
        if (m_shownDatePicked) {
            // Connected before the field's own handling, so the field still shows the date it had.
            const auto picked = [field = m_field, shownDatePicked = m_shownDatePicked](const QDate &date) {
                if (date == field->date())
                    shownDatePicked();
            };
            QObject::connect(calendar, &QCalendarWidget::clicked, m_field, picked);
            QObject::connect(calendar, &QCalendarWidget::activated, m_field, picked);
        }
        m_field->setCalendarWidget(calendar);
        m_calendar = calendar;
    }

    QDateEdit *m_field;
    std::function<QCalendarWidget *(QDateEdit *)> m_make;
    std::function<void()> m_shownDatePicked;
    QPointer<QLineEdit> m_edit;
    QPointer<QCalendarWidget> m_calendar;
};

} // namespace

void SetDropDownCalendar(QDateEdit *field, std::function<QCalendarWidget *(QDateEdit *)> makeCalendar,
    std::function<void()> shownDatePicked)
{
    field->setCalendarPopup(true);
    new LaterCalendar(field, std::move(makeCalendar), std::move(shownDatePicked));
}

QCalendarWidget *DropDownCalendar(QDateEdit *field)
{
    auto *later
        = field->findChild<LaterCalendar *>(QStringLiteral("LaterCalendar"), Qt::FindDirectChildrenOnly);
    return later ? later->calendar() : field->calendarWidget();
}

void SelectSectionOnClick(QDateTimeEdit *field)
{
    if (auto *edit = field->findChild<QLineEdit *>())
        edit->installEventFilter(new SectionClick(field));
}
