#pragma once

#include "core/KestrelDatabase.h"
#include "transmission/SendResultExports.h"
#include "transmission/SendResultQuery.h"

#include <QAbstractTableModel>
#include <QDateTime>
#include <QFutureWatcher>
#include <QList>
#include <QSqlRecord>
#include <QWidget>
#include <functional>

class QCheckBox;
class QDateEdit;
class QFrame;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QSplitter;
class Report;
class SendStatusPanel;
class TColumnSort;
class TplDBGrid;

// The rows of the send-result list for its grid: 16 columns, striped rows.
class SendResultModel : public QAbstractTableModel {
    Q_OBJECT

public:
    using QAbstractTableModel::QAbstractTableModel;

    void setRows(QList<QSqlRecord> rows);
    const QList<QSqlRecord> &rows() const { return m_rows; }
    void setTitles(const QStringList &titles);

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    QList<QSqlRecord> m_rows;
    QStringList m_titles;
};

// What the page needs from the windows around it; bound in the wiring.
struct SendResultPageHooks {
    std::function<ConnectionTarget()> target; // the list's own connection (kstlIBDb2's account)
    std::function<QSqlDatabase()> viewerDatabase; // kstlIBDb1, probed; raises AppError when stopped
    std::function<QDateTime()> now; // empty: the system clock
    std::function<bool()> pageActive; // "送信結果" is the current page
    std::function<void()> activatePage;
    std::function<bool()> settingsVisible;
    std::function<bool()> browseMode;
    std::function<void(bool shown)> showErrorNotice; // DataErrorPanel, then the strip's size
    std::function<void(const QString &masterSer)> confirm; // Button1Click
    std::function<void(const QString &masterSer)> cancel; // Button9Click
    std::function<void(const QString &masterSer)> reuse; // Button10Click
    std::function<void(bool enabled)> keyEnabled; // the on-screen keyboard's Enter key
};

// The page "送信結果" (TabSheet5): search conditions, the result grid, the answer memo, the recall
// buttons, the exports and the sender's log panel. The search runs off the main thread on a
// connection of its own; the grid is frozen only while the new rows are put in.
class SendResultPage : public QWidget {
    Q_OBJECT

public:
    SendResultPage(TplDBGrid *grid, SendStatusPanel *sendStatus, TColumnSort &sort, QWidget *parent);
    ~SendResultPage() override;

    SendResultPageHooks &hooks() { return m_hooks; }
    void setLogPanelWidth(int width);
    int logPanelWidth() const;

    // sender: true when the search button itself asks (runs whatever page is shown).
    void RefreshBitBtnClick(bool fromButton = false);
    void RefreshResetBitBtnClick();
    void TabSheet5Show();
    void DataErrorButtonClick();
    void HeaderTableDBGrid2CellClick();
    void HeaderTableDBGrid2TitleClick(int column);
    void HeaderTableDBGrid2DblClick();
    void BitBtn1Click();
    void BitBtn2Click();

    bool searching() const { return m_busy; }
    SendResultModel *model() const { return m_model; }
    SendResultExports &exports() { return m_exports; }
    const SendResultList &lastList() const { return m_list; }
    QString currentMasterSer() const;

signals:
    void searchFinished();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    SendResultConditions conditions() const;
    void startSearch();
    void searchDone();
    void setDays(const QDate &first, const QDate &last);
    QDateTime now() const;
    const QSqlRecord *currentRow() const;
    void showBalloon(const QPoint &globalPos, const QModelIndex &index);
    void csvDone(const SendResultCsv::Outcome &outcome);

    SendResultPageHooks m_hooks;
    TplDBGrid *m_grid;
    SendStatusPanel *m_sendStatus;
    TColumnSort &m_sort;
    SendResultModel *m_model;
    QDateEdit *m_first = nullptr;
    QDateEdit *m_last = nullptr;
    QFrame *m_firstMark = nullptr;
    QFrame *m_lastMark = nullptr;
    QFrame *m_checkMark = nullptr;
    QLineEdit *m_words = nullptr;
    QLineEdit *m_shop = nullptr;
    QCheckBox *m_errorsOnly = nullptr;
    QPlainTextEdit *m_memo = nullptr;
    QPushButton *m_button1 = nullptr;
    QPushButton *m_button9 = nullptr;
    QPushButton *m_button10 = nullptr;
    QWidget *m_logPanel = nullptr;
    QSplitter *m_splitter = nullptr;
    QPushButton *m_csvButton = nullptr;
    SendResultExports m_exports;
    QFutureWatcher<SendResultList> m_watcher;
    SendResultList m_list;
    bool m_again = false;
    bool m_busy = false; // from the start of a search until its rows are in
    // The view to restore after a search.
    QString m_topKey;
    int m_rowOffset = 0;
    QString m_currentKey;
    int m_memoTop = 0;
    int m_memoStart = 0;
    int m_memoEnd = 0;
};
