/*
 * Builds the goods window's controls and connects them to the handlers. The constructor calls
 * buildWindow, which creates the entry fields, the liquor panel and the list, then sets the tab
 * order, installs the key filter, connects the signals and clears the fields, in that order
 * because each step uses controls made before it. The helpers for the entry grid share one running
 * row number, passed by reference. The tab order is more than convenience: the key handling and
 * the calculation buttons move the focus by counting steps along it.
 */
#include "goods_editor/TPtrxMainForm.h"

#include "goods_editor/GoodsListModel.h"
#include "goods_editor/PantrixDatabase.h"
#include "shared/AppIcons.h"
#include "shared/TNumberEdit.h"
#include "shared/TplDBGrid.h"

#include <QComboBox>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

// The main window's parts and the wiring of its controls.

namespace {

constexpr int kPriceLimit = 2147483647; // PRICE1 and PRICE2 are 32-bit columns

// A maxLength of 0 leaves Qt's own limit in place, as for the search box. The parent owns the
// field.
QLineEdit *namedEdit(const char *name, int maxLength, QWidget *parent)
{
    auto *edit = new QLineEdit(parent);
    edit->setObjectName(QString::fromLatin1(name));
    if (maxLength > 0)
        edit->setMaxLength(maxLength);
    return edit;
}

// Digits only, with the input method closed.
void digitsOnly(QLineEdit *edit)
{
    // The pattern has to match the whole text, and its star lets an empty field pass. That matters
    // because QLineEdit reports the end of editing only for acceptable text. The validator holds
    // back typing and pasting but not setText, so a stored code with other characters can still be
    // shown.
    edit->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), edit));
    edit->setAttribute(Qt::WA_InputMethodEnabled, false);
    edit->setInputMethodHints(Qt::ImhDigitsOnly | Qt::ImhPreferLatin);
}

void imeClosed(QLineEdit *edit)
{
    // Unlike digitsOnly this sets no validator, so letters can be typed; the hint merely asks for
    // Latin input.
    edit->setAttribute(Qt::WA_InputMethodEnabled, false);
    edit->setInputMethodHints(Qt::ImhPreferLatin);
}

QPushButton *namedButton(const char *name, const QString &text, QWidget *parent)
{
    auto *button = new QPushButton(text, parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setAutoDefault(false);
    return button;
}

QPushButton *pickerButton(const char *name, QWidget *parent)
{
    auto *button = namedButton(name, QStringLiteral("..."), parent);
    button->setFixedWidth(32);
    return button;
}

// The range also decides about the minus sign: a minimum of -1 admits it, a minimum of 0 does not.
// The limits are set before limiting is switched on and before the first value, and the starting 0
// lies within each range used here.
TNumberEdit *numberEdit(const char *name, long double min, long double max, QWidget *parent)
{
    auto *edit = new TNumberEdit(parent);
    edit->setObjectName(QString::fromLatin1(name));
    edit->setComma(true);
    edit->setFigure(0);
    edit->setValidMinus(min < 0);
    edit->setMin(min);
    edit->setMax(max);
    edit->setLimit(true);
    edit->setZeroVisible(false);
    edit->setValue(0);
    return edit;
}

QComboBox *namedCombo(const char *name, QWidget *parent)
{
    auto *combo = new QComboBox(parent);
    combo->setObjectName(QString::fromLatin1(name));
    return combo;
}

QLabel *caption(const QString &text, QWidget *buddy, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setBuddy(buddy);
    return label;
}

} // namespace

