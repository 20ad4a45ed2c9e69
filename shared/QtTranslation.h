#pragma once

class QCoreApplication;
class QTranslator;

// Installs Qt's own Japanese texts (file and printer dialogs, context menus of text fields) from the
// system's Qt translations folder. Returns the installed translator (owned by the application), or
// none when the translation could not be loaded: the program then goes on with Qt's English texts.
QTranslator *LoadQtJapaneseTranslation(QCoreApplication &app);
