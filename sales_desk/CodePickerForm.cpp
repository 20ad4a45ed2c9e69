#include "sales_desk/CodePickerForm.h"

#include "core/ConnectionProbe.h"
#include "core/KestrelDatabase.h"
#include "shared/AppError.h"
#include "shared/AppMessageDlg.h"
#include "shared/LayoutSettings.h"
#include "shared/SqlHelpers.h"
#include "shared/TplDBGrid.h"

#include <QAbstractEventDispatcher>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QSqlQuery>
#include <QStandardItemModel>
#include <QVBoxLayout>

namespace {

// Freezes the window's drawing for as long as it lives, also when the work raises.
class UpdatesFrozen {
public:
    explicit UpdatesFrozen(QWidget *window)
        : m_window(window)
        , m_was(window->updatesEnabled())
    {
        m_window->setUpdatesEnabled(false);
    }
    ~UpdatesFrozen() { m_window->setUpdatesEnabled(m_was); }
    UpdatesFrozen(const UpdatesFrozen &) = delete;
    UpdatesFrozen &operator=(const UpdatesFrozen &) = delete;

private:
    QWidget *m_window;
    bool m_was;
};

bool isEscape(QEvent *event)
{
    return event->type() == QEvent::KeyPress && static_cast<QKeyEvent *>(event)->key() == Qt::Key_Escape;
}

} // namespace

CodePickerForm::CodePickerForm(const Setup &setup, QWidget *parent)
    : QDialog(parent, setup.fixedSize ? Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint : Qt::Tool)
    , m_query(setup.table)
    , m_placementName(setup.placementName)
    , m_escInSearchField(setup.escInSearchField)
    , m_escInGrid(setup.escInGrid)
{
    setObjectName(setup.className);
    setWindowTitle(setup.caption);
    setModal(true);

    auto *layout = new QVBoxLayout(this);
    if (setup.hasSearchField) {
        auto *row = new QHBoxLayout;
        auto *label = new QLabel(QStringLiteral("検索"), this);
        label->setObjectName(QStringLiteral("Label1"));
        m_edit1 = new QLineEdit(this);
        m_edit1->setObjectName(QStringLiteral("Edit1"));
        m_edit1->setAttribute(Qt::WA_InputMethodEnabled, true);
        label->setBuddy(m_edit1);
        row->addWidget(label);
        row->addWidget(m_edit1, 1);
        layout->addLayout(row);
        m_edit1->installEventFilter(this);
    }

    m_grid = new TplDBGrid(this);
    m_grid->setObjectName(QStringLiteral("DBGrid1"));
    m_grid->SetHideScrollBars(true);
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grid->setSelectionMode(QAbstractItemView::SingleSelection);
    m_grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_grid->setSortingEnabled(false);
    m_grid->verticalHeader()->hide();
    m_grid->verticalHeader()->setDefaultSectionSize(m_grid->fontMetrics().height() + 6);
    m_grid->horizontalHeader()->setSectionsClickable(setup.titleClicks);
    m_grid->horizontalHeader()->setHighlightSections(false);
    m_grid->horizontalHeader()->setStretchLastSection(true);
    m_grid->installEventFilter(this);
    m_model = new QStandardItemModel(0, int(m_query.columns().size()), this);
    m_model->setHorizontalHeaderLabels(m_query.titles(ColumnSort));
    m_grid->setModel(m_model);
    for (int column : m_query.hiddenColumns())
        m_grid->setColumnHidden(column, true);
    for (int c = 0; c < setup.columnWidths.size(); ++c)
        m_grid->setColumnWidth(c, setup.columnWidths.at(c));
    layout->addWidget(m_grid, 1);
    if (setup.titleClicks)
        connect(m_grid->horizontalHeader(), &QHeaderView::sectionClicked, this,
            &CodePickerForm::DBGrid1TitleClick);
    connect(m_grid, &QAbstractItemView::doubleClicked, this, &CodePickerForm::Button1Click);

    m_belowGrid = new QVBoxLayout;
    layout->addLayout(m_belowGrid);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    m_button1 = new QPushButton(QStringLiteral("選択"), this);
    m_button1->setObjectName(QStringLiteral("Button1"));
    m_button1->setDefault(true);
    m_button1->setMinimumWidth(100);
    buttons->addWidget(m_button1);
    layout->addLayout(buttons);
    connect(m_button1, &QPushButton::clicked, this, &CodePickerForm::Button1Click);

    if (setup.fixedSize)
        setFixedSize(setup.size);
    else
        resize(setup.size);
    LoadFormPlacement(*this, m_placementName, false);

    if (QAbstractEventDispatcher *dispatcher = QAbstractEventDispatcher::instance(thread()))
        connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, this, &CodePickerForm::aboutToBlock);
}

