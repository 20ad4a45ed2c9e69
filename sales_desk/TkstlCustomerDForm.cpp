/*
 * Runs a borderless second window whose tab widget, its tab bar hidden, holds four pages switched
 * by index. showThanks() opens the thank-you page and starts a timer; the tick goes back to the
 * idle page, and the page change itself stops the timer, whichever way the page was left. A press
 * on either picture asks for a window move unless the lock action is checked. The lock and the
 * window's placement come from the settings and are written back by the destructor.
 */
#include "sales_desk/TkstlCustomerDForm.h"

#include "core/KestrelSettings.h"
#include "sales_desk/ExplanationPage.h"
#include "shared/AppError.h"
#include "shared/LayoutSettings.h"

#include <QAction>
#include <QGuiApplication>
#include <QIcon>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QScreen>
#include <QTabBar>
#include <QTabWidget>
#include <QTextBrowser>
#include <QTimer>
#include <QVBoxLayout>
#include <QWindow>

namespace {

const QString kCustomerDisplayPlacement = QStringLiteral("CustomerDForm");

QPointer<TkstlCustomerDForm> &currentDisplay()
{
    // A QPointer turns null by itself when the widget is destroyed, so instance() cannot return a
    // dangling pointer.
    static QPointer<TkstlCustomerDForm> display;
    return display;
}

// A picture of our own drawing, scaled proportionally and centred.
class ScaledPicture : public QWidget {
public:
    ScaledPicture(const QString &resource, QWidget *parent)
        : QWidget(parent)
        , m_icon(resource)
    {
    }
    std::function<void()> pressed;
    std::function<void()> doubleClicked;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        m_icon.paint(&painter, rect(), Qt::AlignCenter);
    }
    void mousePressEvent(QMouseEvent *event) override
    {
        // An empty std::function throws when called, so a picture without a handler, such as the
        // sign for double clicks, has to be tested first.
        if (event->button() == Qt::LeftButton && pressed)
            pressed();
    }
    void mouseDoubleClickEvent(QMouseEvent *event) override
    {
        if (event->button() == Qt::LeftButton && doubleClicked)
            doubleClicked();
    }

private:
    QIcon m_icon;
};

} // namespace

static void initPictures()
{
    // Q_INIT_RESOURCE must not be used inside a namespace, hence a plain static function outside
    // the unnamed one. It has to run before the pictures are loaded from ":/customer-display".
    Q_INIT_RESOURCE(CustomerDisplay);
}

CustomerDisplayHooks &TkstlCustomerDForm::hooks()
{
    static CustomerDisplayHooks hooks;
    return hooks;
}

TkstlCustomerDForm *TkstlCustomerDForm::instance()
{
    return currentDisplay();
}

TkstlCustomerDForm::TkstlCustomerDForm(KestrelSettings *settings, QWidget *parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint)
    , m_settings(settings)
    , m_systemMove([this] { return windowHandle() && windowHandle()->startSystemMove(); })
{
    initPictures();
    setObjectName(QStringLiteral("TkstlCustomerDForm"));
    setWindowTitle(QStringLiteral("Kestrel Customer Display"));
    resize(625, 490);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);

    m_pages = new QTabWidget(this);
    m_pages->setObjectName(QStringLiteral("CustomerDPageControl"));
    m_pages->tabBar()->hide();
    m_pages->setDocumentMode(true);
    layout->addWidget(m_pages);

    auto *signPage = new QWidget(m_pages);
    signPage->setObjectName(QStringLiteral("TabSheet1"));
    auto *sign = new ScaledPicture(QStringLiteral(":/customer-display/sign.svg"), signPage);
    sign->setObjectName(QStringLiteral("Image1"));
    (new QVBoxLayout(signPage))->addWidget(sign);

    auto *n1 = new QAction(QStringLiteral("ウィンドウ　最大化"), this);
    n1->setObjectName(QStringLiteral("N1"));
    connect(n1, &QAction::triggered, this, &TkstlCustomerDForm::N1Click);
    auto *n2 = new QAction(QStringLiteral("ウィンドウ　元の大きさへ戻す"), this);
    n2->setObjectName(QStringLiteral("N2"));
    connect(n2, &QAction::triggered, this, &TkstlCustomerDForm::N2Click);
    auto *separator = new QAction(this);
    separator->setSeparator(true);
    m_lock = new QAction(QStringLiteral("ウィンドウ　固定"), this);
    m_lock->setObjectName(QStringLiteral("N4_WindowMoveLock"));
    m_lock->setCheckable(true);
    sign->addActions({ n1, n2, separator, m_lock });
    sign->setContextMenuPolicy(Qt::ActionsContextMenu);

    auto *explanationPage = new QWidget(m_pages);
    explanationPage->setObjectName(QStringLiteral("TabSheet2"));
    m_explanation = new ExplanationPage(QStringLiteral("OK \"Accept\""), explanationPage);
    (new QVBoxLayout(explanationPage))->addWidget(m_explanation);

    auto *textPage = new QWidget(m_pages);
    textPage->setObjectName(QStringLiteral("TabSheet3"));
    auto *text = new QTextBrowser(textPage);
    text->setObjectName(QStringLiteral("RichEdit1"));
    (new QVBoxLayout(textPage))->addWidget(text);

    auto *thanksPage = new QWidget(m_pages);
    thanksPage->setObjectName(QStringLiteral("TabSheet4"));
    auto *thanks = new ScaledPicture(QStringLiteral(":/customer-display/thanks.svg"), thanksPage);
    thanks->setObjectName(QStringLiteral("Image2"));
    (new QVBoxLayout(thanksPage))->addWidget(thanks);

    // The order of this list fixes the page indexes: kIdlePage is 0, kExplanationPage 1 and
    // kThanksPage 3. Moving an entry means changing those constants too.
    for (QWidget *page : { signPage, explanationPage, textPage, thanksPage })
        m_pages->addTab(page, page->objectName());
    sign->pressed = [this] { Image1MouseDown(); };
    thanks->pressed = [this] { Image1MouseDown(); };
    thanks->doubleClicked = [this] { Image1DblClick(); };
    // currentChanged reports only the new index, so the old one is remembered here. Going from 3
    // to 0 calls TabSheet4Hide(), while going from 0 to 1 only updates m_previousPage.
    connect(m_pages, &QTabWidget::currentChanged, this, [this](int index) {
        if (m_previousPage == kThanksPage && index != kThanksPage)
            TabSheet4Hide();
        m_previousPage = index;
    });

    m_thanksTimer = new QTimer(this);
    m_thanksTimer->setObjectName(QStringLiteral("ThanksTimer"));
    m_thanksTimer->setInterval(15000);
    // The timer repeats, but its first tick leaves page 3 and so reaches TabSheet4Hide(), which
    // stops it.
    m_thanksTimer->setSingleShot(false);
    connect(m_thanksTimer, &QTimer::timeout, this, &TkstlCustomerDForm::ThanksTimerTimer);

    m_lock->setChecked(m_settings->flag(SettingKey::CustomerDLock));
    currentDisplay() = this;
}

