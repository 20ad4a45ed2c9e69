#include "shared/AppIcons.h"

#include <QCoreApplication>
#include <QHash>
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

// A window's icon is drawn at these sizes as its platform window is made: PNGs drawn from the SVG
// beforehand, so that no start renders the SVG four times or loads the SVG support for it. Each is
// read once while the application runs (the program and two of its windows set the same icon as it
// starts), and let go with the application, before Qt's pixmaps can no longer be.
QIcon windowIcon(const QString &name)
{
    static QHash<QString, QIcon> read;
    static const bool letGoAtTheEnd = [] {
        qAddPostRoutine([] { read.clear(); });
        return true;
    }();
    Q_UNUSED(letGoAtTheEnd);
    if (const auto found = read.constFind(name); found != read.constEnd())
        return *found;
    ensureIconResources();
    QIcon icon;
    for (int size : { 16, 32, 64, 128 })
        icon.addPixmap(ResourcePng(QStringLiteral(":/icons/%1-%2.png").arg(name).arg(size)));
    read.insert(name, icon);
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
