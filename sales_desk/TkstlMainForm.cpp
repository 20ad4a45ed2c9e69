#include "sales_desk/TkstlMainForm.h"

#include "capture/NationCodes.h"

#include "core/ConnectionProbe.h"
#include "core/KestrelDatabase.h"
#include "core/KestrelProgramValues.h"
#include "core/KestrelSettings.h"
#include "sales_desk/CertificateNotice.h"
#include "sales_desk/CloseQuestions.h"
#include "sales_desk/CodeTableWiring.h"
#include "sales_desk/ExplanationWiring.h"
#include "sales_desk/GoodsButtonsWiring.h"
#include "sales_desk/GoodsLinesPanel.h"
#include "sales_desk/KeyNavigation.h"
#include "sales_desk/SaleRecallWiring.h"
#include "sales_desk/SaleRegistrationWiring.h"
#include "sales_desk/SaleTotalsBar.h"
#include "sales_desk/SendResultWiring.h"
#include "sales_desk/TKstlGoodsFrame.h"
#include "sales_desk/TaxFreeVerdict.h"
#include "sales_desk/TkstlProForm.h"
#include "sales_desk/UpdateWiring.h"
#include "sales_desk/VisitorPages.h"
#include "shared/AppError.h"
#include "shared/AppIcons.h"
#include "shared/AppMessageDlg.h"
#include "shared/FirebirdEnv.h"
#include "shared/LayoutSettings.h"
#include "shared/TColumnSort.h"
#include "shared/TerminationSignals.h"
#include "shared/Theme.h"
#include "shared/TplDBGrid.h"
#include "transmission/SendResultPage.h"
#include "transmission/SendStatusPanel.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QDBusConnection>
#include <QDesktopServices>
#include <QFontDatabase>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPainterPath>
#include <QPointer>
#include <QProxyStyle>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QShowEvent>
#include <QStyleFactory>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>
#include <QToolTip>
#include <QUrl>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <QWindow>

namespace {

const QColor kFormColour(0xD5, 0xEA, 0xD8);
const QColor kNoticeYellow(0xFF, 0xF7, 0x9D); // 10352639 as a TColor
const QColor kNoticeRed(0xFF, 0x34, 0x34); // 3421439 as a TColor
constexpr int kNoticeButtonWidth = 50;
// The strip keeps a little of the window's background above and below its panels; a panel keeps a
// margin inside around its labels.
constexpr int kNoticePanelHeight = 26;
constexpr int kNoticeStripHeight = kNoticePanelHeight + 4;

QFont uiFont(int pixels, bool bold = false)
{
    QFont font(QStringLiteral("Noto Sans CJK JP"));
    font.setPixelSize(pixels);
    font.setBold(bold);
    return font;
}

// The page tabs' fixed size, without a style sheet: a sheet would keep the tabs in the theme and
// font they were first drawn with.
class PageTabStyle : public QProxyStyle {
public:
    // Over Fusion, the style of both themes.
    PageTabStyle()
        : QProxyStyle(QStyleFactory::create(QStringLiteral("Fusion")))
    {
    }

    QSize sizeFromContents(ContentsType type, const QStyleOption *option, const QSize &size,
        const QWidget *widget) const override
    {
        if (type == CT_TabBarTab)
            return QSize(145, 50);
        return QProxyStyle::sizeFromContents(type, option, size, widget);
    }
};

} // namespace

TkstlMainForm::TkstlMainForm(KestrelSettings *settings, QWidget *parent)
    : QMainWindow(parent)
    , m_settings(settings ? settings : KestrelSettings::instance())
    , m_columnSort(std::make_unique<TColumnSort>())
{
    setObjectName(QStringLiteral("TkstlMainForm"));

    // Creation, in its order.
    m_quitFlag = false;
    CurrentDPI = int(qRound(screen() ? screen()->logicalDotsPerInch() : 96.0));
    ApplySystemTheme();
    QFont menuFont = QApplication::font("QMenu");
    menuFont.setPointSize(12);
    QApplication::setFont(menuFont, "QMenu");
    setWindowTitle(MainWindowCaption(ProgramVersion()));
    loadPrivateFonts();

    buildWindow();
    buildTray();
    setUpVisitorFields();
    bindPrintedLists();
    setUpVerdict();
    m_saleRegistration = new SaleRegistrationWiring(*this, *m_settings);
    m_goodsButtons->setPagesHeight(LoadFormPlacement(*this, QStringLiteral("MainForm"), false));
    FitWindowIntoScreen(*this);

    // Timers: the watchdog from the first show until the close begins, the notice refresh hourly.
    m_threadTimer = new QTimer(this);
    m_threadTimer->setObjectName(QStringLiteral("ThreadTimer"));
    m_threadTimer->setInterval(15000);
    connect(m_threadTimer, &QTimer::timeout, this, &TkstlMainForm::ThreadTimerTimer);
    m_updateTimer = new QTimer(this);
    m_updateTimer->setObjectName(QStringLiteral("UpdateTimer"));
    m_updateTimer->setInterval(3600000);
    connect(m_updateTimer, &QTimer::timeout, this, &TkstlMainForm::UpdateTimerTimer);

    m_internetProbe.setUrl(m_settings->text(SettingKey::EndpointOnlineCheck));
    connect(m_settings, &KestrelSettings::changed, this, [this](SettingKey key) {
        if (key == SettingKey::Tray)
            updateTrayVisibility();
        else if (key == SettingKey::LqShop)
            ChangegoodsFrame_Height();
        else if (key == SettingKey::EndpointOnlineCheck)
            m_internetProbe.setUrl(m_settings->text(SettingKey::EndpointOnlineCheck));
        else if (key == SettingKey::SendTestServer || key == SettingKey::SendPause
            || key == SettingKey::ServerType1 || key == SettingKey::ServerType2
            || key == SettingKey::ServerType3)
            updateSendNotices();
    });
    updateSendNotices();

    QDBusConnection::sessionBus().connect(QStringLiteral("org.freedesktop.portal.Desktop"),
        QStringLiteral("/org/freedesktop/portal/desktop"), QStringLiteral("org.freedesktop.portal.Settings"),
        QStringLiteral("SettingChanged"), this, SLOT(portalSettingChanged(QString, QString, QDBusVariant)));

    qApp->installEventFilter(this);
    SetMessageDialogMainWindow(this);
}

TkstlMainForm::~TkstlMainForm()
{
    qApp->removeEventFilter(this);
    // A watchdog tick inside the wait for an ending thread would start a new one in its place.
    m_threadTimer->stop();
    m_threads.stopThreads();
    for (int id : std::as_const(m_fontIds))
        QFontDatabase::removeApplicationFont(id);
}

TColumnSort &TkstlMainForm::ColumnSort()
{
    return *m_columnSort;
}

KestrelDatabase &TkstlMainForm::database()
{
    if (!m_database)
        m_database = std::make_unique<KestrelDatabase>();
    return *m_database;
}

// ---------------------------------------------------------------------------------------------------
// Building the window

