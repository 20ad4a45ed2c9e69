/*
 * Lets the user find a goods row and turn it into the face of a goods button. Typing, title
 * clicks, the reload button and each showing of the window lead to Search(), which rebuilds the
 * model in the order held by ColumnSort. copyRow() takes the current row into the entry fields,
 * and AddButtonClick() gathers these into SetButtonCompo and accepts. A caller therefore calls
 * setButton() first and reads SetButtonCompo after acceptance. The database comes from m_hooks;
 * without that hook the list stays empty.
 */
#include "maintenance/TkstlSetButton2Form.h"

#include "core/KestrelDatabase.h"
#include "maintenance/GoodsButtonFields.h"
#include "shared/AppError.h"
#include "shared/AppMessageDlg.h"
#include "shared/LayoutSettings.h"
#include "shared/SqlHelpers.h"
#include "shared/TextHelpers.h"
#include "shared/Tpl2DBGrid.h"
#include "shared/WindowFrame.h"

#include <QButtonGroup>
#include <QCoreApplication>
#include <QFileInfo>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMap>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QSqlQuery>
#include <QStandardItemModel>
#include <QStyle>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <array>

namespace {

// Loading and saving share this key; under another one the placement saved so far would not be
// found.
const QString kPlacement = QStringLiteral("kstlSetButton2ListForm");

struct ColumnSpec {
    const char *title;
    int width; // 0: hidden
};
// The position is the model column. Search() appends its values in this order and copyRow() reads
// them by the same positions, so a change here must be made in those places and in kSortColumns
// too. The two hidden columns keep the codes that copyRow() needs.
constexpr std::array<ColumnSpec, 8> kColumns { { { "JANコード", 130 }, { "品番", 120 }, { "品名", 200 },
    { "売価", 100 }, { "物品区分", 0 }, { "物品区分名称", 125 }, { "税名称", 100 }, { "税コード", 0 } } };
// The ORDER BY column of each grid column: the two names sort by their codes.
constexpr std::array<const char *, 8> kSortColumns { "JAN_CODE", "GOODS_CODE", "GOODS_NAME", "PRICE2",
    "TAXFREE_GOODS_TYPE", "TAXFREE_GOODS_TYPE", "TAX_1", "TAX_1" };

// Makes a "contains" pattern in which the user's own wildcards count as plain characters: 50%_a
// becomes %50\%\_a%. The backslash must be replaced first, or the ones added for % and _ would be
// doubled. It relies on the ESCAPE clause in the statement of Search().
QString likePattern(const QString &text)
{
    QString escaped = text;
    escaped.replace(QLatin1Char('\\'), QStringLiteral("\\\\"))
        .replace(QLatin1Char('%'), QStringLiteral("\\%"))
        .replace(QLatin1Char('_'), QStringLiteral("\\_"));
    return QLatin1Char('%') + escaped + QLatin1Char('%');
}

// A code table as integer key and name; a key that is not a number is left out.
QMap<int, QString> readNames(QSqlDatabase db, const QString &statement)
{
    return RunInTransaction(db, [&] {
        QMap<int, QString> names;
        QSqlQuery query(db);
        query.setForwardOnly(true);
        SqlExec(query, statement);
        while (query.next()) {
            bool ok = false;
            // Comparing as numbers makes "01" and "1" the same key; when two rows give the same
            // key, the later one wins.
            const int key = TrimCharPadding(query.value(0).toString()).toInt(&ok);
            if (ok)
                names.insert(key, TrimCharPadding(query.value(1).toString()));
        }
        return names;
    });
}

// An unknown or non-numeric code gives an empty name, so the goods row is still listed.
QString lookUp(const QMap<int, QString> &names, const QString &code)
{
    bool ok = false;
    const int key = code.toInt(&ok);
    return ok ? names.value(key) : QString();
}

} // namespace

