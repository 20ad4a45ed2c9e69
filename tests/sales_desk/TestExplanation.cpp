/*
 * Tests the multilingual explanation page of the main window and its copy on the customer display.
 * A language comes from a button on either window, from the nationality field when the page is
 * shown, or from code, and the wiring then marks its button and loads its text on both windows. A
 * timer makes the accept buttons pulse while the page is open. Fresh settings, forms and recorded
 * messages are made for each test, whereas the sample database serves the whole class. The display
 * exists while the CustomerD setting is on, so tests switch that setting.
 */
#include "testsupport/CodeTableSamples.h"
#include "testsupport/TestRegistry.h"

#include "core/KestrelSettings.h"
#include "sales_desk/ExplanationPage.h"
#include "sales_desk/ExplanationText.h"
#include "sales_desk/ExplanationWiring.h"
#include "sales_desk/TkstlCustomerDForm.h"
#include "sales_desk/TkstlMainForm.h"
#include "sales_desk/TkstlProForm.h"
#include "shared/ColorMath.h"
#include "shared/FirebirdEnv.h"
#include "shared/ScriptedMessageAnswers.h"
#include "shared/TColorButton.h"

#include <QAction>
#include <QFile>
#include <QGuiApplication>
#include <QLineEdit>
#include <QProcess>
#include <QScreen>
#include <QSqlQuery>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBrowser>
#include <QTextCursor>
#include <QTextDocument>
#include <QTimer>

namespace {

// KESTREL_SOURCE_DIR must be a string literal, since it is joined to its neighbour at compile
// time. The tests thus read the rich text files in the source tree, not an installed copy.
const QString kSourceFolder = QStringLiteral(KESTREL_SOURCE_DIR "/data/explanation");

QStringList languageCodes()
{
    QStringList codes;
    for (const ExplanationLanguage &language : ExplanationLanguages())
        codes << language.code;
    return codes;
}

// The languages marked (tag 1) on a page.
QStringList marked(const ExplanationPage &page)
{
    QStringList codes;
    // The result follows the order of ExplanationLanguages() and holds all marked codes, so
    // comparing it with a one-item list also proves that the former choice lost its mark.
    for (const QString &code : languageCodes())
        if (page.languageButton(code)->Tag() == 1)
            codes << code;
    return codes;
}

} // namespace

class TestExplanation : public QObject {
    Q_OBJECT

    std::unique_ptr<LocalSampleDatabase> m_db;
    KestrelSettings *m_settings = nullptr;
    std::unique_ptr<TkstlMainForm> m_form;
    std::unique_ptr<TkstlProForm> m_pro;
    std::unique_ptr<ScriptedMessageAnswers> m_answers;

    ExplanationWiring &wiring() const { return m_form->explanation(); }
    ExplanationPage &page() const { return wiring().page(); }
    QTabWidget *pages() const { return m_form->findChild<QTabWidget *>(QStringLiteral("PageControl1")); }
    void setNation(const QString &code) const
    {
        m_form->findChild<QLineEdit *>(QStringLiteral("nationLEdit"))->setText(code);
    }
    TkstlCustomerDForm *switchDisplayOn()
    {
        // Setting the value creates the display before set() returns, so the instance can be
        // fetched at once. Callers get a null pointer if no display was made, and several check
        // for it.
        m_settings->set(SettingKey::CustomerD, true);
        return TkstlCustomerDForm::instance();
    }

private slots:
    void initTestCase()
    {
        PrepareEmbeddedFirebirdEnv();
        TestDatabase::Options options = CodeTableSampleOptions();
        // Two rows for the edge cases of the look-up: ZZK has a code padded with a blank, and ZZQ
        // has a code, xx, for which no language button exists.
        options.rows += QStringLiteral("INSERT INTO LANGAGE_TABLE VALUES ('ZZK', 'ko ');"
                                       "INSERT INTO LANGAGE_TABLE VALUES ('ZZQ', 'xx');");
        m_db = std::make_unique<LocalSampleDatabase>(options);
        QVERIFY2(m_db->isOpen(), qPrintable(m_db->error()));
    }
    void cleanupTestCase() { m_db.reset(); }

