/*
 * Shows one database table as a pick list, lets the clerk edit it in place, and hands back the
 * name of the current row. Each show builds a fresh model in OpenList(), and done() releases it
 * again. Typed text goes from the cell editor into the model, and post() alone writes new and
 * changed rows to the database: it runs before the row, the edit mode or the window is left, and a
 * refusal keeps the clerk where he was. m_insertedRow remembers a new row not yet stored, and
 * m_busy keeps the window's own changes of model and current cell from being taken for the
 * clerk's.
 */
#include "sales_desk/NameListForm.h"

#include "core/ConnectionProbe.h"
#include "core/KestrelDatabase.h"
#include "sales_desk/KestrelForms.h"
#include "sales_desk/TkstlMainForm.h"
#include "shared/AppMessageDlg.h"
#include "shared/SqlHelpers.h"
#include "shared/TplDBGrid.h"

#include <QApplication>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QSqlError>
#include <QSqlTableModel>
#include <QStyledItemDelegate>
#include <QToolButton>
#include <QVBoxLayout>

// The table of one list. The window decides when a row is posted and shows what the database
// refuses, so the view's own submit and revert calls (leaving an editor) do nothing here.
class NameTableModel : public QSqlTableModel {
public:
    using QSqlTableModel::QSqlTableModel;
    // True lets the view go on as if the row were stored; it stays dirty in the model until
    // submitAll() is called.
    bool submit() override { return true; }
    void revert() override { }
};

// The cell editor: the column's length as its limit, and Esc keeps what was typed (the window's
// close posts it) instead of throwing it away.
class NameEditDelegate : public QStyledItemDelegate {
    Q_OBJECT

public:
    NameEditDelegate(int maxLength, QObject *parent)
        : QStyledItemDelegate(parent)
        , m_maxLength(maxLength)
    {
        // The view lets go of an editor when it is closed, before it is deleted.
        connect(this, &QAbstractItemDelegate::closeEditor, this, [this](QWidget *editor) {
            // Compared first, so that the close of an older editor does not forget one opened
            // since.
            if (m_editor == editor)
                m_editor = nullptr;
        });
    }

    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &, const QModelIndex &) const override
    {
        auto *editor = new QLineEdit(parent);
        editor->setObjectName(QStringLiteral("InplaceEditor"));
        editor->setFrame(false);
        if (m_maxLength > 0)
            editor->setMaxLength(m_maxLength);
        // Remembered because the view offers no access to its open editor, and post() must be able
        // to fetch text still being typed.
        m_editor = editor;
        return editor;
    }

    QWidget *openEditor() const { return m_editor.data(); }

signals:
    void escapePressed();

protected:
    // Esc is consumed here, so the base class never gets to close the editor with its text
    // dropped. The text goes into the model first, then the window is asked to close.
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        auto *editor = qobject_cast<QWidget *>(watched);
        if (editor && event->type() == QEvent::KeyPress
            && static_cast<QKeyEvent *>(event)->key() == Qt::Key_Escape) {
            emit commitData(editor);
            emit escapePressed();
            return true;
        }
        return QStyledItemDelegate::eventFilter(watched, event);
    }

private:
    int m_maxLength;
    mutable QPointer<QWidget> m_editor;
};

namespace {

// Holds the test for the read-only copy, shared by all lists. By default the main window's
// database is asked; without a set of windows or a main window the answer is no.
std::function<bool()> &browsingQuery()
{
    static std::function<bool()> query = [] {
        KestrelForms *forms = KestrelForms::current();
        TkstlMainForm *mainForm = forms ? forms->kstlMainForm() : nullptr;
        return mainForm && mainForm->database().mode() == DbMode::HqBrowse;
    };
    return query;
}

QSqlDatabase connection()
{
    // False: the connection is only looked up, not opened here. OpenList() revives it and checks
    // isOpen() itself.
    return QSqlDatabase::database(KestrelDatabase::kLocal1, false);
}

// Firebird's SQL codes of a duplicate key and of a missing required value.
const QString kDuplicateKey = QStringLiteral("-803");
const QString kRequiredValue = QStringLiteral("-625");

QString refusalText(const QSqlError &error)
{
    QString reason = QStringLiteral("この行は保存できませんでした。");
    if (error.nativeErrorCode() == kDuplicateKey)
        reason = QStringLiteral("同じ名称がすでにリストにあります。別の名称にするか、取り消してください。");
    else if (error.nativeErrorCode() == kRequiredValue)
        reason = QStringLiteral("名称が入力されていません。名称を入力するか、取り消してください。");
    // The driver's own text is preferred, the general error text is the fallback; it follows the
    // Japanese reason after a blank line.
    const QString detail = error.databaseText().isEmpty() ? error.text() : error.databaseText();
    return detail.isEmpty() ? reason : reason + QStringLiteral("\r\n\r\n") + detail;
}

// The bar must already have its layout, since the button is added to it here.
QToolButton *navigatorButton(QWidget *bar, const QString &name, const QString &text, const QString &hint)
{
    auto *button = new QToolButton(bar);
    button->setObjectName(name);
    button->setText(text);
    button->setToolTip(hint);
    button->setAutoRaise(true); // flat
    // A click must not take the focus from the grid: focusChanged() would see the grid being left
    // and drop a new row that is still empty.
    button->setFocusPolicy(Qt::NoFocus);
    button->setMinimumWidth(56);
    bar->layout()->addWidget(button);
    return button;
}

} // namespace

