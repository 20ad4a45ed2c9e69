#include "sales_desk/TkstlProForm.h"

#include "core/KestrelDatabase.h"
#include "core/ShopSettingColumns.h"
#include "sales_desk/AboutText.h"
#include "sales_desk/LongTextRows.h"
#include "sales_desk/PrinterSetup.h"
#include "sales_desk/TkstlCustomerDForm.h"
#include "shared/AppDataFolder.h"
#include "shared/AppError.h"
#include "shared/AppIcons.h"
#include "shared/AppMessageDlg.h"
#include "shared/DamagedFiles.h"
#include "shared/FieldMarking.h"
#include "shared/LayoutSettings.h"
#include "shared/TextHelpers.h"
#include "shared/WindowFrame.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QDialogButtonBox>
#include <QDir>
#include <QEvent>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPrintDialog>
#include <QProxyStyle>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QRegularExpressionValidator>
#include <QScrollArea>
#include <QShowEvent>
#include <QStandardPaths>
#include <QStyleFactory>
#include <QTabWidget>
#include <QUrl>
#include <QVBoxLayout>
#include <QWindow>

using K = SettingKey;

namespace {

// 14604281 as the old colour value ($DED7F9, blue-green-red): the field fails its check.
const QColor kFailedFieldColor(0xF9, 0xD7, 0xDE);
// Password fields show "*" for each character. A style of their own rather than a style sheet: a
// sheet would keep the field in the theme it was first drawn with.
class PasswordStarStyle : public QProxyStyle {
public:
    // Over Fusion, the style of both themes.
    PasswordStarStyle()
        : QProxyStyle(QStyleFactory::create(QStringLiteral("Fusion")))
    {
    }

    int styleHint(StyleHint hint, const QStyleOption *option, const QWidget *widget,
        QStyleHintReturn *returnData) const override
    {
        if (hint == SH_LineEdit_PasswordCharacter)
            return '*';
        return QProxyStyle::styleHint(hint, option, widget, returnData);
    }
};

// Limits what can be typed; unlike a maximum length it leaves a longer value from the file as it is.
void limitTyping(QLineEdit *edit, const QString &pattern)
{
    edit->setValidator(new QRegularExpressionValidator(
        QRegularExpression(pattern, QRegularExpression::DotMatchesEverythingOption), edit));
}

// A page whose content scrolls when the window is smaller than the content (small screens). The
// page keeps the content's object name, so it is still found and selected by it.
QWidget *scrollingPage(QWidget *content)
{
    auto *page = new QWidget;
    page->setObjectName(content->objectName());
    content->setObjectName(content->objectName() + QStringLiteral("Content"));
    auto *layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *area = new QScrollArea(page);
    area->setFrameShape(QFrame::NoFrame);
    area->setWidgetResizable(true);
    area->setWidget(content);
    layout->addWidget(area);
    return page;
}

QLabel *buddyCaption(const QString &text, QWidget *buddy)
{
    auto *label = new QLabel(text);
    label->setBuddy(buddy);
    return label;
}

} // namespace

SettingsWindowHooks &TkstlProForm::hooks()
{
    static SettingsWindowHooks hooks;
    return hooks;
}

TkstlProForm::TkstlProForm(KestrelSettings *settings, QWidget *parent)
    : QDialog(parent)
    , m_settings(settings ? settings : KestrelSettings::instance())
{
    setObjectName(QStringLiteral("TkstlProForm"));
    setWindowTitle(QStringLiteral("Kestrel 設定"));
    setWindowIcon(KestrelIcon());
    // Title and close only: a minimised modal window would leave the program blocked with nothing
    // on screen, and the window has nothing to gain from maximising.
    UseDialogFrame(*this);
    setModal(true);
    buildWindow();
    // Wide enough for the longest shop name beside its caption where the screen has room (the
    // placement guard fits it into a smaller one); the page and the tab frame take about 40 px.
    resize(qMax(980, m_longTextRows->widthBesideCaptions() + 40), 680);
    for (std::size_t i = 0; i < KestrelSettingsValues::kCount; ++i)
        settingChanged(SettingKey(i));
    connect(m_settings, &KestrelSettings::changed, this, &TkstlProForm::settingChanged);
    FormCreate();
}

TkstlProForm::~TkstlProForm()
{
    // FormDestroy at program end.
    try {
        WriteINIFile();
    } catch (const AppError &error) {
        AppMessageDlg(error.message(), MsgKind::Error, MsgButton::OK);
    }
    m_settings->set(K::SettingsWindowShown, false);
    m_customerDisplay.reset(); // owned by this window
}

QString TkstlProForm::printerFilePath() const
{
    return QFileInfo(m_settings->fileName()).absolutePath() + QStringLiteral("/Kestrel.prn");
}

void TkstlProForm::FormCreate()
{
    ClientCertDeadLineDate = QDateTime();
    m_settings->set(K::ThSendPause, false);
    try {
        ReadINIFile();
    } catch (const AppError &error) {
        AppMessageDlg(error.message(), MsgKind::Warning, MsgButton::OK);
        Resist_LocalRadioButtonClick();
    }

    LoadPrinterSetup(printerFilePath()); // a missing or damaged file leaves the system's default printer
    m_printerNameLabel->setText(CurrentPrinterCaption());
    // The settings, layout and printer files are all read by now.
    if (const QStringList damaged = TakeDamagedFileNotices(); !damaged.isEmpty())
        AppMessageDlg(DamagedFilesMessage(damaged), MsgKind::Warning, MsgButton::OK);

    QFile license(QCoreApplication::applicationDirPath() + QStringLiteral("/Kestrel License.txt"));
    const QString ownTerms
        = license.open(QIODevice::ReadOnly) ? QString::fromUtf8(license.read(1024 * 1024)) : QString();
    m_licenseMemo->setPlainText(AboutText::licenceText(ownTerms));

    DBOpenButtonClick(nullptr);
}

