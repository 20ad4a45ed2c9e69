#pragma once

#include "shared/ListWindow.h"
#include "shared/PickerStatement.h"
#include "shared/TColumnSort.h"

#include <QList>
#include <QSize>
#include <QSqlDatabase>
#include <QStringList>

class QLineEdit;
class QPushButton;
class QStandardItemModel;
class QTimer;
class QVBoxLayout;

// What both programs' code pickers share: a read-only grid of one code table, a search box whose
// text is searched once the program is idle after a change, sorting by title clicks with the mark
// on the sort column's title, the button "選択" (also Enter and a double click), and the Esc rules.
// The rows are read whole, so no cursor stays open between reads.
class SearchListWindow : public ListWindow {
    Q_OBJECT

public:
    TplDBGrid *plDBGrid1() const { return m_grid; }
    // The text the list was last searched with.
    QString SearchText;
    TColumnSort ColumnSort;

    // The search of the box's text in the current sort, with the window's drawing frozen
    // meanwhile; a database error raises AppError.
    void RunSearch();

protected:
    struct Setup {
        QString className;
        QString caption;
        QString placementName;
        QString connectionName;
        int columnCount = 0;
        QList<int> hiddenColumns;
        QSize size;
        bool fixedSize = false;
        QList<int> columnWidths;
        bool hasSearchField = true;
        bool escInSearchField = false;
        bool escInGrid = true;
        bool escInWindow = false;
        bool arrowsToGrid = false; // up and down in the search box move the grid's row
        bool titleClicks = true;
        bool hideScrollBars = true;
        bool stretchLastColumn = true; // false: every column keeps its width
        bool thumbTracking = true;
    };
    SearchListWindow(const Setup &setup, QWidget *parent);

    QSqlDatabase listConnection() const;

    // The search statement for this text in the current sort, with the window's own filters.
    virtual PickerStatement searchStatement(const QString &text) const = 0;
    // The titles as the search sets them, the sort column's with its mark.
    virtual QStringList titles(const TColumnSort &sort) const = 0;
    // Fills the result fields from the chosen row (CHAR codes still padded).
    virtual void takeChoice(const QStringList &row) = 0;

    // The statement's rows in the grid, the first one current; a database error raises AppError.
    void showRows(const PickerStatement &statement);
    void setTitles(const QStringList &titles);
    // The current row's values as read; empty when there is none.
    QStringList currentRow() const;
    QLineEdit *searchField() const { return m_edit1; }
    QVBoxLayout *belowGrid() const { return m_belowGrid; }
    // Runs the search and shows a database error over this window.
    void runSearchShowingErrors();

    bool eventFilter(QObject *watched, QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void Button1Click();
    void DBGrid1TitleClick(int column);
    void searchWhenIdle();

    QString m_connectionName;
    bool m_escInSearchField;
    bool m_escInGrid;
    bool m_escInWindow;
    bool m_arrowsToGrid;
    TplDBGrid *m_grid = nullptr;
    QStandardItemModel *m_model = nullptr;
    QLineEdit *m_edit1 = nullptr;
    QPushButton *m_button1 = nullptr;
    QVBoxLayout *m_belowGrid = nullptr;
    QTimer *m_idle = nullptr;
};