// Builds the controls only; no table is read until the window is shown.
NameListForm::NameListForm(const Setup &setup, QWidget *parent)
    : ListWindow(setup.className, setup.caption, setup.placementName, parent)
    , m_setup(setup)
{

    auto *layout = new QVBoxLayout(this);
    auto *top = new QHBoxLayout;
    m_checkBox1 = new QCheckBox(QStringLiteral("編集モード"), this);
    m_checkBox1->setObjectName(QStringLiteral("CheckBox1"));
    top->addWidget(m_checkBox1);
    top->addStretch(1);
    layout->addLayout(top);
    connect(m_checkBox1, &QCheckBox::toggled, this, &NameListForm::CheckBox1Click);

    m_navigator = new QWidget(this);
    m_navigator->setObjectName(QStringLiteral("DBNavigator1"));
    auto *bar = new QHBoxLayout(m_navigator);
    bar->setContentsMargins(0, 0, 0, 0);
    bar->setSpacing(2);
    m_insertButton = navigatorButton(
        m_navigator, QStringLiteral("nbInsert"), QStringLiteral("追加"), QStringLiteral("レコードを追加"));
    m_deleteButton = navigatorButton(
        m_navigator, QStringLiteral("nbDelete"), QStringLiteral("削除"), QStringLiteral("レコードを削除"));
    m_editButton = navigatorButton(
        m_navigator, QStringLiteral("nbEdit"), QStringLiteral("編集"), QStringLiteral("レコードを編集"));
    m_postButton = navigatorButton(
        m_navigator, QStringLiteral("nbPost"), QStringLiteral("確定"), QStringLiteral("編集内容を確定"));
    m_cancelButton = navigatorButton(
        m_navigator, QStringLiteral("nbCancel"), QStringLiteral("取消"), QStringLiteral("編集を取り消し"));
    bar->addStretch(1);
    layout->addWidget(m_navigator);
    m_navigator->hide();
    connect(m_insertButton, &QToolButton::clicked, this, &NameListForm::insertRow);
    connect(m_deleteButton, &QToolButton::clicked, this, &NameListForm::deleteRow);
    connect(m_editButton, &QToolButton::clicked, this, &NameListForm::editRow);
    connect(m_postButton, &QToolButton::clicked, this, [this] {
        post();
        updateNavigator();
    });
    connect(m_cancelButton, &QToolButton::clicked, this, &NameListForm::cancelRow);

    m_grid = makeGrid();
    m_grid->setSelectionBehavior(QAbstractItemView::SelectItems);
    m_grid->setTabKeyNavigation(true);
    m_grid->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    // Without a fixed column width the last column fills the grid.
    m_grid->horizontalHeader()->setStretchLastSection(setup.columnWidth == 0);
    m_grid->verticalHeader()->setDefaultSectionSize(m_grid->fontMetrics().height() + 8);
    m_grid->verticalHeader()->setMinimumWidth(24);
    m_delegate = new NameEditDelegate(setup.maxLength, this);
    m_grid->setItemDelegate(m_delegate);
    layout->addWidget(m_grid, 1);
    connect(m_grid, &QAbstractItemView::doubleClicked, this, &NameListForm::Button1Click);
    connect(m_delegate, &NameEditDelegate::escapePressed, this, &NameListForm::closeWithoutChoice);

    m_button1 = addChooseButton(layout);
    connect(m_button1, &QPushButton::clicked, this, &NameListForm::Button1Click);

    // This signal reports focus moves in the whole program, so focusChanged() has to sort out
    // those that leave this grid.
    connect(qApp, &QApplication::focusChanged, this, &NameListForm::focusChanged);

    resize(setup.size);
    loadPlacement();
}