void TkstlProForm::ReadINIFile()
{
    m_settings->load();
    Resist_LocalRadioButtonClick();
    if (hooks().afterRead)
        hooks().afterRead(*this);
}

void TkstlProForm::WriteINIFile()
{
    m_settings->save();
    if (hooks().afterWrite)
        hooks().afterWrite(*this);
}

QString TkstlProForm::GetPassword() const
{
    return m_settings->text(K::QnDbPass);
}

bool TkstlProForm::NoEmbMode() const
{
    return m_settings->flag(K::NoEmbMode);
}

QRadioButton *TkstlProForm::checkedModeButton() const
{
    switch (m_settings->dbMode()) {
    case DbMode::MainPc:
        return m_local;
    case DbMode::OtherPc:
        return m_server;
    case DbMode::HqBrowse:
        return m_browse;
    case DbMode::None:
        break;
    }
    return nullptr;
}

void TkstlProForm::DBOpenButtonClick(QObject *sender)
{
    m_prevDbCheckObject = checkedModeButton();
    if (hooks().openDatabases)
        hooks().openDatabases(*this, sender);
    m_prevDbCheckObject = checkedModeButton();
}

DatabaseConnectionSettings TkstlProForm::connectionSettings() const
{
    return m_settings->values().connectionSettings();
}

void TkstlProForm::showPage(const QString &pageName)
{
    if (!pageName.isEmpty()) {
        for (QTabWidget *pages : findChildren<QTabWidget *>()) {
            if (QWidget *page = pages->findChild<QWidget *>(pageName)) {
                pages->setCurrentWidget(page);
                break;
            }
        }
    }
    // Over the main window, wherever it was opened from, whole on its screen, and kept above it by
    // the window manager.
    QWidget *owner = MessageDialogMainWindow();
    if (!owner || !owner->isVisible())
        owner = QApplication::activeWindow();
    if (owner == this)
        owner = nullptr;
    if (owner && owner->isVisible()) {
        winId();
        if (windowHandle() && owner->windowHandle())
            windowHandle()->setTransientParent(owner->windowHandle());
    }
    FitWindowIntoScreen(*this, owner);
    exec();
}

void TkstlProForm::setCodeDateLabels(const QString &codeUpdate, const std::optional<QString> &lqTaxRate)
{
    m_codeUpdateDateLabel->setText(codeUpdate);
    if (lqTaxRate)
        m_lqTaxRateDateLabel->setText(*lqTaxRate);
}

QObject *TkstlProForm::codeRefreshButton() const
{
    return findChild<QPushButton *>(QStringLiteral("Button8"));
}

void TkstlProForm::setClientCertDateText(const QString &text)
{
    m_clientCertDateText = text;
    m_clientCertDateLabel->setText(text);
}

// ---- window -------------------------------------------------------------------------------------

void TkstlProForm::buildWindow()
{
    auto *layout = new QVBoxLayout(this);
    m_pages = new QTabWidget;
    m_pages->setObjectName(QStringLiteral("PageControl1"));
    const std::pair<QWidget *, QString> pages[] = {
        { buildShopPage(), QStringLiteral("販売場・事業所情報") },
        { buildCertificatePage(), QStringLiteral("クライアント証明書") },
        { buildDatabasePage(), QStringLiteral("データベース設定") },
        { buildOperationsPage(), QStringLiteral("データベース操作") },
        { buildPrinterPage(), QStringLiteral("プリンタ") },
        { buildAboutPage(), QStringLiteral("このソフトウェアに関して") },
    };
    for (const auto &[content, title] : pages) {
        QWidget *page = scrollingPage(content);
        if (content == m_operationsPage)
            m_operationsPage = page;
        m_pages->addTab(page, title);
    }
    connect(m_pages, &QTabWidget::currentChanged, this, [this](int index) {
        if (m_pages->widget(index) == m_operationsPage)
            TabSheet6Show();
    });
    layout->addWidget(m_pages, 1);
    layout->addWidget(buildBottomArea());
}

QLineEdit *TkstlProForm::lineEdit(const char *name, SettingKey key)
{
    auto *edit = new QLineEdit;
    edit->setObjectName(QString::fromLatin1(name));
    m_bound[key] = edit;
    connect(edit, &QLineEdit::textChanged, this,
        [this, key](const QString &text) { m_settings->set(key, text); });
    if (KestrelSettingsValues::info(key).type == KestrelSettingsValues::Type::Password) {
        edit->setEchoMode(QLineEdit::Password);
        auto *style = new PasswordStarStyle;
        style->setParent(edit);
        edit->setStyle(style);
    }
    return edit;
}

QCheckBox *TkstlProForm::checkBox(const char *name, const QString &text, SettingKey key)
{
    auto *box = new QCheckBox(text);
    box->setObjectName(QString::fromLatin1(name));
    m_bound[key] = box;
    connect(box, &QCheckBox::toggled, this, [this, key](bool checked) { m_settings->set(key, checked); });
    return box;
}

QComboBox *TkstlProForm::comboBox(const char *name, const QStringList &items, SettingKey key)
{
    auto *box = new QComboBox;
    box->setObjectName(QString::fromLatin1(name));
    box->addItems(items);
    box->setEnabled(false); // fixed by the file only
    m_bound[key] = box;
    connect(box, &QComboBox::currentIndexChanged, this, [this, key](int index) {
        if (index >= 0)
            m_settings->set(key, index);
    });
    return box;
}

QString TkstlProForm::restoreFileName() const
{
    const auto *edit = findChild<QLineEdit *>(QStringLiteral("RestoreFileLEdit"));
    return edit ? edit->text() : QString();
}

void TkstlProForm::setRestoreFileName(const QString &path)
{
    if (auto *edit = findChild<QLineEdit *>(QStringLiteral("RestoreFileLEdit")))
        edit->setText(path);
}

