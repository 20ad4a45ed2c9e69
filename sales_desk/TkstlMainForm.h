#pragma once

#include "core/GoodsLine.h"
#include "core/InternetProbe.h"
#include "core/VisitorEntry.h"
#include "sales_desk/MainShellHooks.h"
#include "sales_desk/NoticeStrip.h"
#include "sales_desk/PrintedListsWiring.h"
#include "sales_desk/WorkerThreadSupervisor.h"

#include <QDBusVariant>
#include <QDateTime>
#include <QMainWindow>
#include <QPoint>
#include <QSqlDatabase>
#include <QSystemTrayIcon>
#include <functional>

class GoodsButtonsWiring;
class GoodsLinesPanel;
class KestrelDatabase;
class KestrelSettings;
class QFrame;
class QLabel;
class QMenu;
class QPushButton;
class QScrollArea;
class QTabWidget;
class QTimer;
class QToolButton;
class QVBoxLayout;
class ExplanationWiring;
class SaleRecallWiring;
class SaleRegistrationWiring;
class SaleTotalsBar;
class SendResultPage;
class SendStatusPanel;
class TColumnSort;
class TKstlGoodsFrame;
class TkstlProForm;
class TplDBGrid;
class VisitorPages;

// Kestrel's main window: the shell around the sale pages. It starts, watches and stops the worker
// threads, keeps the notice strip, asks before quitting, hides to the notification area when the
// settings say so, and offers the internet test and the database probe to the other parts.
class TkstlMainForm : public QMainWindow {
    Q_OBJECT

public:
    // The connection names of the main window's databases.
    static inline const QString kKstlIBDb1 = QStringLiteral("kstlIBDb1");
    static inline const QString kKstlIBDb2 = QStringLiteral("kstlIBDb2");
    static inline const QString kTilloryIBDb = QStringLiteral("TilloryIBDb");

    explicit TkstlMainForm(KestrelSettings *settings = nullptr, QWidget *parent = nullptr);
    ~TkstlMainForm() override;

    MainShellHooks &hooks() { return m_hooks; }
    WorkerThreadSupervisor &workerThreads() { return m_threads; }
    // Runs `task` once the window's first picture as the active window has reached the screen (at
    // once when that is past), unless the close has begun by then: work the first picture does not
    // need waits for it.
    void afterFirstPaint(std::function<void()> task);
    // The first picture has reached the screen and the work queued for it has run.
    bool firstPictureShown() const { return m_afterFirstPaintRun; }
    // Shows the window and makes it the active one. Its first picture waits for the activation, a
    // moment at most (kMostActivationWaitMs): drawn before it, the whole window was drawn again as
    // the active window, and that second picture waited until the display had taken the first.
    void showActive();
    // The watchdog timer (ThreadTimer) that replaces ended worker threads.
    void setWatchdogRunning(bool running);
    bool watchdogRunning() const;
    // The first page of PageControl1 (after a restore).
    void showFirstPage();
    WorkerThread *FKstlSendDataTh() const { return m_threads.sender(); }
    WorkerThread *FKstlDBTransTh() const { return m_threads.copy(); }
    TplDBGrid *HeaderTableDBplGrid2() const { return m_headerGrid; }
    TColumnSort &ColumnSort();
    InternetProbe &internetProbe() { return m_internetProbe; }
    // The three connections kstlIBDb1, kstlIBDb2 and TilloryIBDb, registered on first use.
    KestrelDatabase &database();

    // Goods-button page state: -1 until the pages are built, and the page under the page menu.
    int P2PageCount = -1;
    int Click_PageIndex() const { return m_clickPageIndex; }

    // Now, for the questions and notices that depend on dates (tests set their own clock).
    void setClock(std::function<QDateTime()> clock) { m_clock = std::move(clock); }
    QDateTime now() const { return m_clock(); }

    // Whether the desktop has a notification area (tests stand in for one).
    void setTrayAvailable(std::function<bool()> available);

