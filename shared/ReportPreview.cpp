/*
 * Shows a report in a preview widget that asks for its pages by signal, which the report answers
 * by painting itself on the dialog's own printer object. The print and PDF buttons run actions the
 * caller sets after construction; one that returns true closes the dialog as accepted, while the
 * close button rejects it, so the caller can tell the two endings apart.
 */
#include "shared/ReportPreview.h"

#include "shared/Report.h"

#include <QHBoxLayout>
#include <QPrintPreviewWidget>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

ReportPreviewDialog::ReportPreviewDialog(const Report &report, QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
    , m_printer(QPrinter::HighResolution)
{
    setObjectName(QStringLiteral("ReportPreviewDialog"));
    setWindowTitle(QStringLiteral("印刷プレビュー"));
    // Painting the preview must not reach for a printer the PC may not have.
    m_printer.setOutputFormat(QPrinter::PdfFormat);
    m_printer.setPageLayout(report.pageLayout());
    m_preview = new QPrintPreviewWidget(&m_printer, this);
    m_preview->setObjectName(QStringLiteral("PrintPreviewWidget"));
    // The report is held by reference and painted afresh at each request, not once at
    // construction.
    connect(m_preview, &QPrintPreviewWidget::paintRequested, this,
        [&report](QPrinter *printer) { report.paint(*printer); });

    m_print = new QPushButton(QStringLiteral("印刷"), this);
    m_print->setObjectName(QStringLiteral("PreviewPrintButton"));
    m_pdf = new QPushButton(QStringLiteral("PDF出力"), this);
    m_pdf->setObjectName(QStringLiteral("PreviewPdfButton"));
    m_pdf->hide();
    auto *fit = new QPushButton(QStringLiteral("全体表示"), this);
    fit->setObjectName(QStringLiteral("PreviewFitButton"));
    auto *width = new QPushButton(QStringLiteral("幅に合わせる"), this);
    width->setObjectName(QStringLiteral("PreviewFitWidthButton"));
    auto *close = new QPushButton(QStringLiteral("閉じる"), this);
    close->setObjectName(QStringLiteral("PreviewCloseButton"));

    auto *buttons = new QHBoxLayout;
    buttons->addWidget(fit);
    buttons->addWidget(width);
    buttons->addStretch(1);
    buttons->addWidget(m_print);
    buttons->addWidget(m_pdf);
    buttons->addWidget(close);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_preview, 1);
    layout->addLayout(buttons);

    connect(fit, &QPushButton::clicked, m_preview, &QPrintPreviewWidget::fitInView);
    connect(width, &QPushButton::clicked, m_preview, &QPrintPreviewWidget::fitToWidth);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    // The action is looked up at the click, so it can be set or replaced after this connection is
    // made.
    connect(m_print, &QPushButton::clicked, this, [this] { run(m_printAction); });
    connect(m_pdf, &QPushButton::clicked, this, [this] { run(m_pdfAction); });

    // Most of the screen, whatever its size: the page is what the clerk came to see.
    const QRect available = (parent ? parent->screen() : screen())->availableGeometry();
    // A work area of 1920 by 1040 gives 900 by 884; one only 800 wide gives a width of 720.
    resize(qMin(900, available.width() * 9 / 10), available.height() * 85 / 100);
}

void ReportPreviewDialog::setPrintAction(const QString &caption, Action action)
{
    m_print->setText(caption);
    m_printAction = std::move(action);
}

void ReportPreviewDialog::setPdfAction(Action action)
{
    m_pdfAction = std::move(action);
    // Tests the member, as the parameter has been moved from. An empty action hides the button
    // again.
    m_pdf->setVisible(bool(m_pdfAction));
}

void ReportPreviewDialog::run(const Action &action)
{
    // With no action set, a click does nothing.
    if (action && action())
        accept();
}
