/*
 * Lays out the pages for database operations, printer and program information, and the area that
 * stays below the tabs. Each build function returns a widget for buildWindow to place and keeps
 * members for parts used after building. Fields and check boxes from lineEdit and checkBox store
 * their changes at once. Buttons call a slot of the form, run a small lambda, or go by object name
 * through runHookedButton.
 */
#include "sales_desk/TkstlProForm.h"

#include "sales_desk/AboutText.h"
#include "sales_desk/PrinterSetup.h"
#include "sales_desk/SettingsPageParts.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QDir>
#include <QFileDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStandardPaths>
#include <QVBoxLayout>

// The settings pages of the database operations, the printer and the program, and the area below
// the pages.

using K = SettingKey;
using SettingsPageParts::buddyCaption;
using SettingsPageParts::limitTyping;

QWidget *TkstlProForm::buildOperationsPage()
{
    auto *page = new QWidget;
    page->setObjectName(QStringLiteral("TabSheet6"));
    // buildWindow recognises the page by this member and then points it at the scrolling wrapper.
    // Left unset, TabSheet6Show would not run when the tab is chosen.
    m_operationsPage = page;
    auto *layout = new QVBoxLayout(page);
    // The object name doubles as the key into hooks().buttonActions, so renaming a button here
    // also means renaming its entry there; a mismatch gives no error, the click just does nothing.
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
    // Made without lineEdit because it has no setting key: the path lives in the field alone, and
    // restoreFileName and setRestoreFileName find it by this object name.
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
    // Connected to a slot of the form directly, so this button works without an entry in the hook
    // table.
    connect(dataFolder, &QPushButton::clicked, this, &TkstlProForm::Button4Click);
    auto *row = new QHBoxLayout;
    row->addWidget(rebuild);
    row->addStretch();
    row->addWidget(dataFolder);
    layout->addLayout(row);
    layout->addStretch();
    return page;
}

// The printer name is left blank and no paper button is checked here, so the current values have
// to be put in after building.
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
    // The position in this list is the button id and also the number stored in K::PaperSize: A4 is
    // 0, 58mm is 1 and 80mm is 2. Reordering the items would give stored settings another meaning,
    // and a new item also needs a higher loop bound.
    const QString items[]
        = { QStringLiteral("A4"), QStringLiteral("レシート　幅58mm"), QStringLiteral("レシート　幅80mm") };
    for (int i = 0; i < 3; ++i) {
        auto *radio = new QRadioButton(items[i]);
        radio->setObjectName(QStringLiteral("PaperRadioButton%1").arg(i));
        m_paperGroup->addButton(radio, i);
        paperLayout->addWidget(radio);
    }
    // A change of paper reports two buttons, the one going off and the one going on. From A4 to
    // 80mm, id 0 arrives unchecked and is skipped, and id 2 arrives checked and is stored.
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
    // The Documents folder is shown as a hint while the field is empty. It is not text of the
    // field, so the setting stays empty too.
    pdfFolder->setPlaceholderText(
        QDir::toNativeSeparators(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation)));
    pdfRow->addWidget(buddyCaption(QStringLiteral("PDF ファイルの保存先："), pdfFolder));
    pdfRow->addWidget(pdfFolder, 1);
    auto *pdfBrowse = button("PdfFolderButton", QStringLiteral("参照..."));
    // The dialog starts at the folder in the field, or at the hinted Documents folder if there is
    // none. Cancelling returns an empty string, which must not wipe the stored folder. setText
    // fires the textChanged connection made by lineEdit, so the choice is stored without a further
    // step.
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

// The engine label and the memo are created empty; buildWindow runs showLicenceText whenever this
// tab becomes the current one.
QWidget *TkstlProForm::buildAboutPage()
{
    auto *page = new QWidget;
    page->setObjectName(QStringLiteral("TabSheet4"));
    m_aboutPage = page;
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

// buildWindow puts this below the tab widget, so its controls stay in reach whichever page is
// open. The check boxes fill a grid of three rows and two columns; the test server box shares its
// cell with a link and so needs a row layout of its own.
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
    // The href is a mere marker. QLabel does not open links by itself unless told to, so a click
    // emits linkActivated and openLink works from the setting key instead of an address in the
    // text.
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
    // Both labels hold just their captions at this point; the members keep them reachable after
    // building.
    m_codeUpdateDateLabel = codeDate;
    m_lqTaxRateDateLabel = rateDate;
    dates->addWidget(codeDate);
    dates->addSpacing(24);
    dates->addWidget(rateDate);
    dates->addStretch();
    layout->addLayout(dates);

    auto *maintenance = new QHBoxLayout;
    // Deduction turns the literals into const char *, so names of different length still give
    // pairs of one type, as the braced list requires. Button10 goes through the hook table like
    // its neighbours: its click runs Button10Click only if the hooked action calls it.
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