void TPtrxMainForm::buildWindow()
{
    auto *central = new QWidget(this);
    auto *layout = new QVBoxLayout(central);
    layout->setContentsMargins(8, 6, 8, 6);
    layout->setSpacing(4);

    // The entry area must exist before its two halves are built, since both take it as their
    // parent.
    m_entryArea = new QWidget(central);
    m_entryArea->setObjectName(QStringLiteral("GoodsEntryArea"));
    auto *entry = new QHBoxLayout(m_entryArea);
    entry->setContentsMargins(0, 0, 0, 0);
    // The two halves share the width by their stretch alone, so the fields keep room at 774 pixels.
    QWidget *left = buildEntryFields();
    QWidget *panel = buildLiquorPanel();
    for (QWidget *half : { left, panel })
        half->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    // The stretch divides the width 3 to 2: of 750 pixels to share, the fields get 450 and the
    // liquor panel 300.
    entry->addWidget(left, 3);
    entry->addWidget(panel, 2);
    layout->addWidget(m_entryArea);
    // The list goes in below the entry area with the layout's one stretch factor, so extra window
    // height goes to the rows.
    buildGoodsList(central, layout);
    setCentralWidget(central);

    // Possible only now that both halves and the list exist, because the order runs through all of
    // them.
    setTabOrder();
    // Controls in this list have their keys seen by eventFilter first. The unit combo appears
    // twice because it is editable: what is typed goes to its inner line edit, which needs a
    // filter of its own. The explicit list type is needed since the pointers are of different
    // classes.
    for (QWidget *w :
        std::initializer_list<QWidget *> { m_jan, m_goodsCode, m_goodsName, m_makerName, m_suppCode,
            m_catCode, m_colorCode, m_price1, m_price2, m_taxCombo, m_goodsTypeCombo, m_lqIndividualCombo,
            m_unitCombo, m_unitCombo->lineEdit(), m_lqCode, m_lqAlcohol, m_lqTaxRate, m_lqCapacity })
        watch(w);
    // Connected after building, so that filling the unit list and setting first values do not run
    // handlers on a half-built window.
    connectActions();
    // Gives the window the same starting state as the clear button. The database lists are still
    // empty at this point, so their combos stand at -1, while the unit combo stands at its first
    // unit.
    ClearButtonClick();
}

QWidget *TPtrxMainForm::buildEntryFields()
{
    auto *left = new QWidget(m_entryArea);
    auto *grid = new QGridLayout(left);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setHorizontalSpacing(6);
    grid->setVerticalSpacing(3);
    // Each helper takes the next free row and moves the number on: the button line gets row 0, the
    // text fields 1 to 4, the code fields 5 to 7, prices and lists 8 to 10 and the lower buttons
    // 11. A row added in one helper shifts those after it.
    int row = 0;
    addTopRow(grid, row);
    addTextRows(grid, row);
    addCodeRows(grid, row);
    addPriceAndListRows(grid, row);
    addEntryButtons(grid, row);
    // Captions sit in columns 0 and 2 and keep their natural width; the fields in columns 1 and 3
    // share what is left equally.
    grid->setColumnStretch(1, 1);
    grid->setColumnStretch(3, 1);
    return left;
}

void TPtrxMainForm::addTopRow(QGridLayout *grid, int &row)
{
    // The grid was created on its widget, so the parent can be asked from it. Without that, the
    // controls made here would start with no parent.
    QWidget *left = grid->parentWidget();
    auto *top = new QHBoxLayout;
    m_inStoreButton = namedButton("Button1", QStringLiteral("インストアコード生成"), left);
    m_csvButton = namedButton("Button3", QStringLiteral("CSVファイルから登録..."), left);
    m_gearButton = new QToolButton(left);
    m_gearButton->setObjectName(QStringLiteral("SpeedButton1"));
    m_gearButton->setIcon(GearIcon());
    m_gearButton->setIconSize(QSize(20, 20));
    m_gearButton->setToolTip(QStringLiteral("設定"));
    top->addWidget(m_inStoreButton);
    top->addWidget(m_csvButton);
    top->addStretch();
    auto *serCaption = new QLabel(QStringLiteral("Ser:"), left);
    // The starting text is the one AddButtonClick compares with to tell a new row from a called-up
    // one, so it is a state as well as a caption.
    m_serLabel = new QLabel(QStringLiteral("New"), left);
    m_serLabel->setObjectName(QStringLiteral("SerLabel"));
    m_serLabel->setMinimumWidth(60);
    top->addWidget(serCaption);
    top->addWidget(m_serLabel);
    top->addWidget(m_gearButton);
    grid->addLayout(top, row++, 0, 1, 4);
}

