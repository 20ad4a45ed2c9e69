#include "shared/Theme.h"

#include <QApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusReply>
#include <QDBusVariant>
#include <QLabel>
#include <QPalette>
#include <QStyle>
#include <QStyleFactory>
#include <QTextDocument>

namespace {

QString g_currentTheme;

QPalette darkPalette()
{
    QPalette p;
    const QColor window(0x2b, 0x2b, 0x2b);
    const QColor base(0x1e, 0x1e, 0x1e);
    const QColor text(0xe8, 0xe8, 0xe8);
    const QColor disabled(0x7f, 0x7f, 0x7f);
    p.setColor(QPalette::Window, window);
    p.setColor(QPalette::WindowText, text);
    p.setColor(QPalette::Base, base);
    p.setColor(QPalette::AlternateBase, window);
    p.setColor(QPalette::ToolTipBase, window);
    p.setColor(QPalette::ToolTipText, text);
    p.setColor(QPalette::PlaceholderText, disabled);
    p.setColor(QPalette::Text, text);
    p.setColor(QPalette::Button, QColor(0x3a, 0x3a, 0x3a));
    p.setColor(QPalette::ButtonText, text);
    p.setColor(QPalette::BrightText, Qt::red);
    p.setColor(QPalette::Link, QColor(0x4a, 0xa3, 0xff));
    p.setColor(QPalette::Highlight, QColor(0x26, 0x6e, 0xc8));
    p.setColor(QPalette::HighlightedText, Qt::white);
    p.setColor(QPalette::Light, QColor(0x4a, 0x4a, 0x4a));
    p.setColor(QPalette::Midlight, QColor(0x40, 0x40, 0x40));
    p.setColor(QPalette::Mid, QColor(0x30, 0x30, 0x30));
    p.setColor(QPalette::Dark, QColor(0x18, 0x18, 0x18));
    p.setColor(QPalette::Shadow, Qt::black);
    p.setColor(QPalette::Disabled, QPalette::Text, disabled);
    p.setColor(QPalette::Disabled, QPalette::WindowText, disabled);
    p.setColor(QPalette::Disabled, QPalette::ButtonText, disabled);
    return p;
}

// What a new palette does not reach by itself: a widget's own palette was resolved against the old
// theme, a style sheet against the style and palette it was set under, and a rich text keeps the
// link colour it was laid out with.
void refreshWidgetsForTheme()
{
    // Parents before their children: a child resolves its palette against its parent's.
    QList<QWidget *> widgets = QApplication::topLevelWidgets();
    for (qsizetype i = 0; i < widgets.size(); ++i)
        widgets += widgets.at(i)->findChildren<QWidget *>(Qt::FindDirectChildrenOnly);
    for (QWidget *widget : std::as_const(widgets)) {
        // A palette set on a widget keeps only its own roles; setting them again resolves every
        // other role against the new theme.
        if (widget->testAttribute(Qt::WA_SetPalette)) {
            const QPalette own = widget->palette();
            QPalette again;
            again.setResolveMask(0);
            for (int group = 0; group < QPalette::NColorGroups; ++group)
                for (int role = 0; role < QPalette::NColorRoles; ++role)
                    if (own.isBrushSet(QPalette::ColorGroup(group), QPalette::ColorRole(role)))
                        again.setBrush(QPalette::ColorGroup(group), QPalette::ColorRole(role),
                            own.brush(QPalette::ColorGroup(group), QPalette::ColorRole(role)));
            widget->setPalette(again);
        } else if (widget->isWindow()) {
            // A window passes the new palette down to its children; a hidden one may not have had it.
            QEvent change(QEvent::ApplicationPaletteChange);
            QCoreApplication::sendEvent(widget, &change);
        }
        if (const QString sheet = widget->styleSheet(); !sheet.isEmpty()) {
            widget->setStyleSheet(QString());
            widget->setStyleSheet(sheet);
        }
        if (auto *label = qobject_cast<QLabel *>(widget);
            label && label->textFormat() != Qt::PlainText && Qt::mightBeRichText(label->text())) {
            const QString text = label->text();
            label->clear();
            label->setText(text);
        }
    }
}

bool isOurStyle(const QString &name)
{
    return name == kDarkStyleWin10 || name == kDarkStyleWin11 || name == kLightStyle;
}

} // namespace

std::optional<unsigned> ReadPortalColorScheme()
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return std::nullopt;
    QDBusMessage call = QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.portal.Desktop"),
        QStringLiteral("/org/freedesktop/portal/desktop"), QStringLiteral("org.freedesktop.portal.Settings"),
        QStringLiteral("Read"));
    call << QStringLiteral("org.freedesktop.appearance") << QStringLiteral("color-scheme");
    const QDBusMessage reply = bus.call(call, QDBus::Block, 1000);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return std::nullopt;
    // The value comes wrapped once or twice in a variant, depending on the portal's version.
    QVariant value = reply.arguments().constFirst();
    while (value.canConvert<QDBusVariant>() && value.userType() == qMetaTypeId<QDBusVariant>())
        value = value.value<QDBusVariant>().variant();
    bool ok = false;
    const unsigned scheme = value.toUInt(&ok);
    return ok ? std::optional<unsigned>(scheme) : std::nullopt;
}

bool IsDarkColorScheme(std::optional<unsigned> colorScheme)
{
    return colorScheme.has_value() && *colorScheme == 1;
}

bool IsSystemDarkMode()
{
    return IsDarkColorScheme(ReadPortalColorScheme());
}

bool ApplyThemeMode(bool dark, const QString &darkStyleName, const QString &lightStyleName)
{
    const QString name = dark ? darkStyleName : lightStyleName;
    if (!isOurStyle(name) || !qApp)
        return false;
    // Both themes are Fusion, and only the palette changes on a switch: setting a style again while
    // the program runs fills the per-class palettes (tabs, lists) from the palette still in force, so
    // those widgets would stay one theme behind.
    QStyle *fusion = QApplication::style();
    if (!fusion || fusion->name().compare(QLatin1String("fusion"), Qt::CaseInsensitive) != 0) {
        fusion = QStyleFactory::create(QStringLiteral("Fusion"));
        if (!fusion)
            return false;
        QApplication::setStyle(fusion);
    }
    const bool darkStyle = name != kLightStyle;
    QApplication::setPalette(darkStyle ? darkPalette() : fusion->standardPalette());
    const bool switched = !g_currentTheme.isEmpty() && g_currentTheme != name;
    g_currentTheme = name;
    if (switched)
        refreshWidgetsForTheme();
    return true;
}

bool ApplyThemeForSystemMode(const QString &darkStyleName, const QString &lightStyleName)
{
    return ApplyThemeMode(IsSystemDarkMode(), darkStyleName, lightStyleName);
}

QString CurrentThemeName()
{
    return g_currentTheme;
}