TkstlSetButton2Form::TkstlSetButton2Form(QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("TkstlSetButton2Form"));
    setWindowTitle(QStringLiteral("Kestrel ボタンへ商品登録"));
    UseDialogFrame(*this);
    setMinimumSize(750, 400);
    resize(900, 560);
    // The list starts sorted by its first column, the JAN code.
    ColumnSort.Index = 0;

    auto *layout = new QVBoxLayout(this);
    auto *searchRow = new QHBoxLayout;
    auto *searchLabel = new QLabel(QStringLiteral("検索"), this);
    searchLabel->setObjectName(QStringLiteral("Label3"));
    searchRow->addWidget(searchLabel);
    m_search = new QLineEdit(this);
    m_search->setObjectName(QStringLiteral("Edit1"));
    m_search->setPlaceholderText(QStringLiteral("JANコード, 品番, 品名"));
    searchRow->addWidget(m_search, 1);
    auto *reload = new QToolButton(this);
    m_reload = reload;
    reload->setObjectName(QStringLiteral("BitBtn1"));
    reload->setToolTip(QStringLiteral("再読込"));
    connect(reload, &QToolButton::clicked, this, &TkstlSetButton2Form::BitBtn1Click);
    searchRow->addWidget(reload);
    layout->addLayout(searchRow);

    pl2DBGrid1 = new Tpl2DBGrid(this);
    pl2DBGrid1->setObjectName(QStringLiteral("DBGrid1"));
    m_model = new QStandardItemModel(0, int(kColumns.size()), this);
    pl2DBGrid1->setModel(m_model);
    pl2DBGrid1->setSelectionBehavior(QAbstractItemView::SelectRows);
    pl2DBGrid1->setSelectionMode(QAbstractItemView::SingleSelection);
    pl2DBGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    pl2DBGrid1->setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
    pl2DBGrid1->verticalHeader()->hide();
    pl2DBGrid1->horizontalHeader()->setSectionsClickable(true);
    for (int i = 0; i < int(kColumns.size()); ++i) {
        m_model->setHeaderData(i, Qt::Horizontal, QString::fromUtf8(kColumns[i].title));
        if (kColumns[i].width == 0)
            pl2DBGrid1->setColumnHidden(i, true);
        else
            pl2DBGrid1->setColumnWidth(i, kColumns[i].width);
    }
    connect(
        pl2DBGrid1->horizontalHeader(), &QHeaderView::sectionClicked, this, &TkstlSetButton2Form::titleClick);
    // copyRow() takes no index: the double click has already made its row the current one.
    connect(pl2DBGrid1, &QAbstractItemView::doubleClicked, this, &TkstlSetButton2Form::copyRow);
    // Wheel events arrive at the viewport, not at the grid itself, so the filter has to sit there.
    pl2DBGrid1->viewport()->installEventFilter(this);
    layout->addWidget(pl2DBGrid1, 1);

    auto *copy = new QPushButton(QStringLiteral("△商品テーブルから呼び出し"), this);
    copy->setObjectName(QStringLiteral("Button1"));
    // Push buttons in a dialog are auto-default; without this, Enter in a text field could press
    // one of them.
    copy->setAutoDefault(false);
    connect(copy, &QPushButton::clicked, this, &TkstlSetButton2Form::Button1Click);
    layout->addWidget(copy, 0, Qt::AlignLeft);

    auto *lower = new QHBoxLayout;
    auto *fields = new QFormLayout;
    auto *limit = new QLabel(QStringLiteral("項目名は計20文字まで"), this);
    limit->setObjectName(QStringLiteral("Label1"));
    fields->addRow(limit);
    m_name1 = new QLineEdit(this);
    m_name1->setObjectName(QStringLiteral("Name1LEdit"));
    m_name2 = new QLineEdit(this);
    m_name2->setObjectName(QStringLiteral("Name2LEdit"));
    m_jan = new QLineEdit(this);
    m_jan->setObjectName(QStringLiteral("JanLEdit"));
    // The code can only come from a goods row or from setButton(), never from typing.
    m_jan->setEnabled(false);
    fields->addRow(QStringLiteral("項目名1行目"), m_name1);
    fields->addRow(QStringLiteral("項目名2行目"), m_name2);
    fields->addRow(QStringLiteral("JANコード"), m_jan);
    BindCaptionLineFields(m_name1, m_name2);
    lower->addLayout(fields, 1);
    auto *groups = new QVBoxLayout;
    m_goodsType = AddRadioGroup(this, "GoodsTypeRadioGroup", QStringLiteral("物品区分"),
        { QStringLiteral("一般物品"), QStringLiteral("消耗品") }, groups);
    m_taxType = AddRadioGroup(this, "Tax_RadioGroup", QStringLiteral("軽減税率"),
        { QStringLiteral("標準"), QStringLiteral("軽減") }, groups);
    // The goods type gets no such preset: until a row or a button sets it, neither choice is
    // checked.
    m_taxType->button(0)->setChecked(true);
    // Filled only from a goods row or from the button.
    for (QButtonGroup *group : { m_goodsType, m_taxType })
        group->button(0)->parentWidget()->setEnabled(false);
    lower->addLayout(groups);
    auto *buttons = new QVBoxLayout;
    auto *add = new QPushButton(QStringLiteral("ボタンへ登録"), this);
    add->setObjectName(QStringLiteral("AddButton"));
    add->setAutoDefault(false);
    connect(add, &QPushButton::clicked, this, &TkstlSetButton2Form::AddButtonClick);
    auto *editor = new QPushButton(QStringLiteral("商品テーブル編集"), this);
    editor->setObjectName(QStringLiteral("Button2"));
    editor->setAutoDefault(false);
    connect(editor, &QPushButton::clicked, this, &TkstlSetButton2Form::Button2Click);
    buttons->addWidget(add);
    buttons->addWidget(editor);
    buttons->addStretch(1);
    lower->addLayout(buttons);
    layout->addLayout(lower);

    // Each changed text runs one search once typing pauses.
    m_searchPause = new QTimer(this);
    m_searchPause->setSingleShot(true);
    m_searchPause->setInterval(300);
    connect(m_searchPause, &QTimer::timeout, this, &TkstlSetButton2Form::searchIfChanged);
    // start() restarts a running timer, so the 300 ms count from the last change and not from the
    // first.
    connect(m_search, &QLineEdit::textChanged, m_searchPause, qOverload<>(&QTimer::start));
}