void TPtrxMainForm::addTextRows(QGridLayout *grid, int &row)
{
    QWidget *left = grid->parentWidget();
    // Thirteen characters at most, digits only. The check digit is not tested here but on each
    // change, in JanCodeLEditChange.
    m_jan = namedEdit("JanCodeLEdit", 13, left);
    digitsOnly(m_jan);
    m_dupButton = namedButton("Button4", QStringLiteral("重複確認"), left);
    m_janLabel = new QLabel(left);
    m_janLabel->setObjectName(QStringLiteral("JanLabel"));
    m_janLabel->setMinimumWidth(48);
    auto *janRow = new QHBoxLayout;
    janRow->addWidget(m_jan, 1);
    janRow->addWidget(m_dupButton);
    janRow->addWidget(m_janLabel);
    // The caption is placed with the row unchanged, and the field's call then moves it on. The two
    // calls must keep this order, or caption and field end up in different rows.
    grid->addWidget(caption(QStringLiteral("Janコード※"), m_jan, left), row, 0);
    grid->addLayout(janRow, row++, 1, 1, 3);

    m_goodsCode = namedEdit("GoodsCodeLEdit", 50, left);
    m_goodsName = namedEdit("GoodsNameLEdit", 50, left);
    m_makerName = namedEdit("MakerNameLEdit", 50, left);
    grid->addWidget(caption(QStringLiteral("品番"), m_goodsCode, left), row, 0);
    grid->addWidget(m_goodsCode, row++, 1, 1, 3);
    grid->addWidget(caption(QStringLiteral("品名※"), m_goodsName, left), row, 0);
    grid->addWidget(m_goodsName, row++, 1, 1, 3);
    grid->addWidget(caption(QStringLiteral("メーカー名"), m_makerName, left), row, 0);
    grid->addWidget(m_makerName, row++, 1, 1, 3);
}

// Builds three alike lines of code, picker button and name. They end up disabled, and a disabled
// control takes neither focus nor keys, so Tab and Enter pass from the maker name straight to the
// first price.
void TPtrxMainForm::addCodeRows(QGridLayout *grid, int &row)
{
    QWidget *left = grid->parentWidget();
    // Captures the row number by reference, so that each call goes one row further down and the
    // caller's count follows. The code field has a fixed width and the name takes the rest of the
    // line.
    const auto codeRow = [&](const QString &text, QLineEdit *code, QPushButton *button, QLineEdit *name) {
        auto *line = new QHBoxLayout;
        code->setFixedWidth(80);
        line->addWidget(code);
        line->addWidget(button);
        line->addWidget(name, 1);
        grid->addWidget(caption(text, code, left), row, 0);
        grid->addLayout(line, row++, 1, 1, 3);
    };
    // The code lengths are 5 characters for the supplier and 2 each for category and colour; the
    // names allow 50 and 20.
    m_suppCode = namedEdit("SuppCodeLEdit", 5, left);
    digitsOnly(m_suppCode);
    m_suppButton = pickerButton("Button2", left);
    m_suppName = namedEdit("SuppNameEdit", 50, left);
    codeRow(QStringLiteral("取引先コード"), m_suppCode, m_suppButton, m_suppName);
    m_catCode = namedEdit("SecCatCodeLEdit", 2, left);
    digitsOnly(m_catCode);
    m_catButton = pickerButton("SecCatButton", left);
    m_catName = namedEdit("SecCatNameEdit", 20, left);
    codeRow(QStringLiteral("カテゴリコード"), m_catCode, m_catButton, m_catName);
    m_colorCode = namedEdit("SecColorCodeLEdit", 2, left);
    digitsOnly(m_colorCode);
    m_colorButton = pickerButton("SecColorButton", left);
    m_colorName = namedEdit("SecColorNameEdit", 20, left);
    codeRow(QStringLiteral("柄・色コード"), m_colorCode, m_colorButton, m_colorName);
    // Shown and saved back as called up; a new row saves them empty.
    for (QWidget *w : std::initializer_list<QWidget *> { m_suppCode, m_suppButton, m_suppName, m_catCode,
             m_catButton, m_catName, m_colorCode, m_colorButton, m_colorName })
        w->setEnabled(false);
}

