/*
 * Builds the send-result page and joins its search, list, answer memo, exports and the sender's
 * log. The conditions on the screen are gathered into a request; the search answers later with a
 * signal, and the new rows go into the model with the scroll position, current record and memo
 * selection put back. A click, a key release, the wheel and a successful reload all end in
 * HeaderTableDBGrid2CellClick, which sets the recall buttons and reads the answer. Work outside
 * the page, such as correcting or cancelling a record, goes through hooks, which are tested before
 * each call.
 */
#include "transmission/SendResultPage.h"

#include "core/CycleConnection.h"
#include "shared/AppError.h"
#include "shared/AppMessageDlg.h"
#include "shared/DateFields.h"
#include "shared/FocusWatch.h"
#include "shared/TColumnSort.h"
#include "shared/TplDBGrid.h"
#include "transmission/SendResultGridEvents.h"
#include "transmission/SendStatusPanel.h"

#include <QApplication>
#include <QCheckBox>
#include <QDateEdit>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollBar>
#include <QSplitter>
#include <QToolTip>
#include <QVBoxLayout>

namespace {

const QString kServerStatusLink
    = QStringLiteral("https://www.nta.go.jp/taxes/shiraberu/gaikoku/yushutsu-menzei/");

// The frame around a search control, with a box drawn while the control has the focus. Drawn, not
// styled: a style sheet set and cleared on the frame would leave the control inside it with another
// font. The mark is also the frame's "focusMark" property.
class FocusMarkFrame : public QFrame {
public:
    using QFrame::QFrame;

protected:
    void paintEvent(QPaintEvent *event) override
    {
        QFrame::paintEvent(event);
        if (!property("focusMark").toBool())
            return;
        QPainter painter(this);
        painter.setPen(QPen(QColor(0x33, 0x99, 0xff), 2));
        // The pen is 2 pixels wide and centred on its line, so an inset of 1 keeps the whole
        // stroke inside the frame.
        painter.drawRect(QRectF(rect()).adjusted(1, 1, -1, -1));
    }
};

QFrame *highlightPanel(const QString &name, QWidget *inner, QWidget *parent)
{
    auto *frame = new FocusMarkFrame(parent);
    frame->setObjectName(name);
    auto *layout = new QHBoxLayout(frame);
    // These 2 pixels leave the focus box room; without them the control would cover it.
    layout->setContentsMargins(2, 2, 2, 2);
    layout->addWidget(inner);
    frame->setFrameShape(QFrame::NoFrame);
    return frame;
}

void markFocus(QFrame *frame, bool focused)
{
    frame->setProperty("focusMark", focused);
    // A changed dynamic property does not repaint a widget by itself.
    frame->update();
}

} // namespace

