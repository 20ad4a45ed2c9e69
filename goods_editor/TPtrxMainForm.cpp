#include "goods_editor/TPtrxMainForm.h"

#include "core/KestrelDatabase.h"
#include "core/KestrelProgramValues.h"
#include "goods_editor/GoodsListModel.h"
#include "goods_editor/GoodsListQuery.h"
#include "goods_editor/PantrixDatabase.h"
#include "shared/AppError.h"
#include "shared/AppIcons.h"
#include "shared/AppMessageDlg.h"
#include "shared/JapaneseEraDate.h"
#include "shared/LayoutSettings.h"
#include "shared/SqlHelpers.h"
#include "shared/TBackupSplashForm.h"
#include "shared/TNumberEdit.h"
#include "shared/Theme.h"
#include "shared/TplDBGrid.h"
#include "shared/WarningSound.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QDBusConnection>
#include <QDBusVariant>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QScreen>
#include <QStyle>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <cmath>

const QColor TPtrxMainForm::kJanErrorColor = QColor(249, 215, 222);

namespace {

constexpr int kMinimumWidth = 774;
constexpr int kMinimumHeight = 661;
constexpr int kPriceLimit = 2147483647; // PRICE1 and PRICE2 are 32-bit columns

const QString kNoRate
    = QStringLiteral("酒税率を算出できませんでした。品目分類とアルコール分を確認してください。");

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
    edit->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), edit));
    edit->setAttribute(Qt::WA_InputMethodEnabled, false);
    edit->setInputMethodHints(Qt::ImhDigitsOnly | Qt::ImhPreferLatin);
}

void imeClosed(QLineEdit *edit)
{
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

// Below this width the longest captions break onto a second line.
constexpr int kWrapBelowWidth = 1000;

bool isEnter(const QKeyEvent *key)
{
    return key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
}

} // namespace

TPtrxMainForm::TPtrxMainForm(QWidget *parent)
    : QMainWindow(parent)
    , m_rules(PantrixDatabase::kGoods, PantrixDatabase::kLocal)
{
    setObjectName(QStringLiteral("TPtrxMainForm"));
    ApplySystemTheme();
    const QString version = ProgramVersion();
    setWindowTitle(QStringLiteral("Pantrix for Kestrel  build:")
        + (version.isEmpty() ? QStringLiteral("-.-.-.-") : version));
    setWindowIcon(PantrixIcon());
    // The usual minimum, less where the screen is smaller: the window must fit, title bar included.
    QSize least(kMinimumWidth, kMinimumHeight);
    if (const QScreen *shown = screen())
        least = least.boundedTo(shown->availableGeometry().size() - QSize(12, 42));
    setMinimumSize(least);
    buildWindow();
    try {
        LoadFormPlacement(*this, QStringLiteral("MainForm"), false);
    } catch (const AppError &error) {
        qWarning("placement not read: %s", qPrintable(error.message()));
    }
    QDBusConnection::sessionBus().connect(QStringLiteral("org.freedesktop.portal.Desktop"),
        QStringLiteral("/org/freedesktop/portal/desktop"), QStringLiteral("org.freedesktop.portal.Settings"),
        QStringLiteral("SettingChanged"), this, SLOT(portalSettingChanged(QString, QString, QDBusVariant)));
}

TPtrxMainForm::~TPtrxMainForm()
{
    CloseGoodsList();
}

void TPtrxMainForm::setCloseBackup(
    std::function<QString()> folder, std::function<void()> backup, TBackupSplashForm *splash)
{
    m_backupFolder = std::move(folder);
    m_backup = std::move(backup);
    m_splash = splash;
}