    // A close really quits instead of hiding to the notification area.
    bool QuitFlag() const { return m_quitFlag; }
    void setQuitFlag(bool quit) { m_quitFlag = quit; }
    // The close on SIGTERM or SIGINT: the close steps without their questions (no backup), then
    // the program's end.
    void closeWithoutQuestions();

    // True when the reachability probe last reached the configured page; never waits on the network.
    bool CheckInternetConnect();
    // Probes kstlIBDb1 and reopens it when the probe fails; never raises, reports nothing.
    void DBCheckConnect_Reconnect();
    // Fits the notice strip to its visible panels; hides it when none is visible.
    void UpdatePanelSetSize();
    // Shows a notice panel at the left end of the strip, or hides it, and fits the strip.
    void setNoticeVisible(QFrame *panel, bool visible);
    // The notice refresh: update dates, silent update check, certificate notice.
    void UpdateTimerTimer();
    // The sender shows index 1 while it sends, 0 otherwise.
    void setTrayIconIndex(int index);

    QFrame *noticePanel(const QString &name) const;
    // The update check's notices: the program notice, and the code notice with its text and, on the
    // main PC, its button.
    void setProgramUpdateNotice(bool visible);
    void setCodeUpdateNotice(bool visible, const QString &text = QString(), bool withButton = true);
    // The offline notice "インターネット未接続", then the strip is fitted.
    void showOfflineNotice(bool offline);
    // The key-error notice "Visit Japan Web QRコード利用不可", then the strip is fitted.
    void showKeySetErrorNotice(bool shown);

    // What a database connect changes on the window.
    void setWorkingAreaVisible(bool visible);
    void setShopName(const QString &name);
    void setSendControlsEnabled(bool sendEnabled, bool sendLogEnabled);
    void setNoteListEnabled(bool enabled);
    // The visitor and sale fields of "パスポート情報", "査証情報" and "梱包・登録".
    VisitorPages &visitorPages() const { return *m_visitorPages; }
    VisitorEntry visitorEntry() const;
    // The document readers on those fields (the scanner field, the camera window, the demonstration
    // button): true when the whole document was read; Err_Output false reads silently.
    bool ReadPassportMRZ(const QString &S, bool Err_Output);
    bool ReadVisitJapanQR(const QString &QR_Str, bool Err_Output);
    static QString ConvertNationCode(const QString &code);
    // The sender's log and countdown on the send-result page.
    SendStatusPanel *sendStatusPanel() const { return m_sendStatusPanel; }
    // The page "送信結果".
    SendResultPage *sendResultPage() const { return m_sendResultPage; }
    QTabWidget *pageControl1() const { return m_pageControl1; }
    KestrelSettings *settings() const { return m_settings; }

    // The goods tab: its list of goods lines, and the lines above the entry line, which the verdict,
    // registration and printed lists read.
    GoodsLinesPanel *goodsLinesPanel() const { return m_goodsLines; }
    GoodsLines goodsLines() const;
    void GoodsLineSet(QObject *Sender, bool Edited);
    void ClearGoodsLines();
    void SetActiveFrame(TKstlGoodsFrame *ActiveFrame);
    void ChangegoodsFrame_Height();
    void TabSheet3Show();
    // Raises AppError with the stopped-database text when the goods connection stays closed.
    bool JanCodeSearch(const QString &AJanCode);
    void DelStock(int index_no);
    // Totals of the confirmed lines and the tax-free verdict on them: the bottom bar's totals and
    // StatusLabel2, StatusLabel on "梱包・登録", and the enabling of its register and print buttons.
    void SumButtonClick();
    // The landing and sale dates' change handler, and the certificate rules (see VisitorPages).
    void landDateDTPChange(QObject *Sender);
    void UpdateCertificateFields();
    void UpdateConfirmationNote();
    SaleTotalsBar &saleTotals() const { return *m_saleTotals; }
    // The buttons of "梱包・登録" that the verdict enables; registration and printing connect them.
    QPushButton *sendButton() const;
    QPushButton *consumPrintButton() const;
    QPushButton *goodsPrintButton() const;