TkstlSetButton2Form::~TkstlSetButton2Form() = default;

void TkstlSetButton2Form::setSearchPause(int milliseconds)
{
    m_searchPause->setInterval(milliseconds);
}

// Keeps the whole face, not just what the fields show: AddButtonClick() overwrites four members,
// and the others go back to the caller as they came.
void TkstlSetButton2Form::setButton(const GoodsButtonFace &button)
{
    SetButtonCompo = button;
    const auto [line1, line2] = GoodsButtonPages::splitCaption(button.caption);
    SetCaptionLineFields(m_name1, m_name2, line1, line2);
    m_jan->setText(button.code);
    // An unset type leaves the choice as it was.
    if (button.goodsType != TkstlGoodsType::gtNone)
        m_goodsType->button(button.goodsType == TkstlGoodsType::gtConsum ? 1 : 0)->setChecked(true);
    if (button.reducedType != TkstlReducedType::rtNone)
        m_taxType->button(button.reducedType == TkstlReducedType::rtReduced ? 1 : 0)->setChecked(true);
}

void TkstlSetButton2Form::searchIfChanged()
{
    // SearchText is the text of the last search started from here. A letter typed and deleted
    // again within the pause thus costs no query. Reloading and title clicks call Search()
    // directly, as they need a new list for the same text.
    if (m_search->text() == SearchText)
        return;
    SearchText = m_search->text();
    Search();
}

