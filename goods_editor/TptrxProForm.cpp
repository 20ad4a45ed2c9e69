/*
 * Runs the settings window, whose tabs cover backup and restore, the database connection and tax
 * office links. Construction fills the widgets from the stored settings and tries to connect at
 * once; destruction writes them back. In between, the widgets themselves are the current state,
 * and values() gathers them for both connecting and saving, so an edit counts for the next
 * connection before it is saved. Backup and restore go to a BackupRestoreFlow whose hooks use the
 * same widgets, close the connections and reconnect through Button1Click.
 */
#include "goods_editor/TptrxProForm.h"

#include "goods_editor/PantrixDatabase.h"
#include "goods_editor/TPtrxMainForm.h"
#include "goods_editor/TptrxBackupRestorePassForm.h"
#include "goods_editor/TptrxCSVImportForm.h"
#include "shared/AppError.h"
#include "shared/AppMessageDlg.h"
#include "shared/BackupRestoreFlow.h"
#include "shared/TBackupSplashForm.h"
#include "shared/WindowFrame.h"

#include <QApplication>
#include <QDebug>
#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QUrl>
#include <QVBoxLayout>

const QString TptrxProForm::kRestoreEnded = QStringLiteral("リストア手続きを終了しました。");
const QString TptrxProForm::kToolNotStarted = QStringLiteral("起動に失敗しました");

namespace {

// One row of the links tab: the label's object name, the link text, the path below the configured
// site, and optional plain text shown behind the link.
struct TaxLink {
    const char *name;
    QString text;
    // Begins with a slash, because LinkLabel1LinkClick strips the slashes at the end of the site
    // before joining the two.
    QString path;
    QString after;
};

// The position here is the index that makeLinksPage passes to LinkLabel1LinkClick, and also the
// order of the rows on the tab.
const TaxLink kLinks[] = {
    { "LinkLabel1", QStringLiteral("酒税ページ"), QStringLiteral("/taxes/sake/"), {} },
    { "LinkLabel2", QStringLiteral("酒税一覧表"),
        QStringLiteral("/taxes/sake/shiori-gaikyo/shiori/2021/pdf/018.pdf"), {} },
    { "LinkLabel3", QStringLiteral("酒税コード表"),
        QStringLiteral("/taxes/tetsuzuki/shinsei/annai/sake/annai/pdf/2344_01_04.pdf"),
        QStringLiteral(" 酒税免税販売に必要な酒類品目コード") },
};

// One opener shared by the whole program, created on first use. While it is empty, links go to
// QDesktopServices.
std::function<bool(const QUrl &)> &urlOpener()
{
    static std::function<bool(const QUrl &)> opener;
    return opener;
}

QLineEdit *namedEdit(const char *name, QWidget *parent)
{
    auto *edit = new QLineEdit(parent);
    edit->setObjectName(QString::fromLatin1(name));
    return edit;
}

QPushButton *settingsButton(const char *name, const QString &text, QWidget *parent)
{
    auto *button = new QPushButton(text, parent);
    button->setObjectName(QString::fromLatin1(name));
    return button;
}

} // namespace

TptrxProForm::TptrxProForm(PantrixSettings &settings, PantrixDatabase &database, TPtrxMainForm *mainForm,
    TptrxCSVImportForm *importForm, QWidget *parent)
    : QDialog(parent)
    , m_settings(settings)
    , m_database(database)
    , m_mainForm(mainForm)
    , m_importForm(importForm)
{
    setObjectName(QStringLiteral("TptrxProForm"));
    setWindowTitle(QStringLiteral("Pantrix　プロパティ"));
    UseDialogFrame(*this);
    auto *layout = new QVBoxLayout(this);
    m_pages = new QTabWidget(this);
    m_pages->setObjectName(QStringLiteral("PageControl1"));
    m_pages->addTab(makeBackupPage(), QStringLiteral("バックアップ・リストア"));
    m_pages->addTab(makeDatabasePage(), QStringLiteral("データベース設定"));
    m_pages->addTab(makeLinksPage(), QStringLiteral("酒税参考情報"));
    // The database page is tab 1, as the backup page was added before it as tab 0.
    m_pages->setCurrentIndex(1);
    layout->addWidget(m_pages);
    // Wide enough for a whole default database folder.
    setMinimumWidth(620);

    // Needs the pages built above, since it writes straight into their widgets; the connection
    // that follows takes its mode, folder and account from them.
    ReadINIFile();
    // The sender is the window and not the connect button, so a successful connection at start
    // shows no message while a failure does.
    Button1Click(this);
}

