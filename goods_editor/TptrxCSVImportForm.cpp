/*
 * Runs a dialog that reads a goods CSV into an editable grid and then stores the grid's rows in
 * the goods database, replacing or adding. Reading and registering each run as a body on a worker
 * thread through startWork, and a done step back on the window's thread shows the outcome. The
 * worker touches no widgets itself: its questions come over as blocking calls and its progress as
 * queued ones. A completed read sets m_registerable, without which registerRows refuses, and
 * clearing resets it. m_targetRow counts the two heading rows, so it is the model's row plus 2.
 */
#include "goods_editor/TptrxCSVImportForm.h"

#include "goods_editor/ClonedConnection.h"
#include "goods_editor/GoodsDatabase.h"
#include "goods_editor/GoodsImportGridModel.h"
#include "goods_editor/GoodsImportReader.h"
#include "goods_editor/GoodsImportRegistration.h"
#include "goods_editor/LocalCodeTables.h"
#include "goods_editor/PantrixDatabase.h"
#include "shared/AppDataFolder.h"
#include "shared/AppMessageDlg.h"
#include "shared/LayoutSettings.h"
#include "shared/WindowFrame.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QCoreApplication>
#include <QFileDialog>
#include <QFocusEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QProgressBar>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QThread>
#include <QVBoxLayout>
#include <optional>

namespace {

constexpr int kColumnWidth = 100;
constexpr int kFirstDataRow = 2; // grid rows 0 and 1 are the headings

// Draws the last selected row highlighted (outside the number column) and the current cell bold.
class ImportGridDelegate : public QStyledItemDelegate {
public:
    // The view becomes the delegate's parent and so deletes it; QObject wants a non-const parent,
    // hence the cast.
    ImportGridDelegate(const TptrxCSVImportForm *form, const QTableView *view)
        : QStyledItemDelegate(const_cast<QTableView *>(view))
        , m_form(form)
        , m_view(view)
    {
    }

protected:
    // The highlight comes from the form's target row and not from the selection model, because the
    // grid is set to NoSelection. The base call must come first, since it fills the option that is
    // adjusted here.
    void initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const override
    {
        QStyledItemDelegate::initStyleOption(option, index);
        // With a TargetRow of 5, model row 3 is highlighted. A TargetRow of -1 matches nothing, as
        // the smallest sum is 2.
        if (index.row() + kFirstDataRow == m_form->TargetRow() && index.column() != 0)
            option->state |= QStyle::State_Selected;
        else
            option->state &= ~QStyle::State_Selected;
        if (index == m_view->currentIndex())
            option->font.setBold(true);
    }

private:
    const TptrxCSVImportForm *m_form;
    const QTableView *m_view;
};

// A grid whose row is chosen by the user alone: a click or a key in it. The view makes a cell current
// by itself too (when it gets the focus without a click: after a read, after a message box), which
// would choose a data row nobody chose and arm "選択行一行削除"; such a cell is let go again.
class ImportGridView : public QTableView {
public:
    using QTableView::QTableView;
    // Receives the current cell after a mouse press or a key; while it is unset, nothing is
    // reported.
    std::function<void(const QModelIndex &)> chosen;

protected:
    void focusInEvent(QFocusEvent *event) override
    {
        // Taken before the base call, which may itself make a cell current; a cell that was
        // current before the focus came is kept.
        const bool hadCurrent = currentIndex().isValid();
        QTableView::focusInEvent(event);
        // Focus by mouse is left alone, because the press that follows picks the cell and reports
        // it.
        if (!hadCurrent && currentIndex().isValid() && event->reason() != Qt::MouseFocusReason) {
            // With the selection model's signals blocked the view does not hear that the cell was
            // let go, so the viewport is repainted by hand.
            const QSignalBlocker quiet(selectionModel());
            selectionModel()->clearCurrentIndex();
            viewport()->update();
        }
    }
    void mousePressEvent(QMouseEvent *event) override
    {
        // The base moves the current cell first; told earlier, the form would get the cell that
        // was left.
        QTableView::mousePressEvent(event);
        tellChosen();
    }
    void keyPressEvent(QKeyEvent *event) override
    {
        QTableView::keyPressEvent(event);
        tellChosen();
    }

private:
    // Reports even when the current cell did not change, so a click on the same cell chooses its
    // row again after the form has forgotten it.
    void tellChosen()
    {
        if (currentIndex().isValid() && chosen)
            chosen(currentIndex());
    }
};

// The combo box lists these in this order but stores each value as item data, so the order can
// change without affecting which encoding is read.
const GoodsImportCsv::Encoding kEncodings[]
    = { GoodsImportCsv::Encoding::Cp932, GoodsImportCsv::Encoding::Utf8, GoodsImportCsv::Encoding::Utf8Bom,
          GoodsImportCsv::Encoding::Utf16LE, GoodsImportCsv::Encoding::Utf16BE };

// The form's default file chooser. An empty string means that nothing was chosen, and Button1Click
// then stops.
QString chooseWithDialog(QWidget *parent, const QString &folder)
{
    QFileDialog dialog(parent, QString(), folder, QStringLiteral("CSVファイル (*.csv)"));
    dialog.setObjectName(QStringLiteral("FileOpenDialog1"));
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
    if (dialog.exec() != QDialog::Accepted)
        return {};
    return dialog.selectedFiles().value(0);
}

// Turns the message box's button into the registration's answer. No, and whatever else the box may
// return, becomes the plain No, so a dismissed question is not taken as consent.
DuplicateAnswer answerOf(MsgButton button)
{
    switch (button) {
    case MsgButton::Yes:
        return DuplicateAnswer::Yes;
    case MsgButton::YesToAll:
        return DuplicateAnswer::YesToAll;
    case MsgButton::NoToAll:
        return DuplicateAnswer::NoToAll;
    default:
        return DuplicateAnswer::No;
    }
}

} // namespace

