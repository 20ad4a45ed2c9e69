#include "sales_desk/TkstlMainForm.h"

#include "core/KestrelProgramValues.h"
#include "shared/Theme.h"

#include <QApplication>
#include <QCoreApplication>
#include <QEvent>
#include <QFontDatabase>
#include <QPalette>

// The window's look: the style that follows the desktop's colour scheme, the form's own green, the
// program's fonts and the screen's DPI.

namespace {

const QColor kFormColour(0xD5, 0xEA, 0xD8);

} // namespace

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

void TkstlMainForm::applyBackground()
{
    QPalette pal = m_central->palette();
    // Dark by the program's palette, which a style switch sets before it records the style's name.
    const bool dark = QApplication::palette().color(QPalette::Window).lightness() < 128;
    pal.setColor(QPalette::Window, dark ? QApplication::palette().color(QPalette::Window) : kFormColour);
    m_central->setPalette(pal);
    m_central->setAutoFillBackground(true);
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
