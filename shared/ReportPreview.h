#pragma once

#include <memory>

class QPrintPreviewDialog;
class QWidget;
class Report;

// The print preview of a report: printing and PDF export are done from it. The report must live as
// long as the dialog.
std::unique_ptr<QPrintPreviewDialog> MakeReportPreview(const Report &report, QWidget *parent);
// Shows the preview modally.
void ShowReportPreview(const Report &report, QWidget *parent);
