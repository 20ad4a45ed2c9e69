/*
 * Drives the camera window with still pictures in place of a camera and, in most tests, scripted
 * texts in place of the recognisers. makeWindow() builds a window and binds hooks that log what it
 * passes on: zones, codes, sounds and the state of the scan button. A test then sets the picture
 * and texts, shows the window, waits for timed scans to take effect and checks the logs. Those
 * logs are members, so init() empties them before each test, and it also provides fresh settings
 * with the first camera saved.
 */
#include "testsupport/PassportZoneSamples.h"
#include "testsupport/TestRegistry.h"

#include "CameraTestPictures.h"
#include "CaptureSamples.h"
#include "capture/FrameReaders.h"
#include "capture/FrameSource.h"
#include "capture/PassportZone.h"
#include "capture/TkstlOCRForm.h"
#include "capture/VideoWindow1.h"
#include "capture/VisitJapanKeySet.h"
#include "capture/VisitJapanQR.h"
#include "capture/ZoneScanText.h"
#include "core/KestrelSettings.h"
#include "shared/AppError.h"
#include "shared/ScriptedMessageAnswers.h"
#include "shared/Theme.h"
#include "testsupport/FreshHome.h"
#include "testsupport/JoseFixture.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QJsonArray>
#include <QLineEdit>
#include <QMutex>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <algorithm>

namespace {

const QString kCameraA = QStringLiteral("USB Camera A");
const QString kCameraB = QStringLiteral("USB Camera B");
using PassportZoneSamples::kGbn;
// The sample token is made for this moment and the code reader is given it as its clock, so the
// real date can't make the token expire.
const QDateTime kNow(QDate(2030, 6, 15), QTime(12, 0));

// Readers that answer with set texts, as the recogniser might, and count their calls.
struct ScriptedReads {
    QMutex lock;
    QString zone;
    QStringList zones; // when set, the texts of the first scans in turn, the last one from then on
    std::optional<QString> code;
    int zoneCalls = 0;
    int codeCalls = 0;
    int delayMs = 0;
};

class ScriptedReaders : public FrameReaders {
public:
    explicit ScriptedReaders(std::shared_ptr<ScriptedReads> reads)
        : m_reads(std::move(reads))
    {
    }
    // Counts the call before the delay and picks its answer after it, so a test can see that a
    // scan has begun and act while it is still going on.
    QString readZone(const QImage &, const std::function<void(int)> &progress) override
    {
        int delay;
        {
            QMutexLocker lock(&m_reads->lock);
            ++m_reads->zoneCalls;
            // Copied out so that the sleep happens without the lock; otherwise zoneCalls() would
            // block until the scan was over.
            delay = m_reads->delayMs;
        }
        progress(50);
        QThread::msleep(delay);
        QMutexLocker lock(&m_reads->lock);
        // The count already includes this call, so call 1 takes index 0. With two texts, call 3
        // gives min(3, 2) - 1 = 1, the last one again. This relies on scans not overlapping, as
        // the count is read afresh after the sleep.
        if (!m_reads->zones.isEmpty())
            return m_reads->zones.at(std::min(m_reads->zoneCalls, int(m_reads->zones.size())) - 1);
        return m_reads->zone;
    }
    std::optional<QString> readCode(const QImage &) override
    {
        QMutexLocker lock(&m_reads->lock);
        ++m_reads->codeCalls;
        return m_reads->code;
    }

private:
    std::shared_ptr<ScriptedReads> m_reads;
};

// For use while the window is scanning; reading the field directly would race with the readers.
int zoneCalls(ScriptedReads &reads)
{
    QMutexLocker lock(&reads.lock);
    return reads.zoneCalls;
}

} // namespace

class TestTkstlOCRForm : public QObject {
    Q_OBJECT

    std::unique_ptr<FreshHome> m_home;
    // Replaced by init() for each test and handed to the windows as a plain pointer.
    KestrelSettings *m_settings = nullptr;
    JoseFixture m_jose;
    QString m_secret;

    // What the window did through its hooks.
    QStringList m_zones;
    QStringList m_codes;
    QList<int> m_sounds;
    // Holds each state the window set, in order, so a test can tell one call from several.
    QList<bool> m_scanButton;
    int m_scannerCleared = 0;

