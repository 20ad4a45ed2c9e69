/*
 * Runs the goods entry window: one goods row is typed in or called up, checked through m_rules,
 * written or deleted, and the list below is then read again. The text of m_serLabel carries the
 * mode, New for a row not yet stored and a number for a called-up one; ClearButtonClick and
 * fillFields switch it together with the enabled state of the JAN field and its two dependent
 * buttons. Key presses enter through eventFilter and end in a lookup, a picker or a focus step.
 * The combo lists must be filled before a registration, because their positions are what is
 * stored.
 */
#include "goods_editor/TPtrxMainForm.h"

#include "core/KestrelDatabase.h"
#include "core/KestrelProgramValues.h"
#include "goods_editor/GoodsListModel.h"
#include "goods_editor/PantrixDatabase.h"
#include "shared/AppError.h"
#include "shared/AppIcons.h"
#include "shared/AppMessageDlg.h"
#include "shared/JapaneseEraDate.h"
#include "shared/LayoutSettings.h"
#include "shared/SqlHelpers.h"
#include "shared/TBackupSplashForm.h"
#include "shared/TNumberEdit.h"
#include "shared/TerminationSignals.h"
#include "shared/Theme.h"
#include "shared/TplDBGrid.h"
#include "shared/WarningSound.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QDBusConnection>
#include <QDBusVariant>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <cmath>

// The number in the header is this colour with red in the lowest byte: 249 + 215 * 256 + 222 *
// 65536 = 14604281.
const QColor TPtrxMainForm::kJanErrorColor = QColor(249, 215, 222);

namespace {

constexpr int kMinimumWidth = 774;
constexpr int kMinimumHeight = 661;

const QString kNoRate
    = QStringLiteral("酒税率を算出できませんでした。品目分類とアルコール分を確認してください。");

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
    // The theme comes before buildWindow, because building ends in colourLiquorPanel, which copies
    // colours out of the application palette.
    ApplySystemTheme();
    const QString version = ProgramVersion();
    setWindowTitle(QStringLiteral("Pantrix for Kestrel  build:")
        + (version.isEmpty() ? QStringLiteral("-.-.-.-") : version));
    setWindowIcon(PantrixIcon());
    // The usual minimum, less where the screen is smaller: the window must fit, title bar included.
    QSize least(kMinimumWidth, kMinimumHeight);
    // Width and height are limited separately: with 800 x 600 available, the bound is 788 x 558
    // and the minimum becomes 774 x 558. Without a screen the constants stand.
    if (const QScreen *shown = screen())
        least = least.boundedTo(shown->availableGeometry().size() - QSize(12, 42));
    setMinimumSize(least);
    buildWindow();
    try {
        // Read once the minimum size and the contents are in place. A placement that cannot be
        // read is only logged, and the window opens with the size it has.
        LoadFormPlacement(*this, QStringLiteral("MainForm"), false);
    } catch (const AppError &error) {
        qWarning("placement not read: %s", qPrintable(error.message()));
    }
    // The desktop portal reports a switch between light and dark here. The connection is made by
    // the slot's text signature, so portalSettingChanged has to stay a slot taking two strings and
    // a variant. Where no session bus answers, the connect fails quietly and the theme set at the
    // start remains.
    QDBusConnection::sessionBus().connect(QStringLiteral("org.freedesktop.portal.Desktop"),
        QStringLiteral("/org/freedesktop/portal/desktop"), QStringLiteral("org.freedesktop.portal.Settings"),
        QStringLiteral("SettingChanged"), this, SLOT(portalSettingChanged(QString, QString, QDBusVariant)));
}

TPtrxMainForm::~TPtrxMainForm()
{
    // The list model is a child object, which the base class deletes after members such as m_rules
    // are gone. Its statement and connection are therefore let go here, while everything still
    // exists.
    CloseGoodsList();
}

void TPtrxMainForm::setCloseBackup(
    std::function<QString()> folder, std::function<void()> backup, TBackupSplashForm *splash)
{
    // Both functions and the splash may be left unset, since closeEvent tests for them before use.
    // The splash is not owned here and must live as long as this window can close.
    m_backupFolder = std::move(folder);
    m_backup = std::move(backup);
    m_splash = splash;
}