void TkstlProForm::setHookedButtonEnabled(const QString &name, bool enabled)
{
    if (auto *b = findChild<QPushButton *>(name))
        b->setEnabled(enabled);
}

QPushButton *TkstlProForm::button(const char *name, const QString &text)
{
    auto *b = new QPushButton(text);
    b->setObjectName(QString::fromLatin1(name));
    b->setAutoDefault(false);
    return b;
}

QRadioButton *TkstlProForm::modeButton(const char *name, const QString &text, SettingKey key)
{
    auto *radio = new QRadioButton(text);
    radio->setObjectName(QString::fromLatin1(name));
    m_bound[key] = radio;
    connect(
        radio, &QRadioButton::toggled, this, [this, key](bool checked) { m_settings->set(key, checked); });
    return radio;
}

void TkstlProForm::runHookedButton(const QString &name)
{
    const auto &actions = hooks().buttonActions;
    const auto action = actions.find(name);
    if (action != actions.end() && action->second)
        action->second(*this);
}

QWidget *TkstlProForm::buildShopPage()
{
    auto *page = new QWidget;
    page->setObjectName(QStringLiteral("TabSheet1"));
    auto *form = new QFormLayout(page);

    auto *senderId = lineEdit("senderIdLEdit", K::SenderId);
    auto *shopId = lineEdit("shopIdLEdit", K::ShopId);
    for (const auto &[id, key] : { std::pair { senderId, K::SenderId }, std::pair { shopId, K::ShopId } }) {
        limitTyping(id, QStringLiteral("[0-9]{0,%1}").arg(ShopSettingColumnOf(key).length));
        id->setPlaceholderText(QStringLiteral("21桁の数字"));
        connect(id, &QLineEdit::textChanged, this, [this, id] { idFieldChanged(id); });
        idFieldChanged(id);
    }
    auto *shopName = lineEdit("shopNameLEdit", K::ShopName);
    auto *shopPlace = lineEdit("shopPlaceLEdit", K::ShopPlace);
    auto *bizName = lineEdit("bizNameLEdit", K::BizName);
    auto *bizPlace = lineEdit("bizPlaceLEdit", K::BizPlace);
    // At most what the sale's column takes.
    for (const auto &[edit, key] :
        { std::pair { shopName, K::ShopName }, std::pair { shopPlace, K::ShopPlace },
            std::pair { bizName, K::BizName }, std::pair { bizPlace, K::BizPlace } })
        limitTyping(edit, QStringLiteral(".{0,%1}").arg(ShopSettingColumnOf(key).length));
    shopName->setToolTip(QStringLiteral("半角カナは送信できないため自動的に全角カナへ変換されます。"));
    for (QLineEdit *edit : { shopPlace, bizName, bizPlace })
        edit->setToolTip(QStringLiteral("半角カナは送信できないため自動的に全角に変換されます。"));
    for (QLineEdit *edit : { shopName, shopPlace, bizName, bizPlace })
        edit->installEventFilter(this);

    form->addRow(buddyCaption(QStringLiteral("送信者識別符号"), senderId), senderId);
    auto *senderType = comboBox("senderIdTypeComboBox",
        { QStringLiteral("0:輸出物品販売場を経営する事業者、臨時販売場を設置する事業者"),
            QStringLiteral("1:承認送信事業者") },
        K::SenderIdType);
    form->addRow(buddyCaption(QStringLiteral("送信者区分"), senderType), senderType);
    form->addRow(buddyCaption(QStringLiteral("販売場識別符号"), shopId), shopId);
    auto *shopType = comboBox("shopTypeComboBox",
        { QStringLiteral("0:一般形輸出物品販売場"), QStringLiteral("1:手続委託型輸出物品販売場") },
        K::ShopType);
    form->addRow(buddyCaption(QStringLiteral("販売場区分"), shopType), shopType);
    auto *sumOrNot = comboBox("sumOrNotComboBox",
        { QStringLiteral("0:合計判定なし"), QStringLiteral("1:合計判定あり") }, K::SumOrNot);
    form->addRow(buddyCaption(QStringLiteral("合計判定"), sumOrNot), sumOrNot);
    form->addRow(buddyCaption(QStringLiteral("販売場名称"), shopName), shopName);
    form->addRow(buddyCaption(QStringLiteral("販売場所在地"), shopPlace), shopPlace);
    form->addRow(buddyCaption(QStringLiteral("事業者氏名又は名称"), bizName), bizName);
    form->addRow(buddyCaption(QStringLiteral("納税地"), bizPlace), bizPlace);
    form->addRow(QString(), checkBox("lqShopCheckBox", QStringLiteral("輸出酒類販売場"), K::LqShop));
    m_longTextRows = new LongTextRows(*form,
        { { shopName, ShopSettingColumnOf(K::ShopName).length },
            { shopPlace, ShopSettingColumnOf(K::ShopPlace).length },
            { bizName, ShopSettingColumnOf(K::BizName).length },
            { bizPlace, ShopSettingColumnOf(K::BizPlace).length } });
    return page;
}