// The grid and the sender's panel are made by the caller but are given new parents here, so they
// are deleted with the page. The constructor fills in the conditions without searching; the list
// stays empty until a RefreshBitBtnClick sends a request.
SendResultPage::SendResultPage(
    TplDBGrid *grid, SendStatusPanel *sendStatus, TColumnSort &sort, QWidget *parent)
    : QWidget(parent)
    , m_grid(grid)
    , m_sendStatus(sendStatus)
    , m_sort(sort)
    , m_model(new SendResultModel(this))
{
    setObjectName(QStringLiteral("SendResultPage"));
    m_model->setTitles(SendResultQuery::columnTitles());

    // Conditions.
    m_first = new QDateEdit(this);
    m_first->setObjectName(QStringLiteral("SearchDateTimePicker1"));
    m_last = new QDateEdit(this);
    m_last->setObjectName(QStringLiteral("SearchDateTimePicker2"));
    for (QDateEdit *picker : { m_first, m_last }) {
        SetDropDownCalendar(picker);
        SelectSectionOnClick(picker);
        picker->setDisplayFormat(QStringLiteral("yyyy/MM/dd"));
        picker->setToolTip(QStringLiteral("データ登録日"));
    }
    m_firstMark = highlightPanel(QStringLiteral("SearchDateTimePicker1HighLightPanel"), m_first, this);
    m_lastMark = highlightPanel(QStringLiteral("SearchDateTimePicker2HighLightPanel"), m_last, this);
    m_words = new QLineEdit(this);
    m_words->setObjectName(QStringLiteral("DataSearchEdit"));
    m_words->setPlaceholderText(QStringLiteral("JAN, 品名"));
    m_words->setMaxLength(200);
    m_words->setMinimumWidth(140);
    m_shop = new QLineEdit(this);
    m_shop->setObjectName(QStringLiteral("SHOPIDSearchEdit"));
    // Hidden, but conditions() still reads it as shopId and both resets clear it.
    m_shop->hide();
    m_errorsOnly = new QCheckBox(QStringLiteral("エラー分のみ"), this);
    m_errorsOnly->setObjectName(QStringLiteral("DataSearchFlagCheckBox"));
    m_checkMark = highlightPanel(QStringLiteral("DSLCheckHighLightPanel"), m_errorsOnly, this);
    auto *search = new QPushButton(QStringLiteral("検索"), this);
    search->setObjectName(QStringLiteral("RefreshBitBtn"));
    search->setToolTip(QStringLiteral("データ検索"));
    auto *reset = new QPushButton(QStringLiteral("検索リセット"), this);
    reset->setObjectName(QStringLiteral("RefreshResetBitBtn"));
    reset->setToolTip(QStringLiteral("検索条件戻す"));
    auto *print = new QPushButton(QStringLiteral("印刷"), this);
    print->setObjectName(QStringLiteral("BitBtn1"));
    print->setToolTip(QStringLiteral("印刷（プレビュー）"));
    auto *csv = new QPushButton(QStringLiteral("CSV"), this);
    m_csvButton = csv;
    csv->setObjectName(QStringLiteral("BitBtn2"));
    csv->setToolTip(QStringLiteral("CSV出力"));
    auto *tilde = new QLabel(QStringLiteral("～"), this);

    auto *conditionsRow = new QHBoxLayout;
    conditionsRow->addWidget(m_firstMark);
    conditionsRow->addWidget(tilde);
    conditionsRow->addWidget(m_lastMark);
    conditionsRow->addWidget(m_words);
    conditionsRow->addWidget(m_shop);
    conditionsRow->addWidget(m_checkMark);
    conditionsRow->addWidget(search);
    conditionsRow->addWidget(reset);
    conditionsRow->addStretch(1);
    conditionsRow->addWidget(print);
    conditionsRow->addWidget(csv);

    // The grid.
    m_grid->setParent(this);
    m_grid->setModel(m_model);
    m_grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    // Without tracking, moves would arrive only with a button held, and the balloon would stay
    // when the pointer leaves the current row.
    m_grid->setMouseTracking(true);
    m_grid->setColumnHidden(SendResultQuery::kMasterSerColumn, true);
    // Room for each column's title and usual value.
    const QList<int> widths { 180, 90, 120, 110, 150, 160, 160, 60, 110, 100, 90, 100, 130, 120, 200 };
    for (int column = 0; column < widths.size(); ++column)
        m_grid->setColumnWidth(column, widths.at(column));
    m_grid->horizontalHeader()->setSectionsClickable(true);
    m_grid->verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 8);
    auto *gridEvents = new SendResultGridEvents(m_grid, this);
    connect(gridEvents, &SendResultGridEvents::balloonAsked, this, &SendResultPage::showBalloon);
    connect(gridEvents, &SendResultGridEvents::balloonHidden, this, [] { QToolTip::hideText(); });
    connect(gridEvents, &SendResultGridEvents::wheelTurned, this, &SendResultPage::moveByWheel);
    connect(
        gridEvents, &SendResultGridEvents::keyReleased, this, &SendResultPage::HeaderTableDBGrid2CellClick);
    // setParent hides a widget, so the grid has to be shown again.
    m_grid->show();

    // The answer memo and the recall buttons.
    auto *memoArea = new QWidget(this);
    auto *memoTitle = new QLabel(QStringLiteral("選択データ:送信結果"), memoArea);
    memoTitle->setObjectName(QStringLiteral("ErrorMemoLabel"));
    m_memo = new QPlainTextEdit(memoArea);
    m_memo->setObjectName(QStringLiteral("ErrorMemo"));
    m_memo->setReadOnly(true);
    m_button1 = new QPushButton(QStringLiteral("データ確認・修正"), memoArea);
    m_button1->setObjectName(QStringLiteral("Button1"));
    m_button9 = new QPushButton(QStringLiteral("取消データ作成"), memoArea);
    m_button9->setObjectName(QStringLiteral("Button9"));
    m_button10 = new QPushButton(QStringLiteral("データ再利用"), memoArea);
    m_button10->setObjectName(QStringLiteral("Button10"));
    auto *buttons = new QVBoxLayout;
    for (QPushButton *button : { m_button1, m_button9, m_button10 }) {
        button->setEnabled(false);
        button->setMinimumHeight(40);
        buttons->addWidget(button);
    }
    buttons->addStretch(1);
    // The countdown to the next cycle stands beside the memo's title, so that the log below keeps
    // its height for lines. Taken out of the sender's panel first, which lets go of them.
    QLabel *countdown = m_sendStatus->SendTimeLabel();
    QProgressBar *countdownBar = m_sendStatus->SendCounterProgressBar();
    countdown->setParent(memoArea);
    countdownBar->setParent(memoArea);
    countdownBar->setFixedWidth(120);
    auto *memoTitleRow = new QHBoxLayout;
    memoTitleRow->addWidget(memoTitle);
    memoTitleRow->addStretch(1);
    memoTitleRow->addWidget(countdown);
    memoTitleRow->addWidget(countdownBar);
    auto *memoLayout = new QGridLayout(memoArea);
    memoLayout->setContentsMargins(0, 0, 0, 0);
    memoLayout->addLayout(memoTitleRow, 0, 0);
    memoLayout->addWidget(m_memo, 1, 0);
    memoLayout->addLayout(buttons, 1, 1);

    // The sender's log panel.
    m_logPanel = new QWidget(this);
    m_logPanel->setObjectName(QStringLiteral("LogPanel"));
    auto *logTitle = new QLabel(QStringLiteral("送信ログ"), m_logPanel);
    logTitle->setObjectName(QStringLiteral("Label21"));
    auto *link = new QLabel(m_logPanel);
    link->setObjectName(QStringLiteral("LinkLabel4"));
    link->setText(QStringLiteral("<a href=\"%1\">国税庁サーバー運転状況(PDF)</a>").arg(kServerStatusLink));
    link->setOpenExternalLinks(true);
    m_sendStatus->setParent(m_logPanel);
    m_sendStatus->setMinimumWidth(0);
    m_sendStatus->setMaximumWidth(QWIDGETSIZE_MAX);
    m_sendStatus->SendTimeListBox()->setToolTip(QStringLiteral("送信番号ダブルクリック→データ確認"));
    // The log keeps room for four of its lines on the smallest screen; the lower area takes three
    // fifths of the rest, and the title, the sending picture and the link share one row above the
    // log, which gives it eight lines and more on a 768-pixel screen from the default size up.
    QListWidget *logList = m_sendStatus->SendTimeListBox();
    // With a font height of 16 and a frame width of 1 this is 4 * 20 + 2 = 82 pixels; the spare 4
    // is room around each line.
    logList->setMinimumHeight(4 * (logList->fontMetrics().height() + 4) + 2 * logList->frameWidth());
    QLabel *sending = m_sendStatus->SendImage();
    sending->setParent(m_logPanel);
    auto *logTitleRow = new QHBoxLayout;
    logTitleRow->addWidget(logTitle);
    logTitleRow->addWidget(sending);
    logTitleRow->addStretch(1);
    logTitleRow->addWidget(link);
    auto *logLayout = new QVBoxLayout(m_logPanel);
    logLayout->setContentsMargins(0, 0, 0, 0);
    logLayout->addLayout(logTitleRow);
    logLayout->addWidget(m_sendStatus, 1);

    m_splitter = new QSplitter(Qt::Horizontal, this);
    m_splitter->setObjectName(QStringLiteral("Splitter2"));
    m_splitter->addWidget(memoArea);
    m_splitter->addWidget(m_logPanel);
    // A wider window gives its extra width to the memo; the log keeps its own.
    m_splitter->setStretchFactor(0, 1);
    m_splitter->setStretchFactor(1, 0);
    m_splitter->setChildrenCollapsible(false);
    // Comes from dragging the handle; setSizes in setLogPanelWidth does not raise it, so restoring
    // a width is not reported back.
    connect(
        m_splitter, &QSplitter::splitterMoved, this, [this] { emit logPanelWidthChanged(logPanelWidth()); });

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->addLayout(conditionsRow);
    layout->addWidget(m_grid, 2);
    layout->addWidget(m_splitter, 3);

    // A lambda, because a direct connection would hand over the signal's checked state, false, as
    // fromButton.
    connect(search, &QPushButton::clicked, this, [this] { RefreshBitBtnClick(true); });
    connect(reset, &QPushButton::clicked, this, &SendResultPage::RefreshResetBitBtnClick);
    connect(print, &QPushButton::clicked, this, &SendResultPage::BitBtn1Click);
    connect(csv, &QPushButton::clicked, this, &SendResultPage::BitBtn2Click);
    connect(m_grid->horizontalHeader(), &QHeaderView::sectionClicked, this,
        &SendResultPage::HeaderTableDBGrid2TitleClick);
    connect(m_grid, &QAbstractItemView::doubleClicked, this, &SendResultPage::HeaderTableDBGrid2DblClick);
    connect(m_grid, &QAbstractItemView::clicked, this, &SendResultPage::HeaderTableDBGrid2CellClick);
    connect(m_button1, &QPushButton::clicked, this, [this] {
        if (m_hooks.confirm)
            m_hooks.confirm(currentMasterSer());
    });
    connect(m_button9, &QPushButton::clicked, this, [this] {
        if (m_hooks.cancel)
            m_hooks.cancel(currentMasterSer());
    });
    connect(m_button10, &QPushButton::clicked, this, [this] {
        if (m_hooks.reuse)
            m_hooks.reuse(currentMasterSer());
    });
    connect(&m_search, &SendResultSearch::listReady, this, &SendResultPage::showList);
    connect(&m_search, &SendResultSearch::idle, this, &SendResultPage::searchFinished);
    // The focus marks, and the on-screen keyboard's Enter kept off the date pickers.
    for (const auto &[watched, mark] : { std::pair { static_cast<QWidget *>(m_first), m_firstMark },
             std::pair { static_cast<QWidget *>(m_last), m_lastMark },
             std::pair { static_cast<QWidget *>(m_errorsOnly), m_checkMark } }) {
        // The check box gets the mark only; for the date pickers the key hook is also told false
        // on entering and true on leaving.
        const bool picker = watched != m_errorsOnly;
        FocusWatch::watch(watched, [this, mark, picker](bool focused) {
            markFocus(mark, focused);
            if (picker && m_hooks.keyEnabled)
                m_hooks.keyEnabled(!focused);
        });
    }
    connect(&m_exports, &SendResultExports::csvFinished, this, &SendResultPage::csvDone);

    const QDate today = QDate::currentDate();
    setDays(today, today);
    setLogPanelWidth(350);
}