    void init()
    {
        SetExplanationFolder(kSourceFolder);
        // Made first because both forms receive this pointer; it has to stay valid until cleanup()
        // has destroyed them.
        m_settings = KestrelSettings::createTempInstance();
        m_answers = std::make_unique<ScriptedMessageAnswers>();
        m_form = std::make_unique<TkstlMainForm>(m_settings);
        TkstlProForm::hooks() = {};
        m_pro = std::make_unique<TkstlProForm>(m_settings);
        // Drops whatever was recorded while the forms were built, so that tests can compare
        // against an empty list.
        m_answers->clear();
    }
    void cleanup()
    {
        // Torn down in reverse order of creation, with the scripted answers outliving both forms
        // so that they can still take a message shown while a form closes.
        m_pro.reset();
        m_form.reset();
        m_answers.reset();
        SetExplanationFolder({});
    }

    void pulseColour_data()
    {
        QTest::addColumn<int>("step");
        QTest::addColumn<int>("colour");
        // These numbers hold blue in the highest of three bytes, then green, then red. The full
        // colour 1816710 is red 134, green 184, blue 27. At 0.7 that gives 93.8, 128.8 and 18.9,
        // cut to 93, 128 and 18, and 18*65536 + 128*256 + 93 = 1212509.
        QTest::newRow("first step (0.7)") << 1 << 1212509;
        QTest::newRow("full brightness (1.0)") << 8 << 1816710;
        QTest::newRow("first and last factor (0.6)") << 16 << 1076816;
        // At 0.975 red is 130.65, green 179.4 and blue 26.325. Rounding would give red 131, so
        // this row too tells cutting from rounding.
        QTest::newRow("0.975, fractions dropped") << 7 << ColorToTColor(QColor(130, 179, 26));
    }
    void pulseColour()
    {
        QFETCH(int, step);
        QFETCH(int, colour);
        QCOMPARE(ColorToTColor(PulseColor(PulseFactor(step))), colour);
    }

    void pulseReachesFullOncePerCycle()
    {
        QVERIFY(switchDisplayOn());
        int full = 0;
        QList<int> steps;
        for (int i = 0; i < kPulseSteps; ++i) {
            wiring().ButtonTimerTimer();
            steps << wiring().pulseStep();
            const QColor face = page().acceptButton()->BackColor();
            QCOMPARE(TkstlCustomerDForm::instance()->explanation().acceptButton()->BackColor(), face);
            // The hover colour has to follow, or the button would stop pulsing while the pointer
            // is over it.
            QCOMPARE(page().acceptButton()->HoverColor(), face);
            full += ColorToTColor(face) == kExplanationBackColor;
        }
        QCOMPARE(full, 1);
        // The first call moves the counter to 1, and the last of the kPulseSteps calls brings it
        // back to 0, so the cycle repeats without a gap.
        QCOMPARE(steps.first(), 1);
        QCOMPARE(steps.last(), 0);
    }

    void pageShowChoosesVisitorLanguage_data()
    {
        QTest::addColumn<QString>("nation");
        QTest::addColumn<QString>("expected");
        // The test starts from Thai, which differs from English, so keeping the old language and
        // falling back to English can be told apart.
        QTest::newRow("empty nationality keeps") << QString() << "th";
        QTest::newRow("country without a row: English") << "ZZZ"
                                                        << "en";
        QTest::newRow("padded code: Korean") << "ZZK"
                                             << "ko";
        QTest::newRow("seeded country") << "TWN"
                                        << "zh_t";
        QTest::newRow("code without a button keeps") << "ZZQ"
                                                     << "th";
    }
    void pageShowChoosesVisitorLanguage()
    {
        QFETCH(QString, nation);
        QFETCH(QString, expected);
        wiring().chooseLanguage(QStringLiteral("th"));
        setNation(nation);
        // Changing the tab is what triggers the look-up and starts the pulse timer; the move to
        // another tab below has to stop it.
        pages()->setCurrentIndex(ExplanationWiring::kPageIndex);
        QCOMPARE(marked(page()), QStringList { expected });
        QVERIFY(wiring().ButtonTimer()->isActive());
        pages()->setCurrentIndex(3);
        QVERIFY(!wiring().ButtonTimer()->isActive());
        QVERIFY(m_answers->shown().isEmpty());
    }