void TPtrxMainForm::watch(QWidget *control)
{
    control->installEventFilter(this);
}

bool TPtrxMainForm::eventFilter(QObject *watched, QEvent *event)
{
    // Returning true swallows the key, so the field itself does not see it. F2 is swallowed just
    // for the four code fields, and Enter just without a modifier; other keys take the usual path.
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
    // The JAN field is left only when the check has written OK to the label. Two steps pass over
    // the duplicate button, from m_jan past m_dupButton to m_goodsCode. On Error or a duplicate
    // the focus stays for correction.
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
        // The price leads straight to an opened tax list, and that one to the goods type and on to
        // the liquor choice, so the lists can be worked through from the keyboard.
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

// Each case picks its field pair before it queries, so the code after the switch serves all four.
// There are three outcomes: a failed query shows its message and leaves both fields alone, a found
// name is filled in, and an unknown code empties both fields so that no code stands beside a name
// that is not its own.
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
        // Two steps lead from the code field over its picker button to the name field, as
        // setTabOrder lays them out.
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
    // The picker is bound from outside after construction; until then F2 and the picker buttons do
    // nothing.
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
    // A picker closed without a choice hands back empty strings, which clear both fields and leave
    // the focus where it was. A chosen code moves on to the field after the group.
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
    // Showing the window again, after it was hidden for example, must not reopen the list or wipe
    // a half-filled entry. The flag is set before FormShow, whose error message could let another
    // show event in while it waits.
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
    // The local lists are not tried once the tax list has failed, and the goods list is not opened
    // without both. ReadEntryLists fills the combos after a later connect.
    if (!readTaxList() || !readLocalLists())
        return;
    OpenGoodsList();
    // With the lists now filled, clearing again moves the combos from no choice to their first
    // entry.
    ClearButtonClick();
    m_jan->setFocus(Qt::OtherFocusReason);
}

void TPtrxMainForm::ReadEntryLists()
{
    if (readTaxList())
        readLocalLists();
}

namespace {

// Fills a list again; the entry chosen before stays chosen when the list still has it.
void refill(QComboBox *combo, const QStringList &names)
{
    // The choice is kept by position and not by text. At position 2, a new list of four names
    // keeps 2, while a list of two names falls back to 0. An empty list gives -1, which
    // emptyEntryList looks for. The position has to be taken before clear(), which resets it.
    const int chosen = combo->currentIndex();
    combo->clear();
    combo->addItems(names);
    combo->setCurrentIndex(names.isEmpty() ? -1 : (chosen >= 0 && chosen < names.size() ? chosen : 0));
}

QStringList namesOf(const QList<CodeAndName> &rows)
{
    QStringList names;
    for (const CodeAndName &row : rows)
        names << row.name;
    return names;
}

} // namespace

bool TPtrxMainForm::readTaxList()
{
    try {
        // The names are gathered first, so a query that throws halfway leaves the combo with its
        // former entries.
        QStringList names;
        for (const TaxClass &tax : m_rules.goods().taxClasses())
            names << tax.name;
        refill(m_taxCombo, names);
    } catch (const AppError &error) {
        showError(error.message());
        return false;
    }
    return true;
}

bool TPtrxMainForm::readLocalLists()
{
    if (!m_rules.local().answersProbe())
        return false;
    try {
        // All three queries run before the first control is touched: if one throws, both lists and
        // the date label stay as they were and still belong together.
        const QList<CodeAndName> lqIndividuals = m_rules.local().lqIndividuals();
        const QList<CodeAndName> goodsTypes = m_rules.local().goodsTypes();
        const std::optional<QDate> since = m_rules.local().firstLqTaxDataDate();
        refill(m_lqIndividualCombo, namesOf(lqIndividuals));
        refill(m_goodsTypeCombo, namesOf(goodsTypes));
        m_lqDateLabel->setText(since
                ? QStringLiteral("適用酒税率：") + FormatJapaneseEraDate(*since) + QStringLiteral("～")
                : QString());
    } catch (const AppError &) {
        return false; // the local lists say nothing
    }
    return true;
}