void TPtrxMainForm::buildWindow()
{
    auto *central = new QWidget(this);
    auto *layout = new QVBoxLayout(central);
    layout->setContentsMargins(8, 6, 8, 6);
    layout->setSpacing(4);

    m_entryArea = new QWidget(central);
    m_entryArea->setObjectName(QStringLiteral("GoodsEntryArea"));
    auto *entry = new QHBoxLayout(m_entryArea);
    entry->setContentsMargins(0, 0, 0, 0);

    auto *left = new QWidget(m_entryArea);
    auto *grid = new QGridLayout(left);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setHorizontalSpacing(6);
    grid->setVerticalSpacing(3);

    auto *top = new QHBoxLayout;
    m_inStoreButton = namedButton("Button1", QStringLiteral("インストアコード生成"), left);
    m_csvButton = namedButton("Button3", QStringLiteral("CSVファイルから登録..."), left);
    m_gearButton = new QToolButton(left);
    m_gearButton->setObjectName(QStringLiteral("SpeedButton1"));
    m_gearButton->setIcon(style()->standardIcon(QStyle::SP_FileDialogDetailedView));
    m_gearButton->setIconSize(QSize(20, 20));
    m_gearButton->setToolTip(QStringLiteral("設定"));
    top->addWidget(m_inStoreButton);
    top->addWidget(m_csvButton);
    top->addStretch();
    auto *serCaption = new QLabel(QStringLiteral("Ser:"), left);
    m_serLabel = new QLabel(QStringLiteral("New"), left);
    m_serLabel->setObjectName(QStringLiteral("SerLabel"));
    m_serLabel->setMinimumWidth(60);
    top->addWidget(serCaption);
    top->addWidget(m_serLabel);
    top->addWidget(m_gearButton);
    grid->addLayout(top, 0, 0, 1, 4);

    int row = 1;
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

    const auto codeRow = [&](const QString &text, QLineEdit *code, QPushButton *button, QLineEdit *name) {
        auto *line = new QHBoxLayout;
        code->setFixedWidth(80);
        line->addWidget(code);
        line->addWidget(button);
        line->addWidget(name, 1);
        grid->addWidget(caption(text, code, left), row, 0);
        grid->addLayout(line, row++, 1, 1, 3);
    };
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

    m_price1 = numberEdit("Price1NEdit", 0, kPriceLimit, left);
    m_price2 = numberEdit("Price2NEdit", 0, kPriceLimit, left);
    grid->addWidget(caption(QStringLiteral("原価(税抜）"), m_price1, left), row, 0);
    grid->addWidget(m_price1, row, 1);
    grid->addWidget(caption(QStringLiteral("売価（税抜）※"), m_price2, left), row, 2);
    grid->addWidget(m_price2, row++, 3);

    m_taxCombo = namedCombo("TaxPerComboBox", left);
    m_goodsTypeCombo = namedCombo("GoodsTypeComboBox", left);
    m_lqIndividualCombo = namedCombo("Taxfree_lqIndividualComboBox", left);
    m_unitCombo = namedCombo("UnitComboBox", left);
    m_unitCombo->setEditable(true);
    m_unitCombo->lineEdit()->setMaxLength(5);
    m_unitCombo->addItems({ QStringLiteral("個"), QStringLiteral("本"), QStringLiteral("通"),
        QStringLiteral("箱"), QStringLiteral("kg"), QStringLiteral("g") });
    m_unitCombo->setInsertPolicy(QComboBox::NoInsert);
    grid->addWidget(caption(QStringLiteral("税率※"), m_taxCombo, left), row, 0);
    grid->addWidget(m_taxCombo, row, 1);
    grid->addWidget(caption(QStringLiteral("免税対象物品※"), m_goodsTypeCombo, left), row, 2);
    grid->addWidget(m_goodsTypeCombo, row++, 3);
    m_wrappingCaptions << caption(QStringLiteral("酒税適用有無（物品）※"), m_lqIndividualCombo, left);
    grid->addWidget(m_wrappingCaptions.last(), row, 0);
    grid->addWidget(m_lqIndividualCombo, row, 1);
    grid->addWidget(caption(QStringLiteral("単位"), m_unitCombo, left), row, 2);
    grid->addWidget(m_unitCombo, row++, 3);

    auto *buttons = new QHBoxLayout;
    m_clearButton = namedButton("ClearButton", QStringLiteral("項目クリア"), left);
    m_callUpButton = namedButton("Button5", QStringLiteral("△呼び出し"), left);
    m_addButton = namedButton("AddButton", QStringLiteral("▽登録"), left);
    m_deleteButton = namedButton("Button6", QStringLiteral("削除"), left);
    buttons->addWidget(m_clearButton);
    buttons->addStretch();
    buttons->addWidget(m_callUpButton);
    buttons->addWidget(m_addButton);
    buttons->addSpacing(16);
    buttons->addWidget(m_deleteButton);
    grid->addLayout(buttons, row++, 0, 1, 4);
    grid->setColumnStretch(1, 1);
    grid->setColumnStretch(3, 1);

    // The two halves share the width by their stretch alone, so the fields keep room at 774 pixels.
    QWidget *panel = buildLiquorPanel();
    for (QWidget *half : { left, panel })
        half->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    entry->addWidget(left, 3);
    entry->addWidget(panel, 2);
    layout->addWidget(m_entryArea);

    auto *searchRow = new QHBoxLayout;
    m_search = namedEdit("Edit1", 0, central);
    m_refreshButton = namedButton("RefreshBitBtn", QStringLiteral("更新"), central);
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
    m_grid->setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
    m_grid->verticalHeader()->setDefaultSectionSize(22);
    m_grid->verticalHeader()->hide();
    m_grid->horizontalHeader()->setSectionsClickable(true);
    m_list = new GoodsListModel(PantrixDatabase::kGoodsList, this);
    m_grid->setModel(m_list);
    for (int column = 0; column < GoodsListModel::ColumnCount; ++column)
        m_grid->setColumnHidden(column, !GoodsListModel::isShown(column));
    m_grid->setColumnWidth(GoodsListModel::JanColumn, 120);
    m_grid->setColumnWidth(3, 220); // goods name
    for (int column = 12; column < GoodsListModel::FirstHiddenColumn; ++column)
        m_grid->setColumnWidth(column, 150);
    layout->addWidget(m_grid, 1);
    m_idleTimer = new QTimer(this);
    m_idleTimer->setSingleShot(true);
    m_idleTimer->setInterval(0);
    setCentralWidget(central);

    setTabOrder();
    for (QWidget *w :
        std::initializer_list<QWidget *> { m_jan, m_goodsCode, m_goodsName, m_makerName, m_suppCode,
            m_catCode, m_colorCode, m_price1, m_price2, m_taxCombo, m_goodsTypeCombo, m_lqIndividualCombo,
            m_unitCombo, m_unitCombo->lineEdit(), m_lqCode, m_lqAlcohol, m_lqTaxRate, m_lqCapacity })
        watch(w);

    connect(m_gearButton, &QToolButton::clicked, this, [this] {
        if (m_openSettings)
            m_openSettings();
    });
    connect(m_csvButton, &QPushButton::clicked, this, [this] {
        if (m_openImport)
            m_openImport();
    });
    connect(m_jan, &QLineEdit::textChanged, this, &TPtrxMainForm::JanCodeLEditChange);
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
    connect(m_lqIndividualCombo, &QComboBox::currentIndexChanged, this,
        &TPtrxMainForm::Taxfree_lqIndividualComboBoxChange);
    connect(m_suppButton, &QPushButton::clicked, this, [this] { pick(Picker::Supplier); });
    connect(m_catButton, &QPushButton::clicked, this, [this] { pick(Picker::Category); });
    connect(m_colorButton, &QPushButton::clicked, this, [this] { pick(Picker::Color); });
    connect(m_lqCodeButton, &QPushButton::clicked, this, [this] { pick(Picker::LqCode); });
    connect(m_search, &QLineEdit::textChanged, this, &TPtrxMainForm::searchTextChanged);
    connect(m_idleTimer, &QTimer::timeout, this, &TPtrxMainForm::ApplicationEvents1Idle);
    connect(
        m_grid->horizontalHeader(), &QHeaderView::sectionClicked, this, &TPtrxMainForm::DBGrid1TitleClick);
    connect(m_grid->selectionModel(), &QItemSelectionModel::currentChanged, this,
        [this](const QModelIndex &current) {
            if (current.isValid())
                m_placement.column = current.column();
        });
    connect(m_list, &GoodsListModel::opened, this, &TPtrxMainForm::goodsListOpened);
    connect(m_list, &GoodsListModel::failed, this, &TPtrxMainForm::goodsListFailed);

    ClearButtonClick();
}

