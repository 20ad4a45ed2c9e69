#pragma once

#include "core/CycleConnection.h"
#include "transmission/SendResultCsv.h"

#include <QDate>
#include <QFutureWatcher>
#include <QList>
#include <QObject>
#include <QSqlDatabase>
#include <QSqlRecord>
#include <functional>
#include <memory>

class QFileDialog;
class QPrinter;
class QWidget;
class Report;
class ReportPreviewDialog;

// The exports of the send-result list: the purchase-record report (preview, print, "PDF出力") and
// the CSV file, written off the main thread. The page hands in the listed rows and shows the
// outcome; the dialogs are hooks, so tests drive them.
class SendResultExports : public QObject {
    Q_OBJECT

public:
    enum class FileKind { Csv, Pdf };
    struct Hooks {
        std::function<ConnectionTarget()> target; // the list's own connection, for the CSV thread
        std::function<QSqlDatabase()> viewerDatabase; // kstlIBDb1, probed; raises AppError
        std::function<QString()> businessName; // the PDF's creator
        // A save dialog started in `folder` with `fileName` proposed: the chosen path or empty.
        std::function<QString(QWidget *parent, FileKind kind, const QString &folder, const QString &fileName)>
            saveFileName;
        // The print dialog: false when the user cancels.
        std::function<bool(QPrinter &printer, QWidget *parent)> choosePrinter;
        std::function<void(ReportPreviewDialog &dialog)> showPreview; // modal
    };

    explicit SendResultExports(QObject *parent = nullptr);
    ~SendResultExports() override;

    Hooks &hooks() { return m_hooks; }

    // The report of the rows in "印刷プレビュー", printed or written as a PDF from there. Raises
    // AppError when the records cannot be read.
    void showReport(
        const QList<QSqlRecord> &rows, const QDate &firstDay, const QDate &lastDay, QWidget *parent);
    // Asks for the file and starts writing it; false when the user chose none or a CSV is already
    // being written. csvFinished follows.
    bool startCsv(
        const QList<QSqlRecord> &rows, const QDate &firstDay, const QDate &lastDay, QWidget *parent);
    bool csvRunning() const { return m_csv.isRunning(); }

    // Where a save dialog starts: the desktop folder when it exists, else the documents folder
    // (else home); never a folder that is not there, which the dialog would offer as a file name.
    static QString startFolder();
    // The proposed file names, after the searched days.
    static QString csvFileName(const QDate &firstDay, const QDate &lastDay);
    static QString pdfFileName(const QDate &firstDay, const QDate &lastDay);
    // The save dialog of an export, as the hooks' default shows it.
    static std::unique_ptr<QFileDialog> makeSaveDialog(
        QWidget *parent, FileKind kind, const QString &folder, const QString &fileName);

signals:
    void csvFinished(const SendResultCsv::Outcome &outcome);

private:
    bool printReport(const Report &report, QWidget *parent);
    bool writeReportPdf(const Report &report, const QString &fileName, QWidget *parent);

    Hooks m_hooks;
    QFutureWatcher<SendResultCsv::Outcome> m_csv;
};
