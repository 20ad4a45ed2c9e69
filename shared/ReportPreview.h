#pragma once

#include <QDialog>
#include <QPrinter>
#include <functional>

class QPrintPreviewWidget;
class QPushButton;
class Report;

// "印刷プレビュー": the pages of a report as they will print, with the buttons that print it or
// write it as a PDF. What those buttons do is the caller's: the dialog only shows the pages and
// closes once an action reports it has done its work. The report must live as long as the dialog.
class ReportPreviewDialog : public QDialog {
    Q_OBJECT

public:
    // An action returns true when it is done (the preview then closes), false to stay open.
    using Action = std::function<bool()>;

    ReportPreviewDialog(const Report &report, QWidget *parent);

    // The button "印刷" (or `caption`).
    void setPrintAction(const QString &caption, Action action);
    // The button "PDF出力"; hidden until an action is set.
    void setPdfAction(Action action);

    QPrintPreviewWidget *previewWidget() const { return m_preview; }
    QPushButton *printButton() const { return m_print; }
    QPushButton *pdfButton() const { return m_pdf; }

private:
    void run(const Action &action);

    QPrinter m_printer; // the preview's page device, never printed on
    QPrintPreviewWidget *m_preview;
    QPushButton *m_print;
    QPushButton *m_pdf;
    Action m_printAction;
    Action m_pdfAction;
};
