/*
 * Decides whether sending pauses, when a cycle ends and how long to wait afterwards, without
 * touching network, database or clock. A cycle starts with beginCycle; each attempt then goes
 * through attemptAllowed, beginAttempt and finishAttempt, with Sync_Code set and replyStored
 * called in between. SendCount ties these together: it counts stored replies, and finishAttempt
 * also raises it to the limit to end a cycle early.
 */
#include "transmission/SendCycle.h"

#include "transmission/SendResult.h"

SendCycle::SendCycle(Intervals intervals)
    : SendTimeInterval(intervals.normal)
    , m_intervals(intervals)
{
}

void SendCycle::refreshSettings(const SendCycleSettings &settings)
{
    SendPause = settings.settingsWindowShown || settings.sendPauseChecked || settings.thSendPause
        || !settings.mainPc || !settings.online;
    // The first reason that applies wins. A pause because this is not the main PC, or because it
    // is offline, has no text, so pauseLines then returns nothing.
    if (settings.settingsWindowShown)
        SendPauseInfo_Str = QStringLiteral("送信停止（設定ウィンドウ表示中）");
    else if (settings.sendPauseChecked)
        SendPauseInfo_Str = QStringLiteral("送信停止設定");
    else if (settings.thSendPause)
        SendPauseInfo_Str = QStringLiteral("送信停止（終了問い合わせ中）");
    else
        SendPauseInfo_Str.clear();
    SendTestServer = settings.testServer;
    Check_SenderID = settings.senderId;
}

QStringList SendCycle::pauseLines(const QDateTime &now) const
{
    if (SendPauseInfo_Str.isEmpty())
        return {};
    return { SendPauseInfo_Str, timeLine(now) };
}

// SendTimeInterval is left alone, so the wait chosen by the last attempt stays in force.
void SendCycle::beginCycle()
{
    SendCount = 0;
    m_cycleEnded = false;
}

bool SendCycle::attemptAllowed(int attemptsMade) const
{
    return !m_cycleEnded && attemptsMade < kMaxAttempts && SendCount < kMaxReplies;
}

void SendCycle::beginAttempt(const QString &sendNo)
{
    // An attempt that never receives a code is shown as "---".
    Sync_Code = SendResult::InProgress;
    Last_SendNo = sendNo;
    m_resultNote.clear();
}

SendAttemptDisplay SendCycle::finishAttempt(const QDateTime &now)
{
    SendAttemptDisplay display;
    display.resultText = SendResult::text(Sync_Code) + m_resultNote;
    // A failing service or a refused request: wait five minutes, and end the cycle.
    const auto backOff = [&](const QString &text) {
        display.errorLabel = text;
        display.errorLabelShown = true;
        SendTimeInterval = m_intervals.failure;
        // Reaching the limit makes the check after the switch end the cycle.
        SendCount = kMaxReplies;
    };
    switch (Sync_Code) {
    case 501:
    case 503:
    case 504:
        backOff(QStringLiteral("国税庁サーバー障害発生　送信間隔をあけます（5分）"));
        break;
    case 403:
    case 405:
        backOff(QStringLiteral("リクエストエラー発生　送信間隔をあけます（5分）"));
        break;
    case 404:
        display.warn404 = true;
        display.errorLabel = QStringLiteral("送信エラー発生");
        display.errorLabelShown = true;
        // Ends the cycle like the cases above, but keeps the normal wait.
        SendTimeInterval = m_intervals.normal;
        SendCount = kMaxReplies;
        break;
    // Takes 201 and 470, and also connection and database errors, which do not end the cycle by
    // themselves. With nine stored replies the wait is 15000 ms; the tenth makes it 180000 ms and
    // ends the cycle.
    default:
        if (SendCount < kMaxReplies) {
            display.errorLabel = QStringLiteral("国税庁サーバー　送信間隔（15秒）");
            display.errorLabelShown = false;
            SendTimeInterval = m_intervals.normal;
        } else {
            display.errorLabel = QStringLiteral("国税庁サーバー負荷低減　送信間隔をあけます（3分）");
            display.errorLabelShown = true;
            SendTimeInterval = m_intervals.loadReduction;
        }
        break;
    }
    if (SendCount >= kMaxReplies)
        m_cycleEnded = true;
    if (!Last_SendNo.isEmpty()) {
        display.newLogLines = { QStringLiteral("送信番号:") + Last_SendNo,
            timeLine(now) + QLatin1Char(' ') + display.resultText };
        display.httpLogLine = display.resultText + QStringLiteral("send_num:") + Last_SendNo;
        // Cleared so that a later call without a new number adds no log lines.
        Last_SendNo.clear();
    }
    return display;
}

QString SendCycle::timeLine(const QDateTime &now)
{
    return QLatin1Char(' ') + now.toString(QStringLiteral("yyyy/MM/dd HH:mm:ss"));
}
