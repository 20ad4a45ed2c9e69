#pragma once

#include <QColor>

class QWidget;

// Marks a field with a background colour (a failed check, a state) and the text colour that reads
// on it, whatever the theme; every other colour of the field keeps following the theme.
void MarkFieldColor(QWidget &field, const QColor &background);
// Gives the field the theme's colours again.
void ClearFieldColor(QWidget &field);
