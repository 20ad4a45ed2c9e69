/*
 * Builds the block of sale fields at the top of a page and keeps it working afterwards. The
 * constructor creates the fields row by row, mostly through the shared field kit, and connects the
 * transport choice and the two picker buttons to their handlers. The hooks supply the clock and
 * the pickers, while the calls are handed to the kit to report changes. It leaves the page with a
 * box layout ending in a stretch, which addToSalePage relies on later.
 */
#include "sales_desk/SalePage.h"

#include "shared/DateFields.h"
#include "shared/TNumberEdit.h"

#include <QBoxLayout>
#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QTimeEdit>
#include <QToolButton>

using namespace VisitorLayout;
using Field = VisitorFieldChecks::Field;

SalePage::SalePage(
    QWidget *page, VisitorFieldKit &kit, const VisitorPagesHooks &hooks, const VisitorPageCalls &calls)
    : m_kit(kit)
    , m_hooks(hooks)
    , m_calls(calls)
    , m_page(page)
{
    // The sale fields stand at the top of the page; the rest of the page is left to its other parts.
    auto *box = new QWidget(page);
    box->setObjectName(QStringLiteral("visitorSaleFields"));
    auto *grid = new QGridLayout(box);
    grid->setContentsMargins(0, 0, 0, 0);
    // The grid row being filled. Each label is added at `line` and its field at `line++`, so the
    // label has to come first; a row added in between moves the later ones down by itself.
    int line = 0;
    receiptNoLEdit = m_kit.addLabelledEdit(box, "receiptNoLEdit", QStringLiteral("レシート伝票番号◇"), 10,
        QStringLiteral("レシート通し番号"), Field::ReceiptNo);
    inputMethodClosed(receiptNoLEdit);
    receiptNoLEdit->setFixedWidth(200);
    grid->addWidget(m_kit.caption(receiptNoLEdit), line, 0);
    grid->addWidget(row(box, { receiptNoLEdit }), line++, 1);

    ReceiptSumNEdit = new TNumberEdit(box);
    ReceiptSumNEdit->setObjectName(QStringLiteral("ReceiptSumNEdit"));
    ReceiptSumNEdit->setComma(true);
    ReceiptSumNEdit->setZeroVisible(false);
    ReceiptSumNEdit->setPlaceholderText(QStringLiteral("レシートから転記"));
    ReceiptSumNEdit->setFixedWidth(200);
    // This field and the time field are created here rather than by the kit, so each is handed to
    // watch() separately. Another field made this way needs the same call.
    m_kit.watch(ReceiptSumNEdit);
    auto *sumLabel = new QLabel(QStringLiteral("レジ　レシート合計※"), box);
    // Labels made here take their field's object name with "Label" added; the labelled edits get
    // theirs from the kit's caption().
    sumLabel->setObjectName(QStringLiteral("ReceiptSumNEditLabel"));
    sumLabel->setBuddy(ReceiptSumNEdit);
    grid->addWidget(sumLabel, line, 0);
    grid->addWidget(row(box, { ReceiptSumNEdit }), line++, 1);

    sellDateDTP = m_kit.makeDatePicker(box, "sellDateDTP", m_calls.sellDatePicked);
    auto *sellDateLabel = new QLabel(QStringLiteral("譲渡年月日※"), box);
    sellDateLabel->setObjectName(QStringLiteral("sellDateDTPLabel"));
    sellDateLabel->setBuddy(sellDateDTP);
    // Built here but placed further down, in the row it shares with the time.
    QWidget *sellDateBox
        = withStrip(box, sellDateDTP, m_kit.makeStrip(box, "SellDateCheckHighLightPanel", sellDateDTP));

    sellTimeDTP = new QTimeEdit(box);
    sellTimeDTP->setObjectName(QStringLiteral("sellTimeDTP"));
    sellTimeDTP->setDisplayFormat(QStringLiteral("HH:mm"));
    // Needs the clock hook bound before the page is constructed. takeSaleTime() later replaces
    // this starting value.
    sellTimeDTP->setTime(m_hooks.now().time());
    SelectSectionOnClick(sellTimeDTP);
    m_kit.watch(sellTimeDTP);
    auto *sellTimeLabel = new QLabel(QStringLiteral("譲渡時刻◇"), box);
    sellTimeLabel->setObjectName(QStringLiteral("sellTimeDTPLabel"));
    sellTimeLabel->setBuddy(sellTimeDTP);
    // The sale's day and time on one row, so that the page shows whole at the default size.
    QWidget *sellRow = row(box,
        { sellDateBox, sellTimeLabel,
            withStrip(box, sellTimeDTP, m_kit.makeStrip(box, "SellTimeCheckHighLightPanel", sellTimeDTP)) });
    // Position 1 lies between the date and the time's label, so the gap sets the two apart. The
    // cast holds only as long as row() lays its widgets out in a QHBoxLayout.
    static_cast<QHBoxLayout *>(sellRow->layout())->insertSpacing(1, 24);
    grid->addWidget(sellDateLabel, line, 0);
    grid->addWidget(sellRow, line++, 1);

    transOrNotComboBox = m_kit.makeComboBox(box, "transOrNotComboBox", VisitorFieldChecks::transOrNotItems());
    // Set before the connection is made, because the handler uses transNameLEdit, which is created
    // only further down. Nothing in between may change the index.
    transOrNotComboBox->setCurrentIndex(0);
    connect(
        transOrNotComboBox, &QComboBox::currentIndexChanged, this, [this] { transOrNotComboBoxChange(); });
    auto *transLabel = new QLabel(QStringLiteral("運送区分※"), box);
    transLabel->setObjectName(QStringLiteral("transOrNotComboBoxLabel"));
    transLabel->setBuddy(transOrNotComboBox);
    grid->addWidget(transLabel, line, 0);
    grid->addWidget(row(box, { transOrNotComboBox }), line++, 1);

    transNameLEdit = m_kit.addLabelledEdit(box, "transNameLEdit", QStringLiteral("運送事業者氏名名称△"), 30,
        QStringLiteral("例:○○運送"), Field::TransName);
    transNameLEdit->setMinimumWidth(360);
    Button8 = m_kit.makePickerButton(box, "Button8");
    connect(Button8, &QToolButton::clicked, this, [this] { Button8Click(); });
    grid->addWidget(m_kit.caption(transNameLEdit), line, 0);
    grid->addWidget(row(box, { transNameLEdit, Button8 }), line++, 1);

    noteLEdit = m_kit.addLabelledEdit(box, "noteLEdit", QStringLiteral("備考◇"), 0,
        QStringLiteral("80文字まで　超えたものは切り捨てられます"), Field::Note, m_calls.confirmationChanged);
    noteLEdit->setMinimumWidth(480);
    Button12 = m_kit.makePickerButton(box, "Button12");
    connect(Button12, &QToolButton::clicked, this, [this] { Button12Click(); });
    KakuninZikouStrCountLabel2 = new QLabel(box);
    KakuninZikouStrCountLabel2->setObjectName(QStringLiteral("KakuninZikouStrCountLabel2"));
    grid->addWidget(m_kit.caption(noteLEdit), line, 0);
    grid->addWidget(row(box, { noteLEdit, Button12, KakuninZikouStrCountLabel2 }), line++, 1);
    // Spare width goes to the fields, so the label column stays as narrow as its longest text.
    grid->setColumnStretch(1, 1);

    // An existing box layout is reused, and position 0 puts the sale fields above whatever it
    // already holds. A page without a layout gets a vertical one.
    auto *outer = qobject_cast<QBoxLayout *>(page->layout());
    if (!outer)
        outer = new QVBoxLayout(page);
    outer->insertWidget(0, box);
    // Takes up the spare height and keeps the fields at the top. It has to remain the last item,
    // since addToSalePage() inserts just before the last one.
    outer->addStretch(1);
}

