/*
 * Tests the download window TKstlDLForm without a real download: the status text it builds, its
 * look through the stages of a transfer, and the ways a user can ask for an abort. progressText()
 * is checked by itself with a table of byte counts. The other tests drive a form by hand in the
 * order showCentred(), startProgress(), then progress or abort, since the bar and the button stay
 * hidden until startProgress().
 */
#include "testsupport/TestRegistry.h"

#include "maintenance/TKstlDLForm.h"

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

class TestTKstlDLForm : public QObject {
    Q_OBJECT

private slots:
    void progressText_data()
    {
        QTest::addColumn<qint64>("received");
        QTest::addColumn<qint64>("total");
        QTest::addColumn<QString>("text");
        QTest::newRow("half") << qint64(512 * 1024) << qint64(1024 * 1024)
                              << QStringLiteral("ファイル ダウンロード中 50% 512KB/1024KB");
        QTest::newRow("start") << qint64(0) << qint64(2048)
                               << QStringLiteral("ファイル ダウンロード中 0% 0KB/2KB");
        // 2047 / 1024 and 4095 / 1024 are cut to 1 and 3, while 2047 of 4095 is 49.99 percent and
        // is rounded to 50.
        QTest::newRow("KB cut, not rounded")
            << qint64(2047) << qint64(4095) << QStringLiteral("ファイル ダウンロード中 50% 1KB/3KB");
        QTest::newRow("percent rounded")
            << qint64(2) << qint64(3) << QStringLiteral("ファイル ダウンロード中 67% 0KB/0KB");
        // 1 of 200 is exactly 0.5 percent, which goes to the even neighbour 0; rounding halves up
        // would show 1.
        QTest::newRow("half percent to even")
            << qint64(1) << qint64(200) << QStringLiteral("ファイル ダウンロード中 0% 0KB/0KB");
        QTest::newRow("done") << qint64(3000000) << qint64(3000000)
                              << QStringLiteral("ファイル ダウンロード中 100% 2929KB/2929KB");
        // A total of 0 means the length is unknown, so the text drops both the percentage and the
        // total.
        QTest::newRow("no length") << qint64(512 * 1024) << qint64(0)
                                   << QStringLiteral("ファイル ダウンロード中 512KB");
        // The leading qint64 makes the whole product 64 bit. 3 GB does not fit a signed 32 bit
        // integer, so this row catches narrowing on the way to 3145728KB.
        QTest::newRow("larger than 2 GB")
            << qint64(3) * 1024 * 1024 * 1024 << qint64(4) * 1024 * 1024 * 1024
            << QStringLiteral("ファイル ダウンロード中 75% 3145728KB/4194304KB");
    }
    void progressText()
    {
        QFETCH(qint64, received);
        QFETCH(qint64, total);
        QFETCH(QString, text);
        QCOMPARE(TKstlDLForm::progressText(received, total), text);
    }

    void layout()
    {
        QWidget owner;
        owner.resize(900, 600);
        owner.show();
        TKstlDLForm form(&owner);
        QCOMPARE(form.objectName(), QStringLiteral("TKstlDLForm"));
        QCOMPARE(form.windowTitle(), QStringLiteral("Kestrel ダウンロード"));
        QCOMPARE(form.size(), QSize(441, 103));
        QVERIFY(form.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
        QVERIFY(!form.windowFlags().testFlag(Qt::WindowCloseButtonHint));
        form.showCentred();
        QVERIFY(form.ProgressBar1()->isHidden());
        QVERIFY(form.AbortBitBtn()->isHidden());
        QCOMPARE(form.AbortBitBtn()->text(), QStringLiteral("ダウンロード中止(ESC)"));
        QVERIFY(form.AbortBitBtn()->isDefault());
        // As a child of the bar the label is shown and hidden along with it, and its geometry is
        // in the bar's coordinates. That is why it can be compared with the bar's rect() further
        // down.
        QCOMPARE(form.StatusLabel()->parentWidget(), form.ProgressBar1());

        form.startProgress();
        QVERIFY(form.ProgressBar1()->isVisible());
        QVERIFY(form.AbortBitBtn()->isVisible());
        form.setProgress(512 * 1024, 1024 * 1024);
        QCOMPARE(form.ProgressBar1()->value(), 50);
        QCOMPARE(form.StatusLabel()->text(), QStringLiteral("ファイル ダウンロード中 50% 512KB/1024KB"));
        QCOMPARE(form.StatusLabel()->geometry(), form.ProgressBar1()->rect());
        // An unknown total sets the maximum to 0, which QProgressBar draws as a busy indicator.
        // setFinished() is then called from this state, so the step to 100 is covered for
        // downloads without a length too.
        form.setProgress(100, 0);
        QCOMPARE(form.ProgressBar1()->maximum(), 0); // busy
        form.setFinished();
        QCOMPARE(form.ProgressBar1()->value(), 100);
        QCOMPARE(form.StatusLabel()->text(), QStringLiteral("ダウンロード完了"));
        form.clearStatus();
        QVERIFY(form.StatusLabel()->text().isEmpty());
    }

    // The button, Esc and closing the window must each emit abortRequested, and neither Esc nor
    // closing may hide the window.
    void abortByButtonEscAndClose()
    {
        TKstlDLForm form;
        form.showCentred();
        form.startProgress();
        QSignalSpy abort(&form, &TKstlDLForm::abortRequested);
        form.AbortBitBtn()->click();
        QCOMPARE(abort.size(), 1);
        QTest::keyClick(&form, Qt::Key_Escape);
        // Esc may emit the signal more than once, so the count is read afresh before close(),
        // which must add exactly one.
        QVERIFY(abort.size() >= 2);
        QVERIFY(form.isVisible()); // Esc aborts; the window stays until the check ends
        const qsizetype before = abort.size();
        form.close();
        QCOMPARE(abort.size(), before + 1);
        QVERIFY(form.isVisible());
    }
};

KESTREL_TEST(TestTKstlDLForm)
#include "TestTKstlDLForm.moc"
