/*
 * Assembles the main window and connects its parts. The constructor builds the notice strip, the
 * tab pages, the message for a missing database and the bottom bar from top to bottom, then
 * restores the placement, prepares the timers and starts listening to the settings and the desktop
 * portal. The parts reach the window and one another through hook functions filled in here, so a
 * part has to exist before its hooks are set, which fixes the order of the build steps. The
 * remaining methods open the database object on demand and switch groups of controls found by
 * object name.
 */
#include "sales_desk/TkstlMainForm.h"

#include "core/ConnectionProbe.h"
#include "core/KestrelDatabase.h"
#include "core/KestrelProgramValues.h"
#include "core/KestrelSettings.h"
#include "sales_desk/ExplanationWiring.h"
#include "sales_desk/GoodsButtonsWiring.h"
#include "sales_desk/GoodsLinesPanel.h"
#include "sales_desk/MainFormFont.h"
#include "sales_desk/SaleRecallWiring.h"
#include "sales_desk/SaleRegistrationWiring.h"
#include "sales_desk/SendResultWiring.h"
#include "sales_desk/TKstlGoodsFrame.h"
#include "sales_desk/VisitorPages.h"
#include "shared/AppIcons.h"
#include "shared/AppMessageDlg.h"
#include "shared/LayoutSettings.h"
#include "shared/TColumnSort.h"
#include "shared/TplDBGrid.h"
#include "transmission/SendResultPage.h"
#include "transmission/SendStatusPanel.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QDBusConnection>
#include <QFontDatabase>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPainterPath>
#include <QProxyStyle>
#include <QScreen>
#include <QStyleFactory>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

// The window's creation and its layout, and what a database connect changes on it. The notice
// strip, the first show, the close, the look, the notification area, the keys and the calls into the
// sale's parts each have a file of their own (TkstlMainForm*.cpp).

namespace {

// The page tabs' fixed size, without a style sheet: a sheet would keep the tabs in the theme and
// font they were first drawn with.
class PageTabStyle : public QProxyStyle {
public:
    // Over Fusion, the style of both themes.
    PageTabStyle()
        : QProxyStyle(QStyleFactory::create(QStringLiteral("Fusion")))
    {
    }

    // Only the size of a tab is replaced, whatever its caption or font needs; other contents keep
    // the size Fusion computes.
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
    // Rounded to a whole number, with 96 when the widget has no screen. The value is shared beyond
    // this window: the goods lines read it through their currentDpi hook.
    CurrentDPI = int(qRound(screen() ? screen()->logicalDotsPerInch() : 96.0));
    ApplySystemTheme();
    QFont menuFont = QApplication::font("QMenu");
    // Set for the class QMenu on the application, so it reaches menus of other windows too.
    menuFont.setPointSize(12);
    QApplication::setFont(menuFont, "QMenu");
    setWindowTitle(MainWindowCaption(ProgramVersion()));
    loadPrivateFonts();

    // The steps after this look up or use widgets that it creates: setUpVisitorFields() finds
    // fields by name, and the placement below needs m_goodsButtons.
    buildWindow();
    buildTray();
    setUpVisitorFields();
    bindPrintedLists();
    setUpVerdict();
    m_saleRegistration = new SaleRegistrationWiring(*this, *m_settings);
    // One call does two things: it restores the window's placement and returns the stored split
    // value, which becomes the height of the goods-button pages.
    m_goodsButtons->setPagesHeight(LoadFormPlacement(*this, QStringLiteral("MainForm"), false));
    // Has to follow the restored placement, which may come from a larger or a different screen.
    FitWindowIntoScreen(*this);

    // Timers: the watchdog from the first show until the close begins, the notice refresh hourly.
    m_threadTimer = new QTimer(this);
    m_threadTimer->setObjectName(QStringLiteral("ThreadTimer"));
    // 15000 ms is 15 seconds. The timer is only prepared here; the constructor does not start it.
    m_threadTimer->setInterval(15000);
    connect(m_threadTimer, &QTimer::timeout, this, &TkstlMainForm::ThreadTimerTimer);
    m_updateTimer = new QTimer(this);
    m_updateTimer->setObjectName(QStringLiteral("UpdateTimer"));
    // 3600000 ms is 60 × 60 × 1000, one hour.
    m_updateTimer->setInterval(3600000);
    connect(m_updateTimer, &QTimer::timeout, this, &TkstlMainForm::UpdateTimerTimer);

