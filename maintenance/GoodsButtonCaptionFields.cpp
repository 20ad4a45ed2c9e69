/*
 * Couples two line edits so that their shared length holds while either is typed in. A change in
 * one refits both through fitCaptionLines().
 */
#include "maintenance/GoodsButtonCaptionFields.h"

#include "core/GoodsButtonPages.h"

#include <QLineEdit>

namespace {

void fit(QLineEdit *line1, QLineEdit *line2)
{
    const auto [first, second] = GoodsButtonPages::fitCaptionLines(line1->text(), line2->text());
    // setText() emits textChanged and so comes back here; writing only a differing text ends that
    // round and leaves the cursor alone.
    if (line1->text() != first)
        line1->setText(first);
    if (line2->text() != second)
        line2->setText(second);
    line2->setMaxLength(qMax(1, GoodsButtonPages::kCaptionLinesLength - int(first.size())));
}

} // namespace

void BindCaptionLineFields(QLineEdit *line1, QLineEdit *line2)
{
    line1->setMaxLength(GoodsButtonPages::kCaptionLinesLength);
    QObject::connect(line1, &QLineEdit::textChanged, line2, [line1, line2] { fit(line1, line2); });
    QObject::connect(line2, &QLineEdit::textChanged, line1, [line1, line2] { fit(line1, line2); });
    fit(line1, line2);
}

void SetCaptionLineFields(QLineEdit *line1, QLineEdit *line2, const QString &text1, const QString &text2)
{
    const auto [first, second] = GoodsButtonPages::fitCaptionLines(text1, text2);
    line2->setMaxLength(GoodsButtonPages::kCaptionLinesLength);
    line2->setText(QString());
    line1->setText(first);
    line2->setText(second);
}
