#pragma once

#include "core/KestrelSettingsValues.h"
#include "core/StopEvent.h"
#include "core/WorkerThread.h"
#include "transmission/PurchaseRecordAnswerStore.h"
#include "transmission/SendCycle.h"
#include "transmission/SendResult.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QObject>
#include <QSqlDatabase>
#include <QString>
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

class PurchaseRecordPoster;
class SendLog;

// What the sender reads on the main thread at the start of each cycle and before each post.
struct SendDataSettings {
    SendCycleSettings cycle; // pause reasons, endpoint choice, sender id (online filled in later)
    QString localDatabaseName; // the main window's local connection
    QString parentUser; // ParentDB_User_LEdit
    QString parentPassword; // ParentDB_Pass_LEdit
    QString productionUrl; // [Endpoint] Production
    QString testUrl; // [Endpoint] Test
    QString caFile; // [Endpoint] CAFile

    static SendDataSettings from(
        const SenderSettings &settings, bool settingsWindowShown, QString localDatabaseName);
};

// The main window's side of the sender. Every entry runs on the thread that made the sender (the
// main thread) while the worker waits; an entry not set does nothing.
struct SendDataThHost {
    std::function<SendDataSettings()> readSettings;
    std::function<bool()> checkInternet; // TkstlMainForm::CheckInternetConnect
    std::function<void(bool offline)> showOffline; // OfflinePanel, then UpdatePanelSetSize
    std::function<QString()> certFileName; // ClientCertLEdit
    // The send log and countdown (SendStatusPanel).
    std::function<void(int intervalMs)> startCountdown;
    std::function<void(const QStringList &topFirst)> addLogLines;
    std::function<void(bool sending)> showSending;
    std::function<void(const QString &text, bool shown)> setErrorLabel;
    // A warning the user has to read (certificate or address problems).
    std::function<void(const QString &text)> warn;
    std::function<void(int index)> setTrayIconIndex;
    std::function<void()> refreshResultList; // RefreshBitBtnClick
};

struct SendDataThOptions {
    SendCycle::Intervals intervals;
    int attemptPauseMs = 200;
    // A record is not selected again this long after an attempt (answered or failed).
    int retryAfterMs = 30000;
    std::function<QDateTime()> now; // empty: the system clock
    QString logFolder; // "http.log" goes here; empty: KestrelDataFolder()
    long connectTimeoutSeconds = 30;
    long timeoutSeconds = 120;
};

// The background sender of the stored purchase records: in cycles it waits, reads the settings,
// and on the main PC, online and unpaused, posts up to ten waiting records one by one, stores
// each answer and shows every attempt in the main window. It owns its database connection (attached
// for each sending cycle only), its HTTPS client and its log, all made and used on its own thread.
// It starts when it is made.
class TKstlSendDataTh : public WorkerThread {
    Q_OBJECT

public:
    explicit TKstlSendDataTh(SendDataThHost host, SendDataThOptions options = {}, bool start = true);
    ~TKstlSendDataTh() override;

    // Sets both stop events and requests the end: any wait ends at once, a post under way is
    // finished, stored and shown first. Called on the main thread.
    void FinishThreadExecution() override;

    // Thread-safe snapshots for the window and tests.
    int SendTimeInterval() const;
    int Sync_Code() const;

protected:
    void run() override;

private:
    bool stopRequested() const;
    QDateTime now() const;
    // Runs step on the main thread and waits for it.
    void onMainThread(const std::function<void()> &step);

    void StartCountdown();
    void RefreshSendSettings();
    void ShowPauseInfo();
    void ShowSending();
    void ShowSendResult();
    void FetchCertFileName();

    // One sending cycle of at most ten attempts.
    void sendingCycle();
    // One attempt; false when the thread is to end.
    bool attempt(int &attemptsMade);

    // An answer the database did not take: stored before anything else is posted.
    struct PendingAnswer {
        PostedRecord posted;
        QString sendNo;
        int status = 0;
        QByteArray body;
        bool testEndpoint = false;
        QDateTime answeredAt;
    };
    struct AttemptResult {
        SendAttemptOutcome outcome = SendAttemptOutcome::NoRecord;
        int code = SendResult::InProgress;
        std::optional<qint64> key;
        bool stopped = false; // the end was asked before the post
        std::optional<PendingAnswer> answer; // of a posted record
        QString warning; // for the user, shown through the main thread
    };
    AttemptResult postNext(QSqlDatabase db);
    AttemptResult storePending(QSqlDatabase db);
    // Stores the answer of a post; PostedAnswerNotStored when the database did not take it.
    AttemptResult storeAnswer(QSqlDatabase db, const PendingAnswer &answer);
    // What follows from the outcome: waits, the end of the cycle, answers kept.
    void settle(const AttemptResult &result);

    // Posts the request; nothing when the end was requested before the post.
    struct PostOutcome {
        bool ok = false;
        bool certificateProblem = false;
        int status = 0;
        QByteArray body;
        QString error;
    };
    std::optional<PostOutcome> PostPurchaseRecord(const QByteArray &request);

    SendDataThHost m_host;
    std::unique_ptr<QObject> m_mainContext; // lives on the thread that made the sender
    SendDataThOptions m_options;
    QString m_connectionName;

    StopEvent FTickEvent; // ends the wait between cycles
    StopEvent FTickEvent2; // ends the pause before each attempt

    SendCycle m_cycle;
    std::atomic<int> m_intervalShown;
    std::atomic<int> m_syncCodeShown;
    SendDataSettings m_settings;
    QString CertFileName;
    bool m_inTransaction = false;
    // Records whose last attempt ended in one of the program's own error codes, by key: not tried
    // again before this time, so that one failing record does not hold back the others.
    QHash<qint64, QDateTime> m_failedUntil;
    // Answers not yet stored, by record key, oldest first; their records are not posted again.
    QList<PendingAnswer> m_pending;

    std::unique_ptr<PurchaseRecordPoster> m_poster;
    SendLog *m_log = nullptr;
};
