/*
 * A worker thread that waits out an interval, takes fresh settings and then posts purchase records
 * one by one, storing the answer to each. run() drives sendingCycle(), which repeats attempt(); an
 * attempt either posts the next record or stores an answer kept in m_pending, and settle() turns
 * the outcome into what the cycle does next. Intervals, pause and result texts come from m_cycle,
 * which the worker uses. Everything that touches the host goes through onMainThread(), which
 * blocks the worker until the step has run.
 */
#include "transmission/TKstlSendDataTh.h"

#include "core/CycleConnection.h"
#include "core/PurchaseRecordStore.h"

#include "shared/AppDataFolder.h"
#include "shared/SqlHelpers.h"
#include "transmission/ESenderIDError.h"
#include "transmission/PurchaseRecordAnswerStore.h"
#include "transmission/PurchaseRecordDbError.h"
#include "transmission/PurchaseRecordPoster.h"
#include "transmission/SendLog.h"
#include "transmission/SendResult.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

#include <utility>

namespace {

// Ends with a line break because postNext() appends the poster's error text to it.
const QString kCertificateWarning = QStringLiteral(
    " 国税庁サーバーへの送信エラー\r\n\r\n「クライアント証明書の読み込み」を確認してください。\r\n");
const QString k404Warning = QStringLiteral(
    " 国税庁サーバーへの送信エラー\r\n\r\n「ネットワーク接続」および「クライアント証明書の読み込み」\r\n"
    "「クライアント証明書の有効期限」\r\nを確認してください");

} // namespace

// Copies the settings into a snapshot the worker can keep for a whole cycle. The online flag is
// not set here; RefreshSendSettings() fills it in.
SendDataSettings SendDataSettings::from(
    const SenderSettings &settings, bool settingsWindowShown, QString localDatabaseName)
{
    SendDataSettings s;
    s.cycle.settingsWindowShown = settingsWindowShown;
    s.cycle.sendPauseChecked = settings.sendPauseChecked;
    s.cycle.thSendPause = settings.thSendPause;
    s.cycle.mainPc = settings.mainPc;
    s.cycle.testServer = settings.testServer;
    s.cycle.senderId = settings.senderId;
    s.localDatabaseName = std::move(localDatabaseName);
    s.parentUser = settings.parentUser;
    s.parentPassword = settings.parentPassword;
    s.productionUrl = settings.productionUrl;
    s.testUrl = settings.testUrl;
    s.caFile = settings.caFile;
    return s;
}

// m_mainContext is created here and so belongs to the constructing thread, which makes that thread
// the one where onMainThread() runs its steps. With start false the caller has to start the thread
// itself.
TKstlSendDataTh::TKstlSendDataTh(SendDataThHost host, SendDataThOptions options, bool start)
    : m_host(std::move(host))
    , m_mainContext(std::make_unique<QObject>())
    , m_options(std::move(options))
    , m_cycle(m_options.intervals)
    , m_intervalShown(m_options.intervals.normal)
    , m_syncCodeShown(SendResult::InProgress)
{
    // The counter gives every sender its own connection name, so a new sender does not take over
    // the connection of an earlier one in Qt's process-wide list.
    static std::atomic<int> serial { 0 };
    m_connectionName = QStringLiteral("KestrelSendData%1").arg(++serial);
    setObjectName(QStringLiteral("Kestrel_SendData"));
    if (start)
        this->start();
}

TKstlSendDataTh::~TKstlSendDataTh()
{
    FinishThreadExecution();
    // The worker may be inside a step it runs on this thread: keep serving it until it ends.
    while (!wait(10))
        QCoreApplication::processEvents();
}

// Ends both of the worker's waits: FTickEvent the one between cycles, FTickEvent2 the pause before
// an attempt. It only asks for the stop; the destructor waits for the end.
void TKstlSendDataTh::FinishThreadExecution()
{
    FTickEvent.set();
    FTickEvent2.set();
    requestInterruption();
}

// Returns a copy that ShowSendResult() renews, so the value changes when an attempt has ended and
// not in the middle of one.
int TKstlSendDataTh::SendTimeInterval() const
{
    return m_intervalShown;
}

