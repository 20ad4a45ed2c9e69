/*
 * Takes SendCycle through single attempts and SendStatusPanel through single ticks, with neither a
 * server nor a running clock. Each attempt follows one order: beginCycle, beginAttempt, setSendNo,
 * replyStored where a reply is kept, Sync_Code, then finishAttempt, which returns the texts to
 * show and sets the interval. attemptAllowed then tells whether the cycle goes on. The pause tests
 * feed settings in through refreshSettings, and the panel tests read the log lines, the countdown
 * label and the progress bar back from the widgets.
 */
#include "testsupport/TestRegistry.h"

#include "transmission/SendCycle.h"
#include "transmission/SendStatusPanel.h"

#include <QLabel>
#include <QProgressBar>
#include <QTest>

// The sender's decisions after each attempt and at each cycle's start, and the send log's lines.
class TestSendCycle : public QObject {
    Q_OBJECT

private:
    // Month, day, hour, minute and second all have one digit, so the expected "2025/03/04
    // 05:06:07" also proves the zero padding.
    const QDateTime m_now { QDate(2025, 3, 4), QTime(5, 6, 7) };

private slots:
    void afterAttempt_data()
    {
        QTest::addColumn<int>("code");
        QTest::addColumn<int>("storedBefore"); // replies stored earlier in the cycle
        QTest::addColumn<QString>("label");
        QTest::addColumn<bool>("shown");
        QTest::addColumn<int>("interval");
        // True when the cycle must stop after this attempt, that is, when attemptAllowed(1)
        // refuses a second one.
        QTest::addColumn<bool>("ends");
        QTest::addColumn<bool>("warn404");
        const QString failure = QStringLiteral("国税庁サーバー障害発生　送信間隔をあけます（5分）");
        const QString refused = QStringLiteral("リクエストエラー発生　送信間隔をあけます（5分）");
        const QString normal = QStringLiteral("国税庁サーバー　送信間隔（15秒）");
        const QString tenStored = QStringLiteral("国税庁サーバー負荷低減　送信間隔をあけます（3分）");
        QTest::newRow("201") << 201 << 0 << normal << false << 15000 << false << false;
        QTest::newRow("470") << 470 << 3 << normal << false << 15000 << false << false;
        // Nine replies stored before plus the one for this 201 make ten: the cycle ends and the
        // interval grows to 180000 ms, the 3 minutes named in the label.
        QTest::newRow("tenth reply stored") << 201 << 9 << tenStored << true << 180000 << true << false;
        QTest::newRow("501") << 501 << 0 << failure << true << 300000 << true << false;
        QTest::newRow("503") << 503 << 4 << failure << true << 300000 << true << false;
        QTest::newRow("504") << 504 << 0 << failure << true << 300000 << true << false;
        QTest::newRow("403") << 403 << 0 << refused << true << 300000 << true << false;
        QTest::newRow("405") << 405 << 0 << refused << true << 300000 << true << false;
        // 404 ends the cycle like the server failures but keeps the ordinary 15 seconds, and no
        // other row expects warn404.
        QTest::newRow("404") << 404 << 0 << QStringLiteral("送信エラー発生") << true << 15000 << true << true;
        QTest::newRow("415 goes on") << 415 << 0 << normal << false << 15000 << false << false;
        QTest::newRow("400 goes on") << 400 << 0 << normal << false << 15000 << false << false;
        QTest::newRow("500 goes on") << 500 << 0 << normal << false << 15000 << false << false;
        QTest::newRow("no status") << 0 << 0 << normal << false << 15000 << false << false;
        QTest::newRow("own error") << -1 << 0 << normal << false << 15000 << false << false;
        // -99 is what beginAttempt itself puts into Sync_Code, so this row is an attempt whose
        // code was never replaced.
        QTest::newRow("nothing waiting") << -99 << 0 << normal << false << 15000 << false << false;
    }
    void afterAttempt()
    {
        QFETCH(int, code);
        QFETCH(int, storedBefore);
        QFETCH(QString, label);
        QFETCH(bool, shown);
        QFETCH(int, interval);
        QFETCH(bool, ends);
        QFETCH(bool, warn404);
        SendCycle cycle;
        // Starting from 5 minutes, the rows that expect 15000 pass only if the cycle brings the
        // interval back down itself.
        cycle.SendTimeInterval = 300000; // a back-off in force before
        cycle.beginCycle();
        for (int i = 0; i < storedBefore; ++i)
            cycle.replyStored();
        cycle.beginAttempt();
        QCOMPARE(cycle.Sync_Code, -99);
        cycle.setSendNo(QStringLiteral("20250304000000001"));
        // Among the codes here, only 201 and 470 count as a stored reply. The count must rise
        // before finishAttempt, which bases its decision about the tenth reply on it.
        if (code == 201 || code == 470)
            cycle.replyStored();
        cycle.Sync_Code = code;
        const SendAttemptDisplay display = cycle.finishAttempt(m_now);
        QCOMPARE(display.errorLabel, label);
        QCOMPARE(display.errorLabelShown, shown);
        QCOMPARE(display.warn404, warn404);
        QCOMPARE(cycle.SendTimeInterval, interval);
        // One attempt is far below the limit of ten, so a refusal here can come only from the
        // outcome of the attempt.
        QCOMPARE(!cycle.attemptAllowed(1), ends);
        // The number comes first, then the time line with a leading space; the result text closes
        // the time line.
        QCOMPARE(display.newLogLines,
            (QStringList { QStringLiteral("送信番号:20250304000000001"),
                QStringLiteral(" 2025/03/04 05:06:07 ") + display.resultText }));
        QCOMPARE(display.httpLogLine, display.resultText + QStringLiteral("send_num:20250304000000001"));
        // The number is gone once the attempt is finished, so a following attempt without a record
        // cannot log it again.
        QVERIFY(cycle.Last_SendNo.isEmpty());
    }