TptrxCSVImportForm::TptrxCSVImportForm(QWidget *parent)
    : QDialog(parent)
    , m_goodsConnection(PantrixDatabase::kGoods)
    , m_localConnection(PantrixDatabase::kLocal)
    , m_chooseFile(chooseWithDialog)
{
    setObjectName(QStringLiteral("TptrxCSVImportForm"));
    setWindowTitle(QStringLiteral("Pantrix CSVインポート"));
    UseDialogFrame(*this);
    setSizeGripEnabled(true);

    auto *layout = new QVBoxLayout(this);
    // Buttons in a QDialog are auto-default unless told otherwise, and Enter pressed elsewhere in
    // the dialog could then click one of them.
    auto button = [this](const char *name, const QString &text) {
        auto *b = new QPushButton(text, this);
        b->setObjectName(QString::fromLatin1(name));
        b->setAutoDefault(false);
        return b;
    };
    auto box = [this](const char *name, const QString &text) {
        auto *check = new QCheckBox(text, this);
        check->setObjectName(QString::fromLatin1(name));
        return check;
    };

    auto *top = new QHBoxLayout;
    m_readButton = button("Button1", QStringLiteral("CSVファイル読み込み"));
    top->addWidget(m_readButton);
    auto *options = new QVBoxLayout;
    m_janAdd
        = box("JanAddCheckBox", QStringLiteral("読み込み時、空白のJANコードにインストアコードを自動付与"));
    m_janDigit = box("JanDigitCheckBox", QStringLiteral("JANコードのチェックデジットを検証する"));
    m_lqAutoCalc = box("lqAutoCalcCheckBox",
        QStringLiteral(
            "酒税オプション　CSVファイル 読み込み時　税率=-1および酒税抜き価格=-1の際に酒税自動計算"));
    options->addWidget(m_janAdd);
    options->addWidget(m_janDigit);
    options->addWidget(m_lqAutoCalc);
    top->addLayout(options, 1);
    m_clearButton = button("ClearButton", QStringLiteral("オールクリア"));
    m_removeButton = button("Button2", QStringLiteral("選択行一行削除"));
    top->addWidget(m_clearButton, 0, Qt::AlignTop);
    top->addWidget(m_removeButton, 0, Qt::AlignTop);
    layout->addLayout(top);

    auto *fileRow = new QHBoxLayout;
    m_fileLabel = new QLabel(this);
    m_fileLabel->setObjectName(QStringLiteral("FileNameLabel"));
    // A path is shown literally, even if it holds characters that would pass for rich text.
    m_fileLabel->setTextFormat(Qt::PlainText);
    // Ignoring the label's size hint keeps a long path from widening the window; the tooltip set
    // in showFile holds the whole path.
    m_fileLabel->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    m_encodingCombo = new QComboBox(this);
    m_encodingCombo->setObjectName(QStringLiteral("EncodingComboBox"));
    for (const GoodsImportCsv::Encoding encoding : kEncodings)
        m_encodingCombo->addItem(GoodsImportCsv::encodingName(encoding), int(encoding));
    m_encodingCombo->setToolTip(QStringLiteral("文字化けする場合は文字コードを選び直してください。"));
    auto *fileCaption = new QLabel(QStringLiteral("ファイル："), this);
    auto *encodingCaption = new QLabel(QStringLiteral("文字コード："), this);
    encodingCaption->setBuddy(m_encodingCombo);
    fileRow->addWidget(fileCaption);
    fileRow->addWidget(m_fileLabel, 1);
    fileRow->addWidget(encodingCaption);
    fileRow->addWidget(m_encodingCombo);
    layout->addLayout(fileRow);

    m_model = new GoodsImportGridModel(this);
    auto *view = new ImportGridView(this);
    m_grid = view;
    m_grid->setObjectName(QStringLiteral("StringGrid1"));
    m_grid->setModel(m_model);
    m_grid->setItemDelegate(new ImportGridDelegate(this, m_grid));
    m_grid->setSelectionMode(QAbstractItemView::NoSelection);
    // setBusy takes these triggers away and puts the same three back, so both places must be
    // changed together.
    m_grid->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed
        | QAbstractItemView::AnyKeyPressed);
    m_grid->setWordWrap(false);
    m_grid->horizontalHeader()->setDefaultSectionSize(kColumnWidth);
    m_grid->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    m_grid->horizontalHeader()->setHighlightSections(false);
    m_grid->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    // Fixed row heights keep a grid of 100,000 rows light: nothing is measured per row.
    m_grid->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    m_grid->verticalHeader()->setDefaultSectionSize(m_grid->fontMetrics().height() + 8);
    m_grid->verticalHeader()->hide();
    layout->addWidget(m_grid, 1);

    m_progress = new QProgressBar(this);
    m_progress->setObjectName(QStringLiteral("ProgressBar1"));
    // A range of 0 to 0 would make Qt show the moving busy bar, so an idle bar is 0 of 1.
    m_progress->setRange(0, 1);
    m_progress->setValue(0);
    m_progress->setTextVisible(false);
    layout->addWidget(m_progress);

    auto *bottom = new QHBoxLayout;
    m_newButton = button("NewDBButton", QStringLiteral("商品データをデータベースへ新規登録"));
    m_addButton = button("AddDBButton", QStringLiteral("商品データをデータベースへ追加登録"));
    bottom->addWidget(m_newButton);
    bottom->addWidget(m_addButton);
    m_label = new QLabel(QStringLiteral("新規登録：既存のデータはすべてクリアされます。　　追加登録：同一JAN"
                                        "の場合は新しい値で上書きされます。"),
        this);
    m_label->setObjectName(QStringLiteral("Label1"));
    m_label->setWordWrap(true);
    bottom->addWidget(m_label, 1);
    layout->addLayout(bottom);

    m_janAdd->setChecked(true);
    m_janDigit->setChecked(true);
    // These three start disabled: removing needs a chosen data row, and both registrations need a
    // completed read.
    m_removeButton->setEnabled(false);
    m_newButton->setEnabled(false);
    m_addButton->setEnabled(false);
    resize(1180, 640);

    connect(m_readButton, &QPushButton::clicked, this, [this] { Button1Click(); });
    connect(m_clearButton, &QPushButton::clicked, this, [this] { ClearButtonClick(); });
    connect(m_removeButton, &QPushButton::clicked, this, [this] { Button2Click(); });
    connect(m_newButton, &QPushButton::clicked, this, [this] { NewDBButtonClick(); });
    connect(m_addButton, &QPushButton::clicked, this, [this] { AddDBButtonClick(); });
    // The view reports model rows, while the form works in grid rows: model row 0 arrives as row
    // 2.
    view->chosen = [this](const QModelIndex &current) {
        StringGrid1SelectCell(current.column(), current.row() + kFirstDataRow);
    };
    // The activated signal comes only from the user's choice, so setCurrentIndex in showFile does
    // not start another read.
    connect(m_encodingCombo, &QComboBox::activated, this, [this](int index) {
        EncodingComboBoxChange(GoodsImportCsv::Encoding(m_encodingCombo->itemData(index).toInt()));
    });
    // With no path yet, this leaves the encoding box blank and disabled.
    showFile();
}