void NameListForm::setBrowsingQuery(std::function<bool()> query)
{
    // Takes effect at a list's next show. An empty function counts as "not browsing".
    browsingQuery() = std::move(query);
}

bool NameListForm::editMode() const
{
    return m_checkBox1->isChecked() && !m_browsing && m_model;
}

void NameListForm::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // A spontaneous show comes from the window system, as when a minimised window is restored.
    // Reloading then would throw away a row being edited.
    if (event->spontaneous())
        return;
    m_browsing = browsingQuery() && browsingQuery()();
    {
        // The signal is held back and CheckBox1Click() called directly below: an unchecked box
        // would send no signal, yet the triggers and the bar must be set at each show.
        const QSignalBlocker blocker(m_checkBox1);
        m_checkBox1->setChecked(false);
    }
    // The headquarters copy is read-only: the list cannot be edited there.
    m_checkBox1->setEnabled(!m_browsing);
    CheckBox1Click();
    // Clears the name chosen at an earlier show.
    setResult({});
    OpenList();
    m_grid->setFocus();
}

void NameListForm::OpenList()
{
    releaseList();
    QSqlDatabase db = connection();
    // Comes before the model is built, so that select() does not run on a dead connection.
    ConnectionProbe::reconnectIfDead(db);
    m_model = new NameTableModel(this, db);
    m_model->setEditStrategy(QSqlTableModel::OnRowChange);
    m_model->setTable(m_setup.table);
    // When this fails the empty model still goes into the grid, and the message waits until the
    // window is in a consistent state.
    const bool opened = db.isOpen() && m_model->select();
    m_model->setHeaderData(0, Qt::Horizontal, m_setup.title);
    m_grid->setModel(m_model);
    if (m_setup.columnWidth > 0)
        m_grid->setColumnWidth(0, m_setup.columnWidth);
    // setModel() gives the grid a new selection model, so this connection has to be made again
    // after each load.
    connect(m_grid->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
        &NameListForm::currentRowChanged);
    for (auto signal : { &QAbstractItemModel::rowsInserted, &QAbstractItemModel::rowsRemoved })
        connect(m_model, signal, this, &NameListForm::updateNavigator);
    connect(m_model, &QAbstractItemModel::dataChanged, this, &NameListForm::updateNavigator);
    connect(m_model, &QAbstractItemModel::modelReset, this, &NameListForm::updateNavigator);
    if (m_model->rowCount() > 0)
        m_grid->setCurrentIndex(m_model->index(0, 0));
    updateNavigator();
    if (!opened)
        AppMessageDlg(db.isOpen() ? QStringLiteral("データベースエラー：") + m_model->lastError().text()
                                  : KestrelDatabase::kStopped,
            MsgKind::Error, MsgButton::OK);
}

// Text not yet committed is lost here, so a caller that wants it kept posts first.
void NameListForm::releaseList()
{
    // The model tells the view of its changes while it makes them: no row handling in between.
    const QScopedValueRollback<bool> busy(m_busy, true);
    if (!m_model)
        return;
    dropEditor();
    // The grid lets go of the model before it is deleted.
    m_grid->setModel(nullptr);
    // The model's query, its cursor and the driver's transaction end with it.
    delete m_model;
    m_model = nullptr;
    m_insertedRow = -1;
}

void NameListForm::CheckBox1Click()
{
    const bool on = m_checkBox1->isChecked() && !m_browsing;
    // Leaving edit mode posts the pending row. When that is refused the box is ticked again, with
    // its signal blocked so that this method is not entered a second time.
    if (!on && m_model && !post()) {
        const QSignalBlocker blocker(m_checkBox1);
        m_checkBox1->setChecked(true);
        return;
    }
    // Double click is left out of the triggers because it chooses the row.
    m_grid->setEditTriggers(on ? QAbstractItemView::AnyKeyPressed | QAbstractItemView::EditKeyPressed
                | QAbstractItemView::SelectedClicked
                               : QAbstractItemView::NoEditTriggers);
    m_navigator->setVisible(on);
    updateNavigator();
}

// Finds the first row with unsaved changes in its first column, or -1. A new row counts as dirty
// even before anything is typed, which lets post() find and drop it.
int NameListForm::pendingRow() const
{
    if (!m_model || !m_model->isDirty())
        return -1;
    for (int row = 0; row < m_model->rowCount(); ++row)
        if (m_model->isDirty(m_model->index(row, 0)))
            return row;
    return -1;
}