void TkstlMainForm::buildWindow()
{
    setFont(uiFont(16));
    setWindowIcon(KestrelIcon());
    // No minimum of its own: on a small screen the window must still fit, its pages scroll.
    resize(918, 642);

    m_central = new QWidget(this);
    m_central->setObjectName(QStringLiteral("centralWidget"));
    setCentralWidget(m_central);
    auto *layout = new QVBoxLayout(m_central);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    buildNoticeStrip(m_central);
    layout->addWidget(m_updatePageScroller);

    m_pageControl1 = new QTabWidget(m_central);
    m_pageControl1->setObjectName(QStringLiteral("PageControl1"));
    auto *tabStyle = new PageTabStyle;
    tabStyle->setParent(m_pageControl1->tabBar());
    m_pageControl1->tabBar()->setStyle(tabStyle);
    const std::pair<const char *, QString> pages[] = {
        { "TabSheet1", QStringLiteral("パスポート情報") },
        { "TabSheet6", QStringLiteral("査証情報") },
        { "TabSheet2", QStringLiteral("制度説明") },
        { "TabSheet3", QStringLiteral("商品情報") },
        { "TabSheet4", QStringLiteral("梱包・登録") },
        { "TabSheet5", QStringLiteral("送信結果") },
    };
    for (const auto &[name, caption] : pages) {
        auto *page = new QWidget(m_pageControl1);
        page->setObjectName(QString::fromLatin1(name));
        m_pageControl1->addTab(page, caption);
    }
    layout->addWidget(m_pageControl1, 1);
    m_visitorPages = new VisitorPages(
        m_pageControl1, m_pageControl1->widget(0), m_pageControl1->widget(1), m_pageControl1->widget(4));
    m_visitorPages->hooks().now = [this] { return now(); };
    // Holds the working area's place while it is hidden (no database), so the bar stays at the bottom.
    m_noWorkingAreaLabel = new QLabel(QStringLiteral("データベースに接続されていません。\n"
                                                     "左下の「設定」の「データベース設定」で接続先を確認し、"
                                                     "「データベース接続切替」を押してください。"),
        m_central);
    m_noWorkingAreaLabel->setObjectName(QStringLiteral("NoWorkingAreaLabel"));
    m_noWorkingAreaLabel->setAlignment(Qt::AlignCenter);
    m_noWorkingAreaLabel->setWordWrap(true);
    m_noWorkingAreaLabel->hide();
    layout->addWidget(m_noWorkingAreaLabel, 1);
    connect(m_pageControl1, &QTabWidget::currentChanged, this, &TkstlMainForm::PageControl1Change);
    // The explanation page and the customer display (after the page change above, which turns it).
    m_explanation = new ExplanationWiring(*this, *m_pageControl1);

    // The goods tab's lines.
    m_goodsLines = new GoodsLinesPanel(m_settings, m_pageControl1->widget(3));
    auto *goodsPage = new QVBoxLayout(m_pageControl1->widget(3));
    goodsPage->setContentsMargins(0, 0, 0, 0);
    // The goods-button pages below the lines; PageControl2's height is the placement's split value.
    m_goodsButtons = new GoodsButtonsWiring(this, goodsPage, m_goodsLines, P2PageCount);
    {
        GoodsButtonsWiring::Hooks &buttons = m_goodsButtons->hooks();
        buttons.database = [this]() -> KestrelDatabase & { return database(); };
        buttons.browseMode = [this] { return database().mode() == DbMode::HqBrowse; };
        buttons.janCodeSearch = [this](const QString &code) { return JanCodeSearch(code); };
        buttons.activeFrame = [this]() -> TKstlGoodsFrame * {
            for (TKstlGoodsFrame *frame : m_goodsLines->goodsFrameList())
                if (frame->ActiveEdit())
                    return frame;
            return nullptr;
        };
        buttons.showFirstPage = [this] { showFirstPage(); };
        buttons.pageMenuOpening = [this](const QPoint &pos) { PageControlPopupMenuPopup(pos); };
        buttons.clickPageIndex = [this] { return Click_PageIndex(); };
        m_hooks.goodsButtonPagesHeight = [this] { return m_goodsButtons->pagesHeight(); };
    }
    m_goodsLines->hooks().currentDpi = [] { return CurrentDPI.load(); };
    m_goodsLines->hooks().database = [this]() -> KestrelDatabase & { return database(); };
    m_goodsLines->hooks().sumButtonClick = [this] { SumButtonClick(); };
    m_goodsLines->hooks().goodsTabShown
        = [this] { return m_pageControl1->isVisible() && m_pageControl1->currentIndex() == 3; };
    m_hooks.scrollGoodsLines = [this](int pixels) { m_goodsLines->wheelScroll(pixels); };
    m_hooks.restackGoodsLines = [this] { ChangegoodsFrame_Height(); };
    m_hooks.clearGoodsLines = [this] { ClearGoodsLines(); };

    // The send-result grid; its page lays it out (send-result list).
    m_headerGrid = new TplDBGrid(m_pageControl1->widget(5));
    m_headerGrid->setObjectName(QStringLiteral("HeaderTableDBGrid2"));
    m_headerGrid->SetHideScrollBars(false);
    m_headerGrid->setSelectionMode(QAbstractItemView::SingleSelection);
    m_headerGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_headerGrid->hide();
    // The sender's log and countdown, right of the grid.
    m_sendStatusPanel = new SendStatusPanel(m_pageControl1->widget(5));
    m_sendStatusPanel->setFixedWidth(400);
    m_sendStatusPanel->setMainPcCheck([this] { return m_settings->isMainPc(); });
    m_sendResultPage
        = new SendResultPage(m_headerGrid, m_sendStatusPanel, *m_columnSort, m_pageControl1->widget(5));
    auto *resultPage = new QVBoxLayout(m_pageControl1->widget(5));
    resultPage->setContentsMargins(0, 0, 0, 0);
    resultPage->addWidget(m_sendResultPage);

    // Bottom bar: settings button at the left, the sale totals at the right.
    m_panel7 = new QFrame(m_central);
    m_panel7->setObjectName(QStringLiteral("Panel7"));
    // The buttons and totals in one row, the verdict's line below them (the sale totals add it).
    auto *barRows = new QVBoxLayout(m_panel7);
    barRows->setContentsMargins(4, 4, 4, 2);
    barRows->setSpacing(0);
    auto *bar = new QHBoxLayout;
    bar->setContentsMargins(0, 0, 0, 0);
    barRows->addLayout(bar);
    auto *settingsButton = new QToolButton(m_panel7);
    settingsButton->setObjectName(QStringLiteral("SpeedButton1"));
    settingsButton->setText(QStringLiteral("設定"));
    settingsButton->setToolButtonStyle(Qt::ToolButtonTextOnly);
    settingsButton->setAutoRaise(true);
    settingsButton->setMinimumSize(qMax(80, settingsButton->sizeHint().width()), 48);
    connect(settingsButton, &QToolButton::clicked, this, &TkstlMainForm::SpeedButton1Click);
    bar->addWidget(settingsButton);
    auto *keyboardButton = new QToolButton(m_panel7);
    keyboardButton->setObjectName(QStringLiteral("KBSpeedButton"));
    keyboardButton->setText(QStringLiteral("キーボード"));
    keyboardButton->setToolTip(QStringLiteral("簡易キーボードを表示します"));
    keyboardButton->setToolButtonStyle(Qt::ToolButtonTextOnly);
    keyboardButton->setAutoRaise(true);
    keyboardButton->setMinimumSize(qMax(80, keyboardButton->sizeHint().width()), 48);
    keyboardButton->setFocusPolicy(Qt::NoFocus); // the field being typed into keeps the focus
    connect(keyboardButton, &QToolButton::clicked, this, &TkstlMainForm::KBSpeedButtonClick);
    bar->addWidget(keyboardButton);
    m_saleRecall = new SaleRecallWiring(*this, bar);
    BindSendResultPage(*this, *m_sendResultPage);
    m_hooks.clearSaleInput = [this] { ACButtonClick(); };
    // The camera button: enabled by the camera window once it has found a camera.
    m_scanSpeedButton = new QToolButton(m_panel7);
    m_scanSpeedButton->setObjectName(QStringLiteral("ScanSpeedButton"));
    m_scanSpeedButton->setText(QStringLiteral("カメラ"));
    m_scanSpeedButton->setToolTip(QStringLiteral("PC接続のカメラでスキャン"));
    m_scanSpeedButton->setToolButtonStyle(Qt::ToolButtonTextOnly);
    m_scanSpeedButton->setAutoRaise(true);
    m_scanSpeedButton->setMinimumSize(qMax(80, m_scanSpeedButton->sizeHint().width()), 48);
    m_scanSpeedButton->setEnabled(false);
    connect(m_scanSpeedButton, &QToolButton::clicked, this, &TkstlMainForm::Button_OCRClick);
    bar->addWidget(m_scanSpeedButton);
    bar->addStretch(1);
    // The liquor totals go on the verdict's line (the sale totals place them).
    auto *lqSumPanel = new QFrame(m_panel7);
    lqSumPanel->setObjectName(QStringLiteral("lqSumPanel"));
    lqSumPanel->hide();
    auto *panel8 = new QFrame(m_panel7);
    panel8->setObjectName(QStringLiteral("Panel8"));
    m_goodsLines->hooks().liquorPartChanged
        = [this, lqSumPanel] { lqSumPanel->setVisible(m_settings->flag(SettingKey::LqShop)); };
    panel8->setMinimumWidth(420);
    bar->addWidget(panel8);
    layout->addWidget(m_panel7);

    applyBackground();
}