TptrxProForm::~TptrxProForm()
{
    // The program is ending: a file that cannot be written is reported, nothing else can be done.
    try {
        // The child widgets still exist here, because QWidget deletes them after this body, so
        // values() can read them. An exception leaving a destructor would terminate the program,
        // hence the catch.
        WriteINIFile();
    } catch (const AppError &error) {
        AppMessageDlg(error.message(), MsgKind::Error, MsgButton::OK);
    }
}

// Replaces the opener for all windows of this class; an empty function brings the desktop's own
// browser back.
void TptrxProForm::setUrlOpener(std::function<bool(const QUrl &)> opener)
{
    urlOpener() = std::move(opener);
}

QWidget *TptrxProForm::makeDatabasePage()
{
    auto *page = new QWidget;
    page->setObjectName(QStringLiteral("DBTabSheet"));
    auto *layout = new QVBoxLayout(page);

    auto *modeGroup = new QGroupBox(QStringLiteral("データベースモード"), page);
    auto *modeLayout = new QVBoxLayout(modeGroup);
    m_localRadio = new QRadioButton(QStringLiteral("ローカル接続"), modeGroup);
    m_localRadio->setObjectName(QStringLiteral("LocalDBRadioButton"));
    m_serverRadio = new QRadioButton(QStringLiteral("親PC　サーバー接続"), modeGroup);
    m_serverRadio->setObjectName(QStringLiteral("ServerDBRadioButton"));
    // Neither is checked when the file sets neither, so the two are kept apart by hand.
    connect(m_localRadio, &QRadioButton::toggled, this, [this](bool on) {
        // Reacts to switching on alone: the toggled(false) this causes in the other button does
        // nothing, so the two handlers cannot call each other in a loop.
        if (on)
            m_serverRadio->setChecked(false);
    });
    connect(m_serverRadio, &QRadioButton::toggled, this, [this](bool on) {
        if (on)
            m_localRadio->setChecked(false);
    });
    // Qt refuses to uncheck the checked button of an auto-exclusive group, so the
    // setChecked(false) calls above depend on this being off. It also lets a click clear the
    // checked button, which values() then reports as PantrixDbMode::None.
    m_localRadio->setAutoExclusive(false);
    m_serverRadio->setAutoExclusive(false);
    auto *folders = new QFormLayout;
    m_localDbName = namedEdit("Local_DB_Name_Edit", modeGroup);
    m_serverDbName = namedEdit("Server_DB_Name_Edit", modeGroup);
    m_serverDbName->setPlaceholderText(QStringLiteral("***.***.***.***/3050:/home/..."));
    modeLayout->addWidget(m_localRadio);
    folders->addRow(QStringLiteral("データベース　フォルダ名"), m_localDbName);
    modeLayout->addLayout(folders);
    modeLayout->addWidget(m_serverRadio);
    auto *serverRow = new QFormLayout;
    serverRow->addRow(QStringLiteral("サーバー　ホスト名"), m_serverDbName);
    modeLayout->addLayout(serverRow);
    modeLayout->addWidget(new QLabel(QStringLiteral("※通常は変更の必要ありません。"), modeGroup));
    layout->addWidget(modeGroup);

    auto *accountGroup = new QGroupBox(QStringLiteral("サーバー接続用設定"), page);
    auto *account = new QFormLayout(accountGroup);
    m_user = namedEdit("DB_USER_Edit", accountGroup);
    m_pass = namedEdit("DB_Pass_Edit", accountGroup);
    m_pass->setEchoMode(QLineEdit::Password);
    m_goodsId = namedEdit("GoodsIDEdit", accountGroup);
    m_goodsId->setPlaceholderText(QStringLiteral("現在未使用"));
    account->addRow(QStringLiteral("ユーザ名"), m_user);
    account->addRow(QStringLiteral("パスワード"), m_pass);
    auto *goodsIdLabel = new QLabel(QStringLiteral("商品DB:ID"), accountGroup);
    account->addRow(goodsIdLabel, m_goodsId);
    // The row is hidden but its edit stays in use: ReadINIFile fills it and values() returns it,
    // so the stored ID survives a save.
    goodsIdLabel->hide();
    m_goodsId->hide();
    layout->addWidget(accountGroup);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    m_connectButton = settingsButton("Button1", QStringLiteral("データベース接続"), page);
    buttons->addWidget(m_connectButton);
    layout->addLayout(buttons);
    layout->addStretch();
    // Passing the button as sender is what makes Button1Click confirm a success.
    connect(m_connectButton, &QPushButton::clicked, this, [this] { Button1Click(m_connectButton); });
    return page;
}

