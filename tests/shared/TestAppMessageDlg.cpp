/*
 * Tests the message dialog in two ways. While a ScriptedMessageAnswers object lives, calls are
 * recorded and answered without a window, which covers captions, default buttons and the order of
 * answers. Without one the real QMessageBox opens and blocks its caller, so a timer armed
 * beforehand inspects it and presses a button from inside the dialog's event loop. The caption
 * prefix and the registered main window are shared by the whole process, so tests that change them
 * set them back.
 */
#include "testsupport/TestRegistry.h"

#include "shared/AppMessageDlg.h"
#include "shared/ScriptedMessageAnswers.h"

#include <QApplication>
#include <QDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <QWindow>
#include <functional>

// QTest needs these types registered before they can serve as data columns and be fetched again.
Q_DECLARE_METATYPE(MsgKind)
Q_DECLARE_METATYPE(MsgButton)
Q_DECLARE_METATYPE(MsgButtons)

namespace {

// Runs `inspect` on the real dialog once it is up, then presses the button with the given text
// (or closes the dialog when the text is empty).
void whenDialogShows(std::function<void(QMessageBox *)> inspect, const QString &press)
{
    // Must be armed before the call that opens the dialog, as that call returns only when the
    // dialog has been closed.
    auto *timer = new QTimer(qApp);
    timer->setInterval(20);
    QObject::connect(timer, &QTimer::timeout, qApp, [timer, inspect, press] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        // Another modal window, such as a plain QDialog already open, fails the cast and is passed
        // over; the next tick looks again 20 ms later.
        if (!box || !box->isVisible())
            return;
        // Stopped before inspecting so that the dialog is handled once, and deleted later because
        // this code runs inside the timer's own signal.
        timer->stop();
        timer->deleteLater();
        inspect(box);
        if (press.isEmpty()) {
            box->close();
            return;
        }
        const auto buttons = box->findChildren<QPushButton *>();
        for (QPushButton *b : buttons)
            if (b->text() == press) {
                b->click();
                return;
            }
        // No button carries the text: the dialog is closed all the same, so the test fails on its
        // result instead of hanging.
        box->close();
    });
    timer->start();
}

} // namespace

class TestAppMessageDlg : public QObject {
    Q_OBJECT

private slots:
    // Set before the first test, since the expected captions carry this name.
    void initTestCase() { QCoreApplication::setApplicationName(QStringLiteral("Kestrel")); }

    void captions_data()
    {
        QTest::addColumn<MsgKind>("kind");
        QTest::addColumn<QString>("caption");
        QTest::newRow("warning") << MsgKind::Warning << QStringLiteral("Kestrel - 警告");
        QTest::newRow("error") << MsgKind::Error << QStringLiteral("Kestrel - エラー");
        QTest::newRow("information") << MsgKind::Information << QStringLiteral("Kestrel - 情報");
        QTest::newRow("confirmation") << MsgKind::Confirmation << QStringLiteral("Kestrel - 確認");
        QTest::newRow("custom: application title") << MsgKind::Custom << QStringLiteral("Kestrel - Kestrel");
    }
    void captions()
    {
        QFETCH(MsgKind, kind);
        QFETCH(QString, caption);
        // From here until it goes out of scope, messages are recorded in this object and no window
        // opens.
        ScriptedMessageAnswers answers;
        AppMessageDlg(QStringLiteral("本文"), kind, MsgButton::OK);
        QCOMPARE(answers.shown().size(), 1);
        QCOMPARE(answers.shown().at(0).caption, caption);
        QCOMPARE(answers.shown().at(0).text, QStringLiteral("本文"));
    }

    void captionPrefixOfAnotherProgram()
    {
        const QString before = MessageCaptionPrefix();
        SetMessageCaptionPrefix(QStringLiteral("Pantrix for Kestrel - "));
        ScriptedMessageAnswers answers;
        AppMessageDlg(QStringLiteral("本文"), MsgKind::Warning, MsgButton::OK);
        // Put back before the comparison, because a failing QCOMPARE returns and would leave the
        // prefix to later tests.
        SetMessageCaptionPrefix(before);
        QCOMPARE(answers.shown().at(0).caption, QStringLiteral("Pantrix for Kestrel - 警告"));
    }

