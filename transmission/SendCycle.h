#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>

// What the sender reads at the start of each cycle (on the main thread).
struct SendCycleSettings {
    bool settingsWindowShown = false;
    bool sendPauseChecked = false; // SendPauseCheckBox
    bool thSendPause = false; // the main window asks whether to quit
    bool mainPc = false; // Resist_LocalRadioButton
    bool online = false; // the internet test
    bool testServer = false; // TestServerCheckBox
    QString senderId; // senderIdLEdit
};

// The waits between cycles, in milliseconds.
struct SendIntervals {
    int normal = 15000; // also the first wait after creation
    int loadReduction = 180000; // after ten stored replies in one cycle
    int failure = 300000; // after a service failure or a refused request
};

// How one attempt ended, beside its result code.
enum class SendAttemptOutcome {
    NoRecord, // nothing was waiting
    RefusedBeforePosting, // another sender id, or the record could not be read or built
    NotPosted, // no answer: the connection, TLS or the post failed, or the end was asked first
    PostedAndStored, // answered, and the answer (or the status) is stored
    PostedAnswerNotStored, // answered, but the database did not take it: kept, stored before any post
};

// How the main window shows the end of one attempt.
struct SendAttemptDisplay {
    QString resultText;
    QString errorLabel; // ErrorLabel's text
    bool errorLabelShown = false;
    bool warn404 = false; // the modal warning before the label
    QStringList newLogLines; // to put on top of the send log, top first; empty without a record
    QString httpLogLine; // the result line of "http.log"; empty without a record
};

// The sender's decisions, apart from its thread, database and network: when a cycle pauses and
// why, how many attempts it makes, and the interval and notices after each attempt.
class SendCycle {
public:
    using Intervals = SendIntervals;
    static constexpr int kMaxAttempts = 10;
    static constexpr int kMaxReplies = 10;
    static constexpr int kLogLines = 50;

    explicit SendCycle(Intervals intervals = Intervals());

    // The pause, its reason and the cycle's endpoint and sender id.
    void refreshSettings(const SendCycleSettings &settings);
    // The two lines a paused cycle adds to the send log (reason on top), none without a reason.
    QStringList pauseLines(const QDateTime &now) const;

    void beginCycle();
    // Another attempt may start in this cycle.
    bool attemptAllowed(int attemptsMade) const;
    // A new attempt: no result yet.
    void beginAttempt(const QString &sendNo = QString());
    void setSendNo(const QString &sendNo) { Last_SendNo = sendNo; }
    // Shown after the result text of this attempt (why it ended as it did); cleared by beginAttempt.
    void setResultNote(const QString &note) { m_resultNote = note; }
    // A 201 or 470 reply was stored.
    void replyStored() { ++SendCount; }
    // Takes the attempt's result code and decides the next interval and what is shown; a service
    // failure, a refused request or ten stored replies end the cycle.
    SendAttemptDisplay finishAttempt(const QDateTime &now);
    // Ends the cycle after this attempt whatever its result.
    void endCycle() { m_cycleEnded = true; }
    bool cycleEnded() const { return m_cycleEnded; }

    const Intervals &intervals() const { return m_intervals; }

    // " yyyy/MM/dd HH:mm:ss", the time line of the send log.
    static QString timeLine(const QDateTime &now);

    int SendTimeInterval;
    bool SendPause = true;
    bool SendTestServer = false;
    QString Check_SenderID;
    QString SendPauseInfo_Str;
    int SendCount = 0;
    int Sync_Code = -99;
    QString Last_SendNo;

private:
    Intervals m_intervals;
    bool m_cycleEnded = false;
    QString m_resultNote;
};