QWidget *TkstlProForm::buildCertificatePage()
{
    auto *page = new QWidget;
    page->setObjectName(QStringLiteral("TabSheet3"));
    auto *layout = new QVBoxLayout(page);
    auto *form = new QFormLayout;
    auto *certificate = lineEdit("ClientCertLEdit", K::ClientCert);
    certificate->setReadOnly(true);
    form->addRow(buddyCaption(QStringLiteral("クライアント証明書(*.pem)"), certificate), certificate);
    auto *expiry = new QLabel(m_clientCertDateText);
    expiry->setObjectName(QStringLiteral("ClientCertDateLabel"));
    m_clientCertDateLabel = expiry;
    form->addRow(QStringLiteral("有効期限"), expiry);
    layout->addLayout(form);

    auto *buttons = new QHBoxLayout;
    for (const auto &[name, text] :
        { std::pair { "ClientCertLoadButton", QStringLiteral("証明書（.p12）ファイル読み込み") },
            std::pair { "ClientCertDateUpdateButton", QStringLiteral("有効期限読み込み") } }) {
        QPushButton *b = button(name, text);
        const QString key = QString::fromLatin1(name);
        connect(b, &QPushButton::clicked, this, [this, key] { runHookedButton(key); });
        buttons->addWidget(b);
        if (key == QLatin1String("ClientCertDateUpdateButton"))
            b->hide();
    }
    buttons->addStretch();
    layout->addLayout(buttons);

    auto *link
        = new QLabel(QStringLiteral("<a href=\"cert\">クライアント証明書の更新について（国税庁サイト）</a>"));
    link->setObjectName(QStringLiteral("LinkLabel2"));
    connect(link, &QLabel::linkActivated, this, [this] { openLink(K::EndpointClientCertInfo); });
    layout->addWidget(link);
    layout->addStretch();
    return page;
}

QWidget *TkstlProForm::buildDatabasePage()
{
    auto *page = new QWidget;
    page->setObjectName(QStringLiteral("TabSheet2"));
    auto *layout = new QVBoxLayout(page);

    auto *modes = new QGroupBox(QStringLiteral("データベース接続モード"));
    auto *modeGrid = new QGridLayout(modes);
    m_local = modeButton(
        "Resist_LocalRadioButton", QStringLiteral("[登録モード]親PC　ローカルDBへ接続"), K::ServerType1);
    m_server = modeButton(
        "Resist_ServerRadioButton", QStringLiteral("[登録モード]子PC　親PCへ接続"), K::ServerType2);
    m_browse = modeButton(
        "Browse_ServerRadioButton", QStringLiteral("[本部閲覧モード]deVuduサーバーへ接続"), K::ServerType3);
    m_localDbEdit = lineEdit("Resist_LocalDBLEdit", K::RegistLocalDBName);
    m_localDbEdit->installEventFilter(this);
    auto *serverDb = lineEdit("Resist_ServerDBLEdit", K::RegistServerDBName);
    serverDb->setPlaceholderText(QStringLiteral("***.***.***.***:/home/..."));
    auto *browseDb = lineEdit("Browse_ServerDBLEdit", K::BrowseServerDBName);
    browseDb->setPlaceholderText(QStringLiteral("***.***.***.***/3050"));
    modeGrid->addWidget(m_local, 0, 0);
    modeGrid->addWidget(buddyCaption(QStringLiteral("データベースフォルダ"), m_localDbEdit), 0, 1);
    modeGrid->addWidget(m_localDbEdit, 0, 2);
    modeGrid->addWidget(m_server, 1, 0);
    modeGrid->addWidget(buddyCaption(QStringLiteral("親PCのデータベース"), serverDb), 1, 1);
    modeGrid->addWidget(serverDb, 1, 2);
    modeGrid->addWidget(m_browse, 2, 0);
    modeGrid->addWidget(buddyCaption(QStringLiteral("本部サーバー"), browseDb), 2, 1);
    modeGrid->addWidget(browseDb, 2, 2);
    modeGrid->setColumnStretch(2, 1);
    layout->addWidget(modes);

    auto *groups = new QHBoxLayout;
    auto *parent = new QGroupBox(QStringLiteral("親PC接続用設定"));
    parent->setObjectName(QStringLiteral("ParentPCGroupBox"));
    auto *parentForm = new QFormLayout(parent);
    auto *parentUser = lineEdit("ParentDB_User_LEdit", K::ParentDbUser);
    auto *parentPass = lineEdit("ParentDB_Pass_LEdit", K::ParentDbPass);
    parentForm->addRow(buddyCaption(QStringLiteral("ユーザー名"), parentUser), parentUser);
    parentForm->addRow(buddyCaption(QStringLiteral("パスワード"), parentPass), parentPass);
    auto *parentColumn = new QVBoxLayout;
    parentColumn->addWidget(parent);
    auto *open = button("DBOpenButton", QStringLiteral("データベース接続切替"));
    connect(open, &QPushButton::clicked, this, [this, open] { DBOpenButtonClick(open); });
    parentColumn->addWidget(open);
    parentColumn->addStretch();
    groups->addLayout(parentColumn, 2);

    auto *devudu = new QGroupBox(QStringLiteral("deVuduサーバー接続用設定"));
    devudu->setObjectName(QStringLiteral("deVuduServerGroupBox"));
    auto *devuduForm = new QFormLayout(devudu);
    auto *copyServer = lineEdit("Brows2_ServerDBLEdit", K::Brows2ServerDBName);
    copyServer->setPlaceholderText(QStringLiteral("***.***.***.***/3050"));
    auto *dataId = lineEdit("DataDBIDLEdit", K::DataDBID);
    auto *goodsId = lineEdit("GoodsDBIDLEdit", K::GoodsDBID);
    goodsId->setPlaceholderText(QStringLiteral("現在未使用"));
    auto *shopDbId = lineEdit("ShopDBIDLEdit", K::ShopDBID);
    limitTyping(shopDbId, QStringLiteral("[0-9]{0,6}"));
    auto *hqUser = lineEdit("qnDB_User_LEdit", K::QnDbUser);
    auto *hqPass = lineEdit("qnDB_Pass_LEdit", K::QnDbPass);
    auto *masterDb = lineEdit("MasterDBNameLEdit", K::MasterDBName);
    masterDb->setPlaceholderText(QStringLiteral("サーバー:KSTL_MASTER"));
    auto *masterUser = lineEdit("MasterUserLEdit", K::MasterUser);
    auto *masterPass = lineEdit("MasterPassLEdit", K::MasterPass);
    devuduForm->addRow(buddyCaption(QStringLiteral("本部データ転送先サーバー"), copyServer), copyServer);
    devuduForm->addRow(buddyCaption(QStringLiteral("データID"), dataId), dataId);
    devuduForm->addRow(buddyCaption(QStringLiteral("商品データID"), goodsId), goodsId);
    devuduForm->addRow(buddyCaption(QStringLiteral("ショップID"), shopDbId), shopDbId);
    devuduForm->addRow(buddyCaption(QStringLiteral("ユーザー名"), hqUser), hqUser);
    devuduForm->addRow(buddyCaption(QStringLiteral("パスワード"), hqPass), hqPass);
    devuduForm->addRow(buddyCaption(QStringLiteral("マスターDB"), masterDb), masterDb);
    devuduForm->addRow(buddyCaption(QStringLiteral("マスターDB ユーザー名"), masterUser), masterUser);
    devuduForm->addRow(buddyCaption(QStringLiteral("マスターDB パスワード"), masterPass), masterPass);
    groups->addWidget(devudu, 3);
    layout->addLayout(groups);
    layout->addStretch();
    return page;
}