TkstlCustomerDForm::~TkstlCustomerDForm()
{
    // A newer display may have registered itself meanwhile; its reference must survive the end of
    // this one.
    if (currentDisplay() == this)
        currentDisplay() = nullptr;
    // An exception leaving a destructor ends the program, so a failed save is only logged.
    try {
        m_settings->set(SettingKey::CustomerDLock, m_lock->isChecked());
        m_settings->saveKeys({ SettingKey::CustomerDLock });
        // A window that was never shown has no position worth keeping, and saving it would replace
        // the stored placement.
        if (m_shownOnce)
            SaveFormPlacement(*this, kCustomerDisplayPlacement, 0);
    } catch (const AppError &error) {
        qWarning().noquote() << "customer display: settings not saved:" << error.message();
    }
}

void TkstlCustomerDForm::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Spontaneous show events come from the window system, for instance when a minimized window is
    // restored. They must not reload the lock or turn the page.
    if (event->spontaneous())
        return;
    m_lock->setChecked(m_settings->flag(SettingKey::CustomerDLock));
    if (!m_shownOnce) {
        m_shownOnce = true;
        // Stays -1 when loading throws, so a failed read leads to the same first placement as a
        // negative result.
        int saved = -1;
        try {
            saved = LoadFormPlacement(*this, kCustomerDisplayPlacement, false);
        } catch (const AppError &error) {
            qWarning().noquote() << "customer display: placement not read:" << error.message();
        }
        if (saved < 0)
            placeFirstTime();
    }
    setPage(kIdlePage);
}

void TkstlCustomerDForm::placeFirstTime()
{
    // Picks the first screen that is not the main window's. With one screen the loop finds nothing
    // and the main window's screen is used; if that is unknown as well, the primary one.
    QScreen *avoid = hooks().mainScreen ? hooks().mainScreen() : nullptr;
    QScreen *target = nullptr;
    for (QScreen *screen : QGuiApplication::screens())
        if (screen != avoid) {
            target = screen;
            break;
        }
    if (!target)
        target = avoid ? avoid : QGuiApplication::primaryScreen();
    if (!target)
        return;
    // Centres within the available area, which leaves out panels and docks: a 625 wide window on a
    // 1920 wide area starts at about x = 647.
    QRect rect(QPoint(), size());
    rect.moveCenter(target->availableGeometry().center());
    move(rect.topLeft());
}

void TkstlCustomerDForm::setPage(int index)
{
    m_pages->setCurrentIndex(index);
}

int TkstlCustomerDForm::page() const
{
    return m_pages->currentIndex();
}

void TkstlCustomerDForm::showThanks()
{
    setPage(kThanksPage);
    // start() on a running timer begins the interval again, so a second call while the page is
    // open gives it the full 15 seconds once more.
    m_thanksTimer->start();
}

bool TkstlCustomerDForm::windowMoveLocked() const
{
    return m_lock->isChecked();
}

void TkstlCustomerDForm::N1Click()
{
    showMaximized();
}

void TkstlCustomerDForm::N2Click()
{
    showNormal();
    // The size is set after showNormal(), since it is meant for the normal state and not for the
    // maximized one.
    resize(600, 500);
}

bool TkstlCustomerDForm::Image1MouseDown()
{
    if (windowMoveLocked())
        return false;
    // The system's answer is not looked at: true means that a move was asked for, not that it
    // began.
    if (m_systemMove)
        m_systemMove();
    return true;
}

void TkstlCustomerDForm::Image1DblClick()
{
    if (!isMaximized()) {
        showMaximized();
    } else {
        showNormal();
        resize(500, 375);
    }
}

void TkstlCustomerDForm::ThanksTimerTimer()
{
    setPage(kIdlePage);
}

void TkstlCustomerDForm::TabSheet4Hide()
{
    m_thanksTimer->stop();
}