    // Points into the window made last, which owns the source; it must not be used once that
    // window is gone.
    StillFrameSource *m_source = nullptr;
    std::shared_ptr<ScriptedReads> m_reads;

    // Makes a wired but still hidden window. Saved settings must be in place before the call,
    // because binding the hooks lists the cameras. Pictures and texts are set after it, because it
    // replaces m_source and m_reads.
    std::unique_ptr<TkstlOCRForm> makeWindow(
        QStringList cameras = { kCameraA, kCameraB }, bool realReaders = false)
    {
        auto source = std::make_unique<StillFrameSource>(std::move(cameras));
        // Taken before the source is moved into the window.
        m_source = source.get();
        m_reads = std::make_shared<ScriptedReads>();
        std::unique_ptr<FrameReaders> readers;
        // With the real readers m_reads stays unused, so the hooks' logs are what shows the
        // outcome.
        if (realReaders)
            readers = std::make_unique<TesseractZBarReaders>();
        else
            readers = std::make_unique<ScriptedReaders>(m_reads);
        auto window = std::make_unique<TkstlOCRForm>(std::move(source), std::move(readers), m_settings);
        // A short interval lets several scans fit into a test's wait.
        window->setScanInterval(20);
        CameraWindowHooks hooks;
        hooks.readPassportMRZ = [this](const QString &zone) {
            m_zones.append(zone);
            // A fixed date keeps the reading independent of the day the tests run. The answer
            // tells the window whether the zone was accepted.
            return PassportZoneReader([] { return QDate(2026, 12, 16); }).read(zone).ok;
        };
        hooks.readVisitJapanQR = [this](const QString &code) {
            m_codes.append(code);
            const VisitJapanQRResult result
                = VisitJapanQRReader([this] { return m_secret; }, [] {}, [] { return kNow; }).read(code);
            // The hook reports a bad code itself; the window just gets false and picks its sound
            // from that.
            if (!result.ok)
                AppMessageDlg(VisitJapanQRReader::kErrorTitle + QStringLiteral("\r\n") + result.error,
                    MsgKind::Warning, MsgButton::OK);
            return result.ok;
        };
        hooks.clearScannerField = [this] { ++m_scannerCleared; };
        hooks.setScanButtonEnabled = [this](bool enabled) { m_scanButton.append(enabled); };
        hooks.messageBeep = [this](int sound) { m_sounds.append(sound); };
        // Comes last because the window makes use of the hooks during this call: the scan button
        // is set before the window is ever shown.
        window->bindHooks(hooks);
        return window;
    }

    // One marked pixel in each of two opposite corners is enough to tell a mirrored picture from
    // an upright one. It holds no text or code, so it suits the scripted readers.
    static QImage asymmetricPicture()
    {
        QImage picture(64, 48, QImage::Format_RGB32);
        picture.fill(Qt::white);
        picture.setPixelColor(0, 0, Qt::red);
        picture.setPixelColor(63, 47, Qt::blue);
        return picture;
    }

private slots:
    // Makes the signing key and one good token for the whole class; a failure here makes Qt Test
    // skip the other tests.
    void initTestCase()
    {
        // The kid ties the parts together: the key's own name, the key the token is signed with
        // and the token's header must all say the same.
        const QJsonArray keys { QJsonObject { { QStringLiteral("kid"), QStringLiteral("ec-256") },
            { QStringLiteral("type"), QStringLiteral("EC") },
            { QStringLiteral("curve"), QStringLiteral("P-256") } } };
        const QJsonObject payload = CaptureSamples::visitJapanPayload(kNow);
        const QJsonArray tokens { QJsonObject { { QStringLiteral("name"), QStringLiteral("good") },
            { QStringLiteral("key"), QStringLiteral("ec-256") },
            { QStringLiteral("alg"), QStringLiteral("ES256") },
            { QStringLiteral("header"), QJsonObject { { QStringLiteral("kid"), QStringLiteral("ec-256") } } },
            { QStringLiteral("payload"), payload }, { QStringLiteral("mode"), QStringLiteral("jwt") } } };
        QVERIFY2(m_jose.make({ { QStringLiteral("keys"), keys }, { QStringLiteral("tokens"), tokens } }),
            qPrintable(m_jose.error()));
        // A failed conversion becomes an empty secret, which the next line turns into a failure.
        m_secret = QString::fromLatin1(VisitJapanKeySet::keyFileText(m_jose.jwks()).value_or(QByteArray()));
        QVERIFY(!m_secret.isEmpty());
    }

