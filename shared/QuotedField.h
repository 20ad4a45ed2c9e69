#pragma once

#include <QString>

// Reads a field enclosed in double quotes, as comma-separated lines write it: `i` stands on the
// opening quote and ends after the closing one (or at the end of the line when it is missing);
// two quotes inside stand for one.
QString ReadQuotedField(const QString &line, qsizetype &i);