CodePickerForm::~CodePickerForm()
{
    try {
        SaveFormPlacement(*this, m_placementName, 0);
    } catch (const AppError &) {
        // The layout file is a convenience; a window that cannot save it still closes.
    }
}

QSqlDatabase CodePickerForm::connection()
{
    return QSqlDatabase::database(KestrelDatabase::kLocal1, false);
}

void CodePickerForm::readRows(const PickerStatement &statement)
{
    QList<QList<QStandardItem *>> rows;
    {
        QSqlQuery query(connection());
        query.setForwardOnly(true);
        SqlPrepare(query, statement.sql);
        for (const QVariant &value : statement.values)
            query.addBindValue(value);
        SqlExec(query);
        const int columns = m_model->columnCount();
        while (query.next()) {
            QList<QStandardItem *> row;
            for (int c = 0; c < columns; ++c) {
                auto *item = new QStandardItem(query.value(c).toString());
                item->setEditable(false);
                row << item;
            }
            rows << row;
        }
        // The query ends here, and with it its cursor and the driver's own transaction.
    }
    m_model->removeRows(0, m_model->rowCount());
    for (const QList<QStandardItem *> &row : rows)
        m_model->appendRow(row);
    if (m_model->rowCount() > 0)
        m_grid->setCurrentIndex(m_model->index(0, m_grid->isColumnHidden(0) ? 1 : 0));
}

void CodePickerForm::OpenList()
{
    ConnectionProbe::reconnectIfDead(connection());
    try {
        readRows(m_query.defaultList());
        m_model->setHorizontalHeaderLabels(m_query.titles(TColumnSort {}));
    } catch (const AppError &) {
        // The default list is a courtesy: the search right after it tells a real failure.
    }
    ColumnSort = m_query.defaultSort();
}

void CodePickerForm::RunSearch()
{
    UpdatesFrozen frozen(this);
    PickerSearch search;
    search.text = m_edit1 ? m_edit1->text() : QString();
    search.sort = ColumnSort;
    addFilters(search);
    m_model->setHorizontalHeaderLabels(m_query.titles(TColumnSort {}));
    readRows(m_query.search(search));
    m_model->setHorizontalHeaderLabels(m_query.titles(ColumnSort));
}

void CodePickerForm::runSearchShowingErrors()
{
    try {
        RunSearch();
    } catch (const AppError &error) {
        AppMessageDlg(error.message(), MsgKind::Error, MsgButton::OK);
    }
}

void CodePickerForm::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (event->spontaneous())
        return;
    OpenList();
    clearResults();
    if (m_edit1)
        m_edit1->clear();
    prepareShowing();
    runSearchShowingErrors();
    if (m_edit1) {
        SearchText = m_edit1->text();
        m_edit1->setFocus();
    }
}

QStringList CodePickerForm::currentRow() const
{
    const QModelIndex current = m_grid->currentIndex();
    if (!current.isValid())
        return {};
    QStringList row;
    for (int c = 0; c < m_model->columnCount(); ++c)
        row << m_model->index(current.row(), c).data().toString();
    return row;
}

void CodePickerForm::Button1Click()
{
    const QStringList row = currentRow();
    // An empty list offers nothing to choose: the window stays for another search.
    if (row.isEmpty())
        return;
    takeChoice(row);
    accept();
}

void CodePickerForm::DBGrid1TitleClick(int column)
{
    ColumnSort.titleClick(column);
    runSearchShowingErrors();
}

void CodePickerForm::aboutToBlock()
{
    if (!isVisible() || m_searching)
        return;
    idle();
    if (!m_edit1 || m_edit1->text() == SearchText)
        return;
    SearchText = m_edit1->text();
    m_searching = true;
    try {
        RunSearch();
    } catch (const AppError &error) {
        // Not inside the dispatcher's wait: the message gets an event loop of its own.
        QMetaObject::invokeMethod(
            this, [message = error.message()] { AppMessageDlg(message, MsgKind::Error, MsgButton::OK); },
            Qt::QueuedConnection);
    }
    m_searching = false;
}

void CodePickerForm::keyPressEvent(QKeyEvent *event)
{
    // Esc closes only where the picker says (the grid, the country picker's search field too).
    if (event->key() == Qt::Key_Escape) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

bool CodePickerForm::eventFilter(QObject *watched, QEvent *event)
{
    if (isEscape(event)
        && ((watched == m_grid && m_escInGrid) || (watched == m_edit1 && m_edit1 && m_escInSearchField))) {
        reject();
        return true;
    }
    return QDialog::eventFilter(watched, event);
}