    void init()
    {
        m_home = std::make_unique<FreshHome>();
        m_settings = KestrelSettings::createTempInstance();
        // Saved before a window is made, so by default the window finds its camera in the list and
        // starts it when shown.
        m_settings->set(SettingKey::CameraDev, kCameraA);
        m_zones.clear();
        m_codes.clear();
        m_sounds.clear();
        m_scanButton.clear();
        m_scannerCleared = 0;
    }

    void cleanup() { m_home.reset(); }

    void drawnZoneReadsAndCloses_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::newRow("640 x 480") << QSize(640, 480);
        QTest::newRow("1280 x 720") << QSize(1280, 720);
    }

    // Runs the real recogniser on a drawn zone, hence the long timeout; the window hiding itself
    // is the sign of success.
    void drawnZoneReadsAndCloses()
    {
        QFETCH(QSize, size);
        ScriptedMessageAnswers answers;
        auto window = makeWindow({ kCameraA }, true);
        m_source->setPicture(CameraTestPictures::zoneFrame(kGbn, size));
        window->show();
        QVERIFY(window->isVisible());
        QTRY_VERIFY_WITH_TIMEOUT(!window->isVisible(), 20000);
        // Looks at the last zone alone, so an earlier reading that the hook refused would not fail
        // the test.
        QCOMPARE(m_zones.last(), kGbn);
        QCOMPARE(window->findChild<QLineEdit *>(QStringLiteral("ScanMemo"))->text(), kGbn);
        QVERIFY(m_scannerCleared >= 1);
        QCOMPARE(m_sounds, QList<int>({ TkstlOCRForm::kSoundAsterisk }));
        QVERIFY(answers.texts().isEmpty());
        // The window is hidden but not destroyed, so the source can still be asked; closing must
        // have stopped the camera.
        QVERIFY(!m_source->isActive());
    }

    void recognisedText_data()
    {
        QTest::addColumn<QString>("recognised");
        // Both rows must come down to the same 88 characters, two lines of 44: the first by
        // dropping the line break, the second by cutting the 5 characters after the 88th.
        QTest::newRow("a line break between the lines")
            << kGbn.left(44) + QStringLiteral("\r\n") + kGbn.mid(44);
        QTest::newRow("over 88 characters on one line") << kGbn + QStringLiteral("<<<<K");
    }

    void recognisedText()
    {
        QFETCH(QString, recognised);
        auto window = makeWindow();
        // Set before show(), so no scan is running yet and the lock isn't needed.
        m_reads->zone = recognised;
        m_source->setPicture(asymmetricPicture());
        window->show();
        QTRY_VERIFY(!window->isVisible());
        QCOMPARE(m_zones, QStringList { kGbn });
        QCOMPARE(m_sounds, QList<int>({ TkstlOCRForm::kSoundAsterisk }));
    }

    void wrongCheckDigitKeepsScanning()
    {
        ScriptedMessageAnswers answers;
        auto window = makeWindow();
        QString wrong = kGbn;
        // The second line starts at 44 and its first nine characters are the document number, so
        // the check digit is at 44 + 9 = 53.
        wrong[53] = QLatin1Char('6'); // the document number's check digit
        m_reads->zone = wrong;
        m_source->setPicture(asymmetricPicture());
        window->show();
        // Two agreeing frames would be enough for a good zone; a third scan shows that agreement
        // doesn't make up for a wrong check digit.
        QTRY_VERIFY(zoneCalls(*m_reads) >= 3);
        QVERIFY(window->isVisible());
        QVERIFY(m_sounds.isEmpty());
        QVERIFY(answers.texts().isEmpty());
        // It never reaches the reader, so the visitor's fields stay as they were.
        QVERIFY(m_zones.isEmpty());
        // The field shows what was recognised even when it isn't accepted.
        QCOMPARE(window->findChild<QLineEdit *>(QStringLiteral("ScanMemo"))->text(), wrong);
        window->close();
    }

    // No check digit covers the name: a zone is taken only when two frames in a row agree on it.
    void namesMustAgree_data()
    {
        QTest::addColumn<QStringList>("frames");
        QTest::addColumn<int>("scansBeforeRead");
        QString otherName = kGbn;
        otherName[13] = QLatin1Char('A'); // JAHN: every check digit still right
        // Six alternating texts never give two alike in a row. The last one is repeated from then
        // on, so call 7 is the first to agree with the one before it.
        QTest::newRow("the name differs from frame to frame")
            << QStringList { kGbn, otherName, kGbn, otherName, kGbn, otherName } << 7;
        // Calls 2 and 3 both give the right zone, so the third scan settles it and the misread one
        // is dropped.
        QTest::newRow("a misread name in the first frame") << QStringList { otherName, kGbn } << 3;
        // Agreeing frames that must not be taken: the recogniser unsure of a letter, a digit in the name.
        QString doubtful = kGbn;
        doubtful[15] = QLatin1Char(ZoneScanText::kDoubtful); // JOH?
        QString digitInName = kGbn;
        digitInName[13] = QLatin1Char('0'); // J0HN
        // Three equal frames are passed over; calls 4 and 5 then give the good zone twice, hence 5
        // scans.
        QTest::newRow("the recogniser unsure of a letter")
            << QStringList { doubtful, doubtful, doubtful, kGbn } << 5;
        QTest::newRow("a digit in the name")
            << QStringList { digitInName, digitInName, digitInName, kGbn } << 5;
    }

    void namesMustAgree()
    {
        QFETCH(QStringList, frames);
        QFETCH(int, scansBeforeRead);
        auto window = makeWindow();
        m_reads->zones = frames;
        m_source->setPicture(asymmetricPicture());
        window->show();
        QTRY_VERIFY(!window->isVisible());
        // An exact count also shows that no scan was started after the one that closed the window.
        QCOMPARE(zoneCalls(*m_reads), scansBeforeRead);
        // One entry means that the frames which disagreed, or were in doubt, never reached the
        // hook.
        QCOMPARE(m_zones, QStringList { frames.last() });
        QCOMPARE(m_sounds, QList<int>({ TkstlOCRForm::kSoundAsterisk }));
    }

    // A reader failing for the program's own reason (a stopped database) is told once; scanning stops.
    void readerErrorStopsScanning()
    {
        ScriptedMessageAnswers answers;
        auto window = makeWindow();
        CameraWindowHooks hooks;
        // The return type has to be spelled out: a body that only throws would be deduced as
        // returning void.
        hooks.readPassportMRZ = [](const QString &) -> bool {
            throw AppError(QStringLiteral("データベースが停止しています。"));
        };
        hooks.messageBeep = [this](int sound) { m_sounds.append(sound); };
        // Binds over the hooks from makeWindow(), so the throwing reader is in place before the
        // first scan.
        window->bindHooks(hooks);
        m_reads->zone = kGbn;
        m_source->setPicture(asymmetricPicture());
        window->show();
        QTRY_COMPARE(answers.texts(), QStringList { QStringLiteral("データベースが停止しています。") });
        // Five scan intervals, long enough for a further scan or a second message to show in the
        // counts below.
        QTest::qWait(100);
        QCOMPARE(zoneCalls(*m_reads), 2); // the second agreeing frame reached the reader
        QCOMPARE(answers.texts().size(), 1);
        QVERIFY(window->isVisible());
        QVERIFY(m_sounds.isEmpty());
        window->close();
    }

    void codes_data()
    {
        QTest::addColumn<bool>("good");
        QTest::newRow("a good token") << true;
        QTest::newRow("a token whose signature was altered") << false;
    }

    // Reads a drawn code with the real readers. Good or bad, a code that was read closes the
    // window; the sound and the message are what differ.
    void codes()
    {
        QFETCH(bool, good);
        ScriptedMessageAnswers answers;
        auto window = makeWindow({ kCameraA }, true);
        QString token = m_jose.token(QStringLiteral("good"));
        if (!good) {
            // Picks the fifth character of the signature, well inside it. The last character of an
            // ES256 signature carries just two useful bits, so changing that one could leave the
            // signed bytes as they were.
            const qsizetype at = token.lastIndexOf(QLatin1Char('.')) + 5;
            // Always ends up with a different letter, and one that base64url allows, so the token
            // keeps its form and fails on the signature itself.
            token[at] = token.at(at) == QLatin1Char('A') ? QLatin1Char('B') : QLatin1Char('A');
        }
        const QImage frame = CameraTestPictures::codeFrame(token);
        QVERIFY(!frame.isNull());
        m_source->setPicture(frame);
        window->show();
        QTRY_VERIFY_WITH_TIMEOUT(!window->isVisible(), 20000);
        // A single entry shows that the code was handed over once, although the same picture
        // stayed in front of the camera.
        QCOMPARE(m_codes, QStringList { token });
        if (good) {
            QCOMPARE(m_sounds, QList<int>({ TkstlOCRForm::kSoundAsterisk }));
            QVERIFY(answers.texts().isEmpty());
        } else {
            QCOMPARE(m_sounds, QList<int>({ TkstlOCRForm::kSoundExclamation }));
            // This text comes from the hook in makeWindow(); the window adds no message of its
            // own.
            QCOMPARE(answers.texts(),
                QStringList { VisitJapanQRReader::kErrorTitle + QStringLiteral("\r\n")
                    + VisitJapanQRReader::kSignature });
        }
    }

    void scanButtonFollowsCameras_data()
    {
        QTest::addColumn<QStringList>("cameras");
        QTest::addColumn<bool>("enabled");
        QTest::newRow("no camera") << QStringList() << false;
        QTest::newRow("two cameras") << QStringList { kCameraA, kCameraB } << true;
    }

    void scanButtonFollowsCameras()
    {
        QFETCH(QStringList, cameras);
        QFETCH(bool, enabled);
        ScriptedMessageAnswers answers;
        auto window = makeWindow(cameras);
        // Set once by binding the hooks, before the window is shown.
        QCOMPARE(m_scanButton, QList<bool> { enabled });
        QCOMPARE(window->hasCamera(), enabled);
        auto *list = window->findChild<QComboBox *>(QStringLiteral("DevComboBox"));
        QCOMPARE(list->count(), int(cameras.size()));
        window->show();
        // Takes the last entry because showing the window may report the state again.
        QCOMPARE(m_scanButton.last(), enabled);
        // Having no camera isn't an error to the user, even though the settings name one.
        QVERIFY(answers.texts().isEmpty());
        window->close();
    }

    void unknownSavedCamera()
    {
        // Has to come before makeWindow(), which matches the saved name against the list.
        m_settings->set(SettingKey::CameraDev, QStringLiteral("Gone Camera"));
        ScriptedMessageAnswers answers;
        auto window = makeWindow();
        m_source->setPicture(asymmetricPicture());
        window->show();
        auto *list = window->findChild<QComboBox *>(QStringLiteral("DevComboBox"));
        // No entry is chosen, rather than the first camera standing in for the missing one.
        QCOMPARE(list->currentIndex(), -1);
        QVERIFY(!m_source->isActive());
        QVERIFY(window->videoWindow()->frame().isNull());
        QVERIFY(!window->findChild<QTimer *>(QStringLiteral("Timer1"))->isActive());
        QVERIFY(answers.texts().isEmpty());
        // Choosing a camera starts it.
        list->setCurrentIndex(1);
        emit list->activated(1);
        QCOMPARE(m_source->startedName(), kCameraB);
        // No waiting is needed here: starting the still source delivers its picture right away.
        QVERIFY(!window->videoWindow()->frame().isNull());
        window->close();
    }

    void mirrorFlipsThePicture()
    {
        auto window = makeWindow();
        m_source->setPicture(asymmetricPicture());
        window->show();
        QCOMPARE(window->videoWindow()->frame().pixelColor(0, 0), QColor(Qt::red));
        auto *mirror = window->findChild<QCheckBox *>(QStringLiteral("MirrorCheckBox"));
        mirror->click();
        // In a picture 64 wide, mirroring takes x to 63 - x and leaves y alone: red goes from (0,
        // 0) to (63, 0), blue from (63, 47) to (0, 47).
        QCOMPARE(window->videoWindow()->frame().pixelColor(63, 0), QColor(Qt::red));
        QCOMPARE(window->videoWindow()->frame().pixelColor(0, 47), QColor(Qt::blue));
        TRotationType rotation = ROTATE_NONE;
        m_source->rotateFilter()->GetRotate(rotation);
        // Shows that the flip is done by the source's rotate filter, so the shown frame arrives
        // already mirrored.
        QCOMPARE(rotation, FLIP_HORZ);
        mirror->click();
        QCOMPARE(window->videoWindow()->frame().pixelColor(0, 0), QColor(Qt::red));
        window->close();
    }

    void busyCamera()
    {
        ScriptedMessageAnswers answers;
        auto window = makeWindow();
        // Set before show(), since that is when the camera is opened.
        m_source->setBusy(kCameraA);
        m_source->setPicture(asymmetricPicture());
        window->show();
        QCOMPARE(
            answers.texts(), QStringList { kCameraA + QStringLiteral("\r\n") + TkstlOCRForm::kBusyText });
        QCOMPARE(answers.shown().first().kind, MsgKind::Warning);
        QVERIFY(window->isVisible());
        // The window stays open after the warning so that another camera can be chosen, but
        // nothing may scan meanwhile.
        QVERIFY(!window->findChild<QTimer *>(QStringLiteral("Timer1"))->isActive());
        // Three scan intervals without a single call confirm that the timer is idle.
        QTest::qWait(60);
        QCOMPARE(zoneCalls(*m_reads), 0);
        window->close();
    }

    void resultAfterCloseIsDropped()
    {
        auto window = makeWindow();
        m_reads->zone = kGbn;
        // Long enough to close the window in the middle of the first scan.
        m_reads->delayMs = 300;
        m_source->setPicture(asymmetricPicture());
        window->show();
        // The call is counted before its delay, so this returns while the reader is still asleep.
        QTRY_COMPARE(zoneCalls(*m_reads), 1);
        window->close();
        // Outlasts what is left of the 300 ms, so the late result has had its chance to arrive.
        QTest::qWait(500);
        QVERIFY(m_zones.isEmpty());
        QVERIFY(m_sounds.isEmpty());
        // A tick while that scan ran started none.
        QCOMPARE(zoneCalls(*m_reads), 1);
    }

    // Looking for cameras loads the system's video support: the window does it once it is wired, not
    // when it is made, and once only. A window never wired keeps the saved camera.
    void camerasListedWhenWired()
    {
        m_settings->set(SettingKey::CameraDev, kCameraB);
        {
            auto source = std::make_unique<StillFrameSource>(QStringList { kCameraA, kCameraB });
            StillFrameSource *still = source.get();
            // Built without makeWindow() so that no hooks are bound; leaving the block destroys it
            // before the settings file is read.
            TkstlOCRForm window(std::move(source),
                std::make_unique<ScriptedReaders>(std::make_shared<ScriptedReads>()), m_settings);
            QCOMPARE(still->namesAsked(), 0);
        }
        QFile file(m_settings->fileName());
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QString text = QString::fromUtf8(file.readAll());
        // Such a window has an empty camera list; saving its choice would have replaced the name
        // with nothing.
        QVERIFY2(text.contains(QStringLiteral("CameraDev=USB Camera B")), qPrintable(text));
        auto window = makeWindow();
        // One query in all, made while the hooks were bound.
        QCOMPARE(m_source->namesAsked(), 1);
        QCOMPARE(window->findChild<QComboBox *>(QStringLiteral("DevComboBox"))->currentText(), kCameraB);
        QCOMPARE(m_scanButton, QList<bool> { true });
    }

    void choicesAreSaved()
    {
        {
            // The block ends the window's life before the file is read, so whatever is saved on
            // closing or on destruction has been written.
            auto window = makeWindow();
            window->show();
            auto *list = window->findChild<QComboBox *>(QStringLiteral("DevComboBox"));
            list->setCurrentIndex(1);
            emit list->activated(1);
            window->findChild<QCheckBox *>(QStringLiteral("MirrorCheckBox"))->click();
            window->close();
        }
        QFile file(m_settings->fileName());
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QString text = QString::fromUtf8(file.readAll());
        // Reads the file's own text, which shows that the choice reached the disk and under which
        // key.
        QVERIFY2(text.contains(QStringLiteral("CameraDev=USB Camera B")), qPrintable(text));
        QVERIFY2(text.contains(QStringLiteral("CameraMirroring=1")), qPrintable(text));
        // The next start shows them.
        auto window = makeWindow();
        QCOMPARE(window->findChild<QComboBox *>(QStringLiteral("DevComboBox"))->currentText(), kCameraB);
        QVERIFY(window->findChild<QCheckBox *>(QStringLiteral("MirrorCheckBox"))->isChecked());
    }

    void windowAsShown()
    {
        auto window = makeWindow();
        // Just 16 of 88 characters, so it is displayed but never accepted, and the window stays
        // open for the checks.
        m_reads->zone = QStringLiteral("P<GBRSMITH<<JOHN");
        m_source->setPicture(CameraTestPictures::zoneFrame(kGbn, QSize(1280, 720)));
        window->show();
        QCOMPARE(window->windowTitle(), QStringLiteral("Kestrel  PASSPORT Scan"));
        QCOMPARE(window->size(), QSize(774, 586));
        QCOMPARE(window->minimumSize(), QSize(600, 400));
        QVERIFY(window->windowFlags() & Qt::WindowStaysOnTopHint);
        QVERIFY(!(window->windowFlags() & Qt::WindowMinimizeButtonHint));
        // The text arrives with the first scan, so it has to be waited for.
        QTRY_COMPARE(window->findChild<QLineEdit *>(QStringLiteral("ScanMemo"))->text(),
            QStringLiteral("P<GBRSMITH<<JOHN"));
        // These widgets exist but stay hidden. The check needs the window open, because children
        // of a hidden window count as invisible anyway.
        for (const char *hidden : { "OCRScanButton", "OBRScanButton", "Button1" })
            QVERIFY(!window->findChild<QWidget *>(QString::fromLatin1(hidden))->isVisible());
        // Lingers for a look at the window under a display, in the dark theme when asked.
        if (const int ms = qEnvironmentVariableIntValue("KESTREL_LOOK_MS"); ms > 0) {
            if (qEnvironmentVariableIsSet("KESTREL_LOOK_DARK"))
                ApplyThemeMode(true, kDarkStyleWin11, kLightStyle);
            QTest::qWait(ms);
        }
        window->close();
    }

    void overlayGuide()
    {
        const QImage guide = VideoWindow1::overlayBitmap();
        QCOMPARE(guide.size(), QSize(680, 480));
        QCOMPARE(qAlpha(guide.pixel(10, 10)), 255); // veiled
        QCOMPARE(qAlpha(guide.pixel(10, 200)), 0); // the band
        // Rows 279 and 280 lie on either side of the band's lower edge, so a shift of one row
        // would show.
        QCOMPARE(qAlpha(guide.pixel(10, 279)), 0);
        QCOMPARE(qAlpha(guide.pixel(10, 280)), 255);
        QCOMPARE(qAlpha(guide.pixel(160, 100)), 0); // the square's outline
        QCOMPARE(qAlpha(guide.pixel(300, 100)), 255); // inside it
    }

    // The guide is made with the first picture: a black picture shows veiled outside the band and
    // the square, and black in the band.
    void overlayDrawnOnPicture()
    {
        VideoWindow1 video;
        // Widget, picture and guide share one size, so the guide's coordinates apply here without
        // scaling.
        video.resize(680, 480);
        QImage black(680, 480, QImage::Format_RGB32);
        black.fill(Qt::black);
        video.setFrame(black);
        const QImage shown = video.grab().toImage();
        // Over black, any brightness must come from the veil, which is therefore lighter than the
        // picture beneath it.
        QVERIFY(qGray(shown.pixel(10, 10)) > 40);
        QCOMPARE(qGray(shown.pixel(10, 240)), 0);
        // Inside the square the veil is as strong as outside it; the square's outline alone is
        // left clear.
        QCOMPARE(qGray(shown.pixel(300, 100)), qGray(shown.pixel(10, 10)));
    }
};

KESTREL_TEST(TestTkstlOCRForm)
#include "TestTkstlOCRForm.moc"