// Rebuilds the list from scratch with the text now in the search field. Database errors end here
// in a message, so the callers, some of them event handlers, need no handling of their own.
void TkstlSetButton2Form::Search()
{
    // Spares painting the half-built list; both the normal end and the error path must turn
    // updates on again.
    setUpdatesEnabled(false);
    // Plain titles first, which removes the sort mark of the previous search.
    for (int i = 0; i < int(kColumns.size()); ++i)
        m_model->setHeaderData(i, Qt::Horizontal, QString::fromUtf8(kColumns[i].title));
    m_model->removeRows(0, m_model->rowCount());
    try {
        if (m_hooks.database) {
            KestrelDatabase &database = m_hooks.database();
            QSqlDatabase goods = database.database(KestrelDatabase::Connection::Goods);
            // The goods types come over the local connection and the goods over another, so no
            // join is possible and the names are looked up in these maps. Both are read before the
            // list's transaction begins, since readNames() runs one of its own on the connection
            // it is given.
            const QMap<int, QString> goodsTypes
                = readNames(database.database(KestrelDatabase::Connection::Local1),
                    QStringLiteral("SELECT GOODSTYPE_CODE, GOODSTYPE_NAME FROM GOODSTYPE_TABLE"));
            const QMap<int, QString> taxes
                = readNames(goods, QStringLiteral("SELECT CODE, TAX_NAME FROM TAX_TABLE"));
            // A column name cannot be a bound value, so it is put into the statement as text. It
            // comes from the fixed array, and the bound keeps the index inside that array.
            const int sortIndex = qBound(0, ColumnSort.Index, int(kSortColumns.size()) - 1);
            const QString text = m_search->text();
            QString statement = QStringLiteral("SELECT JAN_CODE, GOODS_CODE, GOODS_NAME, PRICE2, "
                                               "TAXFREE_GOODS_TYPE, TAX_1 FROM GOODS_TABLE");
            // Without a search text the whole table is listed.
            if (!text.isEmpty())
                statement
                    += QStringLiteral(" WHERE JAN_CODE LIKE ? ESCAPE '\\' OR GOODS_CODE LIKE ? ESCAPE '\\'"
                                      " OR GOODS_NAME LIKE ? ESCAPE '\\' OR GOODS_NAME LIKE ? ESCAPE '\\'");
            statement += QStringLiteral(" ORDER BY %1 %2")
                             .arg(QString::fromLatin1(kSortColumns[sortIndex]), ColumnSort.direction());
            RunInTransaction(goods, [&] {
                QSqlQuery query(goods);
                query.setForwardOnly(true);
                SqlPrepare(query, statement);
                if (!text.isEmpty()) {
                    // The binding order must match the four placeholders: the half-width pattern
                    // for JAN code, goods code and name, then the full-width one for the name
                    // again. A name is thus found in either width, whichever way the text was
                    // typed.
                    const QString half = likePattern(ToHalfWidth(text));
                    for (int i = 0; i < 3; ++i)
                        query.addBindValue(half);
                    query.addBindValue(likePattern(ToFullWidth(text)));
                }
                SqlExec(query);
                while (query.next()) {
                    const QString goodsType = TrimCharPadding(query.value(4).toString());
                    const QString tax = TrimCharPadding(query.value(5).toString());
                    QList<QStandardItem *> row;
                    // Six selected values become eight cells: the two looked-up names are added,
                    // and the tax name comes before its code as in kColumns. A NULL price stays
                    // blank, so it differs from a price of 0.
                    for (const QString &value : { TrimCharPadding(query.value(0).toString()),
                             query.value(1).toString(), query.value(2).toString(),
                             query.value(3).isNull() ? QString()
                                                     : QString::number(query.value(3).toLongLong()),
                             goodsType, lookUp(goodsTypes, goodsType), lookUp(taxes, tax), tax })
                        row.append(new QStandardItem(value));
                    row[Price2]->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
                    // The model takes ownership of the items.
                    m_model->appendRow(row);
                }
            });
        }
        // Done last, so after a failed search no column claims to be sorted.
        const int sorted = qBound(0, ColumnSort.Index, int(kColumns.size()) - 1);
        m_model->setHeaderData(
            sorted, Qt::Horizontal, QString::fromUtf8(kColumns[sorted].title) + ColumnSort.mark());
    } catch (const AppError &error) {
        // Before the message, so that the window can repaint while the message box is open.
        setUpdatesEnabled(true);
        AppMessageDlg(error.message(), MsgKind::Error, MsgButton::OK);
    }
    setUpdatesEnabled(true);
    pl2DBGrid1->SetHideScrollBars(false);
}

void TkstlSetButton2Form::titleClick(int column)
{
    // Must come first, as Search() reads the column and the direction from ColumnSort.
    ColumnSort.titleClick(column);
    Search();
}

void TkstlSetButton2Form::BitBtn1Click()
{
    // The list's own connection and the local one are probed; a failure shows in the search.
    m_model->removeRows(0, m_model->rowCount());
    if (m_hooks.database) {
        KestrelDatabase &database = m_hooks.database();
        database.reconnect(KestrelDatabase::Connection::Goods);
        database.reconnect(KestrelDatabase::Connection::Local1);
    }
    // Reloading also goes back to the initial order, while the search text stays and still
    // filters.
    ColumnSort.Index = 0;
    ColumnSort.SortDesc = false;
    Search();
}

void TkstlSetButton2Form::Button1Click()
{
    copyRow();
}