QWidget *TptrxProForm::makeBackupPage()
{
    auto *page = new QWidget;
    page->setObjectName(QStringLiteral("BackupTabSheet"));
    auto *layout = new QVBoxLayout(page);

    auto *backupGroup = new QGroupBox(QStringLiteral("バックアップ"), page);
    auto *backup = new QVBoxLayout(backupGroup);
    backup->addWidget(new QLabel(QStringLiteral("バックアップ先フォルダ"), backupGroup));
    auto *folderRow = new QHBoxLayout;
    m_backupFolder = namedEdit("BackupFolderLEdit", backupGroup);
    auto *chooseFolder = settingsButton("Button7", QStringLiteral("フォルダ選択..."), backupGroup);
    folderRow->addWidget(m_backupFolder, 1);
    folderRow->addWidget(chooseFolder);
    backup->addLayout(folderRow);
    m_backupButton = settingsButton("Button4", QStringLiteral("バックアップ実行"), backupGroup);
    backup->addWidget(m_backupButton, 0, Qt::AlignRight);
    layout->addWidget(backupGroup);

    auto *restoreGroup = new QGroupBox(QStringLiteral("リストア（復元）"), page);
    auto *restore = new QVBoxLayout(restoreGroup);
    restore->addWidget(new QLabel(QStringLiteral("ファイル名"), restoreGroup));
    auto *fileRow = new QHBoxLayout;
    m_restoreFile = namedEdit("RestoreFileLEdit", restoreGroup);
    auto *chooseFile = settingsButton("Button6", QStringLiteral("ファイル選択..."), restoreGroup);
    fileRow->addWidget(m_restoreFile, 1);
    fileRow->addWidget(chooseFile);
    restore->addLayout(fileRow);
    m_restoreButton = settingsButton("Button5", QStringLiteral("リストア実行"), restoreGroup);
    restore->addWidget(m_restoreButton, 0, Qt::AlignRight);
    restore->addWidget(new QLabel(
        QStringLiteral("リストア時はKestrel本体など他のアプリは終了して実施してください。"), restoreGroup));
    layout->addWidget(restoreGroup);
    layout->addStretch();

    connect(m_backupButton, &QPushButton::clicked, this, [this] { Button4Click(); });
    connect(m_restoreButton, &QPushButton::clicked, this, [this] { Button5Click(); });
    connect(chooseFolder, &QPushButton::clicked, this, [this] { Button7Click(); });
    connect(chooseFile, &QPushButton::clicked, this, [this] { Button6Click(); });
    return page;
}