    // No setSendNo and no code: finishAttempt still gives the result text "---", but nothing for
    // either log.
    void withoutRecordNoLine()
    {
        SendCycle cycle;
        cycle.beginCycle();
        cycle.beginAttempt();
        const SendAttemptDisplay display = cycle.finishAttempt(m_now);
        QVERIFY(display.newLogLines.isEmpty());
        QVERIFY(display.httpLogLine.isEmpty());
        QCOMPARE(display.resultText, QStringLiteral("---"));
    }

    // 9 passes and 10 does not, so a loop that counts its attempts from 0 gets ten of them.
    void tenAttemptsAtMost()
    {
        SendCycle cycle;
        cycle.beginCycle();
        QVERIFY(cycle.attemptAllowed(9));
        QVERIFY(!cycle.attemptAllowed(10));
    }

    void pause_data()
    {
        QTest::addColumn<bool>("shown");
        QTest::addColumn<bool>("box");
        QTest::addColumn<bool>("quit");
        QTest::addColumn<bool>("mainPc");
        QTest::addColumn<bool>("online");
        QTest::addColumn<bool>("paused");
        QTest::addColumn<QString>("reason");
        QTest::newRow("sending") << false << false << false << true << true << false << QString();
        // All three causes hold at once and the settings window gives the reason. With the next
        // row, where the box wins over the quit question, this fixes the order: settings, box,
        // quit.
        QTest::newRow("settings shown") << true << true << true << true << true << true
                                        << QStringLiteral("送信停止（設定ウィンドウ表示中）");
        QTest::newRow("pause box") << false << true << true << true << true << true
                                   << QStringLiteral("送信停止設定");
        // Also offline and not the main PC, yet the quit question's reason is still given.
        QTest::newRow("quit question") << false << false << true << false << false << true
                                       << QStringLiteral("送信停止（終了問い合わせ中）");
        // Another PC, or being offline, pauses without a reason text, and pauseLines then returns
        // an empty list.
        QTest::newRow("other PC") << false << false << false << false << true << true << QString();
        QTest::newRow("offline") << false << false << false << true << false << true << QString();
    }
    void pause()
    {
        QFETCH(bool, shown);
        QFETCH(bool, box);
        QFETCH(bool, quit);
        QFETCH(bool, mainPc);
        QFETCH(bool, online);
        QFETCH(bool, paused);
        QFETCH(QString, reason);
        SendCycle cycle;
        QVERIFY(cycle.SendPause); // until the first cycle has read the settings
        // The values are matched by position: the last two, true and "1", come back below as
        // SendTestServer and Check_SenderID.
        cycle.refreshSettings({ shown, box, quit, mainPc, online, true, QStringLiteral("1") });
        QCOMPARE(cycle.SendPause, paused);
        QCOMPARE(cycle.SendPauseInfo_Str, reason);
        const QStringList expected = reason.isEmpty()
            ? QStringList()
            : QStringList { reason, QStringLiteral(" 2025/03/04 05:06:07") };
        QCOMPARE(cycle.pauseLines(m_now), expected);
        QVERIFY(cycle.SendTestServer);
        QCOMPARE(cycle.Check_SenderID, QStringLiteral("1"));
    }

