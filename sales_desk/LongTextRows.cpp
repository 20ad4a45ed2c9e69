#include "sales_desk/LongTextRows.h"

#include <QEvent>
#include <QFormLayout>
#include <QLineEdit>
#include <QStyle>
#include <QWidget>

namespace {

// A full-width letter: the widest a Japanese text has.
constexpr char16_t kWideLetter = u'国';
// Smaller letters than these are hard to read at the counter.
constexpr int kLeastPixels = 11;

int pixelsOf(const QFont &font)
{
    if (font.pixelSize() > 0)
        return font.pixelSize();
    return qRound(font.pointSizeF() * 96 / 72);
}

} // namespace

LongTextRows::LongTextRows(QFormLayout &form, QList<std::pair<QLineEdit *, int>> fields)
    : QObject(form.parentWidget())
    , m_form(form)
    , m_fields(std::move(fields))
{
    setObjectName(QStringLiteral("LongTextRows"));
    if (QWidget *page = form.parentWidget())
        page->installEventFilter(this);
}

int LongTextRows::neededWidth(const QLineEdit &field, int characters, const QFont &font)
{
    const int frame = field.style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, &field);
    const QMargins margins = field.textMargins();
    // QLineEdit keeps 2 px free on each side of its text; one letter more for the cursor.
    return QFontMetrics(font).horizontalAdvance(QString(characters + 1, QChar(kWideLetter))) + 2 * frame
        + margins.left() + margins.right() + 4;
}

int LongTextRows::widthBesideCaptions() const
{
    const QWidget *page = m_form.parentWidget();
    int caption = 0;
    int field = 0;
    for (const auto &[edit, characters] : m_fields) {
        if (QWidget *label = m_form.labelForField(edit))
            caption = qMax(caption, label->sizeHint().width());
        field = qMax(field, neededWidth(*edit, characters, page->font()));
    }
    const QMargins margins = m_form.contentsMargins();
    return margins.left() + caption + m_form.horizontalSpacing() + field + margins.right();
}

bool LongTextRows::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_form.parentWidget()
        && (event->type() == QEvent::Resize || event->type() == QEvent::Show))
        fit();
    return false;
}

// The largest letters, from the page's own down to the floor, with which the longest text fits
// `room`; none when even the floor's do not.
std::optional<QFont> LongTextRows::fittingFont(const QLineEdit &field, int characters, int room) const
{
    QFont font = m_form.parentWidget()->font();
    for (int pixels = pixelsOf(font); pixels >= kLeastPixels; --pixels) {
        font.setPixelSize(pixels);
        if (neededWidth(field, characters, font) <= room)
            return font;
    }
    return std::nullopt;
}

void LongTextRows::fit()
{
    if (m_fitting)
        return;
    m_fitting = true;
    const QWidget *page = m_form.parentWidget();
    const QMargins margins = m_form.contentsMargins();
    int caption = 0;
    for (const auto &[edit, characters] : m_fields)
        if (QWidget *label = m_form.labelForField(edit))
            caption = qMax(caption, label->sizeHint().width());
    const int whole = page->width() - margins.left() - margins.right();
    // Beside the captions while smaller letters are enough, else under them.
    bool beside = true;
    QList<QFont> fonts;
    for (const auto &[edit, characters] : m_fields) {
        const std::optional<QFont> font
            = fittingFont(*edit, characters, whole - caption - m_form.horizontalSpacing());
        beside = beside && font;
        fonts << font.value_or(page->font());
    }
    if (!beside) {
        fonts.clear();
        for (const auto &[edit, characters] : m_fields)
            fonts << fittingFont(*edit, characters, whole).value_or(page->font());
    }
    const QFormLayout::RowWrapPolicy policy = beside ? QFormLayout::DontWrapRows : QFormLayout::WrapAllRows;
    if (m_form.rowWrapPolicy() != policy)
        m_form.setRowWrapPolicy(policy);
    for (qsizetype i = 0; i < m_fields.size(); ++i) {
        QLineEdit *edit = m_fields.at(i).first;
        // The page's own letters are inherited, so that a later change of the program's font reaches them.
        if (fonts.at(i).pixelSize() == pixelsOf(page->font()))
            edit->setFont(QFont());
        else if (edit->font() != fonts.at(i))
            edit->setFont(fonts.at(i));
    }
    m_fitting = false;
}
