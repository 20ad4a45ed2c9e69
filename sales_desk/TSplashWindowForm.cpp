#include "sales_desk/TSplashWindowForm.h"

#include "shared/ColorMath.h"

#include <QEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QPainter>
#include <QScreen>
#include <QWindow>

namespace {

constexpr int kBackground = 1417589; // the splash green

QPixmap splashPicture()
{
    QPixmap picture(410, 300);
    const QColor background = TColorToColor(kBackground);
    picture.fill(background.darker(115));
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setPen(QColor(255, 255, 255, 60));
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(picture.rect().adjusted(8, 8, -9, -9), 10, 10);

    QFont title(QStringLiteral("Noto Sans CJK JP"));
    title.setPixelSize(64);
    title.setBold(true);
    painter.setFont(title);
    painter.setPen(Qt::white);
    painter.drawText(QRect(0, 70, 410, 100), Qt::AlignCenter, QStringLiteral("Kestrel"));

    QFont small(QStringLiteral("Noto Sans CJK JP"));
    small.setPixelSize(16);
    painter.setFont(small);
    painter.drawText(QRect(0, 175, 410, 30), Qt::AlignCenter, QStringLiteral("Version " KESTREL_VERSION));
    painter.setPen(QColor(255, 255, 255, 200));
    painter.drawText(QRect(0, 230, 410, 30), Qt::AlignCenter, QStringLiteral("起動しています..."));
    return picture;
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
    m_image->setGeometry(10, 10, 410, 300);
    m_image->setScaledContents(true);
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
    repaint();
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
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
