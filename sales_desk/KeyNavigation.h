#pragma once

#include <QString>
#include <functional>

// Where Enter or Tab in some visitor fields leads: to the combo box the clerk fills next, with its
// list open, instead of the next control in tab order.
class KeyNavigation {
public:
    enum class Key { Tab, Enter, Other };
    using IsEnabled = std::function<bool(const QString &controlName)>;

    // The object name of the combo box to open, or an empty text when the key goes its usual way.
    static QString target(Key key, const QString &focusedName, const IsEnabled &isEnabled);
};