    // 30 calls of two lines make 60, of which 50 stay. The newest pair stands on top with its own
    // order kept, so pair n starts at index 2 * (30 - n): pair 6 fills 48 and 49, and pair 5 is
    // dropped.
    void sendLogKeepsTheNewestFifty()
    {
        SendStatusPanel panel;
        for (int i = 1; i <= 30; ++i)
            panel.addLogLines({ QStringLiteral("送信番号:%1").arg(i), QStringLiteral(" time %1").arg(i) });
        const QStringList lines = panel.logLines();
        QCOMPARE(lines.size(), 50);
        QCOMPARE(lines.at(0), QStringLiteral("送信番号:30"));
        QCOMPARE(lines.at(1), QStringLiteral(" time 30"));
        QCOMPARE(lines.at(49), QStringLiteral(" time 6"));
    }

    void countdown_data()
    {
        QTest::addColumn<bool>("mainPc");
        QTest::addColumn<QString>("text");
        QTest::newRow("main PC") << true << QStringLiteral("次の送信まで 04:59");
        QTest::newRow("other PC") << false << QStringLiteral("次の表示更新まで 04:59");
    }
    void countdown()
    {
        QFETCH(bool, mainPc);
        QFETCH(QString, text);
        SendStatusPanel panel;
        panel.setMainPcCheck([mainPc] { return mainPc; });
        panel.StartCountdown(300000);
        // The ticks are called directly, so the test need not wait. Two of them take 1000 ms off
        // 300000, which leaves 299000 ms, or 04:59.
        panel.SendCounterTimerTimer();
        panel.SendCounterTimerTimer();
        QCOMPARE(panel.SendTimeLabel()->text(), text);
        QCOMPARE(panel.SendCounterProgressBar()->maximum(), 300000);
        QCOMPARE(panel.SendCounterProgressBar()->value(), 1000);
        // Restarts the same panel with less than two ticks' worth of time: 1000 ms would overrun
        // 700, so the rest stops at 0 and the bar at its maximum.
        panel.StartCountdown(700);
        panel.SendCounterTimerTimer();
        panel.SendCounterTimerTimer();
        QCOMPARE(panel.NextSendTime(), 0); // never below 0
        QCOMPARE(panel.SendCounterProgressBar()->value(), 700);
    }
};

// The moc include after this line is needed because the Q_OBJECT class is declared in a .cpp file;
// without it the class has no meta-object code to link.
KESTREL_TEST(TestSendCycle)
#include "TestSendCycle.moc"