SendResultPage::~SendResultPage() = default;

void SendResultPage::setLogPanelWidth(int width)
{
    // Before the first layout the splitter has no useful width, so at least 800 is assumed: a
    // width of 350 asks for 450 and 350. The splitter spreads what is missing or left over in that
    // proportion.
    const int total = qMax(m_splitter->width(), 800);
    m_splitter->setSizes({ total - width, width });
    m_logPanel->resize(width, m_logPanel->height());
}

int SendResultPage::logPanelWidth() const
{
    return m_splitter->sizes().value(1);
}

QDateTime SendResultPage::now() const
{
    return m_hooks.now ? m_hooks.now() : QDateTime::currentDateTime();
}

void SendResultPage::setDays(const QDate &first, const QDate &last)
{
    m_first->setDate(first);
    m_last->setDate(last);
}

SendResultConditions SendResultPage::conditions() const
{
    // A snapshot: the search works on these values, and later edits count only for the next
    // request. The words go in as typed.
    SendResultConditions c;
    c.firstDay = m_first->date();
    c.lastDay = m_last->date();
    c.shopId = m_shop->text();
    c.errorsOnly = m_errorsOnly->isChecked();
    c.words = m_words->text();
    c.sortIndex = m_sort.Index;
    c.sortDesc = m_sort.SortDesc;
    return c;
}