QWidget *TPtrxMainForm::buildLiquorPanel()
{
    m_lqPanel = new QFrame(m_entryArea);
    m_lqPanel->setObjectName(QStringLiteral("lqPanel"));
    m_lqPanel->setFrameShape(QFrame::StyledPanel);
    m_lqPanel->setAutoFillBackground(true);
    auto *grid = new QGridLayout(m_lqPanel);
    grid->setHorizontalSpacing(6);
    grid->setVerticalSpacing(3);
    int row = 0;

    m_lqCode = namedEdit("Taxfree_lqCodeLEdit", 3, m_lqPanel);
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

    const auto numberRow
        = [&](const QString &text, TNumberEdit *edit, const QString &unit, QPushButton *button) {
              m_wrappingCaptions << caption(text, edit, m_lqPanel);
              grid->addWidget(m_wrappingCaptions.last(), row, 0);
              // Narrow spacing and widths from the content, so that field, unit and button fit the
              // panel's column side by side.
              auto *line = new QHBoxLayout;
              line->setSpacing(3);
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
    m_lqAlcohol = numberEdit("Taxfree_lqAlcoholNEdit", 0, 99, m_lqPanel);
    m_lqAlcohol->setToolTip(QStringLiteral("小数点以下切り捨て"));
    m_rateButton = namedButton("Button8", QStringLiteral("税率算出"), m_lqPanel);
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

    m_lqDateLabel = new QLabel(m_lqPanel);
    m_lqDateLabel->setObjectName(QStringLiteral("lqTaxRatedateLabel"));
    grid->addWidget(m_lqDateLabel, row++, 0, 1, 3);
    for (const QString &text : { QStringLiteral("酒税関連は◇マークが必須項目です。その他項目が空欄の場合、Kes"
                                                "trel側で酒税抜価格が自動計算されます。"),
             QStringLiteral("租税特別措置法第87条及び第87条の4　軽減割合は反映していません。該当する場合は税"
                            "率を必ず指定してください。") }) {
        auto *notice = new QLabel(text, m_lqPanel);
        notice->setWordWrap(true);
        grid->addWidget(notice, row++, 0, 1, 3);
    }
    grid->setRowStretch(row, 1);
    grid->setColumnStretch(1, 1);
    return m_lqPanel;
}

void TPtrxMainForm::setTabOrder()
{
    const QList<QWidget *> order { m_inStoreButton, m_csvButton, m_jan, m_dupButton, m_goodsCode, m_goodsName,
        m_makerName, m_suppCode, m_suppButton, m_suppName, m_catCode, m_catButton, m_catName, m_colorCode,
        m_colorButton, m_colorName, m_price1, m_price2, m_taxCombo, m_goodsTypeCombo, m_lqIndividualCombo,
        m_unitCombo, m_clearButton, m_callUpButton, m_addButton, m_search, m_refreshButton, m_lqCode,
        m_lqCodeButton, m_lqCodeName, m_lqAlcohol, m_rateButton, m_lqTaxRate, m_lqCapacity, m_priceButton,
        m_lqPrice, m_grid, m_deleteButton };
    for (qsizetype i = 1; i < order.size(); ++i)
        QWidget::setTabOrder(order[i - 1], order[i]);
}

void TPtrxMainForm::watch(QWidget *control)
{
    control->installEventFilter(this);
}

bool TPtrxMainForm::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::KeyPress)
        return QMainWindow::eventFilter(watched, event);
    const auto *key = static_cast<QKeyEvent *>(event);
    if (key->key() == Qt::Key_F2) {
        if (watched == m_suppCode)
            pick(Picker::Supplier);
        else if (watched == m_catCode)
            pick(Picker::Category);
        else if (watched == m_colorCode)
            pick(Picker::Color);
        else if (watched == m_lqCode)
            pick(Picker::LqCode);
        else
            return QMainWindow::eventFilter(watched, event);
        return true;
    }
    if (isEnter(key) && key->modifiers() == Qt::NoModifier)
        return enterPressed(watched);
    return QMainWindow::eventFilter(watched, event);
}