    // Set once from the stored value; the handler below repeats it when the setting changes, so
    // the probe follows without a restart.
    m_internetProbe.setUrl(m_settings->text(SettingKey::EndpointOnlineCheck));
    // Brings single settings into effect while the program runs. A setting that is read only
    // during construction needs a branch here if a change is to show at once. Passing this as
    // context ends the connection with the window.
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
    // The handler above runs only on changes, so the notices for the present settings need this
    // first call.
    updateSendNotices();

    // The slot is given by its text, so its name and parameter types must match the declared slot
    // exactly; a mismatch is not found by the compiler but makes the connection fail at run time.
    QDBusConnection::sessionBus().connect(QStringLiteral("org.freedesktop.portal.Desktop"),
        QStringLiteral("/org/freedesktop/portal/desktop"), QStringLiteral("org.freedesktop.portal.Settings"),
        QStringLiteral("SettingChanged"), this, SLOT(portalSettingChanged(QString, QString, QDBusVariant)));

    // Installed on the application, the filter receives the events of all objects in the main
    // thread, not only this window's. Whatever it does must be quick and must let foreign events
    // pass.
    qApp->installEventFilter(this);
    SetMessageDialogMainWindow(this);
}

TkstlMainForm::~TkstlMainForm()
{
    // Removed first, so that events sent during the rest of the destruction no longer reach a
    // half-dismantled window.
    qApp->removeEventFilter(this);
    // A watchdog tick inside the wait for an ending thread would start a new one in its place.
    m_threadTimer->stop();
    // The threads are ended while the window's members still exist, since these are destroyed only
    // after this body has run.
    m_threads.stopThreads();
    // Fonts registered with the application outlive the window unless they are removed by the ids
    // collected at loading.
    for (int id : std::as_const(m_fontIds))
        QFontDatabase::removeApplicationFont(id);
}

TColumnSort &TkstlMainForm::ColumnSort()
{
    return *m_columnSort;
}

KestrelDatabase &TkstlMainForm::database()
{
    // The object is made at the first call and kept until the window is destroyed, so references
    // handed out through the hooks stay valid for that time.
    if (!m_database)
        m_database = std::make_unique<KestrelDatabase>();
    return *m_database;
}

// ---------------------------------------------------------------------------------------------------
// Building the window

void TkstlMainForm::buildWindow()
{
    setFont(MainFormFont(16));
    setWindowIcon(KestrelIcon());
    // No minimum of its own: on a small screen the window must still fit, its pages scroll.
    resize(918, 642);

    m_central = new QWidget(this);
    m_central->setObjectName(QStringLiteral("centralWidget"));
    setCentralWidget(m_central);
    auto *layout = new QVBoxLayout(m_central);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    // The layout stacks in the order of addition, so the strip comes above the pages and the bar
    // ends up at the bottom.
    buildNoticeStrip(m_central);
    layout->addWidget(m_updatePageScroller);

    buildPageControl(layout);
    // The pages must be filled before the bottom bar is built: buildBottomBar() uses m_goodsLines
    // for a hook and passes m_sendResultPage to BindSendResultPage().
    buildGoodsPage();
    buildSendResultPage();
    buildBottomBar(layout);

    applyBackground();
}

void TkstlMainForm::buildPageControl(QVBoxLayout *layout)
{
    m_pageControl1 = new QTabWidget(m_central);
    m_pageControl1->setObjectName(QStringLiteral("PageControl1"));
    auto *tabStyle = new PageTabStyle;
    // setStyle() does not take ownership of a style. Making the tab bar its parent ties its
    // lifetime to the widget that uses it.
    tabStyle->setParent(m_pageControl1->tabBar());
    m_pageControl1->tabBar()->setStyle(tabStyle);
    // The order gives the tab indexes used as plain numbers elsewhere in this class: 0 passport, 1
    // visa, 3 goods, 4 packing and registration, 5 send result. Inserting a tab shifts them all.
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
    // The visitor's part is spread over three tabs: the passport (0), the visa (1) and the packing
    // and registration page (4).
    m_visitorPages = new VisitorPages(
        m_pageControl1, m_pageControl1->widget(0), m_pageControl1->widget(1), m_pageControl1->widget(4));
    // Both this part and the window take the time from the same now(), so they cannot disagree
    // about the date.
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
    // Connected after the tabs were added. The first added tab becomes current and emits
    // currentChanged, which would otherwise call the handler in the middle of construction.
    connect(m_pageControl1, &QTabWidget::currentChanged, this, &TkstlMainForm::PageControl1Change);
    // The explanation page and the customer display (after the page change above, which turns it).
    m_explanation = new ExplanationWiring(*this, *m_pageControl1);
}

void TkstlMainForm::buildGoodsPage()
{
    // The goods tab's lines.
    m_goodsLines = new GoodsLinesPanel(m_settings, m_pageControl1->widget(3));
    auto *goodsPage = new QVBoxLayout(m_pageControl1->widget(3));
    goodsPage->setContentsMargins(0, 0, 0, 0);
    // The goods-button pages below the lines; PageControl2's height is the placement's split value.
    m_goodsButtons = new GoodsButtonsWiring(this, goodsPage, m_goodsLines, P2PageCount);
    {
        GoodsButtonsWiring::Hooks &buttons = m_goodsButtons->hooks();
        // The return type must be written out: without it a lambda returns by value and would try
        // to copy the database object instead of handing out a reference.
        buttons.database = [this]() -> KestrelDatabase & { return database(); };
        buttons.browseMode = [this] { return database().mode() == DbMode::HqBrowse; };
        buttons.janCodeSearch = [this](const QString &code) { return JanCodeSearch(code); };
        // Returns the first goods frame in list order whose ActiveEdit() is set, or null when
        // there is none, so the caller has to expect null.
        buttons.activeFrame = [this]() -> TKstlGoodsFrame * {
            for (TKstlGoodsFrame *frame : m_goodsLines->goodsFrameList())
                if (frame->ActiveEdit())
                    return frame;
            return nullptr;
        };
        buttons.showFirstPage = [this] { showFirstPage(); };
        buttons.pageMenuOpening = [this](const QPoint &pos) { PageControlPopupMenuPopup(pos); };
        buttons.clickPageIndex = [this] { return Click_PageIndex(); };
        // Read at the time of the call, so the caller gets the present height and not the one
        // restored at the start.
        m_hooks.goodsButtonPagesHeight = [this] { return m_goodsButtons->pagesHeight(); };
    }
    m_goodsLines->hooks().currentDpi = [] { return CurrentDPI.load(); };
    m_goodsLines->hooks().database = [this]() -> KestrelDatabase & { return database(); };
    m_goodsLines->hooks().sumButtonClick = [this] { SumButtonClick(); };
    // Two conditions are needed: the tab can be the current one while the whole tab widget is
    // hidden for lack of a database.
    m_goodsLines->hooks().goodsTabShown
        = [this] { return m_pageControl1->isVisible() && m_pageControl1->currentIndex() == 3; };
    m_hooks.scrollGoodsLines = [this](int pixels) { m_goodsLines->wheelScroll(pixels); };
    // Leads to the same method as a change of the LqShop setting, so both ways restack the lines
    // alike.
    m_hooks.restackGoodsLines = [this] { ChangegoodsFrame_Height(); };
    m_hooks.clearGoodsLines = [this] { ClearGoodsLines(); };
}

void TkstlMainForm::buildSendResultPage()
{
    // The send-result grid; its page lays it out (send-result list).
    m_headerGrid = new TplDBGrid(m_pageControl1->widget(5));
    m_headerGrid->setObjectName(QStringLiteral("HeaderTableDBGrid2"));
    m_headerGrid->SetHideScrollBars(false);
    m_headerGrid->setSelectionMode(QAbstractItemView::SingleSelection);
    // With no edit triggers the grid is read-only for the clerk, and single selection means that
    // at most one sale is chosen.
    m_headerGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_headerGrid->hide();
    // The sender's log and countdown, right of the grid.
    m_sendStatusPanel = new SendStatusPanel(m_pageControl1->widget(5));
    m_sendStatusPanel->setFixedWidth(400);
    // A function instead of a value: the setting is read whenever the panel asks, so a later
    // change of the main PC is noticed.
    m_sendStatusPanel->setMainPcCheck([this] { return m_settings->isMainPc(); });
    m_sendResultPage
        = new SendResultPage(m_headerGrid, m_sendStatusPanel, *m_columnSort, m_pageControl1->widget(5));
    auto *resultPage = new QVBoxLayout(m_pageControl1->widget(5));
    resultPage->setContentsMargins(0, 0, 0, 0);
    resultPage->addWidget(m_sendResultPage);
}

void TkstlMainForm::buildBottomBar(QVBoxLayout *layout)
{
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
    // At least 80 wide, but wider when the caption needs it: a hint of 96 gives 96, a hint of 60
    // gives 80.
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
    // Receives the row at this point, between the keyboard button and the camera button, so
    // widgets it appends while being made stand between those two.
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
    // The stretch takes up the free width, which keeps the buttons at the left and pushes Panel8
    // to the right edge.
    bar->addStretch(1);
    // The liquor totals go on the verdict's line (the sale totals place them).
    auto *lqSumPanel = new QFrame(m_panel7);
    lqSumPanel->setObjectName(QStringLiteral("lqSumPanel"));
    // Hidden until the goods lines report a change of the liquor part; the hook below then shows
    // or hides it by the LqShop setting.
    lqSumPanel->hide();
    auto *panel8 = new QFrame(m_panel7);
    panel8->setObjectName(QStringLiteral("Panel8"));
    m_goodsLines->hooks().liquorPartChanged
        = [this, lqSumPanel] { lqSumPanel->setVisible(m_settings->flag(SettingKey::LqShop)); };
    // Reserves width for the totals, so the buttons cannot squeeze the panel below 420 pixels.
    panel8->setMinimumWidth(420);
    bar->addWidget(panel8);
    layout->addWidget(m_panel7);
}

void TkstlMainForm::showFirstPage()
{
    m_pageControl1->setCurrentIndex(0);
}

// Works on widgets made by other classes and finds them by object name. A name that is not found
// is skipped without a message, so renaming a field silently loses its tooltip or its rounded
// corners.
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
            // A mask needs a region of whole pixels, so the curved path is flattened into a
            // polygon and its points are rounded. What lies outside, here the corners with a
            // radius of 5, is neither drawn nor clickable.
            panel->setMask(QRegion(path.toFillPolygon().toPolygon()));
            panel->update();
        }
    }
}

