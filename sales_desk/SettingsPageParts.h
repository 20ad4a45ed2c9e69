#pragma once

#include <QString>

class QLabel;
class QLineEdit;
class QWidget;

// Small pieces the settings window's pages are built of.
namespace SettingsPageParts {

// Limits what can be typed; unlike a maximum length it leaves a longer value from the file as it is.
void limitTyping(QLineEdit *edit, const QString &pattern);
// A page whose content scrolls when the window is smaller than the content (small screens). The
// page keeps the content's object name, so it is still found and selected by it.
QWidget *scrollingPage(QWidget *content);
// A caption whose mnemonic focuses `buddy`.
QLabel *buddyCaption(const QString &text, QWidget *buddy);

} // namespace SettingsPageParts