int TKstlSendDataTh::Sync_Code() const
{
    return m_syncCodeShown;
}

bool TKstlSendDataTh::stopRequested() const
{
    return isInterruptionRequested() || FTickEvent.isSet();
}

// One clock for retry times, answer times and log lines; the options can put another in place of
// the system's.
QDateTime TKstlSendDataTh::now() const
{
    return m_options.now ? m_options.now() : QDateTime::currentDateTime();
}

// The step has finished when this returns, so callers may capture their locals by reference. On
// the context's own thread it is called directly, since a blocking queued call to the same thread
// would deadlock.
void TKstlSendDataTh::onMainThread(const std::function<void()> &step)
{
    if (m_mainContext->thread() == QThread::currentThread()) {
        step();
        return;
    }
    QMetaObject::invokeMethod(m_mainContext.get(), step, Qt::BlockingQueuedConnection);
}

void TKstlSendDataTh::run()
{
    try {
        m_log = &SendLog::open(m_options.logFolder.isEmpty() ? KestrelDataFolder() : m_options.logFolder);
    } catch (...) {
        m_log = nullptr; // no log file: sending goes on
    }
    PurchaseRecordPostOptions postOptions;
    postOptions.connectTimeoutSeconds = m_options.connectTimeoutSeconds;
    postOptions.timeoutSeconds = m_options.timeoutSeconds;
    postOptions.protocolLog = [this](const QString &line) {
        if (m_log)
            m_log->protocol(line);
    };
    m_poster = std::make_unique<PurchaseRecordPoster>(postOptions);
    QSqlDatabase::addDatabase(QStringLiteral("QIBASE"), m_connectionName);

    try {
        while (!stopRequested()) {
            StartCountdown();
            // A set event ends the wait early, and the loop condition then sees the stop.
            if (FTickEvent.wait(m_cycle.SendTimeInterval))
                continue;
            // Read after the wait, so the cycle works with the settings as they are now and not as
            // they were when the countdown began.
            RefreshSendSettings();
            if (stopRequested())
                break;
            if (m_cycle.SendPause) {
                ShowPauseInfo();
                continue;
            }
            if (m_settings.localDatabaseName.isEmpty())
                continue;
            // Attached for this cycle only: idle, the sender holds no lock another process could need.
            KestrelDatabase::addConnection(m_connectionName,
                { m_settings.localDatabaseName, m_settings.parentUser, m_settings.parentPassword });
            // Lives for one pass of the loop, so the continue below closes the connection as well.
            const CycleConnection connection(m_connectionName);
            if (!ConnectionAnswers(connection.database()))
                continue;
            sendingCycle();
            m_inTransaction = false; // whatever is left open is rolled back as the connection closes
        }
    } catch (...) {
        // The thread ends; the main window's watchdog makes a new sender.
    }

    // The poster is released on the thread that made it. The connection is removed last, when the
    // handles opened inside the loop are gone, as QSqlDatabase requires.
    m_poster.reset();
    QSqlDatabase::removeDatabase(m_connectionName);
}

// A paused sender makes no attempts, so ShowSendResult() does not refresh the result list; the
// start of each countdown does it instead.
void TKstlSendDataTh::StartCountdown()
{
    const int interval = m_cycle.SendTimeInterval;
    const bool paused = m_cycle.SendPause;
    onMainThread([&] {
        if (m_host.startCountdown)
            m_host.startCountdown(interval);
        if (paused && m_host.refreshResultList)
            m_host.refreshResultList();
    });
}

// The host is read on the main thread, but m_settings and m_cycle are written here on the worker
// after the step, so neither changes during an attempt. Without a checkInternet entry the sender
// counts as offline.
void TKstlSendDataTh::RefreshSendSettings()
{
    SendDataSettings settings;
    onMainThread([&] {
        if (m_host.readSettings)
            settings = m_host.readSettings();
        settings.cycle.online = m_host.checkInternet && m_host.checkInternet();
        if (m_host.showOffline)
            m_host.showOffline(!settings.cycle.online);
    });
    m_settings = settings;
    m_cycle.refreshSettings(settings.cycle);
}