QWidget *TptrxProForm::makeLinksPage()
{
    auto *page = new QWidget;
    page->setObjectName(QStringLiteral("TaxTabSheet"));
    auto *layout = new QVBoxLayout(page);
    for (int i = 0; i < int(std::size(kLinks)); ++i) {
        const TaxLink &link = kLinks[i];
        auto *row = new QHBoxLayout;
        row->addWidget(new QLabel(QStringLiteral("国税庁サイト　"), page));
        // The href is a placeholder. The label emits linkActivated instead of opening anything
        // itself, and the real address is built at the click from the site set at that time.
        auto *label = new QLabel(QStringLiteral("<a href=\"#\">%1</a>").arg(link.text.toHtmlEscaped()), page);
        label->setObjectName(QString::fromLatin1(link.name));
        label->setTextFormat(Qt::RichText);
        label->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
        // The index is captured by value, since the loop variable is gone by the time of a click.
        connect(label, &QLabel::linkActivated, this, [this, i] { LinkLabel1LinkClick(i); });
        row->addWidget(label);
        if (!link.after.isEmpty())
            row->addWidget(new QLabel(link.after, page));
        row->addStretch();
        layout->addLayout(row);
    }
    layout->addWidget(new QLabel(QStringLiteral("2021/6現在のリンク先です"), page));
    layout->addStretch();
    return page;
}

PantrixSettingsValues TptrxProForm::values() const
{
    PantrixSettingsValues v;
    // Local is tested first; with neither button checked the mode is None.
    v.mode = m_localRadio->isChecked() ? PantrixDbMode::Local
        : m_serverRadio->isChecked()   ? PantrixDbMode::Server
                                       : PantrixDbMode::None;
    v.localDbName = m_localDbName->text();
    v.serverDbName = m_serverDbName->text();
    v.goodsDbId = m_goodsId->text();
    v.user = m_user->text();
    v.password = m_pass->text();
    v.backupFolder = m_backupFolder->text();
    // Without an import window these three keep the values a new PantrixSettingsValues starts
    // with.
    if (m_importForm) {
        v.lqAutoCalc = m_importForm->lqAutoCalc();
        v.janAdd = m_importForm->janAdd();
        v.janDigit = m_importForm->janDigit();
    }
    // These two have no widget here; they are carried over from ReadINIFile so that saving does
    // not lose them.
    v.noEmbMode = m_noEmbMode;
    v.taxAgencySite = m_taxAgencySite;
    return v;
}

// Spreads the stored settings over the widgets, the import window's options and the two members
// without a widget. A failed read is reported and replaced by the defaults, so the fields are
// filled in either case.
void TptrxProForm::ReadINIFile()
{
    PantrixSettingsValues v;
    try {
        v = m_settings.read();
    } catch (const AppError &error) {
        AppMessageDlg(error.message(), MsgKind::Error, MsgButton::OK);
        v = PantrixSettings::defaults();
    }
    // Both lines are needed for each mode: Local checks the first and clears the second, Server
    // the reverse, and None clears both.
    m_localRadio->setChecked(v.mode == PantrixDbMode::Local);
    m_serverRadio->setChecked(v.mode == PantrixDbMode::Server);
    m_localDbName->setText(v.localDbName);
    m_serverDbName->setText(v.serverDbName);
    m_goodsId->setText(v.goodsDbId);
    m_user->setText(v.user);
    m_pass->setText(v.password);
    m_backupFolder->setText(v.backupFolder);
    if (m_importForm)
        m_importForm->setOptions(v.lqAutoCalc, v.janAdd, v.janDigit);
    m_noEmbMode = v.noEmbMode;
    m_taxAgencySite = v.taxAgencySite;
    if (m_mainForm)
        m_mainForm->LoadListLayout();
}

// Does not catch an AppError from the write; the destructor does that around its call.
void TptrxProForm::WriteINIFile()
{
    m_settings.write(values());
}