void TPtrxMainForm::addPriceAndListRows(QGridLayout *grid, int &row)
{
    QWidget *left = grid->parentWidget();
    // Both prices run from 0 to the column's highest value, so a number too large for the table is
    // stopped at the field.
    m_price1 = numberEdit("Price1NEdit", 0, kPriceLimit, left);
    m_price2 = numberEdit("Price2NEdit", 0, kPriceLimit, left);
    grid->addWidget(caption(QStringLiteral("原価(税抜）"), m_price1, left), row, 0);
    grid->addWidget(m_price1, row, 1);
    grid->addWidget(caption(QStringLiteral("売価（税抜）※"), m_price2, left), row, 2);
    grid->addWidget(m_price2, row++, 3);

    // The first three combos are left empty here; readTaxList and readLocalLists fill them from
    // the databases. Their entry positions are what is stored, so entries must not be added by
    // hand.
    m_taxCombo = namedCombo("TaxPerComboBox", left);
    m_goodsTypeCombo = namedCombo("GoodsTypeComboBox", left);
    m_lqIndividualCombo = namedCombo("Taxfree_lqIndividualComboBox", left);
    m_unitCombo = namedCombo("UnitComboBox", left);
    // Making the combo editable creates its line edit, so this has to precede the length limit and
    // the key filter set in buildWindow.
    m_unitCombo->setEditable(true);
    m_unitCombo->lineEdit()->setMaxLength(5);
    m_unitCombo->addItems({ QStringLiteral("個"), QStringLiteral("本"), QStringLiteral("通"),
        QStringLiteral("箱"), QStringLiteral("kg"), QStringLiteral("g") });
    // A unit that was typed and is not among the six is used as text for the row but not added to
    // the list.
    m_unitCombo->setInsertPolicy(QComboBox::NoInsert);
    grid->addWidget(caption(QStringLiteral("税率※"), m_taxCombo, left), row, 0);
    grid->addWidget(m_taxCombo, row, 1);
    grid->addWidget(caption(QStringLiteral("免税対象物品※"), m_goodsTypeCombo, left), row, 2);
    grid->addWidget(m_goodsTypeCombo, row++, 3);
    // Collected for resizeEvent, which breaks these long captions onto a second line in a narrow
    // window.
    m_wrappingCaptions << caption(QStringLiteral("酒税適用有無（物品）※"), m_lqIndividualCombo, left);
    grid->addWidget(m_wrappingCaptions.last(), row, 0);
    grid->addWidget(m_lqIndividualCombo, row, 1);
    grid->addWidget(caption(QStringLiteral("単位"), m_unitCombo, left), row, 2);
    grid->addWidget(m_unitCombo, row++, 3);
}

void TPtrxMainForm::addEntryButtons(QGridLayout *grid, int &row)
{
    QWidget *left = grid->parentWidget();
    auto *buttons = new QHBoxLayout;
    m_clearButton = namedButton("ClearButton", QStringLiteral("項目クリア"), left);
    m_callUpButton = namedButton("Button5", QStringLiteral("△呼び出し"), left);
    m_addButton = namedButton("AddButton", QStringLiteral("▽登録"), left);
    m_deleteButton = namedButton("Button6", QStringLiteral("削除"), left);
    buttons->addWidget(m_clearButton);
    buttons->addStretch();
    buttons->addWidget(m_callUpButton);
    buttons->addWidget(m_addButton);
    // A fixed gap sets the delete button apart from the register button, beyond the usual spacing.
    // It becomes usable once a row has been called up.
    buttons->addSpacing(16);
    buttons->addWidget(m_deleteButton);
    grid->addLayout(buttons, row++, 0, 1, 4);
}