// Copies the current row into the entry fields. Both codes are checked before the first field is
// written, so a row with an unusable code leaves the earlier entries untouched.
void TkstlSetButton2Form::copyRow()
{
    const QModelIndex current = pl2DBGrid1->currentIndex();
    if (!current.isValid() || m_model->rowCount() == 0)
        return;
    const int row = current.row();
    const auto value = [&](Column column) { return m_model->item(row, column)->text(); };
    try {
        bool ok = false;
        // The goods types 1 and 2 belong to the buttons 0 and 1: "2" gives 1, the consumables. An
        // empty or other text fails toInt() and is refused, as are 0 and 3.
        const int goodsItem = value(GoodsType).toInt(&ok) - 1;
        if (!ok || goodsItem < 0 || goodsItem > 1)
            throw AppError(QStringLiteral("物品区分「%1」は選べません").arg(value(GoodsType)));
        // The tax code is the button's id as it stands, with no shift: 0 is the standard rate, 1
        // the reduced one.
        const int taxItem = value(TaxCode).toInt(&ok);
        if (!ok || taxItem < 0 || taxItem > 1)
            throw AppError(QStringLiteral("税コード「%1」は選べません").arg(value(TaxCode)));
        m_jan->setText(value(JanCode));
        SetCaptionLineFields(m_name1, m_name2, value(GoodsCode), value(GoodsName));
        m_goodsType->button(goodsItem)->setChecked(true);
        m_taxType->button(taxItem)->setChecked(true);
    } catch (const AppError &error) {
        AppMessageDlg(
            QStringLiteral("呼び出しエラー：") + error.message(), MsgKind::Information, MsgButton::OK);
    }
}

// Nothing is written to SetButtonCompo until this point, so a cancelled dialog leaves the face
// that setButton() stored.
void TkstlSetButton2Form::AddButtonClick()
{
    SetButtonCompo.caption = GoodsButtonPages::joinCaption(m_name1->text(), m_name2->text());
    SetButtonCompo.goodsType
        = m_goodsType->checkedId() == 1 ? TkstlGoodsType::gtConsum : TkstlGoodsType::gtGeneral;
    SetButtonCompo.reducedType
        = m_taxType->checkedId() == 1 ? TkstlReducedType::rtReduced : TkstlReducedType::rtNotReduced;
    SetButtonCompo.code = m_jan->text();
    accept();
}

void TkstlSetButton2Form::Button2Click()
{
    // The hook can name another folder; the default is the one this program runs from.
    const QString folder
        = m_hooks.programFolder ? m_hooks.programFolder() : QCoreApplication::applicationDirPath();
    const QString program = folder + QStringLiteral("/pantrix");
    // A missing program shows nothing; the editor runs on its own.
    if (QFileInfo(program).isExecutable())
        QProcess::startDetached(program, {});
}

void TkstlSetButton2Form::showEvent(QShowEvent *event)
{
    if (!m_placementRestored) {
        // Set before the attempt, so a failed load is not tried again at the next showing and a
        // later showing does not move the window.
        m_placementRestored = true;
        // The style's icon is looked up in the desktop's icon theme: at the first show, not at start.
        m_reload->setIcon(style()->standardIcon(QStyle::SP_BrowserReload));
        try {
            LoadFormPlacement(*this, kPlacement, false);
        } catch (const AppError &) {
            // an unreadable layout file leaves the window as it is
        }
    }
    QDialog::showEvent(event);
    // Each showing queries anew, so goods edited while the window was hidden appear.
    Search();
}

// Saves the placement whenever the window is hidden. The error must be caught here, because Qt
// does not support exceptions that leave an event handler.
void TkstlSetButton2Form::hideEvent(QHideEvent *event)
{
    try {
        SaveFormPlacement(*this, kPlacement, -1);
    } catch (const AppError &) {
        // the placement is a convenience; a failed write loses only it
    }
    QDialog::hideEvent(event);
}

bool TkstlSetButton2Form::eventFilter(QObject *watched, QEvent *event)
{
    // One line per wheel notch over the grid, instead of Qt's three.
    if (watched == pl2DBGrid1->viewport() && event->type() == QEvent::Wheel) {
        // Only the direction counts: an event moves one row however large its delta is. A purely
        // horizontal one has a delta of 0 and moves nothing.
        const int delta = static_cast<QWheelEvent *>(event)->angleDelta().y();
        if (delta != 0)
            pl2DBGrid1->verticalScrollBar()->triggerAction(
                delta > 0 ? QAbstractSlider::SliderSingleStepSub : QAbstractSlider::SliderSingleStepAdd);
        // Reports the event as handled, or the grid would scroll by its own step as well.
        return true;
    }
    return QDialog::eventFilter(watched, event);
}
