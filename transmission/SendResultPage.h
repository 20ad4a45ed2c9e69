#pragma once

#include "core/KestrelDatabase.h"
#include "transmission/SendResultExports.h"
#include "transmission/SendResultModel.h"
#include "transmission/SendResultQuery.h"
#include "transmission/SendResultSearch.h"

#include <QDateTime>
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
// buttons, the exports and the sender's log panel. It only shows: the search (SendResultSearch),
// the view kept over a refresh (SendResultView), the exports (SendResultExports) and the grid's
// mouse and keys (SendResultGridEvents) are classes of their own.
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

    bool searching() const { return m_search.searching(); }
    SendResultModel *model() const { return m_model; }
    SendResultExports &exports() { return m_exports; }
    const SendResultList &lastList() const { return m_list; }
    QString currentMasterSer() const;

signals:
    // The clerk moved the split between the memo and the send log.
    void logPanelWidthChanged(int width);
    void searchFinished();

private:
    SendResultConditions conditions() const;
    void showList(const SendResultList &list);
    void moveByWheel(int steps);
    void setDays(const QDate &first, const QDate &last);
    QDateTime now() const;
    const QSqlRecord *currentRow() const;
    void showBalloon(const QModelIndex &index, const QPoint &globalPos);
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
    SendResultSearch m_search;
    SendResultList m_list;
    // The view to restore after a search.
    SendResultView m_view;
    int m_memoTop = 0;
    int m_memoStart = 0;
    int m_memoEnd = 0;
};