QWidget *TkstlProForm::buildOperationsPage()
{
    auto *page = new QWidget;
    page->setObjectName(QStringLiteral("TabSheet6"));
    m_operationsPage = page;
    auto *layout = new QVBoxLayout(page);
    auto hooked = [this](const char *name, const QString &text) {
        QPushButton *b = button(name, text);
        const QString key = QString::fromLatin1(name);
        connect(b, &QPushButton::clicked, this, [this, key] { runHookedButton(key); });
        return b;
    };

    auto *backup = new QGroupBox(QStringLiteral("バックアップ"));
    backup->setObjectName(QStringLiteral("BackupGroupBox"));
    auto *backupGrid = new QGridLayout(backup);
    auto *folder = lineEdit("BackupFolderLEdit", K::BackupFolder);
    backupGrid->addWidget(buddyCaption(QStringLiteral("バックアップ先フォルダ"), folder), 0, 0);
    backupGrid->addWidget(folder, 0, 1);
    backupGrid->addWidget(hooked("Button7", QStringLiteral("フォルダ選択...")), 0, 2);
    backupGrid->addWidget(hooked("BackUpButton", QStringLiteral("バックアップ実行")), 1, 2);
    layout->addWidget(backup);

    auto *restore = new QGroupBox(QStringLiteral("リストア（復元）"));
    restore->setObjectName(QStringLiteral("RestoreGroupBox"));
    auto *restoreGrid = new QGridLayout(restore);
    auto *file = new QLineEdit;
    file->setObjectName(QStringLiteral("RestoreFileLEdit"));
    restoreGrid->addWidget(buddyCaption(QStringLiteral("ファイル名"), file), 0, 0);
    restoreGrid->addWidget(file, 0, 1);
    restoreGrid->addWidget(hooked("Button6", QStringLiteral("ファイル選択...")), 0, 2);
    restoreGrid->addWidget(hooked("RestoreButton", QStringLiteral("リストア実行")), 1, 2);
    layout->addWidget(restore);

    auto *rebuild = hooked("honbuDataButton", QStringLiteral("deVuduサーバーの本部データより復旧"));
    rebuild->setToolTip(
        QStringLiteral("deVuduサーバーへデータ転送している場合に、データ復旧できる可能性があります。"));
    auto *dataFolder = button("Button4", QStringLiteral("データフォルダ参照"));
    connect(dataFolder, &QPushButton::clicked, this, &TkstlProForm::Button4Click);
    auto *row = new QHBoxLayout;
    row->addWidget(rebuild);
    row->addStretch();
    row->addWidget(dataFolder);
    layout->addLayout(row);
    layout->addStretch();
    return page;
}

QWidget *TkstlProForm::buildPrinterPage()
{
    auto *page = new QWidget;
    page->setObjectName(QStringLiteral("TabSheet5"));
    auto *layout = new QVBoxLayout(page);
    auto *printerRow = new QHBoxLayout;
    printerRow->addWidget(new QLabel(QStringLiteral("プリンタ：")));
    m_printerNameLabel = new QLabel;
    m_printerNameLabel->setObjectName(QStringLiteral("PrinterNameLabel"));
    printerRow->addWidget(m_printerNameLabel, 1);
    auto *setup = button("Button2", QStringLiteral("プリンタ　セットアップ"));
    connect(setup, &QPushButton::clicked, this, &TkstlProForm::Button2Click);
    printerRow->addWidget(setup);
    layout->addLayout(printerRow);

    auto *paper = new QGroupBox(QStringLiteral("用紙"));
    paper->setObjectName(QStringLiteral("PaperRadioGroup"));
    auto *paperLayout = new QVBoxLayout(paper);
    m_paperGroup = new QButtonGroup(paper);
    const QString items[]
        = { QStringLiteral("A4"), QStringLiteral("レシート　幅58mm"), QStringLiteral("レシート　幅80mm") };
    for (int i = 0; i < 3; ++i) {
        auto *radio = new QRadioButton(items[i]);
        radio->setObjectName(QStringLiteral("PaperRadioButton%1").arg(i));
        m_paperGroup->addButton(radio, i);
        paperLayout->addWidget(radio);
    }
    connect(m_paperGroup, &QButtonGroup::idToggled, this, [this](int id, bool checked) {
        if (checked)
            m_settings->set(K::PaperSize, id);
    });
    layout->addWidget(paper);
    layout->addWidget(checkBox("ConsumCheckBox",
        QStringLiteral("データ登録時に「消耗品　品目数量リスト」を出力するか問い合わせする"),
        K::ConsumAutoPrintOut));
    layout->addWidget(checkBox("goodsprintCheckBox",
        QStringLiteral("データ登録時に「販売商品リスト」を出力する"), K::GoodsAutoPrintOut));
    layout->addWidget(checkBox(
        "PrintPreviewCheckBox", QStringLiteral("印刷する前に「印刷プレビュー」を表示する"), K::PrintPreview));

    // Where the lists go when the printer is "PDF ファイルに出力".
    auto *pdfRow = new QHBoxLayout;
    auto *pdfFolder = lineEdit("PdfFolderLEdit", K::PdfFolder);
    pdfFolder->setPlaceholderText(
        QDir::toNativeSeparators(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation)));
    pdfRow->addWidget(buddyCaption(QStringLiteral("PDF ファイルの保存先："), pdfFolder));
    pdfRow->addWidget(pdfFolder, 1);
    auto *pdfBrowse = button("PdfFolderButton", QStringLiteral("参照..."));
    connect(pdfBrowse, &QPushButton::clicked, this, [this, pdfFolder] {
        const QString start = pdfFolder->text().isEmpty() ? pdfFolder->placeholderText() : pdfFolder->text();
        const QString chosen
            = QFileDialog::getExistingDirectory(this, QStringLiteral("PDF ファイルの保存先"), start);
        if (!chosen.isEmpty())
            pdfFolder->setText(QDir::toNativeSeparators(chosen));
    });
    pdfRow->addWidget(pdfBrowse);
    layout->addLayout(pdfRow);
    layout->addStretch();
    return page;
}