    void defaultButton_data()
    {
        QTest::addColumn<MsgButtons>("buttons");
        QTest::addColumn<MsgButton>("expected");
        // Wrapped in MsgButtons because a single button is a plain MsgButton, which would not fit
        // the column's type.
        QTest::newRow("OK alone") << MsgButtons(MsgButton::OK) << MsgButton::OK;
        // The rows fix a precedence of OK, then Yes, then Retry, whatever order the buttons are
        // named in. Yes, No and OK give OK; Yes and Retry give Yes; No and Cancel hold none of the
        // three and give None.
        QTest::newRow("OK before Yes") << (MsgButton::Yes | MsgButton::No | MsgButton::OK) << MsgButton::OK;
        QTest::newRow("OK and Cancel") << (MsgButton::OK | MsgButton::Cancel) << MsgButton::OK;
        QTest::newRow("Yes No") << (MsgButton::Yes | MsgButton::No) << MsgButton::Yes;
        QTest::newRow("Yes before Retry") << (MsgButton::Yes | MsgButton::Retry) << MsgButton::Yes;
        QTest::newRow("Abort Retry Ignore")
            << (MsgButton::Abort | MsgButton::Retry | MsgButton::Ignore) << MsgButton::Retry;
        QTest::newRow("none of them") << (MsgButton::No | MsgButton::Cancel) << MsgButton::None;
    }
    void defaultButton()
    {
        QFETCH(MsgButtons, buttons);
        QFETCH(MsgButton, expected);
        // Checked twice: on the function alone, and as the default the dialog really received.
        QCOMPARE(DefaultMessageButton(buttons), expected);
        ScriptedMessageAnswers answers;
        AppMessageDlg(QStringLiteral("x"), MsgKind::Confirmation, buttons);
        QCOMPARE(answers.shown().at(0).defaultButton, expected);
    }

    void givenDefaultButtonHolds()
    {
        ScriptedMessageAnswers answers;
        const MsgButton result = AppMessageDlgDef(QStringLiteral("終了しますか？"), MsgKind::Confirmation,
            MsgButton::Yes | MsgButton::No, MsgButton::No);
        // Yes and No alone would default to Yes, so No here can only come from the argument.
        QCOMPARE(answers.shown().at(0).defaultButton, MsgButton::No);
        QCOMPARE(result, MsgButton::No); // unscripted: the default is "pressed"
    }

    void scriptedAnswersInOrder()
    {
        ScriptedMessageAnswers answers;
        // Answers are used first in, first out. No comes first because it differs from the default
        // Yes, so an ignored script would be noticed.
        answers.setNextAnswer(MsgButton::No);
        answers.setNextAnswer(MsgButton::Yes);
        QCOMPARE(AppMessageDlg(QStringLiteral("一"), MsgKind::Confirmation, MsgButton::Yes | MsgButton::No),
            MsgButton::No);
        QCOMPARE(AppMessageDlg(QStringLiteral("二"), MsgKind::Confirmation, MsgButton::Yes | MsgButton::No),
            MsgButton::Yes);
        // Both answers were used up, one for each message.
        QCOMPARE(answers.pendingAnswers(), 0);
        QCOMPARE(answers.texts(), (QStringList { QStringLiteral("一"), QStringLiteral("二") }));
    }

    void nestedScriptsRestore()
    {
        // The inner object takes over while it lives, and its destruction makes the outer one
        // current again. The outer list therefore holds only the message sent after the inner
        // block.
        ScriptedMessageAnswers outer;
        {
            ScriptedMessageAnswers inner;
            AppMessageDlg(QStringLiteral("inner"), MsgKind::Information, MsgButton::OK);
            QCOMPARE(inner.texts(), QStringList { QStringLiteral("inner") });
        }
        AppMessageDlg(QStringLiteral("outer"), MsgKind::Information, MsgButton::OK);
        QCOMPARE(outer.texts(), QStringList { QStringLiteral("outer") });
    }