void NameListForm::commitEditor()
{
    if (QWidget *editor = m_delegate->openEditor()) {
        // Commit before close: closing alone discards the text, which is what dropEditor() relies
        // on.
        emit m_delegate->commitData(editor);
        emit m_delegate->closeEditor(editor, QAbstractItemDelegate::NoHint);
    }
}

void NameListForm::dropEditor()
{
    if (QWidget *editor = m_delegate->openEditor())
        emit m_delegate->closeEditor(editor, QAbstractItemDelegate::NoHint);
}

// Takes back a new row whose name is empty or only blanks; a row with text stays for post().
void NameListForm::dropEmptyInsertedRow()
{
    const QScopedValueRollback<bool> busy(m_busy, true);
    if (m_insertedRow < 0 || !m_model)
        return;
    if (!m_model->data(m_model->index(m_insertedRow, 0), Qt::EditRole).toString().trimmed().isEmpty())
        return;
    dropEditor();
    m_model->revertRow(m_insertedRow);
    m_insertedRow = -1;
    updateNavigator();
}

// Returns true when nothing is left pending, also when there was nothing to store or the changes
// were dropped. False means the row was refused and stays dirty for correction, so callers must
// stop what they were about to do.
bool NameListForm::post()
{
    commitEditor();
    const int row = pendingRow();
    if (row < 0) {
        m_insertedRow = -1;
        return true;
    }
    // The read-only copy is not written to: changes are dropped and the caller may go on.
    if (m_browsing) {
        m_model->revertAll();
        return true;
    }
    // A new row left empty posts nothing.
    if (row == m_insertedRow
        && m_model->data(m_model->index(row, 0), Qt::EditRole).toString().trimmed().isEmpty()) {
        dropEmptyInsertedRow();
        return true;
    }
    // A stored row whose name was cleared is refused, while an untouched new row was dropped just
    // above. With m_insertedRow 3, an empty row 3 vanishes silently; an emptied row 5 brings this
    // warning.
    if (m_model->data(m_model->index(row, 0), Qt::EditRole).toString().trimmed().isEmpty()) {
        AppMessageDlg(QStringLiteral("名称が入力されていません。名称を入力するか、取り消してください。"),
            MsgKind::Warning, MsgButton::OK);
        return false;
    }
    // Without a transaction of the program's own open, each statement of the model is committed by
    // the driver as it runs: a later rollback on the connection cannot take the row back.
    const QScopedValueRollback<bool> busy(m_busy, true);
    if (!m_model->submitAll()) {
        AppMessageDlg(refusalText(m_model->lastError()), MsgKind::Warning, MsgButton::OK);
        return false;
    }
    m_insertedRow = -1;
    return true;
}

// accept() and reject() both end here, so choosing, Esc and closing the window all post first.
void NameListForm::done(int result)
{
    if (m_model && !post())
        return; // the refused row stays for correction, and the window with it
    releaseList();
    QDialog::done(result);
}

void NameListForm::Button1Click()
{
    if (!m_model || !m_grid->currentIndex().isValid())
        return;
    if (!post())
        return;
    // Read again, because post() may have dropped an empty new row and moved the current cell.
    const QModelIndex current = m_grid->currentIndex();
    if (!current.isValid())
        return;
    const QString name = TrimCharPadding(m_model->data(m_model->index(current.row(), 0)).toString());
    // Set before accept(), which closes the window.
    setResult(name);
    accept();
}

// Gives up the choice, not the edits: reject() leads to done(), which still posts the pending row
// and keeps the window open when it is refused.
void NameListForm::closeWithoutChoice()
{
    setResult({});
    reject();
}

void NameListForm::insertRow()
{
    // The earlier row is settled first, since m_insertedRow can remember only one new row.
    if (!editMode() || !post())
        return;
    const QModelIndex current = m_grid->currentIndex();
    // Like a data set's insert: the new row comes before the current one.
    const int row = current.isValid() ? current.row() : 0;
    // Keeps currentRowChanged() from posting while the cell moves to the new row. With row 2
    // current, the new row becomes 2 and the old one 3; an empty list starts at 0.
    const QScopedValueRollback<bool> busy(m_busy, true);
    if (!m_model->insertRow(row)) {
        AppMessageDlg(refusalText(m_model->lastError()), MsgKind::Warning, MsgButton::OK);
        return;
    }
    m_insertedRow = row;
    const QModelIndex index = m_model->index(row, 0);
    m_grid->setCurrentIndex(index);
    m_grid->setFocus();
    m_grid->edit(index);
    updateNavigator();
}