// Waiting without handling events would deadlock, because a worker inside a blocking question
// resumes only after this thread has answered it. The wait is therefore cut into slices of 20 ms
// with event handling in between, during which the finished handler may clear m_worker and end the
// loop.
TptrxCSVImportForm::~TptrxCSVImportForm()
{
    // The worker may be waiting for a question put to this window: keep answering until it ends.
    while (m_worker && !m_worker->wait(20))
        QCoreApplication::processEvents();
    delete m_worker; // ended, but its end not yet handled
}

bool TptrxCSVImportForm::lqAutoCalc() const
{
    return m_lqAutoCalc->isChecked();
}

bool TptrxCSVImportForm::janAdd() const
{
    return m_janAdd->isChecked();
}

bool TptrxCSVImportForm::janDigit() const
{
    return m_janDigit->isChecked();
}

void TptrxCSVImportForm::setOptions(bool lqAutoCalc, bool janAdd, bool janDigit)
{
    m_lqAutoCalc->setChecked(lqAutoCalc);
    m_janAdd->setChecked(janAdd);
    m_janDigit->setChecked(janDigit);
}

// Takes connection names, not open connections. Each job copies the names when it starts, so a
// change applies from the next read or registration.
void TptrxCSVImportForm::setConnections(const QString &goods, const QString &local)
{
    m_goodsConnection = goods;
    m_localConnection = local;
}