QString TPtrxMainForm::emptyEntryList() const
{
    const std::pair<const QComboBox *, QString> lists[]
        = { { m_taxCombo, QStringLiteral("税率") }, { m_goodsTypeCombo, QStringLiteral("免税対象物品") },
              { m_lqIndividualCombo, QStringLiteral("酒税適用有無（物品）") } };
    // The first list without a usable choice is named, in the order tax, goods type, liquor. A
    // filled list counts as empty here while nothing in it is chosen.
    for (const auto &[combo, name] : lists)
        if (combo->count() == 0 || combo->currentIndex() < 0)
            return QStringLiteral("登録できません。「") + name
                + QStringLiteral("」の一覧が読み込まれていません。\r\n"
                                 "設定（歯車ボタン）の「データベース設定」でフォルダを確認し、"
                                 "「データベース接続」を押してください。");
    return {};
}

void TPtrxMainForm::ClearButtonClick()
{
    // AddButtonClick reads this text: New makes it register without a row number. The emptied JAN
    // label beside it blocks registration until a check or a generated code writes OK.
    m_serLabel->setText(QStringLiteral("New"));
    m_janLabel->clear();
    m_jan->setEnabled(true);
    m_dupButton->setEnabled(true);
    m_deleteButton->setEnabled(false);
    // A degree remembered from the last called-up row would otherwise be written into a new row
    // whose rounded degree happens to match.
    m_calledAlcohol.reset();
    for (QLineEdit *edit : { m_jan, m_goodsCode, m_goodsName, m_makerName, m_suppCode, m_suppName, m_catCode,
             m_catName, m_colorCode, m_colorName, m_search, m_lqCode, m_lqCodeName })
        edit->clear();
    for (TNumberEdit *edit : { m_price1, m_price2, m_lqAlcohol, m_lqTaxRate, m_lqCapacity, m_lqPrice })
        edit->setValue(0);
    for (QComboBox *combo : { m_taxCombo, m_goodsTypeCombo, m_lqIndividualCombo, m_unitCombo })
        combo->setCurrentIndex(combo->count() > 0 ? 0 : -1);
    // Both handlers are called directly, because setting a text or a position that is already
    // there sends no change signal and the colours could be left over from before.
    JanCodeLEditChange();
    Taxfree_lqIndividualComboBoxChange();
}

