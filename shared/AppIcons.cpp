#include "shared/AppIcons.h"

#include <QImageReader>

// Outside any namespace: the macro declares the resource's initialiser, and a static library
// needs this call for the pictures to be linked in.
static void initIconResources()
{
    Q_INIT_RESOURCE(AppIcons);
}

namespace {

void ensureIconResources()
{
    static const bool initialised = [] {
        initIconResources();
        return true;
    }();
    Q_UNUSED(initialised);
}

QIcon resourceIcon(const QString &name)
{
    ensureIconResources();
    return QIcon(QStringLiteral(":/icons/") + name);
}

// A window's icon is drawn at these sizes as its platform window is made (also the splash's, before
// anything else is on screen): PNGs drawn from the SVG beforehand, so that no start renders the SVG
// four times or loads the SVG support for it.
QIcon windowIcon(const QString &name)
{
    ensureIconResources();
    QIcon icon;
    for (int size : { 16, 32, 64, 128 })
        icon.addPixmap(ResourcePng(QStringLiteral(":/icons/%1-%2.png").arg(name).arg(size)));
    return icon;
}

} // namespace

QIcon KestrelIcon()
{
    return windowIcon(QStringLiteral("kestrel"));
}

QIcon KestrelSendingIcon()
{
    return windowIcon(QStringLiteral("kestrel-sending"));
}

QIcon PantrixIcon()
{
    return windowIcon(QStringLiteral("pantrix"));
}

QIcon GearIcon()
{
    return resourceIcon(QStringLiteral("gear.svg"));
}

QPixmap ResourcePng(const QString &path)
{
    QImageReader reader(path, "png");
    reader.setAutoDetectImageFormat(false);
    return QPixmap::fromImage(reader.read());
}
