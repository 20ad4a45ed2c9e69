/*
 * Reads facts, text and word positions out of a PDF by running pdfinfo and pdftotext and parsing
 * what they print. Every reader goes through run(), so a tool that is absent or fails looks the
 * same as empty output.
 */
#include "PdfReader.h"

#include <QProcess>
#include <QRegularExpression>

namespace {

QString run(const QString &program, const QStringList &arguments)
{
    QProcess process;
    process.start(program, arguments);
    // A program that cannot start also ends here, as waitForFinished then returns false.
    if (!process.waitForFinished(30000) || process.exitStatus() != QProcess::NormalExit
        || process.exitCode() != 0)
        return QString();
    return QString::fromUtf8(process.readAllStandardOutput());
}

} // namespace

PdfFacts ReadPdfFacts(const QString &path)
{
    const QString info = run(QStringLiteral("pdfinfo"), { path });
    PdfFacts facts;
    // The multiline option lets ^ match at the start of each line, as this entry stands in the
    // middle of the output. Without a match the field keeps its default.
    const QRegularExpressionMatch pages
        = QRegularExpression(QStringLiteral("^Pages:\\s+(\\d+)"), QRegularExpression::MultilineOption)
              .match(info);
    if (pages.hasMatch())
        facts.pages = pages.captured(1).toInt();
    const QRegularExpressionMatch size = QRegularExpression(
        QStringLiteral("^Page size:\\s+([\\d.]+) x ([\\d.]+) pts"), QRegularExpression::MultilineOption)
                                             .match(info);
    if (size.hasMatch())
        facts.pageSizePt = QSizeF(size.captured(1).toDouble(), size.captured(2).toDouble());
    return facts;
}

QString ReadPdfInfo(const QString &path, bool xmp)
{
    return run(QStringLiteral("pdfinfo"),
        xmp ? QStringList { QStringLiteral("-meta"), path } : QStringList { path });
}

QString ReadPdfText(const QString &path, int page)
{
    QStringList arguments { QStringLiteral("-layout"), QStringLiteral("-enc"), QStringLiteral("UTF-8") };
    // Page 3 becomes "-f 3 -l 3"; 0 or less reads the whole document.
    if (page > 0)
        arguments << QStringLiteral("-f") << QString::number(page) << QStringLiteral("-l")
                  << QString::number(page);
    arguments << path << QStringLiteral("-");
    // Form KC folds compatibility characters, such as full-width letters into plain ones, so
    // expected text must be written in the folded form.
    return run(QStringLiteral("pdftotext"), arguments).normalized(QString::NormalizationForm_KC);
}

QList<PdfWord> ReadPdfWords(const QString &path, int page)
{
    const QString html = run(QStringLiteral("pdftotext"),
        { QStringLiteral("-bbox"), QStringLiteral("-enc"), QStringLiteral("UTF-8"), QStringLiteral("-f"),
            QString::number(page), QStringLiteral("-l"), QString::number(page), path, QStringLiteral("-") });
    static const QRegularExpression word(QStringLiteral(
        "<word xMin=\"([\\d.]+)\" yMin=\"([\\d.]+)\" xMax=\"([\\d.]+)\" yMax=\"([\\d.]+)\">([^<]*)</word>"));
    QList<PdfWord> words;
    for (const QRegularExpressionMatch &match : word.globalMatch(html)) {
        // Corners in points: xMin 72, yMin 90, xMax 108, yMax 102 give a rectangle at (72, 90), 36
        // wide and 12 high. The word is kept as printed, neither normalized like ReadPdfText nor
        // with its HTML escapes undone.
        const QPointF from(match.captured(1).toDouble(), match.captured(2).toDouble());
        const QPointF to(match.captured(3).toDouble(), match.captured(4).toDouble());
        words << PdfWord { QRectF(from, to), match.captured(5) };
    }
    return words;
}
