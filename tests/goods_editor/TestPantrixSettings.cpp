/*
 * Checks how PantrixSettings turns an ini file into PantrixSettingsValues and writes them back.
 * The tests share one temporary folder, and init() removes the ini file before a test or data row,
 * so each starts from defaults unless it calls writeFile(). The key file stays in place, so a
 * password stored through one PantrixSettings object can be read by another given the same two
 * paths. The write tests follow a read, change, write path and then look at the raw file through
 * IniFile, because a second read() alone would not show how a value is stored.
 */
#include "testsupport/TestRegistry.h"

#include "goods_editor/PantrixSettings.h"
#include "shared/AppDataFolder.h"
#include "shared/IniFile.h"
#include "shared/ProtectedText.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

// Lets the enum travel in a QTest data column, which values_data() and QFETCH in values() rely on.
Q_DECLARE_METATYPE(PantrixDbMode)

class TestPantrixSettings : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    QString iniPath() const { return m_dir.filePath(QStringLiteral("Pantrix.ini")); }
    QString keyPath() const { return m_dir.filePath(QStringLiteral("password.key")); }

    // Replaces the whole ini file. A failed QVERIFY here marks the test as failed but returns only
    // from this helper, so the calling test still runs on. The QFile destructor flushes and closes
    // the file before the caller reads it.
    void writeFile(const QByteArray &text)
    {
        QFile file(iniPath());
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(text);
    }

