#include "sales_desk/TSplashWindowForm.h"

#include "shared/AppIcons.h"
#include "shared/ColorMath.h"

#include <QEvent>
#include <QEventLoop>
#include <QGuiApplication>
#include <QLabel>
#include <QPointer>
#include <QScreen>
#include <QTimer>
#include <QWindow>

// Outside any namespace: the macro declares the resource's initialiser, which a static library
// must call for the picture to be linked in.
static void initSplashResource()
{
    Q_INIT_RESOURCE(Splash);
}

namespace {

constexpr int kBackground = 1417589; // the splash green
constexpr int kMostPaintWaitMs = 200;

// The picture is artwork of its own: drawing the title would load the font database and two
// faces of the CJK font before anything is on screen.
QPixmap splashPicture()
{
    initSplashResource();
    return ResourcePng(QStringLiteral(":/splash/splash.png"));
}

} // namespace

TSplashWindowForm::TSplashWindowForm(QWidget *parent)
    : QWidget(parent, Qt::SplashScreen | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint)
{
    setObjectName(QStringLiteral("SplashWindowForm"));
    setAttribute(Qt::WA_DeleteOnClose);
    // Its closing is no reason for the program to end.
    setAttribute(Qt::WA_QuitOnClose, false);
    setFixedSize(430, 320);
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, TColorToColor(kBackground));
    setPalette(pal);

    m_image = new QLabel(this);
    m_image->setObjectName(QStringLiteral("Image1"));
    // The picture is made at the label's size: drawn as it is, not through a scaled copy, which cost
    // the first paint two copies of it.
    m_image->setGeometry(10, 10, 410, 300);
    m_image->setPixmap(splashPicture());

    // Another window of ours becoming active is the splash losing activation, also when the
    // desktop never made the splash itself active.
    connect(qGuiApp, &QGuiApplication::focusWindowChanged, this, [this](QWindow *focus) {
        if (focus && focus != windowHandle())
            FormDeactivate();
    });
}

void TSplashWindowForm::showNow()
{
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        move(screen->geometry().center() - rect().center());
    show();
    raise();
    // Painted once it is exposed: at once without a window manager, when the manager has mapped
    // it otherwise, which is waited for a moment at most. Painting it again at once made the next
    // picture wait until the display had taken the first.
    if (!m_painted) {
        QEventLoop waitForPaint;
        m_paintWait = &waitForPaint;
        QTimer::singleShot(kMostPaintWaitMs, &waitForPaint, &QEventLoop::quit);
        const QPointer<TSplashWindowForm> alive(this);
        waitForPaint.exec(QEventLoop::ExcludeUserInputEvents);
        if (alive)
            m_paintWait = nullptr;
    }
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

bool TSplashWindowForm::event(QEvent *event)
{
    // No desktop shows a splash's icon: the program's, set once the splash is on screen, is not
    // converted and sent to the X server for it.
    if (event->type() == QEvent::ApplicationWindowIconChange)
        return true;
    if (event->type() != QEvent::Paint)
        return QWidget::event(event);
    const bool done = QWidget::event(event);
    m_painted = true;
    if (m_paintWait)
        m_paintWait->quit();
    return done;
}

void TSplashWindowForm::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::ActivationChange && !isActiveWindow() && isVisible())
        FormDeactivate();
    QWidget::changeEvent(event);
}

void TSplashWindowForm::FormDeactivate()
{
    if (m_released)
        return;
    m_released = true;
    // Released after the current event, as the window may be inside one of its own handlers.
    hide();
    deleteLater();
}
