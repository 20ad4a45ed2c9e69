#include "testsupport/PassportZoneSamples.h"
#include "testsupport/TestRegistry.h"

#include "CameraTestPictures.h"
#include "capture/CameraEngines.h"
#include "capture/CameraFrameSource.h"
#include "capture/CameraModule.h"
#include "capture/FrameSource.h"
#include "capture/PassportZone.h"
#include "capture/TkstlOCRForm.h"
#include "core/KestrelSettings.h"
#include "shared/ScriptedMessageAnswers.h"
#include "testsupport/FreshHome.h"

#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>

namespace {

using PassportZoneSamples::kGbn;

// The build tree's module, where the program looks for it beside itself.
QString moduleFolder()
{
    return qEnvironmentVariable(CameraModule::kFolderVariable);
}

} // namespace

// The recognition engines and the cameras come from the module file, loaded at their first use.
class TestCameraModule : public QObject {
    Q_OBJECT

    std::unique_ptr<FreshHome> m_home;
    KestrelSettings *m_settings = nullptr;

private slots:
    void init()
    {
        m_home = std::make_unique<FreshHome>();
        m_settings = KestrelSettings::createTempInstance();
        m_settings->set(SettingKey::CameraDev, QStringLiteral("USB Camera"));
    }

    void cleanup() { m_home.reset(); }

    void loadsFromTheFirstFolderThatHasIt()
    {
        QVERIFY2(!moduleFolder().isEmpty(), "the tests name the build tree's module folder");
        const QTemporaryDir empty;
        CameraModule module({ empty.path(), moduleFolder() });
        QVERIFY(module.engines());
        QVERIFY(module.problem().isEmpty());
        QCOMPARE(module.engines(), module.engines()); // loaded once
        QVERIFY(module.engines()->makeReaders());
        QVERIFY(module.engines()->makeDevices());
    }

    // The camera window made as the program makes it, on a picture in place of a camera: its first
    // scan loads the engines, which read the zone and close the window.
    void windowReadsAZoneThroughTheLoadedModule()
    {
        CameraModule module({ moduleFolder() });
        auto source = std::make_unique<StillFrameSource>(QStringList { QStringLiteral("USB Camera") });
        StillFrameSource *still = source.get();
        TkstlOCRForm window(std::move(source), CameraModule::lazyReaders(module), m_settings);
        window.setScanInterval(20);
        QStringList zones;
        CameraWindowHooks hooks;
        hooks.readPassportMRZ = [&zones](const QString &zone) {
            zones.append(zone);
            return PassportZoneReader([] { return QDate(2026, 12, 16); }).read(zone).ok;
        };
        hooks.messageBeep = [](int) {};
        window.bindHooks(hooks);
        still->setPicture(CameraTestPictures::zoneFrame(kGbn));
        ScriptedMessageAnswers answers;
        window.show();
        QTRY_VERIFY_WITH_TIMEOUT(!window.isVisible(), 20000);
        QVERIFY(!zones.isEmpty());
        QCOMPARE(zones.last(), kGbn);
        QVERIFY(answers.texts().isEmpty());
    }

    // A PC where the module file is missing: the camera button stays on, and asking for the camera
    // says why there is none instead of opening a window that could never scan.
    void missingModuleIsToldWhenTheCameraIsAskedFor()
    {
        const QTemporaryDir empty;
        CameraModule module({ empty.path() });
        QVERIFY(!module.engines());
        QVERIFY(module.problem().contains(CameraModule::kFileName));
        QVERIFY(module.problem().contains(QStringLiteral("カメラは使用できません")));

        TkstlOCRForm window(
            std::make_unique<CameraFrameSource>(&module), CameraModule::lazyReaders(module), m_settings);
        QList<bool> button;
        CameraWindowHooks hooks;
        hooks.setScanButtonEnabled = [&button](bool enabled) { button.append(enabled); };
        window.bindHooks(hooks);
        QCOMPARE(button, QList<bool>({ true }));
        QVERIFY(!window.hasCamera());

        ScriptedMessageAnswers answers;
        QVERIFY(!window.showModally());
        QCOMPARE(answers.texts(), QStringList({ module.problem() }));
        QVERIFY(!window.isVisible());
        // Shown anyway (as a test may): no picture, no scan, no crash.
        window.show();
        QTest::qWait(100);
        QVERIFY(window.findChild<QLineEdit *>(QStringLiteral("ScanMemo"))->text().isEmpty());
        window.close();
    }
};

KESTREL_TEST(TestCameraModule)
#include "TestCameraModule.moc"