bool TPtrxMainForm::enterPressed(QObject *watched)
{
    if (watched == m_jan) {
        Button4Click();
        if (m_janLabel->text() == QLatin1String("OK"))
            focusNextControls(2);
    } else if (watched == m_suppCode) {
        lookupOnEnter(Picker::Supplier);
    } else if (watched == m_catCode) {
        lookupOnEnter(Picker::Category);
    } else if (watched == m_colorCode) {
        lookupOnEnter(Picker::Color);
    } else if (watched == m_lqCode) {
        lookupOnEnter(Picker::LqCode);
    } else if (watched == m_price2) {
        dropDown(m_taxCombo);
    } else if (watched == m_taxCombo || watched == m_unitCombo || watched == m_unitCombo->lineEdit()) {
        dropDown(m_goodsTypeCombo);
    } else if (watched == m_goodsTypeCombo) {
        dropDown(m_lqIndividualCombo);
    } else {
        focusNextControls(1);
    }
    return true;
}

void TPtrxMainForm::focusNextControls(int count)
{
    for (int i = 0; i < count; ++i)
        focusNextChild();
}

void TPtrxMainForm::dropDown(QComboBox *combo)
{
    combo->setFocus(Qt::TabFocusReason);
    combo->showPopup();
}

void TPtrxMainForm::lookupOnEnter(Picker picker)
{
    QLineEdit *code = nullptr;
    QLineEdit *name = nullptr;
    QString found;
    try {
        switch (picker) {
        case Picker::Supplier:
            code = m_suppCode;
            name = m_suppName;
            found = m_rules.SuppNameLookup(code->text());
            break;
        case Picker::Category:
            code = m_catCode;
            name = m_catName;
            found = m_rules.CatNameLookup(code->text());
            break;
        case Picker::Color:
            code = m_colorCode;
            name = m_colorName;
            found = m_rules.ColorNameLookup(code->text());
            break;
        case Picker::LqCode:
            code = m_lqCode;
            name = m_lqCodeName;
            found = m_rules.lqCodeNameLookup(code->text());
            break;
        }
    } catch (const AppError &error) {
        showError(error.message());
        return;
    }
    if (!found.isEmpty()) {
        name->setText(found);
        focusNextControls(2);
        return;
    }
    code->clear();
    name->clear();
    if (picker == Picker::Supplier || picker == Picker::LqCode)
        WarningBeep();
}

void TPtrxMainForm::pick(Picker picker)
{
    if (!m_pickCode)
        return;
    const CodeAndName chosen = m_pickCode(picker);
    QLineEdit *code = nullptr;
    QLineEdit *name = nullptr;
    QWidget *next = nullptr;
    switch (picker) {
    case Picker::Supplier:
        code = m_suppCode, name = m_suppName, next = m_catCode;
        break;
    case Picker::Category:
        code = m_catCode, name = m_catName, next = m_colorCode;
        break;
    case Picker::Color:
        code = m_colorCode, name = m_colorName, next = m_price1;
        break;
    case Picker::LqCode:
        code = m_lqCode, name = m_lqCodeName, next = m_lqAlcohol;
        break;
    }
    code->setText(chosen.code);
    name->setText(chosen.name);
    if (!chosen.code.isEmpty())
        next->setFocus(Qt::OtherFocusReason);
}