void TKstlSendDataTh::ShowPauseInfo()
{
    // With nothing to report the main thread is not disturbed.
    const QStringList lines = m_cycle.pauseLines(now());
    if (lines.isEmpty())
        return;
    onMainThread([&] {
        if (m_host.addLogLines)
            m_host.addLogLines(lines);
    });
}

// Opens the display of an attempt; both ways out of attempt() close it with ShowSendResult().
// beginAttempt() comes first, so the code copied for other readers is the new attempt's.
void TKstlSendDataTh::ShowSending()
{
    m_cycle.beginAttempt();
    m_syncCodeShown = m_cycle.Sync_Code;
    onMainThread([&] {
        if (m_host.showSending)
            m_host.showSending(true);
        if (m_host.setTrayIconIndex)
            m_host.setTrayIconIndex(1);
    });
}

// Closes what ShowSending() opened. finishAttempt() has to run first: it supplies the texts shown
// here, and the interval and code are copied for other readers after it.
void TKstlSendDataTh::ShowSendResult()
{
    const SendAttemptDisplay display = m_cycle.finishAttempt(now());
    onMainThread([&] {
        if (m_host.showSending)
            m_host.showSending(false);
        if (m_host.setTrayIconIndex)
            m_host.setTrayIconIndex(0);
        if (display.warn404 && m_host.warn)
            m_host.warn(k404Warning);
        if (m_host.setErrorLabel)
            m_host.setErrorLabel(display.errorLabel, display.errorLabelShown);
        if (m_host.addLogLines)
            m_host.addLogLines(display.newLogLines);
        if (m_host.refreshResultList)
            m_host.refreshResultList();
    });
    if (m_log && !display.httpLogLine.isEmpty())
        m_log->result(display.httpLogLine);
    m_intervalShown = m_cycle.SendTimeInterval;
    m_syncCodeShown = m_cycle.Sync_Code;
}

// Leaves the name in CertFileName for PostPurchaseRecord(); it is empty when the host has no such
// entry.
void TKstlSendDataTh::FetchCertFileName()
{
    onMainThread([&] { CertFileName = m_host.certFileName ? m_host.certFileName() : QString(); });
}

// One pass is one attempt. The loop ends when m_cycle allows no more, when an attempt returns
// false or when a stop is asked for.
void TKstlSendDataTh::sendingCycle()
{
    m_cycle.beginCycle();
    int attemptsMade = 0;
    while (m_cycle.attemptAllowed(attemptsMade)) {
        if (!attempt(attemptsMade) || stopRequested())
            return;
    }
}

// Returns false only for a stop. A failed post still returns true, and whether another attempt
// follows is then up to m_cycle, which settle() has updated.
bool TKstlSendDataTh::attempt(int &attemptsMade)
{
    ShowSending();
    if (FTickEvent2.wait(m_options.attemptPauseMs) || stopRequested()) {
        ShowSendResult();
        return false;
    }
    // Counted after the pause, so an attempt stopped during it does not count.
    ++attemptsMade;

    QSqlDatabase db = QSqlDatabase::database(m_connectionName, false);
    // An answer kept from an earlier attempt goes first: its record must not be posted again.
    const AttemptResult result = m_pending.isEmpty() ? postNext(db) : storePending(db);
    // Still set only when postNext() threw after opening its transaction and before a commit
    // succeeded.
    if (m_inTransaction)
        db.rollback();
    m_inTransaction = false;
    // Must come before ShowSendResult(), which shows the code and note set in here.
    settle(result);
    if (!result.warning.isEmpty()) {
        onMainThread([&] {
            if (m_host.warn)
                m_host.warn(result.warning);
        });
    }
    ShowSendResult();
    return !result.stopped && !stopRequested();
}

