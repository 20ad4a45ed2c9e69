/*
 * Supplies the explanation's data: the language list, the pulse colours, the HTML of a file and
 * the language of a country. A file is checked before unrtf runs and its output is checked
 * afterwards, and either failure yields the same error text with empty HTML. The country look-up
 * tells a missing row from an empty code.
 */
#include "sales_desk/ExplanationText.h"

#include "shared/ColorMath.h"
#include "shared/RunAndCaptureOutput.h"
#include "shared/SqlHelpers.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QVariant>
#include <array>

namespace {

// Held inside a function, so the string is built on first use, whatever the start-up order of
// other static objects.
QString &explanationFolderOverride()
{
    static QString folder;
    return folder;
}

// The factors rise to 1.0 at index 8 and fall back the same way. Both ends are 0.6, so the wrap
// from step 16 to 0 shows no jump.
constexpr std::array<double, kPulseSteps> kPulseFactors { 0.6, 0.7, 0.8, 0.85, 0.9, 0.925, 0.95, 0.975, 1.0,
    0.975, 0.95, 0.925, 0.9, 0.85, 0.8, 0.7, 0.6 };

} // namespace

const QList<ExplanationLanguage> &ExplanationLanguages()
{
    static const QList<ExplanationLanguage> languages {
        { QStringLiteral("ja"), QStringLiteral("日本語"), QStringLiteral("exp_ja.rtf") },
        { QStringLiteral("zh"), QStringLiteral("简体中文"), QStringLiteral("exp_zh.rtf") },
        { QStringLiteral("zh_t"), QStringLiteral("繁體中文"), QStringLiteral("exp_zh_t.rtf") },
        { QStringLiteral("ko"), QStringLiteral("한국"), QStringLiteral("exp_ko.rtf") },
        { QStringLiteral("th"), QStringLiteral("ภาษาไทย"), QStringLiteral("exp_th.rtf") },
        { QStringLiteral("en"), QStringLiteral("English"), QStringLiteral("exp_en.rtf") },
        { QStringLiteral("es"), QStringLiteral("Espanol"), QStringLiteral("exp_es.rtf") },
        { QStringLiteral("pt"), QStringLiteral("Português"), QStringLiteral("exp_pt.rtf") },
    };
    return languages;
}

int NextPulseStep(int step)
{
    return step >= kPulseSteps - 1 ? 0 : step + 1;
}

double PulseFactor(int step)
{
    // The clamp keeps a step outside 0 to 16 from making at() throw: -1 uses the first factor, 20
    // the last.
    return kPulseFactors.at(std::size_t(std::clamp(step, 0, kPulseSteps - 1)));
}

QColor PulseColor(double factor)
{
    const QColor full = TColorToColor(kExplanationBackColor);
    // Fractions are dropped, not rounded: a channel of 101 at 0.85 is 85.85 and becomes 85.
    return QColor(int(full.red() * factor), int(full.green() * factor), int(full.blue() * factor));
}

QString ExplanationFolder()
{
    const QString &folder = explanationFolderOverride();
    return folder.isEmpty() ? QCoreApplication::applicationDirPath() : folder;
}

void SetExplanationFolder(const QString &folder)
{
    explanationFolderOverride() = folder;
}

QString ExplanationLoadFailureText(const QString &fileName)
{
    return QStringLiteral("説明ファイル「%1」を読み込めません。").arg(fileName);
}

ExplanationHtml LoadExplanationHtml(const QString &fileName)
{
    ExplanationHtml result;
    const QFileInfo file(ExplanationFolder() + QLatin1Char('/') + fileName);
    // Removed with its contents when the function returns, so only the HTML string outlives the
    // call.
    QTemporaryDir work;
    // unrtf turns any text into HTML; a file that is no rich text is refused before that.
    QFile rtf(file.absoluteFilePath());
    if (!file.isFile() || !rtf.open(QIODevice::ReadOnly) || !rtf.read(5).startsWith("{\\rtf")
        || !work.isValid()) {
        result.error = ExplanationLoadFailureText(fileName);
        return result;
    }
    RunOptions options;
    options.workingFolder = work.path();
    options.timeoutMs = 10000;
    const RunResult run = RunAndCaptureOutput(
        QStringLiteral("unrtf"), { QStringLiteral("--html"), file.absoluteFilePath() }, options);
    // A zero exit code alone is not enough; output without a body tag also counts as a failed
    // conversion.
    if (!run.started || run.timedOut || run.exitCode != 0 || !run.output.contains(QLatin1String("<body"))) {
        result.error = ExplanationLoadFailureText(fileName);
        return result;
    }
    // Anything unrtf says before its document is no part of it.
    result.html = run.output.mid(std::max<qsizetype>(0, run.output.indexOf(QLatin1String("<!DOCTYPE"))));
    return result;
}

std::optional<QString> VisitorLanguageCode(QSqlDatabase db, const QString &countryCode)
{
    QSqlQuery query(db);
    SqlPrepare(query, QStringLiteral("SELECT LNG_CODE FROM LANGAGE_TABLE WHERE LNG_COUNTRY_CODE = ?"));
    query.addBindValue(countryCode);
    SqlExec(query);
    // No row gives nullopt, while a row with a blank code gives an empty string. TabSheet2Show
    // treats the two differently.
    if (!query.next())
        return std::nullopt;
    return query.value(0).toString().trimmed();
}