void TkstlMainForm::buildNoticeStrip(QWidget *parent)
{
    m_updatePageScroller = new QWidget(parent);
    m_updatePageScroller->setObjectName(QStringLiteral("UpdatePageScroller"));
    m_updatePageScroller->setFixedHeight(kNoticeStripHeight);
    auto *row = new QHBoxLayout(m_updatePageScroller);
    row->setContentsMargins(NoticeStrip::kGap, 2, NoticeStrip::kGap, 2);
    row->setSpacing(0);

    m_noticeLeft = new QToolButton(m_updatePageScroller);
    m_noticeLeft->setArrowType(Qt::LeftArrow);
    m_noticeLeft->setAutoRepeat(true);
    connect(m_noticeLeft, &QToolButton::clicked, this, [this] { scrollNotices(-20); });
    m_noticeArea = new QScrollArea(m_updatePageScroller);
    m_noticeArea->setFrameShape(QFrame::NoFrame);
    m_noticeArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_noticeArea->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_noticeArea->setWidgetResizable(false);
    m_noticeRight = new QToolButton(m_updatePageScroller);
    m_noticeRight->setArrowType(Qt::RightArrow);
    m_noticeRight->setAutoRepeat(true);
    connect(m_noticeRight, &QToolButton::clicked, this, [this] { scrollNotices(20); });
    row->addWidget(m_noticeLeft);
    row->addWidget(m_noticeArea, 1);
    row->addWidget(m_noticeRight);

    m_updatePanel = new QWidget;
    m_updatePanel->setObjectName(QStringLiteral("UpdatePanel"));
    auto *panels = new QHBoxLayout(m_updatePanel);
    panels->setContentsMargins(0, 0, 0, 0);
    panels->setSpacing(NoticeStrip::kGap);
    panels->addStretch(1);
    m_noticeArea->setWidget(m_updatePanel);

    const QString update = QStringLiteral("更新");
    const QString check = QStringLiteral("確認");
    addNoticePanel(QStringLiteral("ClientUpdatePanel"), kNoticeYellow, { QString() },
        QStringLiteral("ClientUpdateButton"), QStringLiteral("設定"), false);
    addNoticePanel(QStringLiteral("ProgramUpdatePanel"), kNoticeYellow,
        { QStringLiteral("アプリ:アップデートがあります") }, QStringLiteral("ProgramUpdateButton"), update,
        false);
    addNoticePanel(QStringLiteral("CodeUpdatePanel"), kNoticeYellow,
        { QStringLiteral("各種設定コード:親PCでアップデートしてください") },
        QStringLiteral("CodeUpdateButton"), update, false);
    addNoticePanel(QStringLiteral("OfflinePanel"), kNoticeRed,
        { QStringLiteral("インターネット未接続"), QStringLiteral("国税庁サーバーへ送信できません") },
        QString(), QString(), true);
    addNoticePanel(QStringLiteral("DataErrorPanel"), kNoticeRed, { QStringLiteral("データ:修正が必要です") },
        QStringLiteral("DataErrorButton"), check, true);
    addNoticePanel(QStringLiteral("TestSendInfoPanel"), kNoticeRed, { QStringLiteral("送信先:テスト環境") },
        QString(), QString(), true);
    addNoticePanel(QStringLiteral("SendPauseInfoPanel"), kNoticeRed, { QStringLiteral("送信:停止中") },
        QString(), QString(), true);
    addNoticePanel(QStringLiteral("VJKeyErrorPanel"), kNoticeRed,
        { QStringLiteral("Visit Japan Web QRコード利用不可") }, QStringLiteral("VJKeyErrorButton"), check,
        true);

    connect(findChild<QPushButton *>(QStringLiteral("ClientUpdateButton")), &QPushButton::clicked, this,
        &TkstlMainForm::ClientUpdateButtonClick);
    connect(findChild<QPushButton *>(QStringLiteral("ProgramUpdateButton")), &QPushButton::clicked, this,
        &TkstlMainForm::ProgramUpdateButtonClick);
    connect(findChild<QPushButton *>(QStringLiteral("CodeUpdateButton")), &QPushButton::clicked, this,
        &TkstlMainForm::CodeUpdateButtonClick);
    connect(findChild<QPushButton *>(QStringLiteral("DataErrorButton")), &QPushButton::clicked, this,
        &TkstlMainForm::DataErrorButtonClick);
    connect(findChild<QPushButton *>(QStringLiteral("VJKeyErrorButton")), &QPushButton::clicked, this,
        &TkstlMainForm::VJKeyErrorButtonClick);

    m_updatePageScroller->installEventFilter(this);
    UpdatePanelSetSize();
}

