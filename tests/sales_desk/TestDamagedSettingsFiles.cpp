/*
 * Runs the program once on settings files that contain NUL bytes: start, warning, optional change,
 * close, and then a look at what is left on disk. The test writes both files, installs the
 * database wiring, and builds the forms in an inner block so that closing and destruction are over
 * before the files are read back. The settings file is rewritten just when a setting changed,
 * while the layout file is rewritten in both rows. Copies with the suffix .damaged hold the old
 * bytes.
 */
#include "testsupport/FreshHome.h"
#include "testsupport/TestRegistry.h"

#include "core/KestrelSettings.h"
#include "sales_desk/DatabaseWiring.h"
#include "sales_desk/KestrelForms.h"
#include "sales_desk/TkstlMainForm.h"
#include "sales_desk/TkstlProForm.h"
#include "shared/DamagedFiles.h"
#include "shared/IniFile.h"
#include "shared/LayoutSettings.h"
#include "shared/ScriptedMessageAnswers.h"

#include <QFile>
#include <QFileInfo>
#include <QTest>
#include <memory>

namespace {

// The NUL inside shopName is what damages this file; the literal macro takes the length at compile
// time, so the bytes after it are kept. senderId has 21 digits, too many for a 64-bit integer, so
// it comes back whole only if it is handled as text.
const QByteArray kSettings
    = QByteArrayLiteral("[TaxFree_Info]\nshopName=店\0舗\nsenderId=123456789012345678901\n"
                        "[Endpoint]\nProduction=https://agency.example/\n");
const QByteArray kLayout = QByteArrayLiteral("[WINDOWS]\nTaxPriceForm=\0\0\n[DBGrid]\nGrid_SortIndex=3\n");

void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

// Gives empty bytes when the file can't be opened, so a missing copy fails the comparison with the
// non-empty original.
QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

// Kestrel started on a damaged Kestrel.ini and Kestrel2.ini, then closed: the user is told which
// files are damaged, nothing that could not be read is replaced by a default, and the damaged
// files stay beside the new ones.
class TestDamagedSettingsFiles : public QObject {
    Q_OBJECT

private slots:
    void startAndCloseLoseNothing_data()
    {
        QTest::addColumn<bool>("settingChanged");
        QTest::newRow("a setting changed") << true;
        QTest::newRow("nothing changed") << false;
    }
    void startAndCloseLoseNothing()
    {
        QFETCH(bool, settingChanged);
        FreshHome home;
        ForgetDamagedFiles();
        KestrelSettings *settings = KestrelSettings::createTempInstance();
        writeFile(settings->fileName(), kSettings);
        QVERIFY(QFileInfo(LayoutSettingsPath()).dir().mkpath(QStringLiteral(".")));
        writeFile(LayoutSettingsPath(), kLayout);
        TkstlProForm::hooks() = {};
        InstallDatabaseWiring();

        // Created before the forms so that messages shown during start are recorded.
        ScriptedMessageAnswers answers;
        {
            KestrelForms forms;
            QCOMPARE(settings->text(SettingKey::SenderId), QStringLiteral("123456789012345678901"));
            const QStringList texts = answers.texts();
            // Start may show other messages too, so the warning is found by its first words rather
            // than by position.
            const auto told = std::find_if(texts.cbegin(), texts.cend(), [](const QString &text) {
                return text.startsWith(QStringLiteral("次の設定ファイルが壊れています。"));
            });
            QVERIFY2(told != texts.cend(), qPrintable(texts.join(QLatin1Char('\n'))));
            QVERIFY(told->contains(QFileInfo(settings->fileName()).absoluteFilePath()));
            QVERIFY(told->contains(QFileInfo(LayoutSettingsPath()).absoluteFilePath()));

            if (settingChanged)
                settings->set(SettingKey::BackupFolder, QStringLiteral("/media/backup"));
            TkstlMainForm &mainForm = *forms.kstlMainForm();
            mainForm.setQuitFlag(true);
            answers.setNextAnswer(MsgButton::No); // no backup
            mainForm.close();
        }
        TkstlProForm::hooks() = {};

        if (!settingChanged) {
            // Nothing to write: the damaged file stays as it was, and no copy is needed.
            QCOMPARE(readFile(settings->fileName()), kSettings);
            QVERIFY(!QFile::exists(settings->fileName() + QStringLiteral(".damaged")));
        } else {
            QCOMPARE(readFile(settings->fileName() + QStringLiteral(".damaged")), kSettings);
            QVERIFY(!IniFile(settings->fileName()).damaged());
        }
        const IniFile ini(settings->fileName());
        QCOMPARE(ini.readString(QStringLiteral("TaxFree_Info"), QStringLiteral("senderId")),
            QStringLiteral("123456789012345678901"));
        QCOMPARE(ini.readString(QStringLiteral("Endpoint"), QStringLiteral("Production")),
            QStringLiteral("https://agency.example/"));
        if (settingChanged) {
            // The unreadable shop name is left out of the new file instead of being saved as empty
            // or as a default; the intact keys around it are carried over.
            QVERIFY(!ini.valueExists(QStringLiteral("TaxFree_Info"), QStringLiteral("shopName")));
            QCOMPARE(ini.readString(QStringLiteral("DB"), QStringLiteral("BackupFolder")),
                QStringLiteral("/media/backup"));
        }

        QCOMPARE(readFile(LayoutSettingsPath() + QStringLiteral(".damaged")), kLayout);
        const IniFile layout(LayoutSettingsPath());
        QVERIFY(!layout.damaged());
        QVERIFY(layout.valueExists(QStringLiteral("WINDOWS"), QStringLiteral("MainForm")));
        // The fallback -1 differs from the stored 3, so a lost key would show.
        QCOMPARE(layout.readInteger(QStringLiteral("DBGrid"), QStringLiteral("Grid_SortIndex"), -1), 3);
    }
};

KESTREL_TEST(TestDamagedSettingsFiles)
#include "TestDamagedSettingsFiles.moc"
