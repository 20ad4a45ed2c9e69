#include "shared/ReportPreview.h"

#include "shared/Report.h"

#include <QPrintPreviewDialog>
#include <QPrinter>

std::unique_ptr<QPrintPreviewDialog> MakeReportPreview(const Report &report, QWidget *parent)
{
    auto dialog = std::make_unique<QPrintPreviewDialog>(parent);
    dialog->printer()->setPageLayout(report.pageLayout());
    QObject::connect(dialog.get(), &QPrintPreviewDialog::paintRequested, dialog.get(),
        [&report](QPrinter *printer) { report.paint(*printer); });
    return dialog;
}

void ShowReportPreview(const Report &report, QWidget *parent)
{
    MakeReportPreview(report, parent)->exec();
}
