#pragma once

#include <QString>

class QLineEdit;

// Keeps the two caption lines of a goods button to 18 characters together (line 1 first), so the
// caption with its line break fits the 20 that are stored and what the fields show is what is kept.
void BindCaptionLineFields(QLineEdit *line1, QLineEdit *line2);
// Sets both fields, shortened to fit as above.
void SetCaptionLineFields(QLineEdit *line1, QLineEdit *line2, const QString &text1, const QString &text2);