void TPtrxMainForm::showError(const QString &text)
{
    AppMessageDlg(text, MsgKind::Error, MsgButton::OK);
}

void TPtrxMainForm::showEvent(QShowEvent *event)
{
    QMainWindow::showEvent(event);
    if (m_firstShown)
        return;
    m_firstShown = true;
    FormShow();
}

void TPtrxMainForm::FormShow()
{
    try {
        m_rules.goods().open();
    } catch (const AppError &error) {
        showError(error.message());
        return;
    }
    try {
        const QList<TaxClass> taxes = m_rules.goods().taxClasses();
        m_taxCombo->clear();
        for (const TaxClass &tax : taxes)
            m_taxCombo->addItem(tax.name);
        m_taxCombo->setCurrentIndex(taxes.isEmpty() ? -1 : 0);
    } catch (const AppError &error) {
        showError(error.message());
        return;
    }
    if (!m_rules.local().answersProbe())
        return;
    try {
        const QList<CodeAndName> lqIndividuals = m_rules.local().lqIndividuals();
        const QList<CodeAndName> goodsTypes = m_rules.local().goodsTypes();
        const std::optional<QDate> since = m_rules.local().firstLqTaxDataDate();
        m_lqIndividualCombo->clear();
        for (const CodeAndName &row : lqIndividuals)
            m_lqIndividualCombo->addItem(row.name);
        m_goodsTypeCombo->clear();
        for (const CodeAndName &row : goodsTypes)
            m_goodsTypeCombo->addItem(row.name);
        if (since)
            m_lqDateLabel->setText(
                QStringLiteral("適用酒税率：") + FormatJapaneseEraDate(*since) + QStringLiteral("～"));
    } catch (const AppError &) {
        return; // the local lists say nothing
    }
    OpenGoodsList();
    ClearButtonClick();
    m_jan->setFocus(Qt::OtherFocusReason);
}

void TPtrxMainForm::ClearButtonClick()
{
    m_serLabel->setText(QStringLiteral("New"));
    m_janLabel->clear();
    m_jan->setEnabled(true);
    m_dupButton->setEnabled(true);
    m_deleteButton->setEnabled(false);
    m_calledAlcohol.reset();
    for (QLineEdit *edit : { m_jan, m_goodsCode, m_goodsName, m_makerName, m_suppCode, m_suppName, m_catCode,
             m_catName, m_colorCode, m_colorName, m_search, m_lqCode, m_lqCodeName })
        edit->clear();
    for (TNumberEdit *edit : { m_price1, m_price2, m_lqAlcohol, m_lqTaxRate, m_lqCapacity, m_lqPrice })
        edit->setValue(0);
    for (QComboBox *combo : { m_taxCombo, m_goodsTypeCombo, m_lqIndividualCombo, m_unitCombo })
        combo->setCurrentIndex(combo->count() > 0 ? 0 : -1);
    JanCodeLEditChange();
    Taxfree_lqIndividualComboBoxChange();
}

void TPtrxMainForm::JanCodeLEditChange()
{
    m_janMarked = !GoodsEntryRules::JanCodeCheck(m_jan->text());
    if (m_janMarked) {
        QPalette marked = m_jan->palette();
        marked.setColor(QPalette::Base, kJanErrorColor);
        marked.setColor(QPalette::Text, Qt::black);
        m_jan->setPalette(marked);
    } else {
        m_jan->setPalette(QPalette());
    }
}

void TPtrxMainForm::Taxfree_lqIndividualComboBoxChange()
{
    m_lqPanel->setEnabled(m_lqIndividualCombo->currentIndex() == 1);
    colourLiquorPanel();
}

void TPtrxMainForm::colourLiquorPanel()
{
    const QPalette application = QApplication::palette();
    QPalette colours = application;
    colours.setColor(QPalette::Window,
        m_lqPanel->isEnabled() ? application.color(QPalette::Button) : application.color(QPalette::Mid));
    // The notices and captions stay readable on the darker face of the disabled panel.
    colours.setColor(
        QPalette::Disabled, QPalette::WindowText, application.color(QPalette::Active, QPalette::WindowText));
    m_lqPanel->setPalette(colours);
}

