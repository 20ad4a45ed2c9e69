#pragma once

#include <QColor>
#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <optional>

// One language of the explanation: its code (as LANGAGE_TABLE gives it), button caption and file.
struct ExplanationLanguage {
    QString code;
    QString caption;
    QString fileName;
};
// The eight languages in the order of their buttons.
const QList<ExplanationLanguage> &ExplanationLanguages();

// The accept button's colours: the usual face, the lighter one of the chosen language and hover.
inline constexpr int kExplanationBackColor = 1816710;
inline constexpr int kExplanationHoverColor = 1825694;
// The explanation text's size on both windows, the main window's own font size.
inline constexpr int kExplanationTextPixels = 16;

// The accept button's pulse: 17 brightness factors, one step every 100 ms.
inline constexpr int kPulseSteps = 17;
// The step after `step` (0 after 16).
int NextPulseStep(int step);
double PulseFactor(int step);
// The accept button's green scaled by the factor, each channel cut to an integer.
QColor PulseColor(double factor);

// The folder the explanation files are read from: the program's folder unless set (tests).
QString ExplanationFolder();
void SetExplanationFolder(const QString &folder);

// An explanation file turned into HTML by unrtf, run in a temporary folder of its own so that the
// pictures it writes out go with it. Empty html and an error text when the file is missing or
// could not be converted.
struct ExplanationHtml {
    QString html;
    QString error;
};
ExplanationHtml LoadExplanationHtml(const QString &fileName);
// "説明ファイル「exp_ko.rtf」を読み込めません。"
QString ExplanationLoadFailureText(const QString &fileName);

// The language code (trimmed) of a country in LANGAGE_TABLE; none when the table has no row. Runs
// inside a transaction already open on the connection without ending it, else in the driver's own
// short one. Raises AppError when the look-up fails.
std::optional<QString> VisitorLanguageCode(QSqlDatabase db, const QString &countryCode);