// Decides from the outcome which records wait, which answer is kept and whether the cycle goes on.
// The key is missing when the failure came before a record was chosen.
void TKstlSendDataTh::settle(const AttemptResult &result)
{
    m_cycle.Sync_Code = result.code;
    const auto waitRetry = [&] {
        if (result.key)
            m_failedUntil.insert(*result.key, now().addMSecs(m_options.retryAfterMs));
    };
    switch (result.outcome) {
    case SendAttemptOutcome::NoRecord:
        m_cycle.endCycle();
        break;
    case SendAttemptOutcome::RefusedBeforePosting:
        // A record of its own fault waits and the cycle goes on; without one the cycle ends.
        waitRetry();
        if (!result.key)
            m_cycle.endCycle();
        break;
    case SendAttemptOutcome::NotPosted:
        // The next record would fare no better in this cycle. The record still waits its 30 s, so
        // one that always fails cannot hold back the others.
        if (!result.stopped)
            waitRetry();
        m_cycle.endCycle();
        break;
    case SendAttemptOutcome::PostedAndStored:
        if (result.key) {
            // The answer is in the database now, so the hold on the record and any kept copy of
            // its answer can go. Dropping them earlier would let the record be posted again.
            m_failedUntil.remove(*result.key);
            m_pending.removeIf([&](const PendingAnswer &p) { return p.posted.masterSer == *result.key; });
        }
        // Other statuses also arrive here once marked in the database, but only these two count as
        // a stored reply.
        if (result.code == 201 || result.code == 470)
            m_cycle.replyStored();
        break;
    case SendAttemptOutcome::PostedAnswerNotStored:
        // postNext() runs only while m_pending is empty, so the list holds one answer at most. If
        // it is not empty here, the failed answer came from storePending() and is already in it.
        if (result.answer && m_pending.isEmpty())
            m_pending.append(*result.answer);
        m_cycle.setResultNote(QStringLiteral("（応答は受信済み・保存を再試行し、再送しません）"));
        m_cycle.endCycle();
        break;
    }
}

// Chooses a record in a short transaction, posts it with none open, then stores the answer.
// Failures come back as a code and an outcome, not as exceptions, for settle() to act on.
TKstlSendDataTh::AttemptResult TKstlSendDataTh::postNext(QSqlDatabase db)
{
    AttemptResult result;
    try {
        if (!db.transaction())
            throw PurchaseRecordDbError(db.lastError().text());
        m_inTransaction = true;
        const QDateTime attemptTime = now();
        std::optional<PurchaseRecord> record;
        try {
            record = PurchaseRecordStore(m_connectionName, DbMode::MainPc)
                         .nextToSend(attemptTime.addMSecs(-m_options.retryAfterMs), [&](qint64 masterSer) {
                             const auto until = m_failedUntil.constFind(masterSer);
                             // With retryAfterMs at 30000, a record that failed at 10:00:00 is
                             // passed over until 10:00:30 and may be chosen again from that
                             // moment.
                             return until != m_failedUntil.cend() && *until > attemptTime;
                         });
        } catch (const AppError &error) {
            // Turned into the database error type so that the handler below reports DatabaseError
            // and not CommunicationError.
            throw PurchaseRecordDbError(error.message());
        }
        if (!record) {
            if (!db.commit())
                throw PurchaseRecordDbError(db.lastError().text());
            m_inTransaction = false;
            return result;
        }

        // Set as soon as the record is known: an exception from here on makes only this record
        // wait, while an earlier one carries no key and ends the cycle.
        result.key = record->header.value(QStringLiteral("MASTER_SER")).toLongLong();
        const QString sendNo = TrimCharPadding(record->header.value(QStringLiteral("SENDNO")).toString());
        m_cycle.setSendNo(sendNo);
        // The answer is matched against what goes out now (the header row's version and the text).
        PendingAnswer answer;
        answer.posted = PostedRecord::of(*record, m_cycle.Check_SenderID);
        answer.sendNo = sendNo;
        answer.testEndpoint = m_cycle.SendTestServer;
        // No transaction stays open during the exchange.
        if (!db.commit())
            throw PurchaseRecordDbError(db.lastError().text());
        m_inTransaction = false;
        // Nothing has gone out yet. The stopped flag keeps settle() from making the record wait
        // for a failure it did not have.
        if (stopRequested()) {
            result.outcome = SendAttemptOutcome::NotPosted;
            result.stopped = true;
            return result;
        }

        // No value means a stop before the post; a value without ok means the exchange failed.
        const std::optional<PostOutcome> post = PostPurchaseRecord(answer.posted.request);
        if (!post || !post->ok) {
            result.outcome = SendAttemptOutcome::NotPosted;
            result.code = SendResult::CommunicationError;
            result.stopped = !post;
            if (post && post->certificateProblem)
                result.warning = kCertificateWarning + post->error;
            return result;
        }
        // Any status the server answered with, an error status too, goes on to storeAnswer().
        answer.status = post->status;
        answer.body = post->body;
        answer.answeredAt = now();
        return storeAnswer(db, answer);
    } catch (const ESenderIDError &) {
        result.code = SendResult::SenderIdMismatch;
    } catch (const PurchaseRecordDbError &) {
        result.code = SendResult::DatabaseError;
    } catch (const std::exception &) {
        result.code = SendResult::CommunicationError;
    }
    result.outcome = SendAttemptOutcome::RefusedBeforePosting;
    return result;
}

