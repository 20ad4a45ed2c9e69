#include "shared/AppIcons.h"

// Outside any namespace: the macro declares the resource's initialiser, and a static library
// needs this call for the pictures to be linked in.
static void initIconResources()
{
    Q_INIT_RESOURCE(AppIcons);
}

namespace {

QIcon resourceIcon(const QString &name)
{
    static const bool initialised = [] {
        initIconResources();
        return true;
    }();
    Q_UNUSED(initialised);
    return QIcon(QStringLiteral(":/icons/") + name);
}

} // namespace

QIcon KestrelIcon()
{
    return resourceIcon(QStringLiteral("kestrel.svg"));
}

QIcon KestrelSendingIcon()
{
    return resourceIcon(QStringLiteral("kestrel-sending.svg"));
}

QIcon PantrixIcon()
{
    return resourceIcon(QStringLiteral("pantrix.svg"));
}

QIcon GearIcon()
{
    return resourceIcon(QStringLiteral("gear.svg"));
}
