/*
 * Turns the listed send results into a report or a CSV file, asking the user for the target
 * through replaceable hooks. The report is loaded and laid out on the calling thread, shown in a
 * preview, and printed or saved as a PDF from there. For the CSV the file name is asked for first;
 * then a pool thread reads and writes with its own connection, and the future watcher brings the
 * outcome back as a signal. A cancelled dialog ends either path quietly with false.
 */
#include "transmission/SendResultExports.h"

#include "shared/AppError.h"
#include "shared/AppMessageDlg.h"
#include "shared/ReportPreview.h"
#include "transmission/SendResultQuery.h"
#include "transmission/SendResultReport.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QPrintDialog>
#include <QPrinter>
#include <QStandardPaths>
#include <QtConcurrent>

namespace {

// One searched day gives "20240501", several give "20240501-20240507"; the order of the two days
// is not checked.
QString days(const QDate &firstDay, const QDate &lastDay)
{
    const QString first = firstDay.toString(QStringLiteral("yyyyMMdd"));
    return firstDay == lastDay ? first : first + u'-' + lastDay.toString(QStringLiteral("yyyyMMdd"));
}

QString defaultSaveFileName(
    QWidget *parent, SendResultExports::FileKind kind, const QString &folder, const QString &fileName)
{
    const std::unique_ptr<QFileDialog> dialog
        = SendResultExports::makeSaveDialog(parent, kind, folder, fileName);
    // A cancelled dialog gives an empty text, which the callers take as "no file"; value(0) gives
    // the same for an empty selection.
    return dialog->exec() == QDialog::Accepted ? dialog->selectedFiles().value(0) : QString();
}

bool defaultChoosePrinter(QPrinter &printer, QWidget *parent)
{
    QPrintDialog dialog(&printer, parent);
    return dialog.exec() == QDialog::Accepted;
}

} // namespace

SendResultExports::SendResultExports(QObject *parent)
    : QObject(parent)
{
    // These three hooks have defaults and are called without a check, so a replacement must be
    // callable. The target, viewerDatabase and businessName hooks start empty and are tested
    // before use.
    m_hooks.saveFileName = &defaultSaveFileName;
    m_hooks.choosePrinter = &defaultChoosePrinter;
    m_hooks.showPreview = [](ReportPreviewDialog &dialog) { dialog.exec(); };
    connect(&m_csv, &QFutureWatcher<SendResultCsv::Outcome>::finished, this,
        [this] { emit csvFinished(m_csv.result()); });
}

SendResultExports::~SendResultExports()
{
    // Waits for a CSV still being written, so destruction can last as long as the rest of the
    // export.
    m_csv.waitForFinished();
}

QString SendResultExports::startFolder()
{
    for (const auto location : { QStandardPaths::DesktopLocation, QStandardPaths::DocumentsLocation }) {
        const QString folder = QStandardPaths::writableLocation(location);
        if (!folder.isEmpty() && QDir(folder).exists())
            return folder;
    }
    return QDir::homePath();
}

QString SendResultExports::csvFileName(const QDate &firstDay, const QDate &lastDay)
{
    return QStringLiteral("送信結果_%1.csv").arg(days(firstDay, lastDay));
}

QString SendResultExports::pdfFileName(const QDate &firstDay, const QDate &lastDay)
{
    return QStringLiteral("購入記録表_%1.pdf").arg(days(firstDay, lastDay));
}

std::unique_ptr<QFileDialog> SendResultExports::makeSaveDialog(
    QWidget *parent, FileKind kind, const QString &folder, const QString &fileName)
{
    const bool csv = kind == FileKind::Csv;
    auto dialog = std::make_unique<QFileDialog>(parent,
        csv ? QStringLiteral("CSV出力") : QStringLiteral("PDF出力"), folder,
        csv ? QStringLiteral("CSV（カンマテキスト）ファイル (*.csv);;すべてのファイル (*.*)")
            : QStringLiteral("PDF ファイル (*.pdf);;すべてのファイル (*.*)"));
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    dialog->setDefaultSuffix(csv ? QStringLiteral("csv") : QStringLiteral("pdf"));
    dialog->setDirectory(folder);
    dialog->selectFile(fileName);
    return dialog;
}