void TPtrxMainForm::JanCodeLEditChange()
{
    m_janMarked = !GoodsEntryRules::JanCodeCheck(m_jan->text());
    if (m_janMarked) {
        // Text is forced to black along with the pale background, since a dark theme's light text
        // would be hard to read on it. Assigning an empty palette later gives the field its
        // inherited colours back.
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
    // Position 1 alone opens the panel; position 0 and an empty list at -1 close it. Disabling the
    // panel disables its fields with it, but their contents stay and are still read by
    // fieldsAsRecord.
    m_lqPanel->setEnabled(m_lqIndividualCombo->currentIndex() == 1);
    colourLiquorPanel();
}

void TPtrxMainForm::colourLiquorPanel()
{
    // The colours start from the application palette and not from the panel's own, so an earlier
    // colouring does not carry over when the theme or the enabled state changes.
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
    // The button is disabled for a called-up row, whose code is already in the table and would be
    // met as its own duplicate. The test is needed because this also runs when the JAN field loses
    // the focus or gets Enter, not just on a click.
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
    // Setting the text runs the check digit marking through the change signal. OK is written
    // directly for a generated code, without a duplicate check being started from here.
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
    // A stored 13.5 is shown as 14. Left at 14 it is written back as 13.5; changed to 15 it is
    // written as 15. Without a remembered degree the shown whole number is taken.
    goods.taxfreeLqAlcohol = double(m_lqAlcohol->AsInteger());
    // A called-up degree the field shows rounded goes back unchanged unless the field was changed.
    if (m_calledAlcohol && std::nearbyint(*m_calledAlcohol) == double(m_lqAlcohol->AsInteger()))
        goods.taxfreeLqAlcohol = *m_calledAlcohol;
    // The three combos store positions, not texts. Goods types are counted from 1, so the first
    // entry goes out as "1", while the first tax class and the first liquor choice go out as "0".
    // A list read in another order would change what a stored number means.
    goods.tax1 = QString::number(m_taxCombo->currentIndex());
    goods.taxfreeGoodsType = QString::number(m_goodsTypeCombo->currentIndex() + 1);
    goods.taxfreeLqIndividual = QString::number(m_lqIndividualCombo->currentIndex());
    goods.goodsUnitName = m_unitCombo->currentText();
    return goods;
}

void TPtrxMainForm::AddButtonClick()
{
    // Without its list a choice would be stored as position -1, which no column takes.
    if (const QString refusal = emptyEntryList(); !refusal.isEmpty()) {
        AppMessageDlg(refusal, MsgKind::Warning, MsgButton::OK);
        return;
    }
    // A called-up row passes without a check, because its JAN field is disabled and its label
    // shows "--" instead of OK.
    if (m_jan->isEnabled() && m_janLabel->text() != QLatin1String("OK")) {
        AppMessageDlg(
            QStringLiteral("エラー：JANコードを正しく入力してください。"), MsgKind::Custom, MsgButton::OK);
        return;
    }
    if (const QString warning = GoodsEntryRules::quotedNameWarning(m_goodsName->text()); !warning.isEmpty()
        && AppMessageDlg(warning, MsgKind::Warning, MsgButton::OK | MsgButton::Cancel) != MsgButton::OK)
        return;
    // The number stays empty for a new row; otherwise it names the called-up row. An error in
    // registerGoods leaves the fields filled, so the entry can be corrected and sent again.
    std::optional<int> ser;
    if (m_serLabel->text() != QLatin1String("New"))
        ser = m_serLabel->text().toInt();
    const GoodsRecord record = fieldsAsRecord();
    try {
        m_rules.registerGoods(ser, record);
    } catch (const AppError &error) {
        AppMessageDlg(QStringLiteral("登録エラー：\r\n") + error.message(), MsgKind::Warning, MsgButton::OK);
        return;
    }
    // The list hears of the written code before it is read again, and the fields are emptied only
    // after the write has succeeded.
    m_list->noteWrittenGoods(record.janCode);
    ClearButtonClick();
    reopenList();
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
        // The fields are untouched until both the read and the tax position have proved good. The
        // throw for a tax class outside the list joins the read errors in one message.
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
    // Called directly because the liquor combo sends no signal when the new row has the same
    // position as the last one.
    Taxfree_lqIndividualComboBoxChange();
    m_lqCode->setText(g.taxfreeLqCode);
    m_lqCodeName->setText(called.lqCodeName);
    // The exact degree is kept beside the rounded one, for fieldsAsRecord to restore. Numbers that
    // are null in the row are shown as 0.
    m_calledAlcohol = g.taxfreeLqAlcohol;
    m_lqAlcohol->setValue(std::nearbyint(g.taxfreeLqAlcohol.value_or(0)));
    m_lqTaxRate->setValue(g.taxfreeLqTaxRate.value_or(0));
    m_lqCapacity->setValue(g.taxfreeLqCapacity.value_or(0));
    m_lqPrice->setValue(g.taxfreeLqPrice.value_or(0));
    // From here the row's JAN code is fixed: it can be neither edited nor checked again, and
    // deleting becomes possible. ClearButtonClick undoes these states.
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
    // The label holds a number here, since the delete button is enabled by fillFields alone and
    // disabled again by ClearButtonClick.
    const int ser = m_serLabel->text().toInt();
    bool deleted = false;
    try {
        // Always the called-up row, whichever row the list shows as current.
        deleted = m_rules.deleteGoods(ser);
    } catch (const AppError &error) {
        showError(error.message());
        return;
    }
    ClearButtonClick();
    reopenList(); // the search copy may keep the row's key: read again, it finds no row
    // A row that was already gone is reported last, when the fields are empty and the list has
    // been asked for again.
    if (!deleted)
        AppMessageDlg(GoodsEntryRules::vanishedRowText(ser), MsgKind::Warning, MsgButton::OK);
}

void TPtrxMainForm::Button8Click()
{
    std::optional<qint64> rate;
    try {
        // An empty result means that no rate could be worked out and is told as a warning, apart
        // from a failed query. In both cases the rate field keeps its value.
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
    // focusNextChild counts from the focused control, so the button is focused first; one step
    // then lands on the tax rate, whichever control had the focus before.
    m_rateButton->setFocus(Qt::OtherFocusReason);
    focusNextControls(1);
}

void TPtrxMainForm::Button7Click()
{
    // Worked out from the selling price, the tax rate and the capacity as the fields show them.
    // The focus then goes by way of the button to the price field, as in Button8Click.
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

void TPtrxMainForm::closeWithoutQuestions()
{
    // Set before the dialogs are rejected, because a closeEvent waiting on its question reads the
    // flag as soon as that dialog returns. With m_closing set, that waiting close finishes by
    // itself and a second one would nest inside it.
    m_noQuestions = true;
    RejectOpenDialogs(); // the backup question among them: then the close goes on without one
    if (!m_closing)
        close();
}

void TPtrxMainForm::closeEvent(QCloseEvent *event)
{
    m_closing = true;
    const QString folder = m_backupFolder ? m_backupFolder() : QString();
    const QString question
        = QStringLiteral("閉じる前にPantrixデータのバックアップを取りますか?"
                         "\r\n\r\nバックアップ先フォルダは”設定”-\"データベース操作\"- "
                         "\"バックアップ先\"で指定できます。\r\n\r\nバックアップ先フォルダ：")
        + folder;
    // The flag is tested before the question and again after it, since a termination request can
    // arrive while the question is open. No backup starts then, even after a Yes.
    if (!m_noQuestions
        && AppMessageDlg(question, MsgKind::Information, MsgButton::Yes | MsgButton::No) == MsgButton::Yes
        && !m_noQuestions && m_backup) {
        if (m_splash) {
            // Centres the splash on the window: with the frame's centre at (500, 400) and a splash
            // of 300 x 100, whose own centre is (149, 49), it moves to (351, 351).
            m_splash->move(frameGeometry().center() - m_splash->rect().center());
            m_splash->show();
            m_splash->raise();
        }
        m_backup();
        if (m_splash)
            m_splash->hide();
    }
    try {
        // A placement that cannot be saved is shown but does not hold the window open; the event
        // is accepted on each path, a No to the backup included.
        SaveFormPlacement(*this, QStringLiteral("MainForm"), -1);
    } catch (const AppError &error) {
        showError(error.message());
    }
    m_closing = false;
    event->accept();
}

void TPtrxMainForm::changeEvent(QEvent *event)
{
    QMainWindow::changeEvent(event);
    // The constructor sets the theme before the panel exists, so a palette change may arrive too
    // early. The JAN field is built before the panel, so testing the panel covers both. The two
    // colourings copied the former palette and have to be made again.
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
    // The portal sends this signal for other settings too. The value is not read; ApplySystemTheme
    // works out the mode itself.
    if (group == QLatin1String("org.freedesktop.appearance")
        && key.compare(QLatin1String("color-scheme"), Qt::CaseInsensitive) == 0)
        ApplySystemTheme();
}

void TPtrxMainForm::UpdateDB_Unit()
{
    // A failure leaves the table as it was; the connect goes on.
    try {
        // A failure can come back as a result with its text or be thrown; both are shown, and the
        // indexes are attempted afterwards either way.
        QString error;
        if (m_rules.goods().updateDbUnit(&error) == GoodsDatabase::SchemaUpdate::Failed)
            showError(error);
    } catch (const AppError &error) {
        showError(error.message());
    }
    // The goods list's sort indexes, once for a file made before them; the next connect tries again.
    for (const QString &failure : m_rules.goods().addMissingIndexes().failures)
        qWarning("goods index not made: %s", qPrintable(failure));
}

void TPtrxMainForm::DBCheckConnect_Reconnect()
{
    PantrixDatabase::checkConnectReconnect();
}

void TPtrxMainForm::BringForward()
{
    // Only the minimised flag is taken away, so a maximised window comes back maximised. A hidden
    // window is not shown by this.
    if (isMinimized())
        setWindowState((windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
    if (isVisible()) {
        raise();
        activateWindow();
    }
}