private slots:
    void init() { QFile::remove(iniPath()); }

    void defaultPathIsInKestrelDataFolder()
    {
        QCOMPARE(PantrixSettings::defaultPath(), KestrelDataFolder() + QStringLiteral("/Pantrix.ini"));
    }

    void noFile()
    {
        PantrixSettings settings(iniPath(), keyPath());
        const PantrixSettingsValues v = settings.read();
        // The expected folders are built from AppDataFolder() at run time, since it differs
        // between machines and users.
        const QString data = AppDataFolder();
        QCOMPARE(v.mode, PantrixDbMode::Local);
        QCOMPARE(v.localDbName, data + QStringLiteral("/deVudu/DB/"));
        QCOMPARE(v.serverDbName, QString());
        QCOMPARE(v.user, QStringLiteral("SYSDBA"));
        QCOMPARE(v.password, QString());
        QCOMPARE(v.backupFolder, data + QStringLiteral("/deVudu/db-backup/"));
        QCOMPARE(v.lqAutoCalc, false);
        QCOMPARE(v.janAdd, true);
        QCOMPARE(v.janDigit, true);
        QCOMPARE(v.noEmbMode, false);
    }

    // Each row gives only a few keys; the other columns hold the defaults that noFile() expects,
    // so a key that disturbs another setting also fails. "neither mode" shows that two explicit
    // zeros give None, while a file without both keys gives Local.
    void values_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<PantrixDbMode>("mode");
        QTest::addColumn<bool>("lqAutoCalc");
        QTest::addColumn<bool>("janAdd");
        QTest::addColumn<bool>("noEmbMode");
        QTest::newRow("server mode") << QByteArray("[DB]\nServerType1=0\nServerType2=1\n")
                                     << PantrixDbMode::Server << false << true << false;
        QTest::newRow("both modes: the later wins") << QByteArray("[DB]\nServerType1=1\nServerType2=1\n")
                                                    << PantrixDbMode::Server << false << true << false;
        QTest::newRow("neither mode") << QByteArray("[DB]\nServerType1=0\nServerType2=0\n")
                                      << PantrixDbMode::None << false << true << false;
        QTest::newRow("any non-zero number is true") << QByteArray("[Property]\nlqAutoCalc=7\nJanAdd=0\n")
                                                     << PantrixDbMode::Local << true << false << false;
        QTest::newRow("not a number counts as absent")
            << QByteArray("[Property]\nlqAutoCalc=yes\nJanAdd=no\n") << PantrixDbMode::Local << false << true
            << false;
        // No_Emb_Mode follows other rules than the [Property] flags: "True" and "1" turn it on,
        // but lower-case "true" does not.
        QTest::newRow("No_Emb_Mode true (lower case)")
            << QByteArray("[DB]\nNo_Emb_Mode=true\n") << PantrixDbMode::Local << false << true << false;
        QTest::newRow("No_Emb_Mode True")
            << QByteArray("[DB]\nNo_Emb_Mode=True\n") << PantrixDbMode::Local << false << true << true;
        QTest::newRow("No_Emb_Mode 1")
            << QByteArray("[DB]\nNo_Emb_Mode=1\n") << PantrixDbMode::Local << false << true << true;
    }
    void values()
    {
        QFETCH(QByteArray, file);
        QFETCH(PantrixDbMode, mode);
        QFETCH(bool, lqAutoCalc);
        QFETCH(bool, janAdd);
        QFETCH(bool, noEmbMode);
        writeFile(file);
        const PantrixSettingsValues v = PantrixSettings(iniPath(), keyPath()).read();
        QCOMPARE(v.mode, mode);
        QCOMPARE(v.lqAutoCalc, lqAutoCalc);
        QCOMPARE(v.janAdd, janAdd);
        QCOMPARE(v.noEmbMode, noEmbMode);
    }

    // Changes the values away from what read() gave, so that a key which write() skips shows up as
    // an old default in the second read.
    void writeAndReadBack()
    {
        PantrixSettings settings(iniPath(), keyPath());
        PantrixSettingsValues v = settings.read();
        v.mode = PantrixDbMode::Server;
        v.serverDbName = QStringLiteral("192.168.0.2/3050:/srv/db/");
        v.user = QStringLiteral("PANTRIX");
        v.password = QStringLiteral("秘密pw");
        v.lqAutoCalc = true;
        v.janDigit = false;
        v.noEmbMode = true;
        settings.write(v);

        // Server mode must be stored as the pair 0 and 1: both keys are written, not just the one
        // that is set.
        const IniFile ini(iniPath());
        QCOMPARE(ini.readString(QStringLiteral("DB"), QStringLiteral("ServerType1")), QStringLiteral("0"));
        QCOMPARE(ini.readString(QStringLiteral("DB"), QStringLiteral("ServerType2")), QStringLiteral("1"));
        // noEmbMode was set to true above, yet write() leaves its key out, which is why the read
        // back gives false.
        QVERIFY(!ini.valueExists(QStringLiteral("DB"), QStringLiteral("No_Emb_Mode")));
        QVERIFY(ini.valueExists(QStringLiteral("Endpoint"), QStringLiteral("TaxAgency")));
        const QString stored = ini.readString(QStringLiteral("DB"), QStringLiteral("PASS"));
        QVERIFY(ProtectedText::isProtected(stored));
        // isProtected() looks at the form of the text; this also makes sure the password itself
        // does not stand inside it.
        QVERIFY(!stored.contains(QStringLiteral("秘密pw")));

        const PantrixSettingsValues back = PantrixSettings(iniPath(), keyPath()).read();
        QCOMPARE(back.mode, PantrixDbMode::Server);
        QCOMPARE(back.serverDbName, v.serverDbName);
        QCOMPARE(back.user, v.user);
        QCOMPARE(back.password, v.password);
        QCOMPARE(back.lqAutoCalc, true);
        QCOMPARE(back.janDigit, false);
        QCOMPARE(back.noEmbMode, false); // never written
    }

    // A password typed into the file by hand is accepted as it is, and the next write() turns it
    // into protected text. Unprotecting with the same key file must give "masterkey" again, so the
    // change loses nothing.
    void plainPasswordIsProtectedAtNextWrite()
    {
        writeFile("[DB]\nPASS=masterkey\n");
        PantrixSettings settings(iniPath(), keyPath());
        const PantrixSettingsValues v = settings.read();
        QCOMPARE(v.password, QStringLiteral("masterkey"));
        settings.write(v);
        const QString stored = IniFile(iniPath()).readString(QStringLiteral("DB"), QStringLiteral("PASS"));
        QVERIFY(ProtectedText::isProtected(stored));
        QCOMPARE(
            ProtectedText(keyPath()).unprotect(stored), std::optional<QString>(QStringLiteral("masterkey")));
    }

    void unreadablePasswordIsKept()
    {
        // Protected under another key, as another user's file would be.
        const QString other
            = ProtectedText(m_dir.filePath(QStringLiteral("other.key"))).protect(QStringLiteral("x"));
        writeFile("[DB]\nPASS=" + other.toLatin1() + "\n");
        PantrixSettings settings(iniPath(), keyPath());
        const PantrixSettingsValues v = settings.read();
        // Text that this key cannot open reads as an empty password, not as the protected text.
        // Writing these values back must still leave PASS as it was, or saving any other setting
        // would wipe the stored password.
        QCOMPARE(v.password, QString());
        settings.write(v);
        QCOMPARE(IniFile(iniPath()).readString(QStringLiteral("DB"), QStringLiteral("PASS")), other);
    }

    void writeKeepsOtherKeysAndSite()
    {
        // The [Other] section is not among the settings, so it survives only if write() updates
        // keys in the existing file instead of building a new one.
        writeFile("[Endpoint]\nTaxAgency=https://tax.example/\n[Other]\nKey=1\n");
        PantrixSettings settings(iniPath(), keyPath());
        const PantrixSettingsValues v = settings.read();
        QCOMPARE(v.taxAgencySite, QStringLiteral("https://tax.example/"));
        settings.write(v);
        const IniFile ini(iniPath());
        QCOMPARE(ini.readString(QStringLiteral("Endpoint"), QStringLiteral("TaxAgency")),
            QStringLiteral("https://tax.example/"));
        QCOMPARE(ini.readString(QStringLiteral("Other"), QStringLiteral("Key")), QStringLiteral("1"));
    }
};

// The .moc include below is needed because the Q_OBJECT class is defined in a .cpp file.
KESTREL_TEST(TestPantrixSettings)
#include "TestPantrixSettings.moc"
