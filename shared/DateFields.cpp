#include "shared/DateFields.h"

#include <QCalendarWidget>
#include <QDateEdit>
#include <QEvent>
#include <QLineEdit>
#include <QLocale>
#include <QMouseEvent>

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

} // namespace

QCalendarWidget *SetDropDownCalendar(
    QDateEdit *field, QCalendarWidget *calendar, std::function<void()> shownDatePicked)
{
    if (!calendar)
        calendar = new QCalendarWidget(field);
    // The drop-down is a window of its own and takes no locale from the field.
    calendar->setLocale(QLocale(QLocale::Japanese, QLocale::Japan));
    if (shownDatePicked) {
        // Connected before the field's own handling, so the field still shows the date it had.
        const auto picked = [field, shownDatePicked](const QDate &date) {
            if (date == field->date())
                shownDatePicked();
        };
        QObject::connect(calendar, &QCalendarWidget::clicked, field, picked);
        QObject::connect(calendar, &QCalendarWidget::activated, field, picked);
    }
    field->setCalendarPopup(true);
    field->setCalendarWidget(calendar);
    return calendar;
}

void SelectSectionOnClick(QDateTimeEdit *field)
{
    if (auto *edit = field->findChild<QLineEdit *>())
        edit->installEventFilter(new SectionClick(field));
}