QFrame *TkstlMainForm::addNoticePanel(const QString &name, const QColor &colour, const QStringList &texts,
    const QString &buttonName, const QString &buttonText, bool red)
{
    auto *panel = new QFrame(m_updatePanel);
    panel->setObjectName(name);
    panel->setAutoFillBackground(true);
    QPalette pal = panel->palette();
    pal.setColor(QPalette::Window, colour);
    pal.setColor(QPalette::WindowText, red ? QColor(Qt::white) : QColor(Qt::black));
    panel->setPalette(pal);
    auto *row = new QHBoxLayout(panel);
    row->setContentsMargins(NoticeStrip::kMargin / 2, 1, NoticeStrip::kMargin / 2, 1);
    row->setSpacing(0);

    const bool twoLabels = texts.size() > 1;
    QWidget *labels = panel;
    QVBoxLayout *column = nullptr;
    if (twoLabels) {
        labels = new QWidget(panel);
        column = new QVBoxLayout(labels);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(0);
        row->addWidget(labels);
    }
    const QString base = name.left(name.size() - int(qstrlen("Panel")));
    for (int i = 0; i < texts.size(); ++i) {
        auto *label = new QLabel(texts.at(i), labels);
        label->setObjectName(
            base + QStringLiteral("Label") + (twoLabels ? QString::number(i + 1) : QString()));
        label->setFont(twoLabels ? uiFont(11, true) : uiFont(13));
        label->setAlignment(Qt::AlignVCenter | Qt::AlignLeft);
        // Two lines share the panel: each gets half, the font's leading left out.
        if (twoLabels)
            label->setFixedHeight(12);
        if (column)
            column->addWidget(label);
        else
            row->addWidget(label);
    }
    if (!buttonName.isEmpty()) {
        auto *button = new QPushButton(buttonText, panel);
        button->setObjectName(buttonName);
        button->setFont(uiFont(12));
        button->setFixedSize(kNoticeButtonWidth, kNoticePanelHeight - 4);
        // The button keeps the theme's colours: only the panel's own roles are set above.
        row->addWidget(button);
    }
    panel->setFixedHeight(kNoticePanelHeight);
    panel->hide();
    // A panel added later goes before the closing stretch.
    auto *panels = static_cast<QHBoxLayout *>(m_updatePanel->layout());
    panels->insertWidget(panels->count() - 1, panel);
    m_noticePanels.append(panel);
    m_strip.addPanel(name);
    return panel;
}

void TkstlMainForm::applyBackground()
{
    QPalette pal = m_central->palette();
    // Dark by the program's palette, which a style switch sets before it records the style's name.
    const bool dark = QApplication::palette().color(QPalette::Window).lightness() < 128;
    pal.setColor(QPalette::Window, dark ? QApplication::palette().color(QPalette::Window) : kFormColour);
    m_central->setPalette(pal);
    m_central->setAutoFillBackground(true);
}

void TkstlMainForm::buildTray()
{
    m_trayMenu = new QMenu(this);
    m_trayMenu->setObjectName(QStringLiteral("TrayPopupMenu"));
    QAction *show = m_trayMenu->addAction(QStringLiteral("表示"));
    show->setObjectName(QStringLiteral("N14"));
    connect(show, &QAction::triggered, this, &TkstlMainForm::TrayIcon1DblClick);
    m_trayMenu->addSeparator();
    QAction *quit = m_trayMenu->addAction(QStringLiteral("終了"));
    quit->setObjectName(QStringLiteral("N13_Close"));
    connect(quit, &QAction::triggered, this, &TkstlMainForm::N13_CloseClick);

    m_tray = new QSystemTrayIcon(KestrelIcon(), this);
    m_tray->setObjectName(QStringLiteral("TrayIcon1"));
    m_tray->setToolTip(QStringLiteral("Kestrel"));
    m_tray->setContextMenu(m_trayMenu);
    connect(m_tray, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        if (reason == QSystemTrayIcon::DoubleClick)
            TrayIcon1DblClick();
    });
    updateTrayVisibility();
}

void TkstlMainForm::setTrayIconIndex(int index)
{
    m_tray->setIcon(index == 1 ? KestrelSendingIcon() : KestrelIcon());
}

void TkstlMainForm::setTrayAvailable(std::function<bool()> available)
{
    m_trayAvailable = std::move(available);
    updateTrayVisibility();
}

void TkstlMainForm::updateTrayVisibility()
{
    m_tray->setVisible(m_settings->flag(SettingKey::Tray) && m_trayAvailable());
}

bool TkstlMainForm::hidesToTray() const
{
    // Without a notification area a hidden window could never be reached again.
    return m_settings->flag(SettingKey::Tray) && m_trayAvailable() && m_tray->isVisible();
}

void TkstlMainForm::loadPrivateFonts()
{
    const QString folder = QCoreApplication::applicationDirPath() + QStringLiteral("/font/");
    for (const char *file : { "NotoSansCJKjp-Regular.otf", "NotoSansCJKjp-Bold.otf", "NotoSans-Regular.ttf",
             "NotoSans-Bold.ttf" }) {
        const int id = QFontDatabase::addApplicationFont(folder + QString::fromLatin1(file));
        if (id >= 0)
            m_fontIds.append(id);
    }
}

void TkstlMainForm::setUpVisitorFields()
{
    const std::pair<const char *, QString> hints[] = {
        { "nameLEdit",
            QStringLiteral(
                "使用可能文字：半角英大字・半角数字のみ\nアクセント符号付き文字は無しで入力（例：è→e）\n"
                "「.'」等の記号は無いものとして扱う") },
        { "passportNoLEdit",
            QStringLiteral("旅券等種類の値が１から２の場合に必須\n"
                           "　半角英大字数字 (7桁未満の場合は、先頭に0を入力し7桁にしてください。)") },
        { "landingPermitNoLEdit",
            QStringLiteral("旅券等種類の値が３から６の場合に必須\n漢字,記号,スペースを除いた半角英数字") },
    };
    for (const auto &[name, hint] : hints)
        if (QWidget *field = findChild<QWidget *>(QString::fromLatin1(name)))
            field->setToolTip(hint);

    for (const char *name : { "birthDTPRPanel", "landDateDTPRPanel", "ShoumeiDTPRPanel" }) {
        if (QWidget *panel = findChild<QWidget *>(QString::fromLatin1(name))) {
            QPainterPath path;
            path.addRoundedRect(QRectF(panel->rect()), 5, 5);
            panel->setMask(QRegion(path.toFillPolygon().toPolygon()));
            panel->update();
        }
    }
}

// ---------------------------------------------------------------------------------------------------
// Notice strip

QFrame *TkstlMainForm::noticePanel(const QString &name) const
{
    for (QFrame *panel : m_noticePanels)
        if (panel->objectName() == name)
            return panel;
    return nullptr;
}

int TkstlMainForm::noticeWidth(QFrame *panel) const
{
    int labelWidth = 0;
    for (QLabel *label : panel->findChildren<QLabel *>())
        labelWidth = qMax(labelWidth, label->sizeHint().width());
    auto *button = panel->findChild<QPushButton *>();
    return NoticeStrip::panelWidth(labelWidth, button ? button->width() : 0);
}

void TkstlMainForm::setNoticeVisible(QFrame *panel, bool visible)
{
    if (!panel)
        return;
    if (visible) {
        m_strip.show(panel->objectName(), noticeWidth(panel));
        // Lay the panels out in the strip's order.
        auto *panels = static_cast<QHBoxLayout *>(m_updatePanel->layout());
        for (int i = 0; i < m_strip.panels().size(); ++i) {
            QFrame *each = noticePanel(m_strip.panels().at(i).name);
            panels->removeWidget(each);
            panels->insertWidget(i, each);
        }
    }
    panel->setVisible(visible);
    UpdatePanelSetSize();
}