    // The consumables list and the goods list, printed on the settings' printer without a dialog.
    PrintedListsWiring &printedLists() { return m_printedLists; }
    void ConsumPrtBitBtnClick();
    void GoodsPrtBitBtnClick();
    // The sale's reset and the recall of stored records (SaleRecallWiring).
    SaleRecallWiring &saleRecall() const { return *m_saleRecall; }
    // Registration of the sale (SaleRegistrationWiring): sendButton, the hidden SendButton2.
    SaleRegistrationWiring &saleRegistration() const { return *m_saleRegistration; }
    void sendButtonClick();
    void SendButton2Click();
    // Shows a page of PageControl1 by caption and focuses a field of this window by objectName, or
    // the field of goods line `line` (1-based); empty names do nothing.
    void showRegistrationField(const QString &page, const QString &objectName, int line = 0);
    void ACButtonClick();
    // The explanation page "制度説明" and the customer display it drives.
    ExplanationWiring &explanation() const { return *m_explanation; }
    // The send-result page's recall buttons: the given MASTER_SER, else the grid's current row.
    void Button1Click(const QString &MasterSer = {});
    void Button9Click(const QString &MasterSer = {});
    void Button10Click(const QString &MasterSer = {});
    void SendTimeListBoxDblClick();

    // The goods-button pages below the goods lines (PageControl2), their menus and dialogs.
    GoodsButtonsWiring &goodsButtons() const { return *m_goodsButtons; }
    void ResetMainFormButton();
    bool SaveButtons();
    void AddButtonPage(const QString &ACaption);
    void GoodsButtonClick(QObject *Sender);

    // Points the settings, certificate, backup, code-refresh and key-set calls that are not set yet at
    // the settings window (the first show does it with the program's settings window).
    void useSettingsWindow(TkstlProForm *form);

public slots:
    // The hand-over message of a second start: 1000 shows the hidden window.
    void HandOverMessage(int wParam);
    // A desktop setting changed; the app colour scheme switches the style.
    void themeSettingChanged(const QString &group, const QString &key);
    void ApplySystemTheme();