void TPtrxMainForm::Button4Click()
{
    if (!m_dupButton->isEnabled())
        return;
    try {
        switch (m_rules.duplicateCheck(m_jan->text())) {
        case GoodsEntryRules::JanState::Ok:
            m_janLabel->setText(QStringLiteral("OK"));
            break;
        case GoodsEntryRules::JanState::Error:
            m_janLabel->setText(QStringLiteral("Error"));
            break;
        case GoodsEntryRules::JanState::Duplicate:
            m_janLabel->setText(QStringLiteral("重複"));
            break;
        }
    } catch (const AppError &error) {
        // The stopped database is told; a failed query keeps the label as it was.
        if (error.message() == KestrelDatabase::kStopped)
            showError(error.message());
    }
}

void TPtrxMainForm::Button1Click()
{
    QString code;
    try {
        code = m_rules.GetInStoreCode(1);
    } catch (const AppError &error) {
        showError(error.message());
        return;
    }
    m_jan->setText(code);
    if (!code.isEmpty())
        m_janLabel->setText(QStringLiteral("OK"));
}

GoodsRecord TPtrxMainForm::fieldsAsRecord() const
{
    GoodsRecord goods;
    goods.janCode = m_jan->text();
    goods.goodsCode = m_goodsCode->text();
    goods.goodsName = m_goodsName->text();
    goods.makerName = m_makerName->text();
    goods.secCatCode = m_catCode->text();
    goods.secColorCode = m_colorCode->text();
    goods.suppCode = m_suppCode->text();
    goods.suppName = m_suppName->text();
    goods.taxfreeLqCode = m_lqCode->text();
    goods.price1 = m_price1->AsInteger();
    goods.price2 = m_price2->AsInteger();
    goods.taxfreeLqTaxRate = m_lqTaxRate->AsInteger();
    goods.taxfreeLqCapacity = m_lqCapacity->AsInteger();
    goods.taxfreeLqPrice = m_lqPrice->AsInteger();
    goods.taxfreeLqAlcohol = double(m_lqAlcohol->AsInteger());
    // A called-up degree the field shows rounded goes back unchanged unless the field was changed.
    if (m_calledAlcohol && std::nearbyint(*m_calledAlcohol) == double(m_lqAlcohol->AsInteger()))
        goods.taxfreeLqAlcohol = *m_calledAlcohol;
    goods.tax1 = QString::number(m_taxCombo->currentIndex());
    goods.taxfreeGoodsType = QString::number(m_goodsTypeCombo->currentIndex() + 1);
    goods.taxfreeLqIndividual = QString::number(m_lqIndividualCombo->currentIndex());
    goods.goodsUnitName = m_unitCombo->currentText();
    return goods;
}

void TPtrxMainForm::AddButtonClick()
{
    if (m_jan->isEnabled() && m_janLabel->text() != QLatin1String("OK")) {
        AppMessageDlg(
            QStringLiteral("エラー：JANコードを正しく入力してください。"), MsgKind::Custom, MsgButton::OK);
        return;
    }
    std::optional<int> ser;
    if (m_serLabel->text() != QLatin1String("New"))
        ser = m_serLabel->text().toInt();
    try {
        m_rules.registerGoods(ser, fieldsAsRecord());
    } catch (const AppError &error) {
        AppMessageDlg(QStringLiteral("登録エラー：\r\n") + error.message(), MsgKind::Warning, MsgButton::OK);
        return;
    }
    ClearButtonClick();
    RefreshButtonClick();
}

void TPtrxMainForm::Button5Click()
{
    const QModelIndex current = m_grid->currentIndex();
    if (!current.isValid() || m_list->rowCount() == 0)
        return;
    const std::optional<int> ser = m_list->serAt(current.row());
    if (!ser)
        return;
    CalledUpGoods called;
    try {
        called = m_rules.callUp(*ser);
        if (called.taxPosition < 0 || called.taxPosition >= m_taxCombo->count())
            throw AppError(QStringLiteral("TAX_1 の「%1」は一覧にありません。").arg(called.goods.tax1));
    } catch (const AppError &error) {
        AppMessageDlg(QStringLiteral("呼び出しエラー：") + error.message(), MsgKind::Custom, MsgButton::OK);
        return;
    }
    fillFields(called);
}