QWidget *TkstlProForm::buildAboutPage()
{
    auto *page = new QWidget;
    page->setObjectName(QStringLiteral("TabSheet4"));
    auto *layout = new QVBoxLayout(page);
    auto *version = new QLabel(AboutText::programLine());
    version->setObjectName(QStringLiteral("VersionLabel"));
    version->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout->addWidget(version);
    m_engineLabel = new QLabel;
    m_engineLabel->setObjectName(QStringLiteral("NoEmbeddedLabel"));
    layout->addWidget(m_engineLabel);
    m_licenseMemo = new QPlainTextEdit;
    m_licenseMemo->setObjectName(QStringLiteral("LicenseMemo"));
    m_licenseMemo->setReadOnly(true);
    layout->addWidget(m_licenseMemo, 1);
    return page;
}

QWidget *TkstlProForm::buildBottomArea()
{
    auto *area = new QWidget;
    auto *layout = new QVBoxLayout(area);
    layout->setContentsMargins(0, 0, 0, 0);

    auto *boxes = new QGridLayout;
    boxes->addWidget(
        checkBox("SendPauseCheckBox", QStringLiteral("国税庁サーバーへの送信停止"), K::SendPause), 0, 0);
    auto *testRow = new QHBoxLayout;
    testRow->addWidget(
        checkBox("TestServerCheckBox", QStringLiteral("国税庁サーバー テスト環境へ送信"), K::SendTestServer));
    auto *schedule = new QLabel(QStringLiteral("<a href=\"schedule\">テスト環境スケジュール(PDF)</a>"));
    schedule->setObjectName(QStringLiteral("LinkLabel4"));
    connect(schedule, &QLabel::linkActivated, this, [this] { openLink(K::EndpointTestSchedule); });
    testRow->addWidget(schedule);
    testRow->addStretch();
    boxes->addLayout(testRow, 1, 0);
    boxes->addWidget(
        checkBox("CustomerDCheckBox", QStringLiteral("カスタマーディスプレー使用"), K::CustomerD), 2, 0);
    boxes->addWidget(
        checkBox("ReceiptSumNEditCheckBox", QStringLiteral("レシート合計金額を自動入力"), K::ReceiptSumCulc),
        0, 1);
    boxes->addWidget(checkBox("TrayIconCheckBox", QStringLiteral("タスクトレーに常駐"), K::Tray), 1, 1);
    boxes->addWidget(checkBox("JANCDCheckBox", QStringLiteral("JANチェックデジット検証"), K::JANCD), 2, 1);
    layout->addLayout(boxes);

    auto *dates = new QHBoxLayout;
    auto *codeDate = new QLabel(QStringLiteral("適用コード改定日："));
    codeDate->setObjectName(QStringLiteral("CodeUpdateDateLabel"));
    auto *rateDate = new QLabel(QStringLiteral("適用酒税率："));
    rateDate->setObjectName(QStringLiteral("lqTaxRatedateLabel"));
    m_codeUpdateDateLabel = codeDate;
    m_lqTaxRateDateLabel = rateDate;
    dates->addWidget(codeDate);
    dates->addSpacing(24);
    dates->addWidget(rateDate);
    dates->addStretch();
    layout->addLayout(dates);

    auto *maintenance = new QHBoxLayout;
    for (const auto &[name, text] : { std::pair { "Button5", QStringLiteral("アップデート確認") },
             std::pair { "Button8", QStringLiteral("各種設定コードを最新データへ更新") },
             std::pair { "Button10", QStringLiteral("Visit Japan Web 2次元コード用公開鍵再取得") } }) {
        QPushButton *b = button(name, text);
        const QString key = QString::fromLatin1(name);
        connect(b, &QPushButton::clicked, this, [this, key] { runHookedButton(key); });
        maintenance->addWidget(b);
    }
    maintenance->addStretch();
    layout->addLayout(maintenance);

    auto *bottom = new QHBoxLayout;
    auto *pauseNote = new QLabel(QStringLiteral("設定ウィンドウ表示中は送信停止します"));
    pauseNote->setObjectName(QStringLiteral("SendPauseNoteLabel"));
    pauseNote->setStyleSheet(QStringLiteral("color: red;"));
    bottom->addWidget(pauseNote);
    bottom->addStretch();
    auto *help = button("Button1", QStringLiteral("ヘルプ"));
    connect(help, &QPushButton::clicked, this, &TkstlProForm::Button1Click);
    m_closeButton = button("Button3", QStringLiteral("閉じる"));
    connect(m_closeButton, &QPushButton::clicked, this, &TkstlProForm::Button3Click);
    bottom->addWidget(help);
    bottom->addWidget(m_closeButton);
    layout->addLayout(bottom);
    return area;
}