void SendResultPage::RefreshBitBtnClick(bool fromButton)
{
    // Without a hook the page counts as active. A call that is not forced is dropped while the
    // page is inactive.
    const bool active = m_hooks.pageActive ? m_hooks.pageActive() : true;
    if (!(active || fromButton))
        return;
    // Holds for the button too: no search starts while the settings are visible.
    if (m_hooks.settingsVisible && m_hooks.settingsVisible())
        return;
    m_search.request({ m_hooks.target ? m_hooks.target() : ConnectionTarget {}, conditions(), now() });
}

void SendResultPage::showList(const SendResultList &list)
{
    // A failed search leaves the rows, the view and the memo as they were.
    if (!list.error.isEmpty()) {
        AppMessageDlg(list.error, MsgKind::Warning, MsgButton::OK);
        return;
    }
    // A negative count means there is none to report, so the notice is left alone; 0 passes false,
    // 1 or more true.
    if (list.recentErrors >= 0 && m_hooks.showErrorNotice)
        m_hooks.showErrorNotice(list.recentErrors >= 1);
    QStringList titles = SendResultQuery::columnTitles();
    // The state column is sorted through column 2, so the mark goes on that title; an index
    // without a sort column gets no mark.
    const int sorted = m_sort.Index == SendResultQuery::kStateColumn ? 2 : m_sort.Index;
    if (SendResultQuery::sortColumn(sorted))
        titles[sorted] += m_sort.mark();

    // Where the view stands now, to be put back once the new rows are in.
    const QModelIndex top = m_grid->indexAt(QPoint(1, 1));
    const QModelIndex current = m_grid->currentIndex();
    // Keys, not row numbers, because a record can stand in another row of the new list. They have
    // to be read before setRows, whose reset clears the grid's current index.
    m_view.topKey = top.isValid() ? m_model->masterSer(top.row()) : QString();
    m_view.currentKey = currentMasterSer();
    // Current row 13 with row 10 on top gives 3; a current row scrolled out above gives a negative
    // offset.
    m_view.rowOffset = top.isValid() && current.isValid() ? current.row() - top.row() : 0;
    // HeaderTableDBGrid2CellClick below clears and refills the memo, which loses its scroll
    // position and selection.
    m_memoTop = m_memo->verticalScrollBar()->value();
    m_memoStart = m_memo->textCursor().anchor();
    m_memoEnd = m_memo->textCursor().position();

    // Keeps the grid from painting the new list at its top before the old position is restored.
    m_grid->setUpdatesEnabled(false);
    m_model->setTitles(titles);
    m_model->setRows(list.rows);
    const SendResultView::Rows rows = m_view.restoreIn(m_model->rows());
    // A negative row means nothing to restore, for the top and for the current record alike.
    if (rows.top >= 0)
        m_grid->scrollTo(m_model->index(rows.top, 0), QAbstractItemView::PositionAtTop);
    // After the reset there is no current column, and its -1 is raised to 0.
    if (rows.current >= 0)
        m_grid->setCurrentIndex(m_model->index(rows.current, qMax(0, m_grid->currentIndex().column())));
    m_grid->setUpdatesEnabled(true);
    m_list = list;
    // Setting the current index does not raise clicked, so the memo and buttons are refreshed by
    // hand.
    HeaderTableDBGrid2CellClick();
    QTextCursor cursor = m_memo->textCursor();
    // The count includes the document's closing separator, so one less is the last cursor
    // position. A selection from 120 to 150 in a new text of 100 characters ends as a bare cursor
    // at 100.
    const int length = m_memo->document()->characterCount() - 1;
    cursor.setPosition(qMin(m_memoStart, length));
    cursor.setPosition(qMin(m_memoEnd, length), QTextCursor::KeepAnchor);
    m_memo->setTextCursor(cursor);
    // Refilling the memo put it at its top, so the old scroll position is set at the end.
    m_memo->verticalScrollBar()->setValue(m_memoTop);
}