void TPtrxMainForm::buildGoodsList(QWidget *central, QVBoxLayout *layout)
{
    auto *searchRow = new QHBoxLayout;
    m_search = namedEdit("Edit1", 0, central);
    m_refreshButton = namedButton("RefreshBitBtn", QStringLiteral("更新"), central);
    // Hidden but still connected to its handler. It keeps its place in the tab order, where a
    // hidden control is passed over.
    m_refreshButton->hide();
    searchRow->addWidget(caption(QStringLiteral("検索"), m_search, central));
    searchRow->addWidget(m_search, 1);
    searchRow->addWidget(m_refreshButton);
    layout->addLayout(searchRow);

    m_grid = new TplDBGrid(central);
    m_grid->setObjectName(QStringLiteral("plDBGrid1"));
    m_grid->SetHideScrollBars(false);
    // A drag of the thumb acts when it is released, as in the class library's grid.
    m_grid->setThumbTracking(false);
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grid->setSelectionMode(QAbstractItemView::SingleSelection);
    m_grid->setSelectionBehavior(QAbstractItemView::SelectItems);
    // Scrolling goes by whole rows, so the scroll bar counts rows and not pixels.
    m_grid->setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
    m_grid->verticalHeader()->setDefaultSectionSize(22);
    m_grid->verticalHeader()->hide();
    m_grid->horizontalHeader()->setSectionsClickable(true);
    m_list = new GoodsListModel(PantrixDatabase::kGoodsList, this);
    // Setting the model comes before the column work below, because the header has no columns to
    // hide or size until then. It also creates the selection model that connectActions connects
    // to.
    m_grid->setModel(m_list);
    for (int column = 0; column < GoodsListModel::ColumnCount; ++column)
        m_grid->setColumnHidden(column, !GoodsListModel::isShown(column));
    // Widths here are the defaults. They are given by column number, so moving a column in the
    // model means changing these numbers as well.
    m_grid->setColumnWidth(GoodsListModel::JanColumn, 120);
    m_grid->setColumnWidth(3, 220); // goods name
    for (int column = 12; column < GoodsListModel::FirstHiddenColumn; ++column)
        m_grid->setColumnWidth(column, 150);
    layout->addWidget(m_grid, 1);
    // With an interval of 0 the timeout comes once the waiting events have been handled. Starting
    // it again before that restarts it and does not queue a second timeout.
    m_idleTimer = new QTimer(this);
    m_idleTimer->setSingleShot(true);
    m_idleTimer->setInterval(0);
}

void TPtrxMainForm::connectActions()
{
    // The function is looked up at the click and not now, so it may be bound after the window is
    // built. Unbound, the button does nothing.
    connect(m_gearButton, &QToolButton::clicked, this, [this] {
        if (m_openSettings)
            m_openSettings();
    });
    connect(m_csvButton, &QPushButton::clicked, this, [this] {
        if (m_openImport)
            m_openImport();
    });
    connect(m_jan, &QLineEdit::textChanged, this, &TPtrxMainForm::JanCodeLEditChange);
    // Leaving the field runs the duplicate check. A click on the register button moves the focus
    // first, so the label is up to date when AddButtonClick reads it. While the field keeps the
    // focus nothing happens here; Enter reaches the check by way of enterPressed.
    connect(m_jan, &QLineEdit::editingFinished, this, [this] {
        if (!m_jan->hasFocus())
            Button4Click();
    });
    connect(m_inStoreButton, &QPushButton::clicked, this, &TPtrxMainForm::Button1Click);
    connect(m_dupButton, &QPushButton::clicked, this, &TPtrxMainForm::Button4Click);
    connect(m_addButton, &QPushButton::clicked, this, &TPtrxMainForm::AddButtonClick);
    connect(m_callUpButton, &QPushButton::clicked, this, &TPtrxMainForm::Button5Click);
    connect(m_deleteButton, &QPushButton::clicked, this, &TPtrxMainForm::Button6Click);
    connect(m_clearButton, &QPushButton::clicked, this, &TPtrxMainForm::ClearButtonClick);
    connect(m_priceButton, &QPushButton::clicked, this, &TPtrxMainForm::Button7Click);
    connect(m_rateButton, &QPushButton::clicked, this, &TPtrxMainForm::Button8Click);
    connect(m_refreshButton, &QPushButton::clicked, this, &TPtrxMainForm::RefreshButtonClick);
    // Also fires while refill empties and fills the combo, so the panel follows a list that is
    // read again.
    connect(m_lqIndividualCombo, &QComboBox::currentIndexChanged, this,
        &TPtrxMainForm::Taxfree_lqIndividualComboBoxChange);
    // The picker buttons do the same as F2 in the field beside them.
    connect(m_suppButton, &QPushButton::clicked, this, [this] { pick(Picker::Supplier); });
    connect(m_catButton, &QPushButton::clicked, this, [this] { pick(Picker::Category); });
    connect(m_colorButton, &QPushButton::clicked, this, [this] { pick(Picker::Color); });
    connect(m_lqCodeButton, &QPushButton::clicked, this, [this] { pick(Picker::LqCode); });
    connect(m_search, &QLineEdit::textChanged, this, &TPtrxMainForm::searchTextChanged);
    connect(m_idleTimer, &QTimer::timeout, this, &TPtrxMainForm::ApplicationEvents1Idle);
    connect(
        m_grid->horizontalHeader(), &QHeaderView::sectionClicked, this, &TPtrxMainForm::DBGrid1TitleClick);
    // Must come after setModel, which gives the grid a new selection model; a connection made to
    // an earlier one would stay silent. An invalid index, as when the rows are replaced, is passed
    // over so that the last column used is still known for the refresh.
    connect(m_grid->selectionModel(), &QItemSelectionModel::currentChanged, this,
        [this](const QModelIndex &current) {
            if (current.isValid())
                m_placement.column = current.column();
        });
    // The list is read in the background, so success and failure come back as signals with a
    // generation number that tells one reading from another.
    connect(m_list, &GoodsListModel::opened, this, &TPtrxMainForm::goodsListOpened);
    connect(m_list, &GoodsListModel::failed, this, &TPtrxMainForm::goodsListFailed);
}

