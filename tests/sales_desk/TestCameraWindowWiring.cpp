#include "testsupport/TestRegistry.h"

#include "capture/FrameReaders.h"
#include "capture/FrameSource.h"
#include "capture/TkstlOCRForm.h"
#include "core/KestrelSettings.h"
#include "sales_desk/CameraWindowWiring.h"
#include "sales_desk/TkstlMainForm.h"
#include "shared/ScriptedMessageAnswers.h"

#include <QTest>
#include <QTimer>
#include <QToolButton>

namespace {

class NoReaders : public FrameReaders {
public:
    QString readZone(const QImage &, const std::function<void(int)> &) override { return {}; }
    std::optional<QString> readCode(const QImage &) override { return std::nullopt; }
};

} // namespace

class TestCameraWindowWiring : public QObject {
    Q_OBJECT

private slots:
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
        KestrelSettings *settings = KestrelSettings::createTempInstance();
        settings->load();
        settings->setDbMode(DbMode::OtherPc);
        settings->set(SettingKey::CameraDev, QStringLiteral("USB Camera"));
        ScriptedMessageAnswers answers;
        TkstlMainForm mainForm(settings);
        TkstlOCRForm camera(
            std::make_unique<StillFrameSource>(cameras), std::make_unique<NoReaders>(), settings);
        auto *button = mainForm.findChild<QToolButton *>(QStringLiteral("ScanSpeedButton"));
        QVERIFY(button);
        QCOMPARE(button->toolTip(), QStringLiteral("PC接続のカメラでスキャン"));
        QVERIFY(!button->isEnabled());
        BindCameraWindow(mainForm, camera);
        QCOMPARE(button->isEnabled(), enabled);
        if (!enabled)
            return;
        // The click shows the camera window modally.
        bool shownModally = false;
        QTimer::singleShot(50, &camera, [&] {
            shownModally = camera.isVisible() && camera.isModal();
            camera.close();
        });
        mainForm.Button_OCRClick();
        QVERIFY(shownModally);
        QVERIFY(!camera.isVisible());
        QVERIFY(answers.texts().isEmpty());
    }
};

KESTREL_TEST(TestCameraWindowWiring)
#include "TestCameraWindowWiring.moc"