void TkstlMainForm::UpdatePanelSetSize()
{
    // Other parts may have shown or hidden a panel themselves: take what the window has.
    for (QFrame *panel : std::as_const(m_noticePanels)) {
        const int width = noticeWidth(panel);
        panel->setFixedWidth(width);
        m_strip.update(panel->objectName(), !panel->isHidden(), width);
    }
    const bool any = m_strip.stripVisible();
    m_updatePageScroller->setVisible(any);
    if (!any)
        return;
    const int total = m_strip.stripWidth();
    m_updatePanel->setFixedSize(total, kNoticePanelHeight);
    // Scroll arrows only while the panels are wider than the strip.
    const bool overflow = total > m_updatePageScroller->width();
    m_noticeLeft->setVisible(overflow);
    m_noticeRight->setVisible(overflow);
}

void TkstlMainForm::updateSendNotices()
{
    QFrame *test = noticePanel(QStringLiteral("TestSendInfoPanel"));
    QFrame *pause = noticePanel(QStringLiteral("SendPauseInfoPanel"));
    const bool testShown = m_settings->sendToTestServer();
    const bool pauseShown = m_settings->flag(SettingKey::SendPause);
    if (testShown != !test->isHidden())
        setNoticeVisible(test, testShown);
    if (pauseShown != !pause->isHidden())
        setNoticeVisible(pause, pauseShown);
}

void TkstlMainForm::useSettingsWindow(TkstlProForm *form)
{
    const QPointer<TkstlProForm> settings(form);
    const auto button = [settings](const char *name) {
        return [settings, name] {
            const auto &actions = TkstlProForm::hooks().buttonActions;
            const auto action = actions.find(QString::fromLatin1(name));
            if (settings && action != actions.end() && action->second)
                action->second(*settings);
        };
    };
    const auto fill = [](auto &hook, auto action) {
        if (!hook)
            hook = std::move(action);
    };
    fill(m_hooks.showSettings, [settings](const QString &pageName) {
        if (settings)
            settings->showPage(pageName);
    });
    fill(m_hooks.clientCertificateDates, [settings]() -> std::pair<QString, QDateTime> {
        if (!settings)
            return { CertificateNotice::kNoCertificateLabel, QDateTime() };
        return { settings->clientCertDateText(), settings->ClientCertDeadLineDate };
    });
    fill(m_hooks.refreshCodeTables, button("Button8"));
    fill(m_hooks.showUpdateDates, [settings] {
        if (settings)
            ShowCodeDates(*settings);
    });
    fill(m_hooks.refetchKeySet, button("Button10"));
    fill(m_hooks.silentUpdateCheck, [this, settings] {
        if (settings)
            ProgramUpdateConfirm(*settings, this, false);
    });
    fill(m_hooks.updateCheckWithDialogs, [this, settings] {
        if (settings)
            ProgramUpdateConfirm(*settings, this, true);
    });
}

void TkstlMainForm::scrollNotices(int step)
{
    QScrollBar *bar = m_noticeArea->horizontalScrollBar();
    bar->setValue(bar->value() + step);
}

void TkstlMainForm::UpdateTimerTimer()
{
    if (m_hooks.showUpdateDates)
        m_hooks.showUpdateDates();
    if (m_hooks.silentUpdateCheck)
        m_hooks.silentUpdateCheck();

    QFrame *panel = noticePanel(QStringLiteral("ClientUpdatePanel"));
    panel->setVisible(false);
    const auto [dateLabel, expiry] = m_hooks.clientCertificateDates
        ? m_hooks.clientCertificateDates()
        : std::pair { CertificateNotice::kNoCertificateLabel, QDateTime() };
    const QString text = CertificateNotice::text(m_settings->isMainPc(), dateLabel, expiry, now());
    if (!text.isEmpty()) {
        panel->findChild<QLabel *>()->setText(text);
        setNoticeVisible(panel, true);
    }
    UpdatePanelSetSize();
}

// ---------------------------------------------------------------------------------------------------
// Services for the other parts

void TkstlMainForm::showOfflineNotice(bool offline)
{
    setNoticeVisible(noticePanel(QStringLiteral("OfflinePanel")), offline);
}

void TkstlMainForm::setProgramUpdateNotice(bool visible)
{
    setNoticeVisible(noticePanel(QStringLiteral("ProgramUpdatePanel")), visible);
}

void TkstlMainForm::setCodeUpdateNotice(bool visible, const QString &text, bool withButton)
{
    QFrame *panel = noticePanel(QStringLiteral("CodeUpdatePanel"));
    if (visible) {
        panel->findChild<QLabel *>()->setText(text);
        panel->findChild<QPushButton *>()->setVisible(withButton);
    }
    setNoticeVisible(panel, visible);
}

void TkstlMainForm::showKeySetErrorNotice(bool shown)
{
    setNoticeVisible(noticePanel(QStringLiteral("VJKeyErrorPanel")), shown);
}

void TkstlMainForm::setWorkingAreaVisible(bool visible)
{
    m_pageControl1->setVisible(visible);
    m_noWorkingAreaLabel->setVisible(!visible);
}

void TkstlMainForm::setShopName(const QString &name)
{
    for (QLabel *label : findChildren<QLabel *>(QStringLiteral("ShopNameLabel")))
        label->setText(name);
}

void TkstlMainForm::setSendControlsEnabled(bool sendEnabled, bool sendLogEnabled)
{
    const auto enable = [this](const QString &name, bool enabled) {
        for (QWidget *widget : findChildren<QWidget *>(name))
            widget->setEnabled(enabled);
    };
    enable(QStringLiteral("sendButton"), sendEnabled);
    enable(QStringLiteral("SendButton2"), sendEnabled);
    enable(QStringLiteral("Label21"), sendLogEnabled);
    m_sendStatusPanel->SendTimeListBox()->setEnabled(sendLogEnabled);
    // The verdict decides the register button within what the mode allows.
    m_registrationAllowed = sendEnabled;
    SumButtonClick();
}

VisitorEntry TkstlMainForm::visitorEntry() const
{
    return m_visitorPages->entry();
}

bool TkstlMainForm::ReadPassportMRZ(const QString &S, bool Err_Output)
{
    return m_visitorPages->ReadPassportMRZ(S, Err_Output);
}

bool TkstlMainForm::ReadVisitJapanQR(const QString &QR_Str, bool Err_Output)
{
    return m_visitorPages->ReadVisitJapanQR(QR_Str, Err_Output);
}

QString TkstlMainForm::ConvertNationCode(const QString &code)
{
    return ::ConvertNationCode(code);
}

void TkstlMainForm::setNoteListEnabled(bool enabled)
{
    for (QWidget *widget : findChildren<QWidget *>(QStringLiteral("Button12")))
        widget->setEnabled(enabled);
}

bool TkstlMainForm::CheckInternetConnect()
{
    return m_internetProbe.check();
}

void TkstlMainForm::DBCheckConnect_Reconnect()
{
    ConnectionProbe::reconnectIfDead(QSqlDatabase::database(kKstlIBDb1, false));
}

// ---------------------------------------------------------------------------------------------------
// Show, watchdog, hand-over, theme

void TkstlMainForm::showEvent(QShowEvent *event)
{
    QMainWindow::showEvent(event);
    if (event->spontaneous())
        return;
    if (!m_firstShowDone) {
        firstShow();
        if (!m_firstShowDone)
            return;
    }
    if (m_settings->flag(SettingKey::CustomerD) && m_hooks.showCustomerDisplay)
        m_hooks.showCustomerDisplay();
    if (m_hooks.keyboardWasOn && m_hooks.keyboardWasOn() && m_hooks.keyboardButtonClick)
        m_hooks.keyboardButtonClick();
}

