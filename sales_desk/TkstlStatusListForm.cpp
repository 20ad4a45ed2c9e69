/*
 * Sets up the shared CodePickerForm for residence statuses and adds a note and an old-codes box
 * below the grid. prepareShowing sets the box from the date, addFilters passes its state to a
 * search, and a toggle by the user runs the search again. takeChoice leaves the result in
 * Status_Code and Status_Name, while idle shows the third column of the current row as the note.
 */
#include "sales_desk/TkstlStatusListForm.h"

#include "core/CodeLookups.h"
#include "shared/LayoutSettings.h"
#include "shared/SqlHelpers.h"
#include "shared/TplDBGrid.h"

#include <QCheckBox>
#include <QLabel>
#include <QScreen>
#include <QShowEvent>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace {

// The first day of the new rule: 2023/3/31 still counts as before the change, 2023/4/1 does not.
const QDate kStatusRuleChange(2023, 4, 1);
constexpr int kHeight = 680;

} // namespace

TkstlStatusListForm::TkstlStatusListForm(QWidget *parent)
    : CodePickerForm(
        Setup {
            .table = PickerTable::Status,
            .className = QStringLiteral("TkstlStatusListForm"),
            .caption = QStringLiteral("Kestrel 在留資格検索"),
            .placementName = QStringLiteral("StatusListForm"),
            .size = QSize(520, kHeight),
            .columnWidths = { 120, 330 },
            .hasSearchField = false,
            .escInGrid = false,
        },
        parent)
{
    m_noteLabel = new QLabel(this);
    m_noteLabel->setObjectName(QStringLiteral("NoteLabel"));
    m_noteLabel->setWordWrap(true);
    // Keeps room for two lines even when the note is empty, so the grid does not shift as short
    // notes come and go. With a line spacing of 15 this is 34 pixels.
    m_noteLabel->setMinimumHeight(2 * m_noteLabel->fontMetrics().lineSpacing() + 4);
    m_noteLabel->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    belowGrid()->addWidget(m_noteLabel);

    m_oldStatusListCheckBox = new QCheckBox(QStringLiteral("R5(2023)/4/1改正より前のコードを表示"), this);
    m_oldStatusListCheckBox->setObjectName(QStringLiteral("OldStatusListCheckBox"));
    belowGrid()->addWidget(m_oldStatusListCheckBox);
    connect(m_oldStatusListCheckBox, &QCheckBox::toggled, this, [this] { runSearchShowingErrors(); });
}

QString TkstlStatusListForm::StatusNameLookup(const QString &code) const
{
    return CodeLookups(connection()).StatusNameLookup(code);
}

QString TkstlStatusListForm::CheckOldStatusName(const QString &ACode)
{
    return CodeLookups::CheckOldStatusName(ACode);
}

void TkstlStatusListForm::takeChoice(const QStringList &row)
{
    // Only the first two characters are kept as the code, so a column holding "12 X" gives "12". A
    // shorter text is taken whole.
    Status_Code = row.at(0).left(2);
    Status_Name = TrimCharPadding(row.at(1));
}

void TkstlStatusListForm::clearResults()
{
    Status_Code.clear();
    Status_Name.clear();
}

void TkstlStatusListForm::addFilters(PickerSearch &search) const
{
    search.oldStatusCodes = m_oldStatusListCheckBox->isChecked();
}

void TkstlStatusListForm::prepareShowing()
{
    // Before the rule change every code is still valid, so the box cannot hide any.
    const bool before = m_clock() < kStatusRuleChange;
    // setChecked would otherwise start a search through the toggled connection while the window is
    // still being prepared. The state is set afresh at each call: on 2023/3/31 ticked and
    // disabled, on 2023/4/1 cleared and enabled, whatever the user had ticked before.
    const QSignalBlocker blocker(m_oldStatusListCheckBox);
    m_oldStatusListCheckBox->setChecked(before);
    m_oldStatusListCheckBox->setEnabled(!before);
}

void TkstlStatusListForm::showEvent(QShowEvent *event)
{
    CodePickerForm::showEvent(event);
    // The window system sends such events itself, for example when a minimised window returns.
    // Size and focus then stay as they were.
    if (event->spontaneous())
        return;
    // Its height at every showing, as far as the screen allows, and whole on it.
    const int room = screen() ? screen()->availableGeometry().height() - 42 : kHeight;
    // With 1040 pixels available, room is 998 and the height is 680; with 700 available, room is
    // 658 and becomes the height. The width is left alone.
    resize(width(), qMin(kHeight, room));
    FitWindowIntoScreen(*this);
    plDBGrid1()->setFocus();
    // Called directly so the note matches the current row as soon as the window shows.
    idle();
}

void TkstlStatusListForm::idle()
{
    const QStringList row = currentRow();
    // No current row, or a row without a third column, gives an empty note and so clears the
    // previous one.
    const QString note = row.size() > 2 ? row.at(2) : QString();
    if (m_noteLabel->text() != note)
        m_noteLabel->setText(note);
}