    void lookUpLeavesAnOpenTransaction()
    {
        QSqlDatabase db = QSqlDatabase::database(TkstlMainForm::kKstlIBDb1, false);
        QVERIFY(db.transaction());
        QSqlQuery insert(db);
        QVERIFY(insert.exec(QStringLiteral("INSERT INTO LANGAGE_TABLE VALUES ('ZZT', 'pt')")));
        // Seen inside the open transaction, which is neither committed nor ended.
        QCOMPARE(
            VisitorLanguageCode(db, QStringLiteral("ZZT")), std::optional<QString>(QStringLiteral("pt")));
        // This is the proof: had the look-up committed the transaction, ZZT would still give pt
        // after the rollback instead of nothing.
        QVERIFY(db.rollback());
        QCOMPARE(VisitorLanguageCode(db, QStringLiteral("ZZT")), std::nullopt);
    }

    void failingLookUpKeepsLanguage()
    {
        wiring().chooseLanguage(QStringLiteral("es"));
        setNation(QStringLiteral("KOR"));
        QSqlDatabase::database(TkstlMainForm::kKstlIBDb1, false).close();
        pages()->setCurrentIndex(ExplanationWiring::kPageIndex);
        const QStringList after = marked(page());
        // Opens the connection again for the tests that follow. It comes before the comparisons
        // because a failed one returns from the test at once; the marks were read beforehand.
        QVERIFY(QSqlDatabase::database(TkstlMainForm::kKstlIBDb1, true).isOpen());
        QCOMPARE(after, QStringList { QStringLiteral("es") });
        QVERIFY(m_answers->shown().isEmpty());
    }