void TPtrxMainForm::fillFields(const CalledUpGoods &called)
{
    const GoodsRecord &g = called.goods;
    m_serLabel->setText(QString::number(g.ser.value_or(0)));
    m_jan->setText(g.janCode);
    m_goodsCode->setText(g.goodsCode);
    m_goodsName->setText(g.goodsName);
    m_makerName->setText(g.makerName);
    m_suppCode->setText(g.suppCode);
    m_suppName->setText(g.suppName);
    // A code its table lacks stays: saving the row must not erase it.
    m_catCode->setText(g.secCatCode);
    m_catName->setText(called.secCatName);
    m_colorCode->setText(g.secColorCode);
    m_colorName->setText(called.secColorName);
    m_price1->setValue(g.price1.value_or(0));
    m_price2->setValue(g.price2.value_or(0));
    m_taxCombo->setCurrentIndex(called.taxPosition);
    m_unitCombo->setCurrentText(GoodsUnitNameOrDefault(g.goodsUnitName));
    m_goodsTypeCombo->setCurrentIndex(called.goodsTypePosition);
    m_lqIndividualCombo->setCurrentIndex(called.lqIndividualPosition);
    Taxfree_lqIndividualComboBoxChange();
    m_lqCode->setText(g.taxfreeLqCode);
    m_lqCodeName->setText(called.lqCodeName);
    m_calledAlcohol = g.taxfreeLqAlcohol;
    m_lqAlcohol->setValue(std::nearbyint(g.taxfreeLqAlcohol.value_or(0)));
    m_lqTaxRate->setValue(g.taxfreeLqTaxRate.value_or(0));
    m_lqCapacity->setValue(g.taxfreeLqCapacity.value_or(0));
    m_lqPrice->setValue(g.taxfreeLqPrice.value_or(0));
    m_jan->setEnabled(false);
    m_dupButton->setEnabled(false);
    m_deleteButton->setEnabled(true);
    m_janLabel->setText(QStringLiteral("--"));
}

void TPtrxMainForm::Button6Click()
{
    if (!m_grid->currentIndex().isValid() || m_list->rowCount() == 0)
        return;
    if (AppMessageDlg(QStringLiteral("削除します。\r\n本当に削除してよいですか？"), MsgKind::Warning,
            MsgButton::Yes | MsgButton::No)
        != MsgButton::Yes)
        return;
    try {
        // Always the called-up row, whichever row the list shows as current.
        m_rules.deleteGoods(m_serLabel->text().toInt());
    } catch (const AppError &error) {
        showError(error.message());
        return;
    }
    ClearButtonClick();
    RefreshButtonClick();
}

void TPtrxMainForm::Button8Click()
{
    std::optional<qint64> rate;
    try {
        rate = m_rules.lqTaxRate(m_lqCode->text(), double(m_lqAlcohol->Value()));
    } catch (const AppError &error) {
        showError(error.message());
        return;
    }
    if (!rate) {
        AppMessageDlg(kNoRate, MsgKind::Warning, MsgButton::OK);
        return;
    }
    m_lqTaxRate->setAsInt64(*rate);
    m_rateButton->setFocus(Qt::OtherFocusReason);
    focusNextControls(1);
}

void TPtrxMainForm::Button7Click()
{
    m_lqPrice->setAsInt64(
        GoodsEntryRules::GetlqPrice(m_price2->AsInt64(), m_lqTaxRate->AsInt64(), m_lqCapacity->AsInt64()));
    m_priceButton->setFocus(Qt::OtherFocusReason);
    focusNextControls(1);
}

void TPtrxMainForm::resizeEvent(QResizeEvent *event)
{
    QMainWindow::resizeEvent(event);
    const bool wrap = width() < kWrapBelowWidth;
    for (QLabel *label : std::as_const(m_wrappingCaptions))
        label->setWordWrap(wrap);
}

void TPtrxMainForm::closeEvent(QCloseEvent *event)
{
    const QString folder = m_backupFolder ? m_backupFolder() : QString();
    const QString question
        = QStringLiteral("閉じる前にPantrixデータのバックアップを取りますか?"
                         "\r\n\r\nバックアップ先フォルダは”設定”-\"データベース操作\"- "
                         "\"バックアップ先\"で指定できます。\r\n\r\nバックアップ先フォルダ：")
        + folder;
    if (AppMessageDlg(question, MsgKind::Information, MsgButton::Yes | MsgButton::No) == MsgButton::Yes
        && m_backup) {
        if (m_splash) {
            m_splash->move(frameGeometry().center() - m_splash->rect().center());
            m_splash->show();
            m_splash->raise();
        }
        m_backup();
        if (m_splash)
            m_splash->hide();
    }
    try {
        SaveFormPlacement(*this, QStringLiteral("MainForm"), -1);
    } catch (const AppError &error) {
        showError(error.message());
    }
    event->accept();
}

void TPtrxMainForm::changeEvent(QEvent *event)
{
    QMainWindow::changeEvent(event);
    if (event->type() == QEvent::ApplicationPaletteChange && m_lqPanel) {
        colourLiquorPanel();
        JanCodeLEditChange();
    }
}

void TPtrxMainForm::ApplySystemTheme()
{
    ApplyThemeForSystemMode(kDarkStyleWin11, kLightStyle);
}

void TPtrxMainForm::portalSettingChanged(const QString &group, const QString &key, const QDBusVariant &)
{
    if (group == QLatin1String("org.freedesktop.appearance")
        && key.compare(QLatin1String("color-scheme"), Qt::CaseInsensitive) == 0)
        ApplySystemTheme();
}

