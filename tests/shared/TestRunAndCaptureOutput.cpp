/*
 * Runs real command-line tools through RunAndCaptureOutput and checks the RunResult it returns:
 * the decoded output, the exit code and the started and timedOut flags. Two data-driven slots
 * cover ordinary scripts and output sizes, and the others pin down single promises, from the time
 * limit to the child's environment. The slots share no state, so their order does not matter. They
 * expect Unix tools such as sh, head, env and sleep.
 */
#include "testsupport/TestRegistry.h"

#include "shared/RunAndCaptureOutput.h"

#include <QElapsedTimer>
#include <QTest>
#include <QTimer>

class TestRunAndCaptureOutput : public QObject {
    Q_OBJECT

private slots:
    void cases_data()
    {
        QTest::addColumn<QString>("script");
        QTest::addColumn<QByteArray>("input");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<int>("exitCode");
        QTest::newRow("silent tool") << QStringLiteral("true") << QByteArray() << QString() << 0;
        QTest::newRow("stdout and stderr")
            << QStringLiteral("echo out; echo err >&2") << QByteArray() << QStringLiteral("out\nerr\n") << 0;
        QTest::newRow("input echoed")
            << QStringLiteral("cat") << QByteArray("pass phrase\n") << QStringLiteral("pass phrase\n") << 0;
        QTest::newRow("japanese") << QStringLiteral("printf '証明書'") << QByteArray()
                                  << QStringLiteral("証明書") << 0;
        QTest::newRow("exit code") << QStringLiteral("echo failed; exit 3") << QByteArray()
                                   << QStringLiteral("failed\n") << 3;
    }
    void cases()
    {
        QFETCH(QString, script);
        QFETCH(QByteArray, input);
        QFETCH(QString, expected);
        QFETCH(int, exitCode);
        RunOptions options;
        // Rows without input leave options.input untouched, so they run with its default and not
        // with an assigned empty array.
        if (!input.isEmpty())
            options.input = input;
        const RunResult result
            = RunAndCaptureOutput(QStringLiteral("/bin/sh"), { QStringLiteral("-c"), script }, options);
        QVERIFY(result.started);
        QVERIFY(!result.timedOut);
        QCOMPARE(result.output, expected);
        QCOMPARE(result.exitCode, exitCode);
    }

    void largeOutput_data()
    {
        QTest::addColumn<int>("bytes");
        QTest::newRow("3000, one block and a part") << 3000;
        QTest::newRow("exact multiple of 2400") << 4800;
        QTest::newRow("two megabytes") << 2 * 1024 * 1024;
    }
    void largeOutput()
    {
        QFETCH(int, bytes);
        // Each zero byte has to come back as one character, so the text length equals the byte
        // count; 3000 is 2400 + 600 and 4800 is 2 × 2400.
        const RunResult result = RunAndCaptureOutput(QStringLiteral("head"),
            { QStringLiteral("-c"), QString::number(bytes), QStringLiteral("/dev/zero") });
        QCOMPARE(result.exitCode, 0);
        QCOMPARE(result.output.size(), bytes);
    }

    void argumentsAreNotAShell()
    {
        // The string is one argument: echo repeats it with the semicolon and $(id) intact, where a
        // shell would have acted on them.
        const RunResult result = RunAndCaptureOutput(
            QStringLiteral("echo"), { QStringLiteral("a; touch /tmp/kestrel-pwned $(id)") });
        QCOMPARE(result.output, QStringLiteral("a; touch /tmp/kestrel-pwned $(id)\n"));
    }

    void timeoutEndsTheTool()
    {
        QElapsedTimer timer;
        timer.start();
        RunOptions options;
        options.timeoutMs = 300;
        const RunResult result = RunAndCaptureOutput(QStringLiteral("/bin/sh"),
            { QStringLiteral("-c"), QStringLiteral("echo begun; sleep 30") }, options);
        QVERIFY(result.timedOut);
        // The limit is 300 ms and the script sleeps for 30 s, so 10 s leaves room for a slow
        // machine and still proves the call did not wait.
        QVERIFY(timer.elapsed() < 10000);
        QCOMPARE(result.output, QStringLiteral("begun\n"));
    }

    void missingProgram()
    {
        const RunResult result = RunAndCaptureOutput(QStringLiteral("/nonexistent/tool"), {});
        QVERIFY(!result.started);
        QCOMPARE(result.output, QString());
    }

    void ownEnvironment()
    {
        RunOptions options;
        options.environment.insert(QStringLiteral("ISC_USER"), QStringLiteral("SYSDBA"));
        // env prints the variables it was given, so the exact match shows that nothing is
        // inherited beside the inserted one.
        const RunResult result = RunAndCaptureOutput(QStringLiteral("/usr/bin/env"), {}, options);
        QCOMPARE(result.output, QStringLiteral("ISC_USER=SYSDBA\n"));
    }

    void eventsRunWhileWaiting()
    {
        bool timerFired = false;
        // The timer needs this thread's event loop, so it can fire during the 500 ms sleep only if
        // the call keeps processing events.
        QTimer::singleShot(50, this, [&] { timerFired = true; });
        RunAndCaptureOutput(QStringLiteral("sleep"), { QStringLiteral("0.5") });
        QVERIFY(timerFired);
    }
};

KESTREL_TEST(TestRunAndCaptureOutput)
#include "TestRunAndCaptureOutput.moc"
