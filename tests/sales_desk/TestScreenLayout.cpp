#include "testsupport/ScreenCheck.h"
#include "testsupport/TestRegistry.h"
#include "testsupport/ThemeSwitch.h"

#include "capture/FrameReaders.h"
#include "capture/FrameSource.h"
#include "capture/TkstlOCRForm.h"
#include "core/KestrelSettings.h"
#include "sales_desk/GoodsLinesPanel.h"
#include "sales_desk/KestrelForms.h"
#include "sales_desk/TKstlGoodsFrame.h"
#include "sales_desk/TkstlMainForm.h"
#include "sales_desk/TkstlProForm.h"
#include "shared/ScriptedMessageAnswers.h"
#include "shared/TNumberEdit.h"
#include "shared/Theme.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTabWidget>
#include <QTest>

namespace {

// Overlaps that are meant; each says why.
const QList<IntendedOverlap> kIntended = {};

// A name as long as those a goods-database lookup brings.
const QString kLongName = QStringLiteral("ロングセラー保湿クリーム　無香料　敏感肌用　大容量ボトル　詰替用");

// The style switched as the running program meets it, so that every window follows.
void useTheme(bool dark)
{
    UseProgramLook();
    SwitchThemeWhileRunning(dark);
    QCoreApplication::processEvents();
}

// A dialog to the window manager: a title and a close button, no minimise or maximise.
bool DialogFrame(const QWidget &window)
{
    const Qt::WindowFlags flags = window.windowFlags();
    return window.windowType() == Qt::Dialog && (flags & Qt::WindowTitleHint)
        && (flags & Qt::WindowCloseButtonHint)
        && !(flags & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint));
}

// The camera window's readers, never asked here: no frame is scanned while the window is looked at.
class NoReaders : public FrameReaders {
public:
    QString readZone(const QImage &, const std::function<void(int)> &) override { return {}; }
    std::optional<QString> readCode(const QImage &) override { return std::nullopt; }
};

// The main window of `forms` shown, active, in the light or dark style; false when it did not show.
bool openDesk(KestrelForms &forms, bool dark)
{
    // After the main window is made, which takes the system's style as it is made.
    useTheme(dark);
    TkstlMainForm &form = *forms.kstlMainForm();
    form.show();
    if (!QTest::qWaitForWindowExposed(&form))
        return false;
    form.activateWindow();
    return QTest::qWaitForWindowActive(&form);
}

// Each fault on its own line in the log, and the test failed with all of them.
#define VERIFY_NO_FAULTS(found)                                                                              \
    do {                                                                                                     \
        for (const QString &fault_ : std::as_const(found))                                                   \
            qInfo("%s", qPrintable(fault_));                                                                 \
        QVERIFY2((found).isEmpty(), qPrintable((found).join(QLatin1Char('\n'))));                            \
    } while (false)

// The pages whose fields scroll: at the main window's default size the clerk sees them whole.
QStringList scrolledPages(const QTabWidget &pages)
{
    QStringList found;
    const QWidget *page = pages.currentWidget();
    for (const QScrollArea *area : page->findChildren<QScrollArea *>())
        if (area->isVisible() && area->objectName().endsWith(QLatin1String("Scroller"))
            && (area->verticalScrollBar()->maximum() > 0 || area->horizontalScrollBar()->maximum() > 0))
            found << QStringLiteral("page \"%1\" scrolls at the default size: %2x%3 px of fields in %4x%5 px")
                         .arg(pages.tabText(pages.currentIndex()))
                         .arg(area->widget()->width())
                         .arg(area->widget()->height())
                         .arg(area->viewport()->width())
                         .arg(area->viewport()->height());
    return found;
}

} // namespace

// Every window of the sales desk on the screens of a shop's counter PC: nothing covers, cuts or
// leaves the screen.
class TestScreenLayout : public QObject {
    Q_OBJECT

    // Types a goods line into the entry line where the clerk sees its fields, and confirms it.
    void typeLine(TkstlMainForm &form, const QString &name, const QString &quantity, const QString &price)
    {
        TKstlGoodsFrame *line = form.goodsLinesPanel()->goodsFrameList().last();
        TYPE_ON_SCREEN(line->goodsNameEdit, name);
        if (quantity != QStringLiteral("1")) {
            CLICK_ON_SCREEN(line->numberNEdit);
            line->numberNEdit->selectAll();
            QTest::keyClicks(line->numberNEdit, quantity);
        }
        TYPE_ON_SCREEN(line->UnitNEdit, price);
        CLICK_ON_SCREEN(line->Button1);
        QCoreApplication::processEvents();
    }