void TPtrxMainForm::UpdateDB_Unit()
{
    // A failure leaves the table as it was; the connect goes on.
    try {
        QString error;
        if (m_rules.goods().updateDbUnit(&error) == GoodsDatabase::SchemaUpdate::Failed)
            showError(error);
    } catch (const AppError &error) {
        showError(error.message());
    }
}

void TPtrxMainForm::readListLookups()
{
    try {
        GoodsListModel::Lookups lookups;
        {
            GoodsDatabase listDatabase(PantrixDatabase::kGoodsList);
            for (const TaxClass &tax : listDatabase.taxClasses())
                lookups.taxNames.insert(QString::number(tax.code), tax.name);
        }
        if (m_rules.local().answersProbe()) {
            for (const CodeAndName &row : m_rules.local().goodsTypes())
                lookups.goodsTypeNames.insert(row.code, row.name);
            for (const CodeAndName &row : m_rules.local().lqIndividuals())
                lookups.lqIndividualNames.insert(row.code, row.name);
        }
        m_list->setLookups(std::move(lookups));
    } catch (const AppError &error) {
        qWarning("goods list's names not read: %s", qPrintable(error.message()));
    }
}

// Rows enough to fill the grid, and some.
int TPtrxMainForm::rowsShown() const
{
    return m_grid->viewport()->height() / std::max(1, m_grid->verticalHeader()->defaultSectionSize()) + 2;
}

void TPtrxMainForm::OpenGoodsList()
{
    DBCheckConnect_Reconnect();
    readListLookups();
    m_placement.generation = 0;
    m_quietGeneration = m_list->open(GoodsListQuery::allRows(), GoodsListQuery::openingTitles(),
        std::max(GoodsListModel::kBatchRows, rowsShown()));
    ColumnSort.Index = GoodsListModel::JanColumn;
    ColumnSort.SortDesc = false;
}

void TPtrxMainForm::CloseGoodsList()
{
    if (m_list)
        m_list->clear();
}

void TPtrxMainForm::searchTextChanged()
{
    // A search for a text the box no longer holds is dropped; its rows would only be replaced.
    if (m_list->loading() && m_list->statement().text != m_search->text()) {
        m_list->supersede();
        m_searchDropped = true;
    }
    m_idleTimer->start();
}

void TPtrxMainForm::ApplicationEvents1Idle()
{
    const QString text = m_search->text();
    if (text == SearchText && !m_searchDropped)
        return;
    m_searchDropped = false;
    SearchText = text;
    RunGoodsSearch();
}

void TPtrxMainForm::RunGoodsSearch()
{
    const std::optional<GoodsListStatement> statement = GoodsListQuery::search(m_search->text(), ColumnSort);
    if (statement) {
        m_placement.generation = 0;
        m_list->open(*statement, GoodsListQuery::searchTitles(ColumnSort), rowsShown());
    } else {
        m_list->setTitles(GoodsListQuery::searchTitles(ColumnSort));
    }
    m_grid->SetHideScrollBars(false);
}

void TPtrxMainForm::DBGrid1TitleClick(int column)
{
    // Any other column would be stored and stop every search until a sortable title is clicked.
    if (!GoodsListQuery::isSortable(column))
        return;
    ColumnSort.titleClick(column);
    RunGoodsSearch();
}

void TPtrxMainForm::RefreshButtonClick()
{
    const QModelIndex current = m_grid->currentIndex();
    m_placement.row = current.isValid() ? current.row() : -1;
    const int top = m_grid->rowAt(0);
    m_placement.top = top >= 0 ? top : 0;
    readListLookups();
    m_placement.generation
        = m_list->reopen(std::max(GoodsListModel::kBatchRows, m_placement.row + rowsShown() + 1));
}

void TPtrxMainForm::goodsListOpened(quint64 generation)
{
    const int rows = m_list->rowCount();
    const bool refreshed = generation == m_placement.generation && m_placement.row >= 0;
    m_placement.generation = 0;
    if (rows == 0)
        return;
    const int column = m_placement.column;
    const int row = refreshed ? std::min(m_placement.row, rows - 1) : 0;
    const int top = refreshed ? std::clamp(m_placement.top, 0, row) : 0;
    m_grid->setCurrentIndex(m_list->index(row, column));
    // The row that was current sits where it sat: as many rows above it on screen as before.
    m_grid->scrollTo(m_list->index(top, column), QAbstractItemView::PositionAtTop);
}

void TPtrxMainForm::goodsListFailed(quint64 generation, const QString &message)
{
    if (generation == m_quietGeneration)
        qWarning("goods list not opened: %s", qPrintable(message));
    else
        showError(message);
}

void TPtrxMainForm::DBCheckConnect_Reconnect()
{
    PantrixDatabase::checkConnectReconnect();
}

void TPtrxMainForm::BringForward()
{
    if (isMinimized())
        setWindowState((windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
    if (isVisible()) {
        raise();
        activateWindow();
    }
}