// An empty result leaves the starting folder to the file dialog.
QString TptrxCSVImportForm::startFolder()
{
    const QString data = AppDataFolder();
    return data.isEmpty() ? QString() : data + QStringLiteral("/deVudu/Pantrix");
}

// Refuses to close during a job, whose body and hooks still refer to this window.
void TptrxCSVImportForm::closeEvent(QCloseEvent *event)
{
    if (isBusy()) {
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}

void TptrxCSVImportForm::showEvent(QShowEvent *event)
{
    // Its designed size is wider than a small screen: there the buttons at its edges would be out of reach.
    FitWindowIntoScreen(*this, parentWidget());
    QDialog::showEvent(event);
}

// Escape reaches a dialog here without a close event, so the busy check in closeEvent alone would
// not hold the window open.
void TptrxCSVImportForm::reject()
{
    if (!isBusy())
        QDialog::reject();
}

// Sets every control from the current state instead of restoring a remembered one: when work ends,
// removal comes back only with a data row chosen, and registration only if m_registerable holds.
// The grid stays enabled, so it can be scrolled during a job, but its cells cannot be edited.
void TptrxCSVImportForm::setBusy(bool busy)
{
    for (QWidget *w :
        std::initializer_list<QWidget *> { m_readButton, m_clearButton, m_janAdd, m_janDigit, m_lqAutoCalc })
        w->setEnabled(!busy);
    m_encodingCombo->setEnabled(!busy && !m_path.isEmpty());
    m_removeButton->setEnabled(!busy && m_targetRow >= kFirstDataRow);
    m_newButton->setEnabled(!busy && m_registerable);
    m_addButton->setEnabled(!busy && m_registerable);
    m_grid->setEditTriggers(busy ? QAbstractItemView::NoEditTriggers
                                 : QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed
                | QAbstractItemView::AnyKeyPressed);
    if (busy)
        setCursor(Qt::BusyCursor);
    else
        unsetCursor();
}

// A total of 0 is raised to 1, so an empty job does not switch the bar to Qt's moving display.
void TptrxCSVImportForm::showProgress(int done, int total)
{
    m_progress->setRange(0, qMax(1, total));
    m_progress->setValue(done);
}

// Runs body on a new thread and then done on the window's thread. The body must use only what it
// captured and reach the window through invokeMethod. Callers check isBusy() first, because
// m_worker holds a single thread.
void TptrxCSVImportForm::startWork(Work, std::function<void()> body, std::function<void()> done)
{
    m_worker = QThread::create(std::move(body));
    setBusy(true);
    showProgress(0, 1);
    // Connected before start(), so that even a very short body cannot finish unnoticed. With this
    // window as context the handler runs on its thread, after the progress calls the worker queued
    // earlier.
    connect(m_worker, &QThread::finished, this, [this, done = std::move(done)] {
        m_worker->deleteLater();
        // Cleared before done(), which may call ClearButtonClick, and that does nothing while the
        // form is busy.
        m_worker = nullptr;
        setBusy(false);
        // Fills the bar whatever the last report was: 300 of 500 becomes 500 of 500.
        showProgress(m_progress->maximum(), m_progress->maximum());
        done();
        emit workFinished();
    });
    m_worker->start();
}

// The old rows are cleared before the dialog opens, so cancelling it leaves an empty form. Passing
// no encoding leaves that choice to the reader.
void TptrxCSVImportForm::Button1Click()
{
    if (isBusy())
        return;
    m_removeButton->setEnabled(false);
    ClearButtonClick();
    const QString path = m_chooseFile ? m_chooseFile(this, startFolder()) : QString();
    if (path.isEmpty())
        return;
    readFile(path, std::nullopt);
}

// Reads the same file again in the chosen encoding, which discards edits made in the grid.
// Choosing the encoding already in use does nothing.
void TptrxCSVImportForm::EncodingComboBoxChange(GoodsImportCsv::Encoding encoding)
{
    if (isBusy() || m_path.isEmpty() || encoding == m_encoding)
        return;
    // The copy is needed because ClearButtonClick empties m_path.
    const QString path = m_path;
    ClearButtonClick();
    readFile(path, encoding);
}

// Brings the label and the encoding box in line with m_path and m_encoding; index -1 shows no
// encoding while none is known.
void TptrxCSVImportForm::showFile()
{
    m_fileLabel->setText(m_path);
    m_fileLabel->setToolTip(m_path);
    if (m_encoding)
        m_encodingCombo->setCurrentIndex(m_encodingCombo->findData(int(*m_encoding)));
    else
        m_encodingCombo->setCurrentIndex(-1);
    m_encodingCombo->setEnabled(!isBusy() && !m_path.isEmpty());
}

void TptrxCSVImportForm::readFile(const QString &path, std::optional<GoodsImportCsv::Encoding> encoding)
{
    m_path = path;
    m_encoding = encoding;
    showFile();
    // The check boxes are read here, on the window's thread, and the worker gets plain values.
    GoodsImportReadOptions options { janAdd(), janDigit(), lqAutoCalc(), std::nullopt };
    options.encoding = encoding;
    // Shared by both steps: the worker fills it, and done reads it only after the thread has
    // finished, so no lock is needed.
    auto result = std::make_shared<GoodsImportReadResult>();
    const QString goodsSource = m_goodsConnection;
    const QString localSource = m_localConnection;
    auto body = [this, path, options, result, goodsSource, localSource] {
        // A Qt database connection belongs to the thread that created it, so the clones are made
        // inside the body. They are opened only when a hook first asks, and a file that needs
        // neither lookup opens neither.
        std::optional<ClonedConnection> goods;
        std::optional<ClonedConnection> local;
        GoodsImportReadHooks hooks;
        hooks.highestInStoreCode = [&] {
            if (!goods)
                goods.emplace(goodsSource, QStringLiteral("import-read"));
            return GoodsDatabase(goods->name()).highestInStoreCode();
        };
        hooks.lqTaxBands = [&](const QString &code) {
            if (!local)
                local.emplace(localSource, QStringLiteral("import-read"));
            return LocalCodeTables(local->name()).lqTaxBands(code);
        };
        hooks.askCheckDigit = [this](const QString &message) {
            // Abort is the starting value, so a question that could not be delivered stops the
            // read instead of letting it go on.
            MsgButton answer = MsgButton::Abort;
            // The worker sleeps until the box is answered, which is why message can be captured by
            // reference.
            QMetaObject::invokeMethod(
                this,
                [&message] {
                    return AppMessageDlg(message, MsgKind::Warning, MsgButton::OK | MsgButton::Abort);
                },
                Qt::BlockingQueuedConnection, &answer);
            return answer != MsgButton::Abort;
        };
        // Queued, so the worker does not wait for the bar; the numbers are copied because the call
        // runs later.
        hooks.progress = [this](int done, int total) {
            QMetaObject::invokeMethod(
                this, [this, done, total] { showProgress(done, total); }, Qt::QueuedConnection);
        };
        *result = GoodsImportReader::readFile(path, options, hooks);
    };
    startWork(Work::Read, body, [this, result] {
        // Only a read that failed with neither a first heading nor rows skips the grid; a failed
        // read that got some way still shows what it has.
        if (!result->headings[0].isEmpty() || !result->rows.isEmpty() || result->error.isEmpty())
            m_model->setRows(result->headings[0], result->headings[1], std::move(result->rows));
        forgetSelection();
        // startWork has already called setBusy(false) with the old value, so both buttons are set
        // again here.
        m_registerable = result->complete;
        m_newButton->setEnabled(m_registerable);
        m_addButton->setEnabled(m_registerable);
        m_grid->viewport()->update();
        // Shows the encoding the reader reports, also when none was asked for.
        m_encoding = result->encoding;
        showFile();
        // An error takes precedence: the warning about quoted names appears only when there is
        // none.
        if (!result->error.isEmpty())
            AppMessageDlg(result->error, MsgKind::Warning, MsgButton::OK);
        else if (const QString warning = GoodsImportReader::quotedNameWarning(result->quotedNameRows);
                 !warning.isEmpty())
            AppMessageDlg(warning, MsgKind::Warning, MsgButton::OK);
    });
}

void TptrxCSVImportForm::AddDBButtonClick()
{
    registerRows(false);
}

void TptrxCSVImportForm::NewDBButtonClick()
{
    if (isBusy())
        return;
    if (AppMessageDlg(QStringLiteral("これまでの商品データはすべて消去されます。\r\n本当に実行しますか？"),
            MsgKind::Warning, MsgButton::Yes | MsgButton::No)
        != MsgButton::Yes)
        return;
    registerRows(true);
}

// Stores the grid's rows as they stand, edits and removals included; replace selects the mode that
// NewDBButtonClick has had confirmed.
void TptrxCSVImportForm::registerRows(bool replace)
{
    if (isBusy() || !m_registerable)
        return;
    const GoodsImportRows rows = m_model->rows(); // shared with the grid, which is not edited meanwhile
    const bool checkDigit = janDigit();
    auto outcome = std::make_shared<GoodsImportRegistrationOutcome>();
    const QString source = m_goodsConnection;
    auto body = [this, rows, checkDigit, outcome, source, replace] {
        // Created in the body so that the connection belongs to the worker's thread, and closed
        // there when the body ends.
        ClonedConnection connection(source, QStringLiteral("import-register"));
        GoodsImportRegistrationHooks hooks;
        hooks.askDuplicate = [this](const QString &message) {
            // An undelivered question counts as No for that duplicate.
            MsgButton answer = MsgButton::No;
            QMetaObject::invokeMethod(
                this,
                [&message] {
                    return AppMessageDlg(message, MsgKind::Warning,
                        MsgButton::Yes | MsgButton::No | MsgButton::NoToAll | MsgButton::YesToAll);
                },
                Qt::BlockingQueuedConnection, &answer);
            return answerOf(answer);
        };
        hooks.progress = [this](int done, int total) {
            QMetaObject::invokeMethod(
                this, [this, done, total] { showProgress(done, total); }, Qt::QueuedConnection);
        };
        *outcome
            = GoodsImportRegistration(connection.name())
                  .run(replace ? GoodsImportRegistration::Mode::Replace : GoodsImportRegistration::Mode::Add,
                      rows, checkDigit, hooks);
    };
    startWork(Work::Register, body, [this, outcome] {
        // On failure the rows and m_registerable stay, so the user can correct the grid and
        // register again.
        if (!outcome->stored) {
            AppMessageDlg(outcome->message, MsgKind::Warning, MsgButton::OK);
            return;
        }
        AppMessageDlg(QStringLiteral("登録作業が終了しました。"), MsgKind::Information, MsgButton::OK);
        ClearButtonClick();
        if (m_refreshList)
            m_refreshList();
    });
}

// Returns the form to its state before a read, except for the three options, which keep their
// ticks.
void TptrxCSVImportForm::ClearButtonClick()
{
    if (isBusy())
        return;
    m_registerable = false;
    m_newButton->setEnabled(false);
    m_addButton->setEnabled(false);
    m_model->clear();
    forgetSelection();
    m_path.clear();
    m_encoding.reset();
    showFile();
}

// Drops both records of the choice, the view's current cell and m_targetRow; left behind, the row
// number could point into rows read later.
void TptrxCSVImportForm::forgetSelection()
{
    m_grid->selectionModel()->clearCurrentIndex();
    m_targetRow = -1;
    m_removeButton->setEnabled(false);
    m_grid->viewport()->update();
}

void TptrxCSVImportForm::Button2Click()
{
    if (isBusy() || m_targetRow < kFirstDataRow)
        return;
    // The view's current cell decides; without one, the remembered grid row is converted, so 2
    // becomes data row 0.
    const int row
        = m_grid->currentIndex().isValid() ? m_grid->currentIndex().row() : m_targetRow - kFirstDataRow;
    m_model->removeDataRow(row);
    m_grid->viewport()->update();
}

// Called for clicks and keys during a job too: the row is remembered then, but removal stays
// disabled until setBusy(false) looks at it again.
void TptrxCSVImportForm::StringGrid1SelectCell(int, int row)
{
    m_removeButton->setEnabled(!isBusy() && row >= kFirstDataRow);
    m_targetRow = row;
    // The highlight is drawn from m_targetRow, a change the view knows nothing of, so it must be
    // told to repaint.
    m_grid->viewport()->update();
}