// The pointer leads into the model's rows and holds only until the next setRows; null without a
// current row.
const QSqlRecord *SendResultPage::currentRow() const
{
    const QModelIndex index = m_grid->currentIndex();
    if (!index.isValid() || index.row() >= m_model->rows().size())
        return nullptr;
    return &m_model->rows().at(index.row());
}

QString SendResultPage::currentMasterSer() const
{
    const QSqlRecord *row = currentRow();
    return row ? m_model->masterSer(m_grid->currentIndex().row()) : QString();
}

// Clears the memo first, so that no answer of another record stays when there is no row, no
// permitted confirmation or a failed read.
void SendResultPage::HeaderTableDBGrid2CellClick()
{
    m_memo->clear();
    const QSqlRecord *row = currentRow();
    // The row can be null here; confirm must come back false for it, since the row is dereferenced
    // below without another test.
    const SendResultQuery::ButtonStates states
        = SendResultQuery::buttonStates(row, m_hooks.browseMode && m_hooks.browseMode());
    m_button1->setEnabled(states.confirm);
    m_button9->setEnabled(states.cancel);
    m_button10->setEnabled(states.reuse);
    if (!states.confirm || !m_hooks.viewerDatabase)
        return;
    QStringList lines;
    try {
        // Each cursor set needs one restore, and the error path does it before the message opens.
        QApplication::setOverrideCursor(Qt::WaitCursor);
        lines = SendResultQuery::viewerLines(m_hooks.viewerDatabase(), *row);
        QApplication::restoreOverrideCursor();
    } catch (const AppError &error) {
        QApplication::restoreOverrideCursor();
        AppMessageDlg(error.message(), MsgKind::Error, MsgButton::OK);
        return;
    }
    m_memo->setPlainText(lines.join(u'\n'));
    m_memo->verticalScrollBar()->setValue(0);
}

