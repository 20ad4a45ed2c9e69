#pragma once

#include "sales_desk/CodePickerQuery.h"
#include "shared/TColumnSort.h"

#include <QDialog>
#include <QSize>
#include <QSqlDatabase>
#include <QStringList>

class QLabel;
class QLineEdit;
class QPushButton;
class QStandardItemModel;
class QVBoxLayout;
class TplDBGrid;

// What the five code pickers share: a read-only grid of one code table over the main window's
// local connection, an incremental search that runs when the event loop is about to wait, sorting
// by title clicks, the button "選択" and the Esc rules. Each picker is a modal tool window made once at
// start-up; every showing starts again from the full list in its default order with empty results.
// No cursor stays open between reads.
class CodePickerForm : public QDialog {
    Q_OBJECT

public:
    ~CodePickerForm() override;

    TplDBGrid *plDBGrid1() const { return m_grid; }
    // The text the list was last searched with.
    QString SearchText;
    TColumnSort ColumnSort;

    // The search now, as the idle moment would run it; a database error raises AppError.
    void RunSearch();

protected:
    struct Setup {
        CodeTable table;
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

    // The current row's values as read (CHAR codes still padded); empty when there is none.
    QStringList currentRow() const;
    // Fills the result fields from a row and closes.
    virtual void takeChoice(const QStringList &row) = 0;
    virtual void clearResults() = 0;
    // The pickers' own filters on top of the text and the sort.
    virtual void addFilters(PickerSearch &) const { }
    // Called at every showing after the default list is open, before the search.
    virtual void prepareShowing() { }
    // Called at every idle moment while the window is shown.
    virtual void idle() { }

    QVBoxLayout *belowGrid() const { return m_belowGrid; }
    QLineEdit *searchField() const { return m_edit1; }
    // Runs the search and shows a database error over this window.
    void runSearchShowingErrors();

    void showEvent(QShowEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void OpenList();
    void readRows(const PickerStatement &statement);
    void Button1Click();
    void DBGrid1TitleClick(int column);
    void aboutToBlock();

    CodePickerQuery m_query;
    QString m_placementName;
    bool m_escInSearchField;
    bool m_escInGrid;
    TplDBGrid *m_grid = nullptr;
    QStandardItemModel *m_model = nullptr;
    QLineEdit *m_edit1 = nullptr;
    QPushButton *m_button1 = nullptr;
    QVBoxLayout *m_belowGrid = nullptr;
    bool m_searching = false;
};