// Runs only when the index really changes. The caption follows each change, but a carrier already
// entered is cleared only for the kinds of transport that transportEmptiesCarrier() names, and
// otherwise stays.
void SalePage::transOrNotComboBoxChange()
{
    const int index = transOrNotComboBox->currentIndex();
    m_kit.caption(transNameLEdit)->setText(VisitorFieldChecks::transNameLabel(index));
    if (VisitorFieldChecks::transportEmptiesCarrier(index))
        transNameLEdit->clear();
}

void SalePage::Button8Click()
{
    // The picked name replaces the field's text, so an empty pick empties it and the focus stays
    // put. With a name in place the clerk is taken on to the note.
    transNameLEdit->setText(m_hooks.pickCarrier());
    if (!transNameLEdit->text().isEmpty())
        noteLEdit->setFocus(Qt::OtherFocusReason);
}

void SalePage::Button12Click()
{
    // The pick is added to the end with no separator, so "A" followed by a pick of "B" reads "AB",
    // and several picks can be strung together.
    noteLEdit->setText(noteLEdit->text() + m_hooks.pickNote());
}

void SalePage::takeSaleTime(const QDateTime &now)
{
    // Both fields are filled from the same moment, so around midnight a time of 23:59 cannot end
    // up beside the next day's date.
    sellDateDTP->setDate(now.date());
    sellTimeDTP->setTime(now.time());
}

// Adds a part below those already there. With the sale fields and the stretch alone, count() is 2
// and the widget goes in at 1; the next call finds 3 and uses 2, so parts appear in the order of
// the calls. Without a box layout the widget is left unplaced.
void SalePage::addToSalePage(QWidget *widget)
{
    auto *layout = qobject_cast<QBoxLayout *>(m_page->layout());
    if (!layout)
        return;
    // Above the stretch that closes the page.
    layout->insertWidget(layout->count() - 1, widget);
}