QWidget *TPtrxMainForm::buildLiquorPanel()
{
    m_lqPanel = new QFrame(m_entryArea);
    m_lqPanel->setObjectName(QStringLiteral("lqPanel"));
    m_lqPanel->setFrameShape(QFrame::StyledPanel);
    // Without this the frame would not paint its own background, and the window colour set by
    // colourLiquorPanel would not show.
    m_lqPanel->setAutoFillBackground(true);
    auto *grid = new QGridLayout(m_lqPanel);
    grid->setHorizontalSpacing(6);
    grid->setVerticalSpacing(3);
    int row = 0;

    m_lqCode = namedEdit("Taxfree_lqCodeLEdit", 3, m_lqPanel);
    // The liquor code takes up to three characters and is not limited to digits, unlike the other
    // code fields.
    imeClosed(m_lqCode);
    m_lqCode->setFixedWidth(56);
    m_lqCodeButton = pickerButton("lqCodeButton", m_lqPanel);
    m_lqCodeName = namedEdit("Taxfree_lqCodeNameEdit", 30, m_lqPanel);
    grid->addWidget(caption(QStringLiteral("免税（酒税）品目分類◇"), m_lqCode, m_lqPanel), row++, 0, 1, 3);
    auto *codeLine = new QHBoxLayout;
    codeLine->addWidget(m_lqCode);
    codeLine->addWidget(m_lqCodeButton);
    codeLine->addWidget(m_lqCodeName, 1);
    grid->addLayout(codeLine, row++, 0, 1, 3);

    // Adds one line of caption, number, unit and button; an empty unit or a null button is left
    // out. The row number is captured by reference and moves on with each call.
    const auto numberRow
        = [&](const QString &text, TNumberEdit *edit, const QString &unit, QPushButton *button) {
              m_wrappingCaptions << caption(text, edit, m_lqPanel);
              grid->addWidget(m_wrappingCaptions.last(), row, 0);
              // Narrow spacing and widths from the content, so that field, unit and button fit the
              // panel's column side by side.
              auto *line = new QHBoxLayout;
              line->setSpacing(3);
              // The minimum comes from the font, wide enough for "9,999,999", the longest number
              // the fields limited to 9999999 can show with separators, plus 10 pixels. A fixed
              // width could cut digits off under a larger font.
              edit->setMinimumWidth(edit->fontMetrics().horizontalAdvance(QStringLiteral("9,999,999")) + 10);
              edit->setMaximumWidth(110);
              if (button)
                  button->setMinimumWidth(button->fontMetrics().horizontalAdvance(button->text()) + 12);
              line->addWidget(edit);
              if (!unit.isEmpty())
                  line->addWidget(new QLabel(unit, m_lqPanel));
              line->addStretch();
              if (button)
                  line->addWidget(button);
              grid->addLayout(line, row++, 1, 1, 2);
          };
    // Whole degrees from 0 to 99. A finer degree of a called-up row is kept in m_calledAlcohol
    // beside the field.
    m_lqAlcohol = numberEdit("Taxfree_lqAlcoholNEdit", 0, 99, m_lqPanel);
    m_lqAlcohol->setToolTip(QStringLiteral("小数点以下切り捨て"));
    m_rateButton = namedButton("Button8", QStringLiteral("税率算出"), m_lqPanel);
    // The minimum of -1 lets the user type the value that asks for automatic calculation, as the
    // tooltip says. The price field below has the same range for the same purpose.
    m_lqTaxRate = numberEdit("Taxfree_lqTaxRateNEdit", -1, 9999999, m_lqPanel);
    m_lqTaxRate->setToolTip(QStringLiteral("-1入力で自動計算"));
    m_lqCapacity = numberEdit("Taxfree_lqCapacityNEdit", 0, 9999999, m_lqPanel);
    m_priceButton = namedButton("Button7", QStringLiteral("価格計算"), m_lqPanel);
    m_lqPrice = numberEdit("TaxFree_LqPriceNEdit", -1, 9999999, m_lqPanel);
    m_lqPrice->setToolTip(QStringLiteral("-1入力で自動計算"));
    numberRow(QStringLiteral("免税（酒税）アルコール分◇"), m_lqAlcohol, QStringLiteral("度"), m_rateButton);
    numberRow(QStringLiteral("免税（酒税）税率"), m_lqTaxRate, QStringLiteral("円/kl"), nullptr);
    numberRow(QStringLiteral("免税（酒税）容器容量◇"), m_lqCapacity, QStringLiteral("ml"), m_priceButton);
    numberRow(QStringLiteral("免税（酒税）販売価格"), m_lqPrice, QString(), nullptr);

    // Left empty until readLocalLists finds the date from which the stored rates apply.
    m_lqDateLabel = new QLabel(m_lqPanel);
    m_lqDateLabel->setObjectName(QStringLiteral("lqTaxRatedateLabel"));
    grid->addWidget(m_lqDateLabel, row++, 0, 1, 3);
    for (const QString &text : { QStringLiteral("酒税関連は◇マークが必須項目です。その他項目が空欄の場合、Kes"
                                                "trel側で酒税抜価格が自動計算されます。"),
             QStringLiteral("租税特別措置法第87条及び第87条の4　軽減割合は反映していません。該当する場合は税"
                            "率を必ず指定してください。") }) {
        auto *notice = new QLabel(text, m_lqPanel);
        // The notices wrap at any width, so their length does not force the panel wider.
        notice->setWordWrap(true);
        grid->addWidget(notice, row++, 0, 1, 3);
    }
    // By now the row number is 9, one past the last notice. The stretch on that empty row takes
    // the spare height and keeps the lines above it together at the top.
    grid->setRowStretch(row, 1);
    grid->setColumnStretch(1, 1);
    return m_lqPanel;
}