void NameListForm::deleteRow()
{
    if (!editMode())
        return;
    const QModelIndex current = m_grid->currentIndex();
    if (!current.isValid())
        return;
    const int row = current.row();
    if (row == m_insertedRow) { // not stored yet: nothing to ask
        const QScopedValueRollback<bool> busy(m_busy, true);
        dropEditor();
        m_model->revertRow(row);
        m_insertedRow = -1;
        updateNavigator();
        return;
    }
    if (AppMessageDlg(QStringLiteral("レコードを削除しますか？"), MsgKind::Confirmation,
            MsgButton::OK | MsgButton::Cancel)
        != MsgButton::OK)
        return;
    const QScopedValueRollback<bool> busy(m_busy, true);
    dropEditor();
    // Unsaved changes are dropped first, so that only the deletion is sent.
    m_model->revertAll();
    // removeRow() by itself stores nothing here, because this model's submit() is empty;
    // submitAll() sends the deletion.
    if (!m_model->removeRow(row) || !m_model->submitAll()) {
        AppMessageDlg(refusalText(m_model->lastError()), MsgKind::Warning, MsgButton::OK);
        // Takes the deletion mark back, so the refused row shows again.
        m_model->revertAll();
        return;
    }
    // The model keeps a blank line for a deleted row until the table is read again. The cell then
    // returns to the same place or the new last row: after deleting row 4 of rows 0 to 4, row 3
    // becomes current.
    m_model->select();
    if (m_model->rowCount() > 0)
        m_grid->setCurrentIndex(m_model->index(qMin(row, m_model->rowCount() - 1), 0));
    updateNavigator();
}

void NameListForm::editRow()
{
    if (!editMode() || !m_grid->currentIndex().isValid())
        return;
    m_grid->setFocus();
    m_grid->edit(m_grid->currentIndex());
}

void NameListForm::cancelRow()
{
    const QScopedValueRollback<bool> busy(m_busy, true);
    if (!m_model)
        return;
    // The editor goes first, so that its text cannot reach the model after the revert.
    dropEditor();
    m_model->revertAll();
    m_insertedRow = -1;
    updateNavigator();
}

void NameListForm::currentRowChanged(const QModelIndex &current, const QModelIndex &previous)
{
    // Skips the window's own moves, the first selection after a load, and moves between cells of
    // one row.
    if (m_busy || !previous.isValid() || (current.isValid() && current.row() == previous.row()))
        return;
    if (!m_model->isDirty(m_model->index(previous.row(), 0)))
        return;
    // Held over the whole step, so that moving back to a refused row does not start another post.
    m_busy = true;
    const int previousRow = previous.row();
    if (!post()) {
        // Back to the refused row, for correction.
        m_grid->setCurrentIndex(m_model->index(previousRow, 0));
    }
    m_busy = false;
    updateNavigator();
}

// A cell editor is a descendant of the grid and so counts as inside it.
bool NameListForm::withinGrid(QWidget *widget) const
{
    return widget && (widget == m_grid || m_grid->isAncestorOf(widget));
}

// `now` is null when the focus leaves the program; the empty new row is kept then, and dropped
// only when another control of the program takes over.
void NameListForm::focusChanged(QWidget *old, QWidget *now)
{
    // Like a grid that cancels an untouched insert on exit.
    if (!m_busy && isVisible() && withinGrid(old) && now && !withinGrid(now))
        dropEmptyInsertedRow();
}

void NameListForm::updateNavigator()
{
    // Post and cancel stay offered: a cell being typed in is not yet a change of the model.
    const bool open = m_model != nullptr;
    // Deleting and editing need a current row; inserting works in an empty list too.
    const bool hasRow = open && m_grid->currentIndex().isValid();
    m_insertButton->setEnabled(open);
    m_deleteButton->setEnabled(hasRow);
    m_editButton->setEnabled(hasRow);
    m_postButton->setEnabled(open);
    m_cancelButton->setEnabled(open);
}

bool NameListForm::eventFilter(QObject *watched, QEvent *event)
{
    // Insert and Ctrl+Delete act only in edit mode and otherwise go on to ListWindow. Esc in an
    // open cell editor is already consumed by NameEditDelegate.
    if (watched == m_grid && event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        if (key->key() == Qt::Key_Escape) {
            closeWithoutChoice();
            return true;
        }
        if (key->key() == Qt::Key_Insert && key->modifiers() == Qt::NoModifier && editMode()) {
            insertRow();
            return true;
        }
        if (key->key() == Qt::Key_Delete && key->modifiers() == Qt::ControlModifier && editMode()) {
            deleteRow();
            return true;
        }
    }
    return ListWindow::eventFilter(watched, event);
}

#include "NameListForm.moc"
