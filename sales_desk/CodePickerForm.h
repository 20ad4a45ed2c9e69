#pragma once

#include "sales_desk/CodePickerQuery.h"
#include "shared/SearchListWindow.h"

#include <QSize>
#include <QSqlDatabase>
#include <QStringList>

// The five code pickers of the sales desk: one code table over the main window's local connection
// each. Each picker is a modal tool window made once at start-up; every showing starts again from
// the full list in its default order with empty results.
class CodePickerForm : public SearchListWindow {
    Q_OBJECT

protected:
    struct Setup {
        PickerTable table;
        QString className;
        QString caption;
        QString placementName;
        QSize size;
        QList<int> columnWidths;
        bool hasSearchField = true;
        bool escInSearchField = false;
        bool escInGrid = true;
        bool titleClicks = true;
        bool fixedSize = false; // a fixed single border instead of a tool window
    };
    CodePickerForm(const Setup &setup, QWidget *parent);

    // The connection the pickers read (kstlIBDb1).
    static QSqlDatabase connection();

    virtual void clearResults() = 0;
    // The pickers' own filters on top of the text and the sort.
    virtual void addFilters(PickerSearch &) const { }
    // Called at every showing after the default list is open, before the search.
    virtual void prepareShowing() { }
    // Called at every idle moment while the window is shown.
    virtual void idle() { }

    PickerStatement searchStatement(const QString &text) const override;
    QStringList titles(const TColumnSort &sort) const override;

    void showEvent(QShowEvent *event) override;

private:
    static SearchListWindow::Setup baseSetup(const Setup &setup, const CodePickerQuery &query);
    void OpenList();
    void aboutToBlock();

    CodePickerQuery m_query;
};
