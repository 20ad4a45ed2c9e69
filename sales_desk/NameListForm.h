#pragma once

#include "shared/ListWindow.h"

#include <QPointer>
#include <QSqlDatabase>
#include <functional>

class NameEditDelegate;
class NameTableModel;
class QCheckBox;
class QPushButton;
class QToolButton;
class QWidget;
class TplDBGrid;

// What the carrier and note lists share: a one-column list of the local database that the shop keeps
// itself, edited in place in "編集モード" with a navigator bar. A row is stored and committed when it
// is posted (on moving to another row, with the bar's post, and when the window closes however it
// closes), so a later rollback on the connection cannot take it back. A refused row stays for
// correction and keeps the window open. Nothing is written in the headquarters-browse mode. The
// table is read afresh at every showing and let go when the window closes.
class NameListForm : public ListWindow {
    Q_OBJECT

public:
    TplDBGrid *plDBGrid1() const { return m_grid; }

    // Whether the connection is the headquarters copy (browse mode); tests set their own.
    static void setBrowsingQuery(std::function<bool()> query);

    // Posts the pending row; false when it was refused (the message was shown).
    bool post();

protected:
    struct Setup {
        QString className;
        QString caption;
        QString placementName;
        QString table;
        QString title;
        int columnWidth = 0; // 0: the column fills the grid
        int maxLength = 0;
        QSize size;
    };
    NameListForm(const Setup &setup, QWidget *parent);

    virtual void setResult(const QString &text) = 0;

    void showEvent(QShowEvent *event) override;
    void done(int result) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void OpenList();
    void releaseList();
    void CheckBox1Click();
    void Button1Click();
    void closeWithoutChoice();
    void insertRow();
    void deleteRow();
    void editRow();
    void cancelRow();
    bool editMode() const;
    int pendingRow() const;
    void commitEditor();
    void dropEditor();
    void dropEmptyInsertedRow();
    void currentRowChanged(const QModelIndex &current, const QModelIndex &previous);
    void focusChanged(QWidget *old, QWidget *now);
    void updateNavigator();
    bool withinGrid(QWidget *widget) const;

    Setup m_setup;
    bool m_browsing = false;
    int m_insertedRow = -1;
    bool m_busy = false; // the model is changing rows: the row and focus handlers wait
    TplDBGrid *m_grid = nullptr;
    NameEditDelegate *m_delegate = nullptr;
    NameTableModel *m_model = nullptr;
    QCheckBox *m_checkBox1 = nullptr;
    QWidget *m_navigator = nullptr;
    QToolButton *m_insertButton = nullptr;
    QToolButton *m_deleteButton = nullptr;
    QToolButton *m_editButton = nullptr;
    QToolButton *m_postButton = nullptr;
    QToolButton *m_cancelButton = nullptr;
    QPushButton *m_button1 = nullptr;
};