// ---------------------------------------------------------------------------------------------------
// Services for the other parts

void TkstlMainForm::setWorkingAreaVisible(bool visible)
{
    // Both calls belong together: exactly one of the two is meant to fill the space between the
    // strip and the bar.
    m_pageControl1->setVisible(visible);
    m_noWorkingAreaLabel->setVisible(!visible);
}

void TkstlMainForm::setShopName(const QString &name)
{
    // Several labels may carry this name, and findChildren() returns them all, at any depth.
    // Labels created later need another call.
    for (QLabel *label : findChildren<QLabel *>(QStringLiteral("ShopNameLabel")))
        label->setText(name);
}

void TkstlMainForm::setSendControlsEnabled(bool sendEnabled, bool sendLogEnabled)
{
    // Goes through all widgets of the name rather than the first, so the same control on several
    // pages changes together. An unknown name changes nothing.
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
    // Runs after m_registrationAllowed is set, so that the recalculation sees the new mode and the
    // register button does not keep the state of the old one.
    SumButtonClick();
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
    // The argument false fetches the connection without opening it, which leaves the decision to
    // reconnect to the probe. An unknown connection name gives an invalid object, not an
    // exception.
    ConnectionProbe::reconnectIfDead(QSqlDatabase::database(kKstlIBDb1, false));
}