// Reconnects with what the fields show now, saved or not. A failure is reported whoever calls. A
// success is confirmed just for the connect button, so the connection at start and the backup
// flow's reconnect stay quiet.
void TptrxProForm::Button1Click(QObject *sender)
{
    // An empty field stays empty: with only "/" the files would be looked for in the root folder.
    m_localDbName->setText(PantrixDatabase::folderWithSlash(m_localDbName->text()));
    m_serverDbName->setText(PantrixDatabase::folderWithSlash(m_serverDbName->text()));
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // The goods list is closed before connectAll works on the connections, and is refreshed below
    // once they are open.
    if (m_mainForm)
        m_mainForm->CloseGoodsList();
    const PantrixConnectOutcome outcome = m_database.connectAll(values());
    // After a failure the entry lists are not read and the goods list is not refreshed, as both
    // need the new connections.
    if (outcome.connected && m_mainForm) {
        m_mainForm->UpdateDB_Unit();
        m_mainForm->ReadEntryLists();
        m_mainForm->RefreshButtonClick();
    }
    // Restored before the message boxes, which would otherwise show the wait cursor while they
    // wait for the user.
    QApplication::restoreOverrideCursor();
    // Told once: the next start finds the files.
    if (!outcome.madeFiles.isEmpty()) {
        // Puts the local folder before each file name: folder /data/pantrix and file A.DB are
        // shown as /data/pantrix/A.DB.
        QStringList paths;
        for (const QString &file : outcome.madeFiles)
            paths << PantrixDatabase::folderWithSlash(m_localDbName->text()) + file;
        AppMessageDlg(QStringLiteral("データベースファイルがなかったため、新しく作成しました。\r\n")
                + paths.join(QStringLiteral("\r\n")),
            MsgKind::Information, MsgButton::OK);
    }
    if (!outcome.connected)
        AppMessageDlg(QStringLiteral("データベースに接続できません。\r\n") + outcome.error, MsgKind::Custom,
            MsgButton::OK);
    else if (sender == m_connectButton)
        AppMessageDlg(QStringLiteral("データベースに接続できました。"), MsgKind::Custom, MsgButton::OK);
}

void TptrxProForm::Button7Click()
{
    // A cancelled dialog returns an empty string, so the field then keeps its folder.
    const QString folder = QFileDialog::getExistingDirectory(this, QString(), m_backupFolder->text());
    if (!folder.isEmpty())
        m_backupFolder->setText(PantrixDatabase::folderWithSlash(folder));
}

void TptrxProForm::Button6Click()
{
    // Starts in the folder of the file now named, so /backup/a.zip opens /backup. Cancelling
    // leaves the field as it is.
    const QString file
        = QFileDialog::getOpenFileName(this, QString(), QFileInfo(m_restoreFile->text()).path(),
            QStringLiteral("DBバックアップZipファイル(*.zip);;すべてのファイル(*.*)"));
    if (!file.isEmpty())
        m_restoreFile->setText(file);
}

void TptrxProForm::LinkLabel1LinkClick(int index)
{
    // With three entries in kLinks, indexes 0 to 2 pass.
    if (index < 0 || index >= int(std::size(kLinks)))
        return;
    QString site = m_taxAgencySite;
    // Removes every slash at the end, not just one, so that joining a path that begins with a
    // slash leaves a single slash between them.
    while (site.endsWith(QLatin1Char('/')))
        site.chop(1);
    const QUrl url(site + kLinks[index].path, QUrl::StrictMode);
    // isValid() alone is not enough: with an empty site the bare path /taxes/sake/ is still a
    // valid relative QUrl. Scheme and host are therefore checked too, and a site with plain http
    // gets the same message as an empty one.
    if (site.isEmpty() || !url.isValid() || url.scheme() != QLatin1String("https") || url.host().isEmpty()) {
        AppMessageDlg(
            QStringLiteral("リンク先のアドレスが設定されていません。"), MsgKind::Information, MsgButton::OK);
        return;
    }
    const bool opened = urlOpener() ? urlOpener()(url) : QDesktopServices::openUrl(url);
    if (!opened)
        AppMessageDlg(QStringLiteral("ブラウザを開けませんでした。\r\nアドレス：") + url.toString(),
            MsgKind::Information, MsgButton::OK);
}

// Handed to the flow by backupFlow as the profile's requiredTables.
QStringList TptrxProForm::goodsTables()
{
    return { QStringLiteral("GOODS_TABLE"), QStringLiteral("TAX_TABLE"), QStringLiteral("SEC_CAT_TABLE"),
        QStringLiteral("SEC_COLOR_TABLE"), QStringLiteral("SUPP_TABLE") };
}