// ---- settings and controls ----------------------------------------------------------------------

void TkstlProForm::settingChanged(SettingKey key)
{
    const QVariant value = m_settings->value(key);
    if (key == K::PaperSize) {
        if (QAbstractButton *radio = m_paperGroup->button(value.toInt()); radio && !radio->isChecked())
            radio->setChecked(true);
        return;
    }
    if (key == K::NoEmbMode) {
        updateEngineLabel();
        Resist_LocalRadioButtonClick();
        return;
    }
    const auto bound = m_bound.find(key);
    if (bound == m_bound.end())
        return;
    QWidget *widget = bound->second;
    if (auto *radio = qobject_cast<QRadioButton *>(widget)) {
        if (value.toBool() && !radio->isChecked()) {
            radio->setChecked(true);
        } else if (!value.toBool() && radio->isChecked()) {
            // An exclusive radio button cannot be unchecked alone; a file may check no mode.
            radio->setAutoExclusive(false);
            radio->setChecked(false);
            radio->setAutoExclusive(true);
        }
        Resist_LocalRadioButtonClick();
    } else if (auto *box = qobject_cast<QCheckBox *>(widget)) {
        if (box->isChecked() != value.toBool())
            box->setChecked(value.toBool());
        if (key == K::SendPause && value.toBool())
            showSendPauseWarning();
        if (key == K::CustomerD)
            CustomerDCheckBoxClick();
    } else if (auto *combo = qobject_cast<QComboBox *>(widget)) {
        if (combo->currentIndex() != value.toInt())
            combo->setCurrentIndex(value.toInt());
    } else if (auto *edit = qobject_cast<QLineEdit *>(widget)) {
        if (edit->text() != value.toString())
            edit->setText(value.toString());
    }
}

void TkstlProForm::CustomerDCheckBoxClick()
{
    if (!m_settings->flag(K::CustomerD)) {
        if (m_customerDisplay)
            m_customerDisplay->hide();
        m_customerDisplay.reset(); // its destruction saves its lock and placement
        return;
    }
    if (!m_customerDisplay)
        m_customerDisplay = std::make_unique<TkstlCustomerDForm>(m_settings);
    if (TkstlCustomerDForm::hooks().made)
        TkstlCustomerDForm::hooks().made(*m_customerDisplay);
}

void TkstlProForm::showSendPauseWarning()
{
    AppMessageDlg(
        QStringLiteral("この設定は送信停止の解除忘れ防止のため\r\nKestrelを起動しなおすとチェックが外れます"),
        MsgKind::Warning, MsgButton::OK);
}

void TkstlProForm::idFieldChanged(QLineEdit *edit)
{
    static const QRegularExpression twentyOneDigits(QStringLiteral("^[0-9]{21}$"));
    if (twentyOneDigits.match(edit->text()).hasMatch())
        ClearFieldColor(*edit);
    else
        MarkFieldColor(*edit, kFailedFieldColor);
}

void TkstlProForm::updateEngineLabel()
{
    m_engineLabel->setText(
        NoEmbMode() ? QStringLiteral("Firebird Normal Server") : QStringLiteral("Firebird Embedded Server"));
}

void TkstlProForm::Resist_LocalRadioButtonClick()
{
    const bool main = m_local->isChecked();
    const auto find = [this](const char *name) { return findChild<QWidget *>(QString::fromLatin1(name)); };
    for (const char *name :
        { "SendPauseCheckBox", "TestServerCheckBox", "Button8", "ClientCertLoadButton", "BackupGroupBox",
            "RestoreGroupBox", "honbuDataButton", "Resist_LocalDBLEdit", "Brows2_ServerDBLEdit" })
        find(name)->setEnabled(main);
    // Outside the main PC the test box keeps its check: going back to the main PC must not turn
    // sending to production unnoticed. Only the main PC sends, so it has no effect meanwhile.
    find("ParentPCGroupBox")->setEnabled(m_server->isChecked() || (main && NoEmbMode()));
    find("deVuduServerGroupBox")->setEnabled(main || m_browse->isChecked());
    find("Resist_ServerDBLEdit")->setEnabled(m_server->isChecked());
    find("Browse_ServerDBLEdit")->setEnabled(m_browse->isChecked());
}

void TkstlProForm::TabSheet6Show()
{
    findChild<QWidget *>(QStringLiteral("honbuDataButton"))
        ->setEnabled(m_local->isChecked() && !m_settings->text(K::ShopDBID).isEmpty());
}

bool TkstlProForm::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::FocusOut) {
        if (auto *edit = qobject_cast<QLineEdit *>(watched)) {
            if (edit == m_localDbEdit) {
                // An empty folder stays empty: a lone separator would name the root folder.
                if (!edit->text().isEmpty() && !edit->text().endsWith(QLatin1Char('/')))
                    edit->setText(edit->text() + QLatin1Char('/'));
            } else {
                const QString full = HalfKanaToFull(edit->text());
                if (full != edit->text())
                    edit->setText(full);
            }
        }
    }
    return QDialog::eventFilter(watched, event);
}

// ---- buttons and window events ------------------------------------------------------------------

void TkstlProForm::Button3Click()
{
    try {
        WriteINIFile();
    } catch (const AppError &error) {
        AppMessageDlg(error.message(), MsgKind::Error, MsgButton::OK);
        return;
    }
    close();
}