// Posts nothing and only tries the store again with the first answer's own data. m_pending must
// not be empty, which attempt() checks.
TKstlSendDataTh::AttemptResult TKstlSendDataTh::storePending(QSqlDatabase db)
{
    const PendingAnswer answer = m_pending.constFirst();
    m_cycle.setSendNo(answer.sendNo);
    return storeAnswer(db, answer);
}

// Starts from success and lets the handlers correct it. A 201 or 470 is stored with its body; a
// 404, say, is only marked on the record, yet still comes back as PostedAndStored with code 404.
TKstlSendDataTh::AttemptResult TKstlSendDataTh::storeAnswer(QSqlDatabase db, const PendingAnswer &answer)
{
    AttemptResult result;
    result.key = answer.posted.masterSer;
    result.code = answer.status;
    result.outcome = SendAttemptOutcome::PostedAndStored;
    PurchaseRecordAnswerStore store(db);
    try {
        if (answer.status == 201 || answer.status == 470)
            store.storeReply(
                answer.posted, answer.status, answer.body, answer.testEndpoint, answer.answeredAt);
        else
            store.markStatus(answer.posted, answer.status, answer.testEndpoint, answer.answeredAt);
    } catch (const PurchaseRecordDbError &) {
        // The answer travels back in the result so that settle() can keep it. The code becomes
        // DatabaseError, so the display tells of the failed store and not of the server's status.
        result.outcome = SendAttemptOutcome::PostedAnswerNotStored;
        result.code = SendResult::DatabaseError;
        result.answer = answer;
    } catch (const std::exception &) {
        // A reply the store cannot take at all (not an answer status): the record is posted again.
        result.outcome = SendAttemptOutcome::RefusedBeforePosting;
        result.code = SendResult::CommunicationError;
    }
    return result;
}

std::optional<TKstlSendDataTh::PostOutcome> TKstlSendDataTh::PostPurchaseRecord(const QByteArray &request)
{
    FetchCertFileName();
    // Starts from the current options to keep the timeouts and protocol log set in run(); address,
    // certificate and CA file are set for each post because they can change between cycles.
    PurchaseRecordPostOptions options = m_poster->options();
    options.baseUrl = m_cycle.SendTestServer ? m_settings.testUrl : m_settings.productionUrl;
    options.certificateFile = CertFileName;
    options.caFile = m_settings.caFile;
    m_poster->setOptions(options);
    // Fetching the certificate name may have blocked on the main thread for a while, so the stop
    // is checked once more before anything is sent.
    if (stopRequested())
        return std::nullopt;
    const PurchaseRecordPostResult result = m_poster->post(request);
    PostOutcome outcome;
    outcome.ok = result.ok;
    outcome.certificateProblem = result.certificateProblem;
    outcome.status = result.status;
    outcome.body = result.body;
    outcome.error = result.error;
    return outcome;
}