void TkstlMainForm::firstShow()
{
    // All windows exist by the first show: the settings window's calls can be bound now.
    for (QWidget *window : QApplication::topLevelWidgets()) {
        if (auto *settingsWindow = qobject_cast<TkstlProForm *>(window)) {
            useSettingsWindow(settingsWindow);
            break;
        }
    }
    if (QWindow *window = windowHandle()) {
        const auto followScreen = [this](QScreen *screen) {
            if (!screen)
                return;
            screenDpiChanged(screen->logicalDotsPerInch());
            connect(screen, &QScreen::logicalDotsPerInchChanged, this, &TkstlMainForm::screenDpiChanged,
                Qt::UniqueConnection);
        };
        connect(window, &QWindow::screenChanged, this, followScreen);
        if (window->screen())
            connect(window->screen(), &QScreen::logicalDotsPerInchChanged, this,
                &TkstlMainForm::screenDpiChanged, Qt::UniqueConnection);
    }
    if (m_hooks.clearSaleInput)
        m_hooks.clearSaleInput();
    if (m_hooks.resetSendResultSearch)
        m_hooks.resetSendResultSearch();
    m_threads.createThreads();
    m_threadTimer->start();
    m_internetProbe.check();
    UpdateTimerTimer();
    if (UpdateInstallerStarted) {
        m_quitFlag = true;
        QTimer::singleShot(0, this, &QWidget::close);
        return;
    }
    m_firstShowDone = true;
    m_updateTimer->start();
}

void TkstlMainForm::afterFirstPaint(std::function<void()> task)
{
    if (!m_afterFirstPaintRun)
        m_afterFirstPaint.push_back(std::move(task));
    else if (!m_closing && !m_closeDone)
        task();
}

void TkstlMainForm::runAfterFirstPaint()
{
    while (!m_afterFirstPaintRun && !m_afterFirstPaint.empty()) {
        // The close lets the connections and windows go; a cancelled one runs the rest.
        if (m_closing || m_closeDone)
            return;
        const std::function<void()> task = std::move(m_afterFirstPaint.front());
        m_afterFirstPaint.erase(m_afterFirstPaint.begin());
        task();
    }
    m_afterFirstPaintRun = true;
}

void TkstlMainForm::setWatchdogRunning(bool running)
{
    if (running)
        m_threadTimer->start();
    else
        m_threadTimer->stop();
}

bool TkstlMainForm::watchdogRunning() const
{
    return m_threadTimer->isActive();
}

void TkstlMainForm::showFirstPage()
{
    m_pageControl1->setCurrentIndex(0);
}

void TkstlMainForm::ThreadTimerTimer()
{
    m_threads.watchdog();
}

void TkstlMainForm::HandOverMessage(int wParam)
{
    if (wParam == 1000 && !isVisible())
        show();
}

void TkstlMainForm::changeEvent(QEvent *event)
{
    QMainWindow::changeEvent(event);
    // The window's own green follows every switch of the program's style, whoever made it (a new
    // program palette reaches the window as its own palette change).
    if (event->type() == QEvent::PaletteChange && m_central)
        applyBackground();
}

void TkstlMainForm::ApplySystemTheme()
{
    ApplyThemeForSystemMode(kDarkStyleWin11, kLightStyle);
    if (m_central)
        applyBackground();
}

void TkstlMainForm::themeSettingChanged(const QString &group, const QString &key)
{
    if (group == QLatin1String("org.freedesktop.appearance")
        && key.compare(QLatin1String("color-scheme"), Qt::CaseInsensitive) == 0)
        ApplySystemTheme();
}

void TkstlMainForm::portalSettingChanged(const QString &group, const QString &key, const QDBusVariant &)
{
    themeSettingChanged(group, key);
}

void TkstlMainForm::screenDpiChanged(qreal dpi)
{
    CurrentDPI = int(qRound(dpi));
    // Qt lays the page control out in device-independent pixels; only the goods lines restack.
    if (m_hooks.restackGoodsLines)
        m_hooks.restackGoodsLines();
}

// ---------------------------------------------------------------------------------------------------
// Notification area and buttons

void TkstlMainForm::TrayIcon1DblClick()
{
    if (isHidden()) {
        show();
        move(m_beforeMinPos);
    } else if (isMinimized()) {
        showNormal();
    }
    raise();
    activateWindow();
}

void TkstlMainForm::closeWithoutQuestions()
{
    m_quitFlag = true;
    m_noQuestions = true;
    // A question of the close under way counts as answered to quit without a backup; any other
    // dialog is left unanswered.
    RejectOpenDialogs();
    if (m_closing)
        return; // the close under way ends the program, asking nothing more
    if (!m_closeDone)
        close();
    if (m_closeDone)
        QCoreApplication::exit(0);
}

void TkstlMainForm::N13_CloseClick()
{
    m_quitFlag = true;
    TrayIcon1DblClick();
    close();
}

void TkstlMainForm::SpeedButton1Click()
{
    if (m_hooks.showSettings)
        m_hooks.showSettings(QString());
}

void TkstlMainForm::KBSpeedButtonClick()
{
    if (m_hooks.keyboardButtonClick)
        m_hooks.keyboardButtonClick();
}

void TkstlMainForm::Button_OCRClick()
{
    if (m_hooks.showCameraWindow)
        m_hooks.showCameraWindow();
}

void TkstlMainForm::setScanSpeedButtonEnabled(bool enabled)
{
    m_scanSpeedButton->setEnabled(enabled);
}

void TkstlMainForm::ClientUpdateButtonClick()
{
    if (m_hooks.showSettings)
        m_hooks.showSettings(QStringLiteral("TabSheet3"));
}

void TkstlMainForm::ProgramUpdateButtonClick()
{
    if (m_hooks.updateCheckWithDialogs)
        m_hooks.updateCheckWithDialogs();
    if (UpdateInstallerStarted) {
        m_quitFlag = true;
        close();
    }
}

void TkstlMainForm::CodeUpdateButtonClick()
{
    if (m_hooks.refreshCodeTables)
        m_hooks.refreshCodeTables();
}

void TkstlMainForm::DataErrorButtonClick()
{
    if (m_hooks.showDataErrors)
        m_hooks.showDataErrors();
}

void TkstlMainForm::VJKeyErrorButtonClick()
{
    const MsgButton answer = AppMessageDlg(
        QStringLiteral("Visit Japan Web QRコード：有効な検証用公開鍵がありません。再取得しますか。"),
        MsgKind::Warning, MsgButton::Yes | MsgButton::No);
    if (answer == MsgButton::Yes && m_hooks.refetchKeySet)
        m_hooks.refetchKeySet();
}

void TkstlMainForm::LinkLabel1LinkClick(const QString &link)
{
    QDesktopServices::openUrl(QUrl(link));
}

void TkstlMainForm::LinkLabel4LinkClick(const QString &link)
{
    QDesktopServices::openUrl(QUrl(link));
}

void TkstlMainForm::PageControl1Change(int index)
{
    QToolTip::hideText();
    if (index == 3)
        TabSheet3Show();
    if (index == 5)
        m_sendResultPage->TabSheet5Show();
    if (m_hooks.turnCustomerDisplayPage)
        m_hooks.turnCustomerDisplayPage(index == 2 ? 1 : 0);
    if (index == 2) {
        if (m_hooks.closeKeyboard)
            m_hooks.closeKeyboard();
    } else if (m_hooks.keyboardWasOn && m_hooks.keyboardWasOn() && m_hooks.showKeyboard) {
        m_hooks.showKeyboard();
    }
}