void TkstlProForm::Button1Click()
{
    if (AppMessageDlg(QStringLiteral("ブラウザでKestrelのドキュメントページを開きます。"),
            MsgKind::Information, MsgButton::OK | MsgButton::Cancel)
        == MsgButton::OK)
        openLink(K::EndpointHelp);
}

void TkstlProForm::openLink(SettingKey address)
{
    const QUrl url(m_settings->text(address), QUrl::StrictMode);
    if (!url.isValid() || (url.scheme() != QLatin1String("https") && url.scheme() != QLatin1String("http"))) {
        AppMessageDlg(
            QStringLiteral("リンク先のアドレスが設定されていません。"), MsgKind::Information, MsgButton::OK);
        return;
    }
    if (!openUrl(url))
        AppMessageDlg(QStringLiteral("ブラウザを開けませんでした。\r\nアドレス：") + url.toString(),
            MsgKind::Information, MsgButton::OK);
}

bool TkstlProForm::openUrl(const QUrl &url)
{
    return hooks().openUrl ? hooks().openUrl(url) : QDesktopServices::openUrl(url);
}

void TkstlProForm::Button4Click()
{
    const QString base = AppDataFolder();
    if (base.isEmpty()) {
        AppMessageDlg(
            QStringLiteral("ユーザーのデータフォルダーが見つかりません。"), MsgKind::Error, MsgButton::OK);
        return;
    }
    const QString folder = base + QStringLiteral("/deVudu");
    if (!openUrl(QUrl::fromLocalFile(folder)))
        AppMessageDlg(
            QStringLiteral("データフォルダを開けませんでした（ファイルマネージャーが見つかりません）。\r\n"
                           "フォルダ：")
                + QDir::toNativeSeparators(folder),
            MsgKind::Information, MsgButton::OK);
}

void TkstlProForm::Button2Click()
{
    QPrintDialog dialog(&CurrentPrinter(), this);
    // Only the printer is chosen here: the confirming button must not read as printing.
    if (auto *buttons = dialog.findChild<QDialogButtonBox *>())
        if (QPushButton *ok = buttons->button(QDialogButtonBox::Ok))
            ok->setText(QStringLiteral("OK"));
    dialog.exec();
    try {
        SavePrinterSetup(printerFilePath());
    } catch (const AppError &error) {
        AppMessageDlg(error.message(), MsgKind::Error, MsgButton::OK);
    }
    m_printerNameLabel->setText(CurrentPrinterCaption());
}

void TkstlProForm::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (event->spontaneous())
        return;
    m_settings->set(K::SettingsWindowShown, true);
    if (hooks().shown)
        hooks().shown(*this);
}

void TkstlProForm::hideEvent(QHideEvent *event)
{
    QDialog::hideEvent(event);
    if (event->spontaneous())
        return;
    m_settings->set(K::SettingsWindowShown, false);
    if (checkedModeButton() != m_prevDbCheckObject) {
        AppMessageDlg(
            QStringLiteral("データーベース接続モードの選択が変更されています。接続を切り替えます。"),
            MsgKind::Information, MsgButton::OK);
        DBOpenButtonClick(m_closeButton);
    }
}

// ---------------------------------------------------------------------------------------------------
// Visit Japan Web key set

QString TkstlProForm::VisitJapanQR_KeyFileName() const
{
    return m_settings->text(K::VJWKey);
}

VisitJapanKeyLoader &TkstlProForm::keyLoader()
{
    if (!m_keyLoader) {
        const QPointer<KestrelSettings> settings(m_settings);
        m_keyLoader = std::make_unique<VisitJapanKeyLoader>(
            [settings] {
                KeySetDownloadOptions options;
                if (settings) {
                    options.baseUrl = settings->text(K::EndpointVJW);
                    options.caFile = settings->text(K::EndpointCAFile);
                }
                return options;
            },
            [] { return KestrelDataFolder(); });
        connect(m_keyLoader.get(), &VisitJapanKeyLoader::finished, this, &TkstlProForm::applyKeyLoad);
    }
    return *m_keyLoader;
}

void TkstlProForm::applyKeyLoad(const KeySetLoadOutcome &outcome)
{
    if (outcome.fileName)
        m_settings->set(K::VJWKey, *outcome.fileName);
    if (outcome.secret)
        VisitJapanQR_Secret = *outcome.secret;
    if (outcome.requestFailed)
        AppMessageDlg(
            QStringLiteral("Visit Japan Web 利用不可\r\n2次元コード検証用　公開鍵が取得できませんでした"),
            MsgKind::Warning, MsgButton::OK);
    if (hooks().keySetNotice)
        hooks().keySetNotice(*this, !VisitJapanQR_KeyFileName().isEmpty());
}

KeySetLoadOutcome TkstlProForm::Load_VisitJapan_Key(const QString &AFilename)
{
    return keyLoader().load(AFilename, VisitJapanQR_KeyFileName());
}

void TkstlProForm::startLoadVisitJapanKey(const QString &AFilename)
{
    keyLoader().start(AFilename, VisitJapanQR_KeyFileName());
}

void TkstlProForm::Button10Click()
{
    const KeySetLoadOutcome outcome = Load_VisitJapan_Key(QString());
    // A failed download keeps the old file in use: only a new key file counts as fetched.
    const bool fetched = outcome.downloaded && !VisitJapanQR_KeyFileName().isEmpty();
    AppMessageDlg(fetched ? QStringLiteral("Visit Japan Web QRコード用公開鍵　取得しました。")
                          : QStringLiteral("Visit Japan Web QRコード用公開鍵　取得できませんでした。"),
        MsgKind::Information, MsgButton::OK);
}

VisitJapanQRReader TkstlProForm::visitJapanQRReader()
{
    const QPointer<TkstlProForm> form(this);
    return VisitJapanQRReader([form] { return form ? form->VisitJapanQR_Secret : QString(); },
        [form] {
            if (form)
                form->Load_VisitJapan_Key(QString());
        });
}
