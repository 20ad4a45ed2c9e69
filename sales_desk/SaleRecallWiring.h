#pragma once

#include "core/KestrelSettingsValues.h"
#include "sales_desk/SaleRecall.h"

#include <QObject>
#include <QString>
#include <functional>
#include <optional>

class QBoxLayout;
class QLineEdit;
class QPushButton;
class TkstlMainForm;
class TkstlProgressForm;

// The main window's sale modes: the reset (ACButton), the recall of a stored record to look at,
// modify, cancel or reuse it, and the send number and register button whose captions follow the
// mode. The main window owns it and forwards its handlers.
class SaleRecallWiring : public QObject {
    Q_OBJECT

public:
    struct Hooks {
        // The database mode (the main window's connections unless a test replaces it).
        std::function<DbMode()> dbMode;
        // The send-result grid's current row: its SHOPID and MASTER_SER; nothing without a row.
        std::function<std::optional<std::pair<QString, QString>>()> currentResultRow;
        // Called once the progress window is shown (tests look at it).
        std::function<void(TkstlProgressForm *)> progressShown;
    };

    // Places ACButton in the bottom bar and the send number with the register button on
    // "梱包・登録".
    SaleRecallWiring(TkstlMainForm &form, QBoxLayout *bottomBar);

    Hooks &hooks() { return m_hooks; }

    QPushButton *ACButton() const { return m_acButton; }
    QPushButton *sendButton() const { return m_sendButton; }
    QLineEdit *sendNoLEdit() const { return m_sendNo; }
    // SendFlagLabel's caption: "新規", "修正", "確認" or "取消".
    QString formMode() const;

    static QString resetCaption();
    static QString modifyEndCaption();
    static QString lookEndCaption();
    static QString lineFailureText();
    static QString readFailureText();

    void ACButtonClick();
    // Recalls a record into the window (Mode 0 cancellation, 1 look or modify, 2 reuse); true when
    // it was loaded. Silent: nothing is shown on failure (the send log's double click).
    bool LoadSaleRecord(const QString &Key, int Mode, bool ByMasterSer, bool silent = false);
    // The send-result page's buttons: the given MASTER_SER, or the grid's current row without one.
    void Button1Click(const QString &masterSer = {});
    void Button9Click(const QString &masterSer = {});
    void Button10Click(const QString &masterSer = {});
    void SendTimeListBoxDblClick();

private:
    std::optional<QString> resultRowKey(const QString &masterSer) const;
    void setMode(const QString &mode);
    bool fillLines(const SaleRecall::Sale &sale, TkstlProgressForm &progress);

    TkstlMainForm &m_form;
    Hooks m_hooks;
    QPushButton *m_acButton = nullptr;
    QPushButton *m_sendButton = nullptr;
    QLineEdit *m_sendNo = nullptr;
};