void TkstlMainForm::PageControlPopupMenuPopup(const QPoint &globalPos)
{
    auto *pages = findChild<QTabWidget *>(QStringLiteral("PageControl2"));
    if (!pages)
        return;
    m_clickPageIndex = pages->tabBar()->tabAt(pages->tabBar()->mapFromGlobal(globalPos));
    if (QAction *remove = findChild<QAction *>(QStringLiteral("N1")))
        remove->setEnabled(pages->count() != 1);
}

// ---------------------------------------------------------------------------------------------------
// Goods lines

GoodsLines TkstlMainForm::goodsLines() const
{
    return m_goodsLines->goodsLines();
}

void TkstlMainForm::GoodsLineSet(QObject *Sender, bool Edited)
{
    m_goodsLines->GoodsLineSet(Sender, Edited);
}

void TkstlMainForm::ClearGoodsLines()
{
    m_goodsLines->ClearGoodsLines();
}

void TkstlMainForm::SetActiveFrame(TKstlGoodsFrame *ActiveFrame)
{
    m_goodsLines->SetActiveFrame(ActiveFrame);
}

void TkstlMainForm::ChangegoodsFrame_Height()
{
    m_goodsLines->ChangegoodsFrame_Height();
}

void TkstlMainForm::TabSheet3Show()
{
    m_goodsLines->TabSheet3Show();
}

bool TkstlMainForm::JanCodeSearch(const QString &AJanCode)
{
    return m_goodsLines->JanCodeSearch(AJanCode);
}

void TkstlMainForm::DelStock(int index_no)
{
    m_goodsLines->DelStock(index_no);
}

// ---------------------------------------------------------------------------------------------------
// Tax-free verdict

void TkstlMainForm::setUpVerdict()
{
    m_saleTotals = new SaleTotalsBar(m_panel7, findChild<QFrame *>(QStringLiteral("Panel8")),
        findChild<QFrame *>(QStringLiteral("lqSumPanel")));
    connect(m_saleTotals->Button3(), &QPushButton::clicked, this, &TkstlMainForm::SumButtonClick);
    m_visitorPages->hooks().SumButtonClick = [this] { SumButtonClick(); };
    SumButtonClick();
}

void TkstlMainForm::SumButtonClick()
{
    if (!m_saleTotals)
        return;
    TaxFreeVerdict::Input input;
    input.hasLines = !m_goodsLines->goodsFrameList().isEmpty();
    input.lines = goodsLines();
    input.mode = TaxFreeVerdict::modeFromText(m_goodsLines->SendFlagLabel()->text());
    input.sixMonthShown = m_visitorPages->sixMonthShown();
    input.certificateTooOldShown = m_visitorPages->certificateTooOldShown();
    input.receiptAutoFill = m_settings->flag(SettingKey::ReceiptSumCulc);
    input.browseMode = !m_registrationAllowed;
    const TaxFreeVerdict::Result result = TaxFreeVerdict::decide(input);
    m_saleTotals->show(result);
    m_visitorPages->showVerdict(result);
}

void TkstlMainForm::landDateDTPChange(QObject *Sender)
{
    m_visitorPages->landDateDTPChange(Sender);
}

void TkstlMainForm::UpdateCertificateFields()
{
    m_visitorPages->UpdateCertificateFields();
}

void TkstlMainForm::UpdateConfirmationNote()
{
    m_visitorPages->UpdateConfirmationNote();
}

QPushButton *TkstlMainForm::sendButton() const
{
    return m_visitorPages->sendButton();
}

QPushButton *TkstlMainForm::consumPrintButton() const
{
    return m_visitorPages->consumPrintButton();
}

QPushButton *TkstlMainForm::goodsPrintButton() const
{
    return m_visitorPages->goodsPrintButton();
}

void TkstlMainForm::ACButtonClick()
{
    m_saleRecall->ACButtonClick();
}

void TkstlMainForm::Button1Click(const QString &MasterSer)
{
    m_saleRecall->Button1Click(MasterSer);
}

void TkstlMainForm::Button9Click(const QString &MasterSer)
{
    m_saleRecall->Button9Click(MasterSer);
}

void TkstlMainForm::Button10Click(const QString &MasterSer)
{
    m_saleRecall->Button10Click(MasterSer);
}

void TkstlMainForm::SendTimeListBoxDblClick()
{
    m_saleRecall->SendTimeListBoxDblClick();
}

// ---------------------------------------------------------------------------------------------------
// Printed lists

void TkstlMainForm::bindPrintedLists()
{
    PrintedListsWiring::Hooks &hooks = m_printedLists.hooks();
    hooks.lines = [this] { return goodsLines(); };
    hooks.visitorEntry = [this] { return visitorEntry(); };
    hooks.shopName = [this] { return m_settings->text(SettingKey::ShopName); };
    hooks.paperSize = [this] { return m_settings->integer(SettingKey::PaperSize); };
    hooks.pdfFolder = [this] { return m_settings->text(SettingKey::PdfFolder); };
    hooks.preview = [this] { return m_settings->flag(SettingKey::PrintPreview); };
    hooks.sendNo = [this] { return m_saleRecall ? m_saleRecall->sendNoLEdit()->text() : QString(); };
    connect(consumPrintButton(), &QPushButton::clicked, this, &TkstlMainForm::ConsumPrtBitBtnClick);
    connect(goodsPrintButton(), &QPushButton::clicked, this, &TkstlMainForm::GoodsPrtBitBtnClick);
}

void TkstlMainForm::ConsumPrtBitBtnClick()
{
    m_printedLists.printConsumablesList();
}

void TkstlMainForm::GoodsPrtBitBtnClick()
{
    m_printedLists.printGoodsList();
}

void TkstlMainForm::ResetMainFormButton()
{
    m_goodsButtons->ResetMainFormButton();
}

bool TkstlMainForm::SaveButtons()
{
    return m_goodsButtons->SaveButtons();
}

void TkstlMainForm::AddButtonPage(const QString &ACaption)
{
    m_goodsButtons->AddButtonPage(ACaption);
}

void TkstlMainForm::GoodsButtonClick(QObject *Sender)
{
    m_goodsButtons->GoodsButtonClick(Sender);
}

// ---------------------------------------------------------------------------------------------------
// Sale registration

void TkstlMainForm::sendButtonClick()
{
    m_saleRegistration->sendButtonClick();
}

void TkstlMainForm::SendButton2Click()
{
    m_saleRegistration->SendButton2Click();
}

void TkstlMainForm::showRegistrationField(const QString &page, const QString &objectName, int line)
{
    for (int i = 0; !page.isEmpty() && i < m_pageControl1->count(); ++i) {
        if (m_pageControl1->tabText(i) == page)
            m_pageControl1->setCurrentIndex(i);
    }
    if (objectName.isEmpty())
        return;
    QObject *scope = this;
    const QList<TKstlGoodsFrame *> &frames = m_goodsLines->goodsFrameList();
    if (line > 0 && line <= frames.size())
        scope = frames[line - 1];
    if (auto *field = scope->findChild<QWidget *>(objectName))
        field->setFocus();
}

// ---------------------------------------------------------------------------------------------------
// Keys and wheel