    void TrayIcon1DblClick();
    void N13_CloseClick();
    void SpeedButton1Click();
    void KBSpeedButtonClick();
    // The camera button ScanSpeedButton: shows the camera window modally.
    void Button_OCRClick();
    void setScanSpeedButtonEnabled(bool enabled);
    void ClientUpdateButtonClick();
    void ProgramUpdateButtonClick();
    void CodeUpdateButtonClick();
    void VJKeyErrorButtonClick();
    void DataErrorButtonClick();
    void LinkLabel1LinkClick(const QString &link);
    void LinkLabel4LinkClick(const QString &link);
    void PageControl1Change(int index);
    void PageControlPopupMenuPopup(const QPoint &globalPos);
    void screenDpiChanged(qreal dpi);

signals:
    // The close has begun (true), or a question cancelled it and the program goes on (false).
    void closingChanged(bool closing);
    // The close steps are done: whatever other windows are open, the program is to end.
    void closeFinished();

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void changeEvent(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private slots:
    void ThreadTimerTimer();
    void portalSettingChanged(const QString &group, const QString &key, const QDBusVariant &value);

private:
    void buildWindow();
    void buildPageControl(QVBoxLayout *layout);
    void buildGoodsPage();
    void buildSendResultPage();
    void buildBottomBar(QVBoxLayout *layout);
    void buildNoticeStrip(QWidget *parent);
    QFrame *addNoticePanel(const QString &name, const QColor &colour, const QStringList &texts,
        const QString &buttonName, const QString &buttonText, bool red);
    void buildTray();
    void updateTrayVisibility();
    bool hidesToTray() const;
    void loadPrivateFonts();
    void setUpVisitorFields();
    void bindPrintedLists();
    void setUpVerdict();
    void applyBackground();
    void scrollNotices(int step);
    int noticeWidth(QFrame *panel) const;
    void updateSendNotices();

    void firstShow();
    // Runs the close steps; false when a question cancelled the close and the program goes on.
    bool runClose();
    // The close's questions; false when the clerk's answer cancels the close.
    bool askCloseAboutUnsent(bool mainPc);
    bool askCloseAboutBackup(bool mainPc);
    // The connections let go and the placement stored, once nothing holds the close back.
    void finishClose();
    // The backup the clerk asked for at the close; false when none was made and the clerk does not
    // quit without one.
    bool runCloseBackup();
    void resumeAfterCancelledClose(bool threadsStopped);
    void runAfterFirstPaint();
    // Watches the paints for the window's first picture, which starts the work queued for it.
    void noteFirstPaint(QObject *watched, QEvent *event);
    bool handleChildKey(QWidget *focused, QKeyEvent *event);

    KestrelSettings *m_settings = nullptr;
    MainShellHooks m_hooks;
    WorkerThreadSupervisor m_threads;
    InternetProbe m_internetProbe;
    std::function<QDateTime()> m_clock = [] { return QDateTime::currentDateTime(); };
    std::function<bool()> m_trayAvailable = [] { return QSystemTrayIcon::isSystemTrayAvailable(); };

    bool m_quitFlag = false;
    bool m_firstShowDone = false;
    static constexpr int kInactiveFirstPictureWaitMs = 300;
    static constexpr int kMostActivationWaitMs = 100;
    QMetaObject::Connection m_activationWait;
    bool m_waitingForActivation = false;
    bool m_firstPaintSeen = false;
    bool m_inactivePaintSeen = false;
    bool m_afterFirstPaintRun = false;
    std::vector<std::function<void()>> m_afterFirstPaint;
    bool m_closeDone = false;
    bool m_closing = false;
    bool m_noQuestions = false;
    QPoint m_beforeMinPos;
    int m_clickPageIndex = -1;
    QList<int> m_fontIds;

    QWidget *m_central = nullptr;
    QWidget *m_updatePageScroller = nullptr;
    QScrollArea *m_noticeArea = nullptr;
    QToolButton *m_noticeLeft = nullptr;
    QToolButton *m_noticeRight = nullptr;
    QWidget *m_updatePanel = nullptr;
    NoticeStrip m_strip;
    QList<QFrame *> m_noticePanels;
    QTabWidget *m_pageControl1 = nullptr;
    QLabel *m_noWorkingAreaLabel = nullptr;
    QFrame *m_panel7 = nullptr;
    TplDBGrid *m_headerGrid = nullptr;
    SendStatusPanel *m_sendStatusPanel = nullptr;
    SendResultPage *m_sendResultPage = nullptr;
    VisitorPages *m_visitorPages = nullptr;
    std::unique_ptr<TColumnSort> m_columnSort;
    std::unique_ptr<KestrelDatabase> m_database;
    GoodsLinesPanel *m_goodsLines = nullptr;
    PrintedListsWiring m_printedLists;
    SaleRecallWiring *m_saleRecall = nullptr;
    SaleRegistrationWiring *m_saleRegistration = nullptr;
    ExplanationWiring *m_explanation = nullptr;
    SaleTotalsBar *m_saleTotals = nullptr;
    // False in the headquarters-browse mode, which registers nothing.
    bool m_registrationAllowed = true;
    GoodsButtonsWiring *m_goodsButtons = nullptr;

    QTimer *m_threadTimer = nullptr;
    QTimer *m_updateTimer = nullptr;
    QSystemTrayIcon *m_tray = nullptr;
    QMenu *m_trayMenu = nullptr;
    QToolButton *m_scanSpeedButton = nullptr;
};