    void eachLanguageLoadsItsFile_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("text");
        QTest::newRow("ja") << "ja"
                            << "免税販売のご案内";
        // The simplified and traditional titles differ in characters such as 购 and 購, so swapping
        // the two files would be caught.
        QTest::newRow("zh") << "zh"
                            << "免税购物说明";
        QTest::newRow("zh_t") << "zh_t"
                              << "免稅購物說明";
        QTest::newRow("ko") << "ko"
                            << "면세 판매 안내";
        QTest::newRow("th") << "th"
                            << "กรุณาแสดงหนังสือเดินทาง (หรือรหัสสองมิติของ Visit Japan Web)";
        QTest::newRow("en") << "en"
                            << "Tax-free shopping";
        QTest::newRow("es") << "es"
                            << "Compras libres de impuestos";
        QTest::newRow("pt") << "pt"
                            << "Você mesmo deve levar";
    }
    void eachLanguageLoadsItsFile()
    {
        QFETCH(QString, code);
        QFETCH(QString, text);
        page().languageButton(code)->click();
        const QString shown = page().expRichEdit()->toPlainText();
        QVERIFY2(shown.contains(text), qPrintable(shown.left(200)));
        QVERIFY2(shown.contains(QStringLiteral("OK “Accept”")), qPrintable(shown.right(200)));
        QVERIFY2(
            !shown.contains(QStringLiteral("“Accept””")), qPrintable(shown.right(200))); // no stray quote
        QVERIFY(!shown.contains(QLatin1Char('?')));
        QCOMPARE(marked(page()), QStringList { code });
        QVERIFY(m_answers->shown().isEmpty());
    }

    void unreadableFileIsToldAndShowsNothing_data()
    {
        QTest::addColumn<QByteArray>("content"); // empty: no file
        QTest::newRow("missing") << QByteArray();
        QTest::newRow("no rich text") << QByteArray("MZ\x90\x00 not a text");
    }
    void unreadableFileIsToldAndShowsNothing()
    {
        QFETCH(QByteArray, content);
        QTemporaryDir folder;
        // A good Japanese file is supplied, so that the test can load one text before it asks for
        // one that can't be read.
        QVERIFY(QFile::copy(
            kSourceFolder + QStringLiteral("/exp_ja.rtf"), folder.filePath(QStringLiteral("exp_ja.rtf"))));
        if (!content.isEmpty()) {
            QFile file(folder.filePath(QStringLiteral("exp_ko.rtf")));
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(content);
        }
        SetExplanationFolder(folder.path());
        QVERIFY(switchDisplayOn());
        // A text has to be on view first; otherwise the empty views checked later would prove
        // nothing about clearing.
        page().languageButton(QStringLiteral("ja"))->click();
        QVERIFY(!page().expRichEdit()->toPlainText().isEmpty());
        page().languageButton(QStringLiteral("ko"))->click();
        QCOMPARE(m_answers->texts(),
            QStringList { QStringLiteral("説明ファイル「exp_ko.rtf」を読み込めません。") });
        QVERIFY(page().expRichEdit()->toPlainText().isEmpty());
        QVERIFY(TkstlCustomerDForm::instance()->explanation().expRichEdit()->toPlainText().isEmpty());
        // The reset's own choice (no exp_en.rtf here) is silent.
        m_answers->clear();
        wiring().chooseEnglish();
        QVERIFY(m_answers->shown().isEmpty());
        QCOMPARE(marked(page()), QStringList { QStringLiteral("en") });
    }

    // A language chosen during the main window's first show (the reset's) is marked at once and its
    // text, which unrtf makes, loaded just after the first picture.
    void firstShowLoadsTheTextAfterTheFirstPicture()
    {
        // Starts as false, so the later check also fails if the hook is not called during show().
        bool emptyWhileShowing = false;
        m_form->hooks().clearSaleInput = [this, &emptyWhileShowing] {
            wiring().chooseLanguage(QStringLiteral("ko"), false);
            emptyWhileShowing = page().expRichEdit()->toPlainText().isEmpty();
        };
        m_form->show();
        QVERIFY(emptyWhileShowing);
        QCOMPARE(marked(page()), QStringList { QStringLiteral("ko") });
        QTRY_VERIFY(page().expRichEdit()->toPlainText().contains(QStringLiteral("면세 판매 안내")));
        QCOMPARE(marked(page()), QStringList { QStringLiteral("ko") });
        // Past the first picture a choice loads at once.
        wiring().chooseLanguage(QStringLiteral("en"), false);
        // No retry here: the text must have changed by the time the call returns.
        QVERIFY(!page().expRichEdit()->toPlainText().contains(QStringLiteral("면세 판매 안내")));
    }

    void displayButtonsChooseOnBothWindows()
    {
        TkstlCustomerDForm *display = switchDisplayOn();
        QVERIFY(display);
        QCOMPARE(marked(display->explanation()), QStringList { QStringLiteral("ja") });
        display->explanation().languageButton(QStringLiteral("ko"))->click();
        QCOMPARE(marked(page()), QStringList { QStringLiteral("ko") });
        QCOMPARE(marked(display->explanation()), QStringList { QStringLiteral("ko") });
        for (ExplanationPage *each : { &page(), &display->explanation() })
            QVERIFY(each->expRichEdit()->toPlainText().contains(QStringLiteral("면세 판매 안내")));
        // The chosen button keeps the hover colour as its resting colour, which is how it stands
        // out from the others.
        QCOMPARE(
            ColorToTColor(page().languageButton(QStringLiteral("ko"))->BackColor()), kExplanationHoverColor);
        QCOMPARE(
            ColorToTColor(page().languageButton(QStringLiteral("ja"))->BackColor()), kExplanationBackColor);
    }

    void displayTextAtLeastTheClerksSize_data()
    {
        QTest::addColumn<QString>("code");
        QTest::newRow("ja") << "ja";
        QTest::newRow("en") << "en";
        QTest::newRow("th") << "th";
    }
    void displayTextAtLeastTheClerksSize()
    {
        QFETCH(QString, code);
        TkstlCustomerDForm *display = switchDisplayOn();
        QVERIFY(display);
        page().languageButton(code)->click();
        QTextDocument *clerk = page().expRichEdit()->document();
        QTextDocument *customer = display->explanation().expRichEdit()->document();
        QCOMPARE(customer->toPlainText(), clerk->toPlainText());
        // The size the body text is drawn at, its relative size taken from the document's own.
        const auto bodyPixels = [](QTextDocument *document) {
            // The word Accept occurs in the text of each language tested here, so one search
            // string finds body text in all three rows.
            const QTextCursor accept = document->find(QStringLiteral("Accept"));
            // resolve() fills what the character format leaves open from the document's default
            // font, and QFontInfo then gives the pixel size of the font really used, which can
            // differ from the one asked for.
            return QFontInfo(accept.charFormat().font().resolve(document->defaultFont())).pixelSize();
        };
        QVERIFY(bodyPixels(clerk) >= 16);
        QVERIFY2(bodyPixels(customer) >= bodyPixels(clerk),
            qPrintable(QStringLiteral("%1 < %2").arg(bodyPixels(customer)).arg(bodyPixels(clerk))));
    }

    void switchingOnShowsTheChosenLanguage()
    {
        wiring().chooseLanguage(QStringLiteral("th"));
        TkstlCustomerDForm *display = switchDisplayOn();
        QVERIFY(display);
        QCOMPARE(m_pro->customerDisplay(), display);
        QCOMPARE(marked(display->explanation()), QStringList { QStringLiteral("th") });
        QVERIFY(display->explanation().expRichEdit()->toPlainText().contains(QStringLiteral("ภาษี")));
        QVERIFY(!display->isVisible()); // the main window is not shown
        // QPointer turns null when the window is deleted, so the next check proves that switching
        // the setting off destroys it at once instead of hiding it or leaving it for the event
        // loop.
        const QPointer<TkstlCustomerDForm> made(display);
        m_settings->set(SettingKey::CustomerD, false);
        QVERIFY(made.isNull());
        QCOMPARE(TkstlCustomerDForm::instance(), nullptr);
        QCOMPARE(m_pro->customerDisplay(), nullptr);
    }

    void displayFollowsThePages()
    {
        m_form->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_form.get()));
        TkstlCustomerDForm *display = switchDisplayOn();
        QVERIFY(display && display->isVisible());
        pages()->setCurrentIndex(ExplanationWiring::kPageIndex);
        QCOMPARE(display->page(), TkstlCustomerDForm::kExplanationPage);
        // Accept on either window gives the goods page and the sign.
        display->explanation().acceptButton()->click();
        QCOMPARE(pages()->currentIndex(), 3);
        QCOMPARE(display->page(), TkstlCustomerDForm::kIdlePage);
        pages()->setCurrentIndex(ExplanationWiring::kPageIndex);
        page().acceptButton()->click();
        QCOMPARE(pages()->currentIndex(), 3);
        QCOMPARE(display->page(), TkstlCustomerDForm::kIdlePage);

        // Thank-you page for its time, then the sign.
        display->ThanksTimer()->setInterval(50);
        m_form->hooks().showThanks();
        QCOMPARE(display->page(), TkstlCustomerDForm::kThanksPage);
        QVERIFY(display->ThanksTimer()->isActive());
        QTRY_COMPARE(display->page(), TkstlCustomerDForm::kIdlePage);
        QVERIFY(!display->ThanksTimer()->isActive());

        // Cut short by a page change.
        display->ThanksTimer()->setInterval(60000);
        m_form->hooks().showThanks();
        pages()->setCurrentIndex(4);
        QCOMPARE(display->page(), TkstlCustomerDForm::kIdlePage);
        QVERIFY(!display->ThanksTimer()->isActive());
    }

    void lockSurvivesRestartAndStopsMoves()
    {
        TkstlCustomerDForm *display = switchDisplayOn();
        int moves = 0;
        // Takes the place of the real window move and counts the requests; the comma expression
        // raises the count and then returns true.
        display->setSystemMove([&moves] { return ++moves, true; });
        QVERIFY(display->Image1MouseDown());
        QCOMPARE(moves, 1);
        display->findChild<QAction *>(QStringLiteral("N4_WindowMoveLock"))->trigger();
        QVERIFY(!display->Image1MouseDown());
        QCOMPARE(moves, 1);
        m_settings->set(SettingKey::CustomerD, false);
        // The display was destroyed by the line before, and load() reads the settings again, so
        // the lock has to have been saved to survive.
        m_settings->load();
        QVERIFY(m_settings->flag(SettingKey::CustomerDLock));
        display = switchDisplayOn();
        display->show();
        QVERIFY(display->windowMoveLocked());
        display->setSystemMove([&moves] { return ++moves, true; });
        QVERIFY(!display->Image1MouseDown());
        QCOMPARE(moves, 1);
    }

    // Two screens need a platform of their own: the test runs itself again with them.
    void firstOpeningAvoidsMainScreen()
    {
        QTemporaryDir folder;
        const QString config = folder.filePath(QStringLiteral("screens.json"));
        QFile file(config);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(R"({"windowFrameMargins": false, "screens": [
            {"name": "counter", "x": 0, "y": 0, "width": 1366, "height": 768, "logicalDpi": 96, "dpr": 1},
            {"name": "customer", "x": 1366, "y": 0, "width": 1024, "height": 768, "logicalDpi": 96, "dpr": 1}]})");
        file.close();
        QProcess child;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // The platform is chosen when the application starts, so the screen layout can't be
        // changed within this process and is handed to a child through its environment.
        environment.insert(
            QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen:configfile=") + config);
        environment.insert(QStringLiteral("KESTREL_TWO_SCREENS"), QStringLiteral("1"));
        child.setProcessEnvironment(environment);
        child.setProcessChannelMode(QProcess::MergedChannels);
        child.start(QCoreApplication::applicationFilePath(),
            { QStringLiteral("TestExplanation"), QStringLiteral("twoScreens") });
        QVERIFY(child.waitForFinished(120000));
        const QString output = QString::fromUtf8(child.readAll());
        // The exit code alone is not enough: a skipped test also ends with zero, so the PASS line
        // is required as well.
        QVERIFY2(
            child.exitCode() == 0 && output.contains(QStringLiteral("PASS   : TestExplanation::twoScreens")),
            qPrintable(output.right(2000)));
    }
    void twoScreens()
    {
        // In an ordinary run the variable is unset and the test is skipped, as its checks depend
        // on the two-screen layout.
        if (qEnvironmentVariableIsEmpty("KESTREL_TWO_SCREENS"))
            QSKIP("run by firstOpeningAvoidsMainScreen");
        const QList<QScreen *> screens = QGuiApplication::screens();
        QCOMPARE(screens.size(), 2);
        m_form->move(100, 100);
        m_form->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_form.get()));
        TkstlCustomerDForm *display = switchDisplayOn();
        QVERIFY(display->isVisible());
        // The customer screen covers x 1366 to 2389, so with its full width available the centre
        // is (1366 + 2389) / 2 = 1877 in whole pixels.
        QCOMPARE(display->geometry().center(), screens.at(1)->availableGeometry().center());
        // A position inside the second screen, which the display must take up again after being
        // switched off and on, instead of being centred once more.
        display->move(1400, 40);
        QTRY_COMPARE(display->pos(), QPoint(1400, 40));
        m_settings->set(SettingKey::CustomerD, false);
        display = switchDisplayOn();
        QVERIFY(display->isVisible());
        QCOMPARE(display->pos(), QPoint(1400, 40));
    }

    void windowSizes()
    {
        TkstlCustomerDForm *display = switchDisplayOn();
        display->show();
        QVERIFY(QTest::qWaitForWindowExposed(display));
        QCOMPARE(display->size(), QSize(625, 490));
        display->N2Click();
        QTRY_COMPARE(display->size(), QSize(600, 500));
        display->Image1DblClick();
        QTRY_VERIFY(display->isMaximized());
        display->Image1DblClick();
        QTRY_VERIFY(!display->isMaximized());
        // The second double-click does not bring back the earlier 600 by 500; leaving the
        // maximized state gives 500 by 375.
        QTRY_COMPARE(display->size(), QSize(500, 375));
    }
};

KESTREL_TEST(TestExplanation)
#include "TestExplanation.moc"
