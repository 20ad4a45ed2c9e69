/*
 * Checks how BindCameraWindow joins the main window to the camera window, in both directions.
 * Towards the camera, the scan button becomes usable when a camera exists, and its handler shows
 * the camera window modally. Back from it, a recognised passport zone fills the main window's
 * fields and closes the camera window. No device is needed: a still frame source lists the cameras
 * and supplies the picture, and the reader returns a zone text chosen by the test. The sample
 * database has to be open for the whole run because reading a zone looks up the country.
 */
#include "testsupport/CodeTableSamples.h"
#include "testsupport/PassportZoneSamples.h"
#include "testsupport/TestRegistry.h"

#include "capture/FrameReaders.h"
#include "capture/FrameSource.h"
#include "capture/TkstlOCRForm.h"
#include "core/KestrelSettings.h"
#include "sales_desk/CameraWindowWiring.h"
#include "sales_desk/TkstlMainForm.h"
#include "shared/FirebirdEnv.h"
#include "shared/ScriptedMessageAnswers.h"

#include <QLineEdit>
#include <QTest>
#include <QTimer>
#include <QToolButton>

namespace {

// Reads the set zone text on every frame and no code.
class ZoneOnlyReaders : public FrameReaders {
public:
    explicit ZoneOnlyReaders(QString zone = {})
        : m_zone(std::move(zone))
    {
    }
    // Neither the picture nor the callback is used, so the result is the same whatever the frame
    // shows.
    QString readZone(const QImage &, const std::function<void(int)> &) override { return m_zone; }
    std::optional<QString> readCode(const QImage &) override { return std::nullopt; }

private:
    QString m_zone;
};

} // namespace

class TestCameraWindowWiring : public QObject {
    Q_OBJECT

    std::unique_ptr<LocalSampleDatabase> m_db;

    // Settings of another PC (no close questions) whose saved camera is "USB Camera".
    static KestrelSettings *freshSettings()
    {
        KestrelSettings *settings = KestrelSettings::createTempInstance();
        // Loading comes first, so that what it reads cannot replace the mode and the camera set
        // after it.
        settings->load();
        settings->setDbMode(DbMode::OtherPc);
        settings->set(SettingKey::CameraDev, QStringLiteral("USB Camera"));
        return settings;
    }

private slots:
    void initTestCase()
    {
        // The environment has to be prepared before the first database is opened.
        PrepareEmbeddedFirebirdEnv();
        m_db = std::make_unique<LocalSampleDatabase>(); // the zone reader looks the country up
        QVERIFY2(m_db->isOpen(), qPrintable(m_db->error()));
    }

    void cleanupTestCase() { m_db.reset(); }

    void scanSpeedButton_data()
    {
        QTest::addColumn<QStringList>("cameras");
        QTest::addColumn<bool>("enabled");
        QTest::newRow("no camera") << QStringList() << false;
        QTest::newRow("one camera") << QStringList { QStringLiteral("USB Camera") } << true;
    }

    void scanSpeedButton()
    {
        QFETCH(QStringList, cameras);
        QFETCH(bool, enabled);
        KestrelSettings *settings = freshSettings();
        ScriptedMessageAnswers answers;
        TkstlMainForm mainForm(settings);
        TkstlOCRForm camera(
            std::make_unique<StillFrameSource>(cameras), std::make_unique<ZoneOnlyReaders>(), settings);
        auto *button = mainForm.findChild<QToolButton *>(QStringLiteral("ScanSpeedButton"));
        QVERIFY(button);
        QCOMPARE(button->toolTip(), QStringLiteral("PC接続のカメラでスキャン"));
        // Disabled before the binding even when a camera is listed, so an enabled button
        // afterwards is the work of BindCameraWindow.
        QVERIFY(!button->isEnabled());
        BindCameraWindow(mainForm, camera);
        QCOMPARE(button->isEnabled(), enabled);
        if (!enabled)
            return;
        // The click shows the camera window modally.
        bool shownModally = false;
        // The timer is set before the click because the modal window holds up Button_OCRClick
        // until it closes. It fires inside that wait, notes how the window is shown and closes it;
        // without it the test would hang.
        QTimer::singleShot(50, &camera, [&] {
            shownModally = camera.isVisible() && camera.isModal();
            camera.close();
        });
        mainForm.Button_OCRClick();
        QVERIFY(shownModally);
        QVERIFY(!camera.isVisible());
        QVERIFY(answers.texts().isEmpty());
    }

    // A zone the camera window recognises fills the main window's fields, silently, and closes it.
    void zoneFillsTheMainWindow()
    {
        KestrelSettings *settings = freshSettings();
        ScriptedMessageAnswers answers;
        TkstlMainForm mainForm(settings);
        auto source = std::make_unique<StillFrameSource>(QStringList { QStringLiteral("USB Camera") });
        // A blank picture is enough, since the reader ignores its content. It is handed to the
        // source before the source is moved into the camera window, after which the local pointer
        // is empty.
        QImage picture(64, 48, QImage::Format_RGB32);
        picture.fill(Qt::white);
        source->setPicture(picture);
        TkstlOCRForm camera(
            std::move(source), std::make_unique<ZoneOnlyReaders>(PassportZoneSamples::kGbn), settings);
        // A scan every 20 ms keeps the wait below short.
        camera.setScanInterval(20);
        BindCameraWindow(mainForm, camera);
        auto *scanner = mainForm.findChild<QLineEdit *>(QStringLiteral("MRZInputEdit"));
        QVERIFY(scanner);
        // Old text in the scanner field shows later that the zone replaces it and is not appended
        // to it.
        scanner->setText(QStringLiteral("left over"));
        camera.show();
        // Nothing in this test closes the window. The macro keeps events running until the window
        // has closed itself or the wait times out.
        QTRY_VERIFY(!camera.isVisible());
        QCOMPARE(mainForm.findChild<QLineEdit *>(QStringLiteral("nameLEdit"))->text(),
            QStringLiteral("SMITH JOHN"));
        QCOMPARE(scanner->text(), PassportZoneSamples::kGbn);
        QVERIFY(answers.texts().isEmpty());
    }
};

KESTREL_TEST(TestCameraWindowWiring)
#include "TestCameraWindowWiring.moc"