bool TkstlMainForm::eventFilter(QObject *watched, QEvent *event)
{
    if (!m_firstPaintSeen && event->type() == QEvent::Paint && watched->isWidgetType()
        && static_cast<QWidget *>(watched)->window() == this) {
        // The picture the clerk waits for is the active window's, its field focused: the work that
        // waits for it must not hold the activation back. A window the desktop does not activate
        // gets its work a little later all the same.
        if (isActiveWindow()) {
            m_firstPaintSeen = true;
            // After this paint and the flush to the screen that follows it.
            QTimer::singleShot(0, this, &TkstlMainForm::runAfterFirstPaint);
        } else if (!m_inactivePaintSeen) {
            m_inactivePaintSeen = true;
            QTimer::singleShot(kInactiveFirstPictureWaitMs, this, [this] {
                if (!m_firstPaintSeen) {
                    m_firstPaintSeen = true;
                    runAfterFirstPaint();
                }
            });
        }
    }
    if (watched == m_updatePageScroller && event->type() == QEvent::Resize) {
        UpdatePanelSetSize();
    } else if (event->type() == QEvent::ToolTip) {
        // Hints stay ten seconds, in every window of the program.
        auto *widget = qobject_cast<QWidget *>(watched);
        if (widget && !widget->toolTip().isEmpty()) {
            QToolTip::showText(
                static_cast<QHelpEvent *>(event)->globalPos(), widget->toolTip(), widget, QRect(), 10000);
            return true;
        }
    } else if (event->type() == QEvent::KeyPress) {
        auto *widget = qobject_cast<QWidget *>(watched);
        if (widget && widget->window() == this && widget->hasFocus()
            && handleChildKey(widget, static_cast<QKeyEvent *>(event)))
            return true;
    } else if (event->type() == QEvent::Wheel && watched->objectName() == QLatin1String("goodsScrollBar")) {
        auto *wheel = static_cast<QWheelEvent *>(event);
        if (m_hooks.scrollGoodsLines && wheel->angleDelta().y() != 0) {
            m_hooks.scrollGoodsLines(wheel->angleDelta().y() > 0 ? 20 : -20);
            return true;
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

bool TkstlMainForm::handleChildKey(QWidget *focused, QKeyEvent *event)
{
    if (event->modifiers() & ~Qt::KeypadModifier)
        return false;
    KeyNavigation::Key key = KeyNavigation::Key::Other;
    if (event->key() == Qt::Key_Tab)
        key = KeyNavigation::Key::Tab;
    else if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)
        key = KeyNavigation::Key::Enter;
    if (key == KeyNavigation::Key::Other)
        return false;
    const QString target = KeyNavigation::target(key, focused->objectName(), [this](const QString &name) {
        QWidget *control = findChild<QWidget *>(name);
        return control && control->isEnabled();
    });
    auto *combo = target.isEmpty() ? nullptr : findChild<QComboBox *>(target);
    if (!combo)
        return false;
    combo->setFocus(Qt::TabFocusReason);
    combo->showPopup();
    return true;
}

// ---------------------------------------------------------------------------------------------------
// Close

void TkstlMainForm::closeEvent(QCloseEvent *event)
{
    if (m_closeDone || m_closing) {
        event->setAccepted(m_closeDone);
        return;
    }
    if (hidesToTray() && !m_quitFlag) {
        event->ignore();
        if (isVisible()) {
            m_beforeMinPos = pos();
            hide();
        }
        return;
    }
    m_closing = true;
    emit closingChanged(true);
    const bool closed = runClose();
    m_closing = false;
    if (!closed) {
        event->ignore();
        emit closingChanged(false);
        return;
    }
    m_closeDone = true;
    event->accept();
    emit closeFinished();
}

bool TkstlMainForm::runClose()
{
    m_threadTimer->stop();
    DBCheckConnect_Reconnect();
    m_settings->set(SettingKey::ThSendPause, true);

    const bool mainPc = m_settings->isMainPc();
    if (!m_noQuestions && CloseQuestions::asksAboutUnsent(mainPc, UpdateInstallerStarted)) {
        const auto counts = CloseQuestions::countRecent(QSqlDatabase::database(kKstlIBDb1, false), now());
        if (counts && CloseQuestions::confirmsQuit(*counts)) {
            const MsgButton answer = AppMessageDlgDef(CloseQuestions::unsentQuestion(*counts),
                MsgKind::Confirmation, MsgButton::Yes | MsgButton::No, MsgButton::No);
            if (answer != MsgButton::Yes && !m_noQuestions) {
                resumeAfterCancelledClose(false);
                return false;
            }
        }
    }

    m_threads.stopThreads();

    const bool connected = QSqlDatabase::database(kKstlIBDb1, false).isOpen();
    if (!m_noQuestions && CloseQuestions::asksAboutBackup(connected, mainPc, UpdateInstallerStarted)) {
        const MsgButton answer
            = AppMessageDlg(CloseQuestions::backupQuestion(m_settings->text(SettingKey::BackupFolder)),
                MsgKind::Confirmation, MsgButton::Yes | MsgButton::No | MsgButton::Cancel);
        if (answer == MsgButton::Cancel && !m_noQuestions) {
            resumeAfterCancelledClose(true);
            return false;
        }
        // A termination signal during the close asks nothing more, the backup's questions neither.
        if (answer == MsgButton::Yes && !m_noQuestions && !runCloseBackup()) {
            resumeAfterCancelledClose(true);
            return false;
        }
    }

    ClearStaleErrno(); // the close often follows a signal that interrupted the event loop
    for (const QString &name : { kKstlIBDb1, kKstlIBDb2, kTilloryIBDb }) {
        QSqlDatabase db = QSqlDatabase::database(name, false);
        if (db.isValid())
            db.close();
    }
    if (m_hooks.clearGoodsLines)
        m_hooks.clearGoodsLines();
    SaveFormPlacement(*this, QStringLiteral("MainForm"),
        m_hooks.goodsButtonPagesHeight ? m_hooks.goodsButtonPagesHeight() : 0);
    m_settings->set(SettingKey::ThSendPause, false);
    return true;
}

bool TkstlMainForm::runCloseBackup()
{
    if (m_hooks.showBackupSplash)
        m_hooks.showBackupSplash();
    bool made = false;
    try {
        made = m_hooks.runBackup && m_hooks.runBackup();
    } catch (const AppError &error) {
        if (m_hooks.hideBackupSplash)
            m_hooks.hideBackupSplash();
        AppMessageDlg(error.message(), MsgKind::Error, MsgButton::OK);
    }
    if (m_hooks.hideBackupSplash)
        m_hooks.hideBackupSplash();
    // The clerk asked for a backup: quitting without one is a choice of its own.
    return made
        || AppMessageDlgDef(CloseQuestions::kBackupFailedQuestion, MsgKind::Confirmation,
               MsgButton::Yes | MsgButton::No, MsgButton::No)
        == MsgButton::Yes;
}

void TkstlMainForm::resumeAfterCancelledClose(bool threadsStopped)
{
    m_settings->set(SettingKey::ThSendPause, false);
    m_threadTimer->start();
    if (threadsStopped)
        m_threads.createThreads();
    // What a close before it held back, once this close has ended.
    if (m_firstPaintSeen && !m_afterFirstPaintRun)
        QTimer::singleShot(0, this, &TkstlMainForm::runAfterFirstPaint);
}
