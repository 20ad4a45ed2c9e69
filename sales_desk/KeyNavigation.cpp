/*
 * Maps the focused field and the pressed key to the combo box that opens next, through fixed name
 * comparisons that end in an empty text for each field not listed.
 */
#include "sales_desk/KeyNavigation.h"

QString KeyNavigation::target(Key key, const QString &focused, const IsEnabled &isEnabled)
{
    if (key == Key::Other)
        return QString();
    if (focused == QLatin1String("Button5"))
        return key == Key::Tab ? QStringLiteral("docTypeComboBox") : QString();
    if (focused == QLatin1String("landDateDTP"))
        return isEnabled(QStringLiteral("ShoumeiShoComboBox")) ? QStringLiteral("ShoumeiShoComboBox")
                                                               : QStringLiteral("portTypeComboBox");
    // With HakyuuNoLEdit enabled the key goes its usual way; only when it is disabled does this
    // field lead straight to portTypeComboBox.
    if (focused == QLatin1String("HonsekiLEdit"))
        return isEnabled(QStringLiteral("HakyuuNoLEdit")) ? QString() : QStringLiteral("portTypeComboBox");
    if (focused == QLatin1String("HakyuuNoLEdit"))
        return QStringLiteral("portTypeComboBox");
    if (focused == QLatin1String("sellTimeDTP"))
        return QStringLiteral("transOrNotComboBox");
    return QString();
}