    void realDialog()
    {
        QWidget mainWindow;
        mainWindow.setGeometry(200, 150, 900, 700);
        mainWindow.show();
        // A pointer to a local widget is registered here, so it must be withdrawn before this
        // function ends.
        SetMessageDialogMainWindow(&mainWindow);

        // Filled in while the dialog is up and compared after it has closed. A failing check
        // inside the lambda would leave only the lambda, not the test.
        QString title, text, defaultText;
        int pointSize = 0;
        bool centred = false;
        bool dialogFrame = false;
        bool tiedToOwner = false;
        whenDialogShows(
            [&](QMessageBox *box) {
                // A dialog to the window manager, modal and tied to the window it opens over.
                const Qt::WindowFlags flags = box->windowFlags();
                dialogFrame = box->windowType() == Qt::Dialog && (flags & Qt::WindowTitleHint)
                    && (flags & Qt::WindowCloseButtonHint)
                    && !(flags & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint))
                    && box->isModal();
                // The native window may be missing, so it is tested before its transient parent is
                // read.
                tiedToOwner = box->windowHandle()
                    && box->windowHandle()->transientParent() == mainWindow.windowHandle();
                title = box->windowTitle();
                text = box->text();
                pointSize = box->font().pointSize();
                defaultText = box->defaultButton() ? box->defaultButton()->text() : QString();
                // The distance is |dx| + |dy| between the two frame centres. Offsets of 15 and 20
                // make 35 and pass; 25 and 20 make 45 and fail. The margin leaves room for
                // rounding and window frames.
                const QPoint offset = box->frameGeometry().center() - mainWindow.frameGeometry().center();
                centred = offset.manhattanLength() < 40;
            },
            MessageButtonText(MsgButton::No));
        // The text goes in with "\r\n" and is expected in the dialog with "\n" alone.
        const MsgButton result
            = AppMessageDlgDef(QStringLiteral("未送信のデータがあります。\r\n終了しますか？"),
                MsgKind::Warning, MsgButton::Yes | MsgButton::No, MsgButton::No);
        // Withdrawn before the comparisons, as one that fails would return with the pointer still
        // registered.
        SetMessageDialogMainWindow(nullptr);
        QCOMPARE(result, MsgButton::No);
        QCOMPARE(title, QStringLiteral("Kestrel - 警告"));
        QCOMPARE(text, QStringLiteral("未送信のデータがあります。\n終了しますか？"));
        QCOMPARE(pointSize, 12);
        QCOMPARE(defaultText, MessageButtonText(MsgButton::No));
        QVERIFY(centred);
        QVERIFY(dialogFrame);
        QVERIFY(tiedToOwner);
    }

    void messageBelongsToTheActiveModalWindow()
    {
        QWidget mainWindow;
        SetMessageDialogMainWindow(&mainWindow);
        // Registered but not on screen yet (start-up): the screen's centre, never a hidden window.
        QCOMPARE(MessageDialogOwner(), nullptr);
        mainWindow.setGeometry(100, 100, 900, 600);
        mainWindow.show();
        QCOMPARE(MessageDialogOwner(), &mainWindow);

        QDialog settings;
        settings.setModal(true);
        settings.setGeometry(500, 200, 400, 300);
        settings.show();
        // Showing a window takes effect through events, so the test waits until Qt reports it as
        // the active modal one.
        QTRY_COMPARE(QApplication::activeModalWidget(), &settings);
        QCOMPARE(MessageDialogOwner(), &settings);
        QWidget *parent = nullptr;
        // The settings dialog is already the active modal widget at this point; the helper ignores
        // it and waits for the message box.
        whenDialogShows([&](QMessageBox *box) { parent = box->parentWidget(); }, QStringLiteral("OK"));
        AppMessageDlg(
            QStringLiteral("この設定は送信停止の解除忘れ防止のため"), MsgKind::Warning, MsgButton::OK);
        QCOMPARE(parent, &settings);

        // The modal dialog goes first, as it would otherwise still be the owner and the minimised
        // main window would not be put to the test.
        settings.hide();
        mainWindow.showMinimized();
        QTRY_VERIFY(mainWindow.isMinimized());
        // Asks only that a minimised window is not chosen; which owner is used instead is left
        // open.
        QVERIFY(MessageDialogOwner() != &mainWindow);
        SetMessageDialogMainWindow(nullptr);
    }

    void realDialogClosedGivesEscapeButton_data()
    {
        QTest::addColumn<MsgButtons>("buttons");
        QTest::addColumn<MsgButton>("expected");
        // Closing counts as Cancel where there is one, as No for Yes and No, and as OK when that
        // is the only button.
        QTest::newRow("Yes No Cancel")
            << (MsgButton::Yes | MsgButton::No | MsgButton::Cancel) << MsgButton::Cancel;
        QTest::newRow("Yes No") << (MsgButton::Yes | MsgButton::No) << MsgButton::No;
        QTest::newRow("OK") << MsgButtons(MsgButton::OK) << MsgButton::OK;
    }
    void realDialogClosedGivesEscapeButton()
    {
        QFETCH(MsgButtons, buttons);
        QFETCH(MsgButton, expected);
        // An empty text makes the helper close the window without pressing any button.
        whenDialogShows([](QMessageBox *) {}, QString());
        QCOMPARE(AppMessageDlg(QStringLiteral("閉じる"), MsgKind::Confirmation, buttons), expected);
    }

    void realDialogShowsTextAsPlainText()
    {
        QString shown;
        // Starts at a value other than the expected one, so PlainText can only have been read from
        // the dialog.
        Qt::TextFormat format = Qt::AutoText;
        whenDialogShows(
            [&](QMessageBox *box) {
                shown = box->text();
                format = box->textFormat();
            },
            QStringLiteral("OK"));
        // The tags must come back unchanged in text(), and with the plain text format they appear
        // as characters instead of making the word bold.
        AppMessageDlg(QStringLiteral("<b>サーバー</b>"), MsgKind::Error, MsgButton::OK);
        QCOMPARE(format, Qt::PlainText);
        QCOMPARE(shown, QStringLiteral("<b>サーバー</b>"));
    }
};

KESTREL_TEST(TestAppMessageDlg)
#include "TestAppMessageDlg.moc"