    // The faults of every shown window, each line led by where it was seen.
    static QStringList faults(const QString &where, const QWidget *window = nullptr)
    {
        SaveScreenShot(where);
        QCoreApplication::processEvents();
        QStringList found;
        for (const QString &fault :
            window ? LayoutProblems(window, kIntended) : LayoutProblemsOfAllWindows(kIntended))
            found << where + QStringLiteral(": ") + fault;
        return found;
    }

private slots:
    void onCounterScreens_data()
    {
        QTest::addColumn<QSize>("screen");
        QTest::newRow("1024x600") << QSize(1024, 600);
        QTest::newRow("1366x768") << QSize(1366, 768);
    }

    void onCounterScreens()
    {
        if (OnCheckedScreen())
            QSKIP("the child runs the checks themselves");
        QFETCH(QSize, screen);
        QString output;
        const bool passed = RunOnScreenOfSize(screen, QStringLiteral("TestScreenLayout"),
            { QStringLiteral("mainWindow"), QStringLiteral("goodsLineEveryWidth"),
                QStringLiteral("visaPageInUse"), QStringLiteral("otherWindows"),
                QStringLiteral("cameraWindow") },
            &output);
        QVERIFY2(passed, qPrintable(output.right(6000)));
    }

    void mainWindow_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::newRow("light") << false;
        QTest::newRow("dark") << true;
    }

    // The main window as it first opens, on each page, with and without the liquor part, with
    // typed lines; then at its least size and maximised.
    void mainWindow()
    {
        if (!OnCheckedScreen())
            QSKIP("run on a counter screen by onCounterScreens");
        QFETCH(bool, dark);
        ScriptedMessageAnswers answers;
        KestrelForms forms;
        QVERIFY(openDesk(forms, dark));
        TkstlMainForm &form = *forms.kstlMainForm();
        QTabWidget *pages = form.pageControl1();
        // The window's own green gives way to the dark style, so that its captions stay readable.
        const QColor background = form.centralWidget()->palette().color(QPalette::Window);
        QCOMPARE(background.lightness() < 128, dark);
        pages->setCurrentIndex(3);
        typeLine(form, kLongName, QStringLiteral("1"), QStringLiteral("12000"));
        typeLine(form, QStringLiteral("BAG"), QStringLiteral("-9"), QStringLiteral("123456789"));

        QStringList found;
        const QSize least = form.minimumSizeHint();
        const QRect available = form.screen()->availableGeometry();
        if (least.width() + 2 * kBorderRoom > available.width()
            || least.height() + kTitleBarRoom + kBorderRoom > available.height())
            found << QStringLiteral("least size %1x%2 does not fit the screen")
                         .arg(least.width())
                         .arg(least.height());
        for (const bool liquor : { false, true }) {
            KestrelSettings::instance()->set(SettingKey::LqShop, liquor);
            const QString part = liquor ? QStringLiteral("liquor") : QStringLiteral("plain");
            const bool defaultSize = form.size() == QSize(918, 642);
            for (int page = 0; page < pages->count(); ++page) {
                pages->setCurrentIndex(page);
                found << faults(QStringLiteral("%1 page %2 at %3 px").arg(part).arg(page).arg(form.width()));
                if (defaultSize)
                    found << scrolledPages(*pages);
            }
            pages->setCurrentIndex(3);
            const QRect opened = form.geometry();
            form.resize(form.minimumSizeHint());
            found << faults(QStringLiteral("%1 goods page at least size %2 px").arg(part).arg(form.width()));
            form.showMaximized();
            QTRY_VERIFY(form.isMaximized());
            found << faults(QStringLiteral("%1 goods page maximised").arg(part));
            form.showNormal();
            form.setGeometry(opened);
        }
        VERIFY_NO_FAULTS(found);
    }

    // The visa page with every part in use: a visitor living abroad with a certificate, both
    // refusals shown, the departure set. Nothing cut or covered, and at the default size no scrolling.
    void visaPageInUse()
    {
        if (!OnCheckedScreen())
            QSKIP("run on a counter screen by onCounterScreens");
        ScriptedMessageAnswers answers;
        KestrelForms forms;
        QVERIFY(openDesk(forms, false));
        TkstlMainForm &form = *forms.kstlMainForm();
        const bool defaultSize = form.size() == QSize(918, 642);
        form.pageControl1()->setCurrentIndex(1);
        auto *status = form.findChild<QLineEdit *>(QStringLiteral("statusLEdit"));
        TYPE_ON_SCREEN(status, QStringLiteral("95"));
        const QDate landing = QDate::currentDate().addDays(-200);
        form.findChild<QDateEdit *>(QStringLiteral("landDateDTP"))->setDate(landing);
        auto *kind = form.findChild<QComboBox *>(QStringLiteral("ShoumeiShoComboBox"));
        QVERIFY(kind->isEnabled());
        kind->setCurrentIndex(0);
        TYPE_ON_SCREEN(form.findChild<QLineEdit *>(QStringLiteral("ZaigaiKoukanLEdit")),
            QStringLiteral("在ロサンゼルス日本国総領事館"));
        form.findChild<QDateEdit *>(QStringLiteral("ShoumeiDTP"))->setDate(landing.addMonths(-7));
        TYPE_ON_SCREEN(form.findChild<QLineEdit *>(QStringLiteral("HonsekiLEdit")),
            QStringLiteral("東京都千代田区千代田一丁目1番"));
        TYPE_ON_SCREEN(
            form.findChild<QLineEdit *>(QStringLiteral("HakyuuNoLEdit")), QStringLiteral("A123456"));
        CLICK_ON_SCREEN(form.findChild<QCheckBox *>(QStringLiteral("departDateDTPCheckBox")));
        TYPE_ON_SCREEN(form.findChild<QLineEdit *>(QStringLiteral("portLEdit")), QStringLiteral("NRT"));
        TYPE_ON_SCREEN(form.findChild<QLineEdit *>(QStringLiteral("vehicleLEdit")), QStringLiteral("NH1234"));
        QCoreApplication::processEvents();
        QVERIFY(form.findChild<QLabel *>(QStringLiteral("SixMonthLabel"))->isVisible());
        QVERIFY(form.findChild<QLabel *>(QStringLiteral("KakuninZikouSixMonthLabel"))->isVisible());
        QStringList found = faults(QStringLiteral("visa page in use at %1 px").arg(form.width()));
        if (defaultSize)
            found << scrolledPages(*form.pageControl1());
        VERIFY_NO_FAULTS(found);
    }

    void cameraWindow_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::addColumn<QStringList>("cameras");
        QTest::newRow("no camera, light") << false << QStringList();
        QTest::newRow("no camera, dark") << true << QStringList();
        QTest::newRow("a camera") << false << QStringList { QStringLiteral("USB Camera (046d:0825)") };
    }

    // The camera window over the main window: as a fresh install without a camera has it, and with
    // a camera showing its picture. Its frame: title, maximise and close, never minimise.
    void cameraWindow()
    {
        if (!OnCheckedScreen())
            QSKIP("run on a counter screen by onCounterScreens");
        QFETCH(bool, dark);
        QFETCH(QStringList, cameras);
        ScriptedMessageAnswers answers;
        KestrelForms forms;
        QVERIFY(openDesk(forms, dark));
        TkstlMainForm &form = *forms.kstlMainForm();
        auto source = std::make_unique<StillFrameSource>(cameras);
        QImage picture(640, 480, QImage::Format_RGB32);
        picture.fill(QColor(0x80, 0x80, 0x80));
        source->setPicture(picture);
        TkstlOCRForm camera(std::move(source), std::make_unique<NoReaders>(), form.settings());
        camera.show();
        QVERIFY(QTest::qWaitForWindowExposed(&camera));
        QStringList found = faults(QStringLiteral("camera window %1").arg(QTest::currentDataTag()), &camera);
        const Qt::WindowFlags flags = camera.windowFlags();
        if (!(flags & Qt::WindowTitleHint) || !(flags & Qt::WindowCloseButtonHint)
            || !(flags & Qt::WindowMaximizeButtonHint) || (flags & Qt::WindowMinimizeButtonHint))
            found << QStringLiteral("camera window: not framed with title, maximise and close only");
        camera.showMaximized();
        QTRY_VERIFY(camera.isMaximized() && camera.width() > form.width());
        found << faults(QStringLiteral("camera window maximised %1").arg(QTest::currentDataTag()), &camera);
        camera.close();
        VERIFY_NO_FAULTS(found);
    }

    // The settings window with the longest texts its shop fields take (in full-width letters) and
    // ids of all their digits: every text shows whole; then its about page.
    void settingsWithLongestTexts()
    {
        if (!OnCheckedScreen())
            QSKIP("run on a counter screen by onCounterScreens");
        ScriptedMessageAnswers answers;
        KestrelForms forms;
        QVERIFY(openDesk(forms, false));
        TkstlProForm &settings = *forms.kstlProForm();
        const QList<std::pair<const char *, int>> texts { { "shopNameLEdit", 70 }, { "shopPlaceLEdit", 70 },
            { "bizNameLEdit", 50 }, { "bizPlaceLEdit", 50 } };
        for (const auto &[name, length] : texts) {
            auto *edit = settings.findChild<QLineEdit *>(QString::fromLatin1(name));
            QVERIFY(edit);
            edit->setText(QString(length, QChar(u'国')));
            QCOMPARE(edit->text().size(), length);
        }
        for (const char *name : { "senderIdLEdit", "shopIdLEdit" })
            settings.findChild<QLineEdit *>(QString::fromLatin1(name))
                ->setText(QString(21, QLatin1Char('8')));
        settings.show();
        QVERIFY(QTest::qWaitForWindowExposed(&settings));
        auto *pages = settings.findChild<QTabWidget *>();
        QStringList found;
        for (const int page : { 0, pages->count() - 1 }) {
            pages->setCurrentIndex(page);
            QCoreApplication::processEvents();
            found << faults(QStringLiteral("settings page %1 with the longest texts").arg(page), &settings);
        }
        settings.hide();
        VERIFY_NO_FAULTS(found);
    }

    // Every width from the least to the screen's: the goods line's controls never cover each other.
    void goodsLineEveryWidth()
    {
        if (!OnCheckedScreen())
            QSKIP("run on a counter screen by onCounterScreens");
        ScriptedMessageAnswers answers;
        KestrelForms forms;
        QVERIFY(openDesk(forms, false));
        TkstlMainForm &form = *forms.kstlMainForm();
        form.pageControl1()->setCurrentIndex(3);
        typeLine(form, kLongName, QStringLiteral("1"), QStringLiteral("12000"));
        QStringList found;
        for (const bool liquor : { false, true }) {
            KestrelSettings::instance()->set(SettingKey::LqShop, liquor);
            const int least = form.minimumSizeHint().width();
            const int most = form.screen()->availableGeometry().width() - 2 * kBorderRoom;
            for (int width = least; width <= most; width += 37) {
                form.resize(width, form.height());
                QCoreApplication::processEvents();
                for (TKstlGoodsFrame *line : form.goodsLinesPanel()->goodsFrameList())
                    for (const QString &fault : LayoutProblems(line, kIntended))
                        if (!fault.contains(QStringLiteral("outside the screen")))
                            found << QStringLiteral("width %1: %2").arg(width).arg(fault);
            }
        }
        VERIFY_NO_FAULTS(found);
    }

    // The windows opened from the main window, each as it first shows over it: the settings window
    // on each of its pages, the pickers and lists, the calculator, the keyboard, the goods-button
    // dialogs and the backup notice.
    void otherWindows_data() { mainWindow_data(); }

    void otherWindows()
    {
        if (!OnCheckedScreen())
            QSKIP("run on a counter screen by onCounterScreens");
        QFETCH(bool, dark);
        ScriptedMessageAnswers answers;
        KestrelForms forms;
        QVERIFY(openDesk(forms, dark));
        TkstlMainForm &form = *forms.kstlMainForm();
        QStringList found;
        for (QWidget *window : forms.allWindows()) {
            const QString name = window->objectName();
            // The camera window looks for the PC's cameras as it shows: cameraWindow looks at it
            // with none and with one.
            if (window == &form || name == QLatin1String("TkstlOCRForm"))
                continue;
            window->show();
            QVERIFY(QTest::qWaitForWindowExposed(window));
            const QList<QTabWidget *> tabs = window->findChildren<QTabWidget *>();
            if (qobject_cast<QDialog *>(window) && !DialogFrame(*window))
                found << name + QStringLiteral(": not framed as a dialog (title and close button only)");
            if (tabs.isEmpty())
                found << faults(name, window);
            for (QTabWidget *pages : tabs) {
                if (!pages->isVisible())
                    continue;
                for (int page = 0; page < pages->count(); ++page) {
                    pages->setCurrentIndex(page);
                    found << faults(QStringLiteral("%1 page %2").arg(name, pages->tabText(page)), window);
                }
            }
            window->hide();
        }
        VERIFY_NO_FAULTS(found);
    }
};

KESTREL_TEST(TestScreenLayout)
#include "TestScreenLayout.moc"