// Call this before a backup or restore starts, because the splash pointer is copied when the flow
// is built. With a null prompt, backupFlow creates one for each question.
void TptrxProForm::setBackupWindows(TBackupSplashForm *splash, TptrxBackupRestorePassForm *prompt)
{
    m_splash = splash;
    m_passForm = prompt;
}

// The text as it stands in the field, including an edit not yet saved.
QString TptrxProForm::backupFolder() const
{
    return m_backupFolder->text();
}

// Builds the flow for one click on the given button. The field hooks read and write the widgets at
// the moment the flow calls them, not when it is built. Except for reconnect and log, the function
// hooks hold a bare this, so they may be called just while the window exists.
BackupRestoreFlow TptrxProForm::backupFlow(QPushButton *button)
{
    const QPointer<TptrxProForm> self(this);
    BackupRestoreFlowHooks hooks;
    hooks.window = this;
    // True for the local radio button alone; both Server and None count as not local.
    hooks.localMode = [this] { return m_localRadio->isChecked(); };
    hooks.backupFolder = [this] { return m_backupFolder->text(); };
    hooks.setBackupFolder = [this](const QString &folder) { m_backupFolder->setText(folder); };
    hooks.restoreFile = [this] { return m_restoreFile->text(); };
    hooks.setRestoreFile = [this](const QString &file) { m_restoreFile->setText(file); };
    // The goods file of the configured folder, the one this program really opens.
    hooks.databaseFile = [this] {
        return PantrixDatabase::folderWithSlash(m_localDbName->text()) + PantrixDatabase::kGoodsFile;
    };
    hooks.account = [this] { return std::pair { m_user->text(), m_pass->text() }; };
    // The list is closed before the connections, the same order as in Button1Click.
    hooks.closeConnections = [this] {
        if (m_mainForm)
            m_mainForm->CloseGoodsList();
        m_database.closeAll();
    };
    // The QPointer turns null when the window is destroyed, so a late call does nothing. The
    // button here is the backup or restore one, not m_connectButton, so Button1Click reports a
    // failure but no success.
    hooks.reconnect = [self, button] {
        if (self)
            self->Button1Click(button);
    };
    hooks.setBackupEnabled = [this](bool on) { m_backupButton->setEnabled(on); };
    hooks.setRestoreEnabled = [this](bool on) { m_restoreButton->setEnabled(on); };
    // Tries m_passwordPrompt first, then the window given to setBackupWindows, and otherwise makes
    // a prompt that lives for this one question.
    hooks.askPassword = [this](const QString &label) -> std::optional<QString> {
        if (m_passwordPrompt)
            return m_passwordPrompt(label);
        if (m_passForm)
            return m_passForm->ask(label);
        TptrxBackupRestorePassForm prompt(this);
        return prompt.ask(label);
    };
    // These three are copied while the flow is built, so a later change to the members does not
    // reach a flow already running.
    hooks.splash = m_splash;
    hooks.clock = m_backupClock;
    hooks.gbak = m_gbak;
    hooks.log = [](const QString &line) { qInfo().noquote() << "backup/restore:" << line; };

    BackupRestoreProfile profile;
    profile.namePrefix = QStringLiteral("Pantrix_");
    profile.restoreEnded = kRestoreEnded;
    profile.toolNotStarted = kToolNotStarted;
    profile.requiredTables = goodsTables();
    profile.stepsOnSplash = false;
    return BackupRestoreFlow(std::move(hooks), std::move(profile));
}

// The flow is a temporary that lives until backUp() returns, so each click starts with freshly
// built hooks.
void TptrxProForm::Button4Click()
{
    backupFlow(m_backupButton).backUp();
}

// Passing the restore button keeps the reconnect quiet unless it fails.
void TptrxProForm::Button5Click()
{
    // No question first: closing the prompt without OK is the way out.
    backupFlow(m_restoreButton).restore();
}