void SendResultExports::showReport(
    const QList<QSqlRecord> &rows, const QDate &firstDay, const QDate &lastDay, QWidget *parent)
{
    if (!m_hooks.viewerDatabase)
        return;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // Optional because the report is made inside the try block but used after it. The wait cursor
    // goes back on both ways out, before the preview opens or the exception reaches the caller.
    std::optional<Report> report;
    try {
        report = SendResultReport::layout(SendResultReport::load(m_hooks.viewerDatabase(), rows));
    } catch (...) {
        QApplication::restoreOverrideCursor();
        throw;
    }
    QApplication::restoreOverrideCursor();
    ReportPreviewDialog dialog(*report, parent);
    // The actions hold references to the report, the file name and the dialog, which end with this
    // call; showPreview must therefore not return while the preview is open.
    dialog.setPrintAction(QStringLiteral("印刷"), [&] { return printReport(*report, &dialog); });
    const QString fileName = pdfFileName(firstDay, lastDay);
    dialog.setPdfAction([&] { return writeReportPdf(*report, fileName, &dialog); });
    m_hooks.showPreview(dialog);
}

bool SendResultExports::printReport(const Report &report, QWidget *parent)
{
    QPrinter printer(QPrinter::HighResolution);
    printer.setPageLayout(report.pageLayout());
    if (!m_hooks.choosePrinter(printer, parent))
        return false;
    const QString creator = m_hooks.businessName ? m_hooks.businessName() : QString();
    if (SendResultReport::printOn(report, printer, creator))
        return true;
    // The print dialog can also send the output to a file, in which case the message names the
    // file and not a printer.
    AppMessageDlg(printer.outputFormat() == QPrinter::PdfFormat
            ? QStringLiteral("PDF ファイル「%1」を書き込めませんでした。").arg(printer.outputFileName())
            : QStringLiteral("プリンタ「%1」に印刷できませんでした。").arg(printer.printerName()),
        MsgKind::Warning, MsgButton::OK);
    return false;
}

bool SendResultExports::writeReportPdf(const Report &report, const QString &fileName, QWidget *parent)
{
    const QString path = m_hooks.saveFileName(parent, FileKind::Pdf, startFolder(), fileName);
    if (path.isEmpty())
        return false;
    const QString creator = m_hooks.businessName ? m_hooks.businessName() : QString();
    if (SendResultReport::writePdf(report, path, creator))
        return true;
    AppMessageDlg(
        QStringLiteral("PDF ファイル「%1」を書き込めませんでした。").arg(QDir::toNativeSeparators(path)),
        MsgKind::Warning, MsgButton::OK);
    return false;
}

bool SendResultExports::startCsv(
    const QList<QSqlRecord> &rows, const QDate &firstDay, const QDate &lastDay, QWidget *parent)
{
    // One CSV at a time: the watcher follows a single future, and a second one would take the
    // first one's place.
    if (csvRunning())
        return false;
    const QString path
        = m_hooks.saveFileName(parent, FileKind::Csv, startFolder(), csvFileName(firstDay, lastDay));
    if (path.isEmpty())
        return false;
    // Asked here, so that the hook runs on the caller's thread; the task gets copies of the
    // target, rows and path.
    const ConnectionTarget target = m_hooks.target ? m_hooks.target() : ConnectionTarget {};
    // A month's list reads every goods line: on a thread of the pool, with a connection of its own.
    m_csv.setFuture(QtConcurrent::run([target, rows, path] {
        CycleConnection connection(QStringLiteral("SendResultCsv"), target);
        // A connection that does not answer becomes an ordinary outcome with an error text, so
        // csvFinished still follows.
        if (!connection.answers()) {
            SendResultCsv::Outcome failed;
            failed.error = QString::fromUtf8(SendResultQuery::kReadFailed);
            return failed;
        }
        return SendResultCsv::write(connection.database(), rows, path);
    }));
    return true;
}
