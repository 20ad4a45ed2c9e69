#include "maintenance/GoodsButtonFields.h"

#include "core/GoodsButtonPages.h"

#include <QBoxLayout>
#include <QButtonGroup>
#include <QGroupBox>
#include <QLineEdit>
#include <QRadioButton>

namespace {

// Each line may take what the other leaves of the shared length, so typing in one never cuts the
// other. `edited` is the line just changed; only it gives way should the two ever run over.
void fit(QLineEdit *edited, QLineEdit *other)
{
    const int total = GoodsButtonPages::kCaptionLinesLength;
    const int room = qMax(0, total - int(other->text().size()));
    if (edited->text().size() > room)
        edited->setText(edited->text().left(room));
    edited->setMaxLength(room);
    other->setMaxLength(total - int(edited->text().size()));
}

} // namespace

void BindCaptionLineFields(QLineEdit *line1, QLineEdit *line2)
{
    QObject::connect(line1, &QLineEdit::textChanged, line2, [line1, line2] { fit(line1, line2); });
    QObject::connect(line2, &QLineEdit::textChanged, line1, [line1, line2] { fit(line2, line1); });
    fit(line1, line2);
}

void SetCaptionLineFields(QLineEdit *line1, QLineEdit *line2, const QString &text1, const QString &text2)
{
    const auto [first, second] = GoodsButtonPages::fitCaptionLines(text1, text2);
    line1->setMaxLength(GoodsButtonPages::kCaptionLinesLength);
    line2->setMaxLength(GoodsButtonPages::kCaptionLinesLength);
    line2->setText(QString());
    line1->setText(first);
    line2->setText(second);
}

QButtonGroup *AddRadioGroup(
    QWidget *parent, const char *name, const QString &title, const QStringList &items, QBoxLayout *into)
{
    auto *box = new QGroupBox(title, parent);
    box->setObjectName(QString::fromLatin1(name));
    auto *row = new QHBoxLayout(box);
    auto *group = new QButtonGroup(box);
    for (int i = 0; i < items.size(); ++i) {
        auto *radio = new QRadioButton(items.at(i), box);
        radio->setObjectName(QString::fromLatin1(name) + QStringLiteral("Item") + QString::number(i));
        group->addButton(radio, i);
        row->addWidget(radio);
    }
    into->addWidget(box);
    return group;
}