void TPtrxMainForm::setTabOrder()
{
    // Code elsewhere counts steps along this order: two from the JAN field to the goods code, two
    // from the liquor code to its name, one from each calculation button to the field it fills. A
    // control put between those moves the focus to the wrong place. The delete button comes last,
    // behind the grid.
    const QList<QWidget *> order { m_inStoreButton, m_csvButton, m_jan, m_dupButton, m_goodsCode, m_goodsName,
        m_makerName, m_suppCode, m_suppButton, m_suppName, m_catCode, m_catButton, m_catName, m_colorCode,
        m_colorButton, m_colorName, m_price1, m_price2, m_taxCombo, m_goodsTypeCombo, m_lqIndividualCombo,
        m_unitCombo, m_clearButton, m_callUpButton, m_addButton, m_search, m_refreshButton, m_lqCode,
        m_lqCodeButton, m_lqCodeName, m_lqAlcohol, m_rateButton, m_lqTaxRate, m_lqCapacity, m_priceButton,
        m_lqPrice, m_grid, m_deleteButton };
    // Each call places the second control right after the first, so the pairs have to be linked
    // from front to back for the chain to hold.
    for (qsizetype i = 1; i < order.size(); ++i)
        QWidget::setTabOrder(order[i - 1], order[i]);
}