void SendResultPage::HeaderTableDBGrid2TitleClick(int column)
{
    // A click on the state column's title counts as one on column 2, the same column that showList
    // marks.
    m_sort.titleClick(column == SendResultQuery::kStateColumn ? 2 : column);
    RefreshBitBtnClick();
}

void SendResultPage::HeaderTableDBGrid2DblClick()
{
    if (!currentMasterSer().isEmpty() && m_hooks.confirm)
        m_hooks.confirm(currentMasterSer());
}

void SendResultPage::RefreshResetBitBtnClick()
{
    const QDate today = now().date();
    setDays(today, today);
    m_errorsOnly->setChecked(false);
    m_shop->clear();
    m_words->clear();
    RefreshBitBtnClick();
}

void SendResultPage::TabSheet5Show()
{
    // Forced, so that the list is read even if the pageActive hook does not say yes yet.
    RefreshBitBtnClick(true);
}

void SendResultPage::DataErrorButtonClick()
{
    AppMessageDlg(QStringLiteral("修正の必要な送信結果一覧を表示します。\r\n\r\n"
                                 "一覧でデータを選択すると「選択データ:送信結果」に\r\n"
                                 "国税庁サーバーからの修正内容等のメッセージが表示されます。"),
        MsgKind::Warning, MsgButton::OK);
    if (m_hooks.activatePage)
        m_hooks.activatePage();
    const QDate today = now().date();
    // Seven days back and today: on the 8th the list runs from the 1st to the 8th, eight days in
    // all.
    setDays(today.addDays(-7), today);
    m_errorsOnly->setChecked(true);
    m_shop->clear();
    m_words->clear();
    RefreshBitBtnClick(true);
}

void SendResultPage::BitBtn1Click()
{
    try {
        m_exports.showReport(m_model->rows(), m_first->date(), m_last->date(), window());
    } catch (const AppError &error) {
        AppMessageDlg(error.message(), MsgKind::Error, MsgButton::OK);
    }
}

void SendResultPage::BitBtn2Click()
{
    if (!m_exports.startCsv(m_model->rows(), m_first->date(), m_last->date(), window()))
        return;
    // The button and the wait cursor stay this way until csvDone, which undoes both once the
    // writing ends, failed or not. A cancelled dialog returned above and changed neither.
    m_csvButton->setEnabled(false);
    QApplication::setOverrideCursor(Qt::WaitCursor);
}

void SendResultPage::csvDone(const SendResultCsv::Outcome &outcome)
{
    QApplication::restoreOverrideCursor();
    m_csvButton->setEnabled(true);
    // The last record becomes current, row 19 in a list of 20; an empty list has none to choose.
    if (!m_model->rows().isEmpty())
        m_grid->setCurrentIndex(m_model->index(int(m_model->rows().size()) - 1, 0));
    if (!outcome.written)
        AppMessageDlg(outcome.error, MsgKind::Error, MsgButton::OK);
    else if (outcome.changedFields > 0)
        AppMessageDlg(
            QStringLiteral("CSVに書けない文字を「?」に置き換えました（%1項目）。").arg(outcome.changedFields),
            MsgKind::Warning, MsgButton::OK);
}

void SendResultPage::showBalloon(const QModelIndex &index, const QPoint &globalPos)
{
    // An empty cell hides the balloon, as an empty text does in QToolTip; otherwise it stays for
    // 1500 milliseconds at most.
    QToolTip::showText(
        globalPos, SendResultGridEvents::balloonText(index.data().toString()), m_grid->viewport(), {}, 1500);
}

void SendResultPage::moveByWheel(int steps)
{
    const int rows = int(m_model->rows().size());
    if (rows > 0 && steps != 0) {
        // No current row, -1, counts as row 0. The target is held inside the list: from row 3, -5
        // steps end at 0.
        const int from = qMax(0, m_grid->currentIndex().row());
        const int to = qBound(0, from + steps, rows - 1);
        m_grid->setCurrentIndex(m_model->index(to, qMax(0, m_grid->currentIndex().column())));
        m_grid->scrollTo(m_grid->currentIndex());
    }
    // Runs even when nothing moved, so the answer is read again at each turn.
    HeaderTableDBGrid2CellClick();
}
