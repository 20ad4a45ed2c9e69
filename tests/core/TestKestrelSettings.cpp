/*
 * Tests how the settings object loads, checks, saves and announces its values, working on a real
 * INI file. Qt Test calls init before each test function and data row, which puts a new temporary
 * instance behind the shared pointer. The usual path is to write raw bytes to the settings file,
 * call load, look at the values in memory, then save and open the file again with a separate
 * IniFile. Memory and file can differ between those calls, and several tests use just that: they
 * change one side and check which of the two wins.
 */
#include "testsupport/TestRegistry.h"

#include "core/KestrelSettings.h"
#include "shared/AppDataFolder.h"
#include "shared/DamagedFiles.h"
#include "shared/IniFile.h"
#include "shared/PasswordScrambler.h"

#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using K = SettingKey;

namespace {

// Replaces the whole content of the file. QVERIFY returns from this helper only, so after a failed
// open the test is marked as failed but the caller runs on.
void writeFile(const QString &path, const QByteArray &text)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(text);
}

// Gives the raw bytes without going through IniFile, so a test can look for text anywhere in the
// file. A file that cannot be opened reads as empty.
QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

class TestKestrelSettings : public QObject {
    Q_OBJECT

private:
    // Set anew by init, so nothing carries over between tests or rows. The "missing" row of modes
    // relies on this: it expects to start without a file.
    KestrelSettings *settings = nullptr;

private slots:
    void init() { settings = KestrelSettings::createTempInstance(); }

    // A NUL byte in an early section: the later keys keep their values through a load and a save,
    // only what was set since is written, and the damaged file stays beside the new one.
    void damagedFileLosesNothing()
    {
        // The notices are kept outside the settings object, so those of earlier tests are dropped
        // before the exact list is compared below.
        ForgetDamagedFiles();
        // QByteArrayLiteral takes its length from the array and not from a terminator, so the
        // bytes after the embedded NUL are kept.
        const QByteArray damaged
            = QByteArrayLiteral("[TaxFree_Info]\nshopName=店\0舗\nsenderId=123456789012345678901\n"
                                "[ParentDB]\nUSER=KESTREL\n"
                                "[Endpoint]\nProduction=https://agency.example/\n");
        writeFile(settings->fileName(), damaged);
        settings->load();
        QVERIFY(settings->loadedDamaged());
        QCOMPARE(settings->text(K::SenderId), QStringLiteral("123456789012345678901"));
        QCOMPARE(settings->text(K::ParentDbUser), QStringLiteral("KESTREL"));
        QCOMPARE(settings->text(K::EndpointProduction), QStringLiteral("https://agency.example/"));
        // Loading alone raises the notice: there is exactly one, and it names the file by its
        // absolute path.
        QCOMPARE(
            TakeDamagedFileNotices(), QStringList { QFileInfo(settings->fileName()).absoluteFilePath() });

        settings->set(K::BackupFolder, QStringLiteral("/media/backup"));
        settings->save();
        // The copy must match the input byte for byte, NUL included, because the new file leaves
        // the damaged line out.
        QCOMPARE(readFile(settings->fileName() + QStringLiteral(".damaged")), damaged);
        const IniFile ini(settings->fileName());
        QVERIFY(!ini.damaged());
        QCOMPARE(ini.readString(QStringLiteral("TaxFree_Info"), QStringLiteral("senderId")),
            QStringLiteral("123456789012345678901"));
        QCOMPARE(
            ini.readString(QStringLiteral("ParentDB"), QStringLiteral("USER")), QStringLiteral("KESTREL"));
        QCOMPARE(ini.readString(QStringLiteral("Endpoint"), QStringLiteral("Production")),
            QStringLiteral("https://agency.example/"));
        // Not read, so not written: no default stands in for the damaged line.
        QVERIFY(!ini.valueExists(QStringLiteral("TaxFree_Info"), QStringLiteral("shopName")));
        // PASS was not in the damaged file either. After such a load it is left out, whereas a
        // first start writes it with an empty value.
        QVERIFY(!ini.valueExists(QStringLiteral("ParentDB"), QStringLiteral("PASS")));
        QCOMPARE(ini.readString(QStringLiteral("DB"), QStringLiteral("BackupFolder")),
            QStringLiteral("/media/backup"));
    }

    void firstStartWritesDefaults()
    {
        QVERIFY(!QFile::exists(settings->fileName()));
        // Load has to accept a path where no file exists and leave the defaults in memory, which
        // save then writes out.
        settings->load();
        QCOMPARE(settings->dbMode(), DbMode::MainPc);
        settings->save();

        const IniFile ini(settings->fileName());
        const QString data = AppDataFolder();
        // Both folder defaults start with this path. If it were empty, the expected and the
        // written text could still agree on a path without any data folder.
        QVERIFY(!data.isEmpty());
        // Each row is a section, a key and the exact text expected in the file: flags appear as 1
        // or 0, the date as 2020/10/01, and text without a default as an empty value.
        const QList<std::tuple<const char *, const char *, QString>> expected = {
            { "TaxFree_Info", "senderId", QString() },
            { "TaxFree_Info", "senderIdType", QStringLiteral("0") },
            { "TaxFree_Info", "shopId", QString() },
            { "TaxFree_Info", "shopType", QStringLiteral("0") },
            { "TaxFree_Info", "sumOrNot", QStringLiteral("0") },
            { "TaxFree_Info", "shopName", QString() },
            { "TaxFree_Info", "lqShop", QStringLiteral("0") },
            { "Window", "Split1", QStringLiteral("300") },
            { "Window", "Split_log", QStringLiteral("350") },
            { "DB", "ServerType1", QStringLiteral("1") },
            { "DB", "ServerType2", QStringLiteral("0") },
            { "DB", "ServerType3", QStringLiteral("0") },
            { "DB", "RegistLocalDBName", data + QStringLiteral("/deVudu/DB/") },
            { "DB", "BackupFolder", data + QStringLiteral("/deVudu/db-backup/") },
            { "DB", "MasterUser", QStringLiteral("VJJVCHF_TPFAMP_HRUW") },
            { "DB", "MasterPass", QString() },
            { "ParentDB", "USER", QStringLiteral("SYSDBA") },
            { "ParentDB", "PASS", QString() },
            { "qnDB", "PASS", QString() },
            { "Pro", "Send_TestServer", QStringLiteral("0") },
            { "Pro", "Tray", QStringLiteral("0") },
            { "Printer", "ConsumAutoPrintOut", QStringLiteral("1") },
            { "Printer", "GoodsAutoPrintOut", QStringLiteral("0") },
            { "Printer", "PaperSize", QStringLiteral("0") },
            { "Display", "CustomerD", QStringLiteral("0") },
            { "Display", "KB", QStringLiteral("0") },
            { "UnitPrice", "Tax1", QStringLiteral("10") },
            { "UnitPrice", "Tax2", QStringLiteral("8") },
            { "UnitPrice", "TaxCulc", QStringLiteral("1") },
            { "Update", "Code", QStringLiteral("2020/10/01") },
            { "Endpoint", "Production", QString() },
            { "Endpoint", "CAFile", QString() },
        };
        for (const auto &[section, key, value] : expected) {
            const QString s = QString::fromLatin1(section), k = QString::fromLatin1(key);
            // Existence is asked first because many expected values are empty, and an empty text
            // alone would not show that the key was written.
            QVERIFY2(ini.valueExists(s, k), qPrintable(s + QLatin1Char('/') + k));
            QCOMPARE(ini.readString(s, k), value);
        }
        // Order counts here, unlike in the table above, which looks up one key at a time and lists
        // ParentDB before qnDB.
        QCOMPARE(ini.sections(),
            QStringList({ "TaxFree_Info", "Window", "DB", "qnDB", "ParentDB", "Pro", "Printer", "Display",
                "UnitPrice", "Update", "Endpoint" }));
        QCOMPARE(ini.keys(QStringLiteral("DB")),
            QStringList({ "ServerType1", "ServerType2", "ServerType3", "RegistLocalDBName",
                "Brows2ServerDBName", "RegistServerDBName", "BrowseServerDBName", "BackupFolder",
                "ClientCert", "MasterDBName", "MasterUser", "MasterPass" }));
        QCOMPARE(ini.keys(QStringLiteral("Printer")),
            QStringList({ "ConsumAutoPrintOut", "GoodsAutoPrintOut", "PaperSize", "PdfFolder", "PrintPreview",
                "ReceiptSumCulc" }));
        // Never written by the settings window: read-only, in memory only, or kept by other windows.
        QVERIFY(!ini.valueExists(QStringLiteral("DB"), QStringLiteral("No_Emb_Mode")));
        QVERIFY(!ini.sectionExists(QStringLiteral("OCR")));
        QVERIFY(!ini.valueExists(QStringLiteral("Display"), QStringLiteral("CustomerD_Lock")));
        // The raw bytes are searched, so the name would be found under whatever section it had
        // been written.
        QVERIFY(!readFile(settings->fileName()).contains("SendPause"));
    }

    // Each row is a short INI text, one key and the value that load must give for it. Numbers,
    // flags and dates that cannot be read or are out of range fall back to the default of that
    // key. The key travels as an int and is cast back in oddValues.
    void oddValues_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<int>("key");
        QTest::addColumn<QVariant>("expected");
        QTest::newRow("bool 2") << QByteArray("[TaxFree_Info]\nlqShop=2\n") << int(K::LqShop)
                                << QVariant(true);
        QTest::newRow("bool -1") << QByteArray("[Pro]\nTray=-1\n") << int(K::Tray) << QVariant(true);
        // A word is not a number, so the default decides. This row expects off and the next one
        // expects on for the same word, because the defaults of the two keys differ.
        QTest::newRow("bool True is no number")
            << QByteArray("[TaxFree_Info]\nlqShop=True\n") << int(K::LqShop) << QVariant(false);
        QTest::newRow("bool True keeps default on") << QByteArray("[Printer]\nConsumAutoPrintOut=True\n")
                                                    << int(K::ConsumAutoPrintOut) << QVariant(true);
        QTest::newRow("bool 0 turns default off") << QByteArray("[Printer]\nConsumAutoPrintOut=0\n")
                                                  << int(K::ConsumAutoPrintOut) << QVariant(false);
        QTest::newRow("bool empty") << QByteArray("[Printer]\nConsumAutoPrintOut=\n")
                                    << int(K::ConsumAutoPrintOut) << QVariant(true);
        QTest::newRow("int not a number")
            << QByteArray("[UnitPrice]\nTax1=ten\n") << int(K::Tax1) << QVariant(10);
        QTest::newRow("int with blanks")
            << QByteArray("[UnitPrice]\nTax1 = 12 \n") << int(K::Tax1) << QVariant(12);
        // 99999999999 is more than the largest 32-bit int, 2147483647, so it does not convert and
        // the default of 8 holds.
        QTest::newRow("int too large")
            << QByteArray("[UnitPrice]\nTax2=99999999999\n") << int(K::Tax2) << QVariant(8);
        QTest::newRow("int fraction")
            << QByteArray("[Window]\nSplit1=1.5\n") << int(K::Split1) << QVariant(300);
        // A leading $ marks a hexadecimal number: $20 is 2 x 16 + 0 = 32.
        QTest::newRow("int hex as the old reader took it")
            << QByteArray("[Window]\nSplit_log=$20\n") << int(K::SplitLog) << QVariant(32);
        // The items run from 0 to 2. A 3 goes back to the default 0 and not to the nearest item,
        // 2.
        QTest::newRow("paper outside the items")
            << QByteArray("[Printer]\nPaperSize=3\n") << int(K::PaperSize) << QVariant(0);
        QTest::newRow("paper last item")
            << QByteArray("[Printer]\nPaperSize=2\n") << int(K::PaperSize) << QVariant(2);
        // Rates from 0 to 100 are kept, both ends included, as the rows below show; 101 gives the
        // default of 10.
        QTest::newRow("rate above 100 percent")
            << QByteArray("[UnitPrice]\nTax1=101\n") << int(K::Tax1) << QVariant(10);
        // The 8 expected here is the default of Tax2, not the -8 without its sign.
        QTest::newRow("rate negative") << QByteArray("[UnitPrice]\nTax2=-8\n") << int(K::Tax2) << QVariant(8);
        QTest::newRow("rate 100 percent")
            << QByteArray("[UnitPrice]\nTax2=100\n") << int(K::Tax2) << QVariant(100);
        QTest::newRow("rate 0") << QByteArray("[UnitPrice]\nTax1=0\n") << int(K::Tax1) << QVariant(0);
        QTest::newRow("tax item negative")
            << QByteArray("[UnitPrice]\nTaxCulc=-1\n") << int(K::TaxCulc) << QVariant(1);
        QTest::newRow("combo item 1")
            << QByteArray("[TaxFree_Info]\nsenderIdType=1\n") << int(K::SenderIdType) << QVariant(1);
        // This flag has a rule of its own: 1 and True turn it on, while true and 2 leave it off.
        // For LqShop it is the other way round, since 2 counts as on and True does not.
        QTest::newRow("no_emb 1") << QByteArray("[DB]\nNo_Emb_Mode=1\n") << int(K::NoEmbMode)
                                  << QVariant(true);
        QTest::newRow("no_emb True") << QByteArray("[DB]\nNo_Emb_Mode=True\n") << int(K::NoEmbMode)
                                     << QVariant(true);
        QTest::newRow("no_emb true lower case")
            << QByteArray("[DB]\nNo_Emb_Mode=true\n") << int(K::NoEmbMode) << QVariant(false);
        QTest::newRow("no_emb 2") << QByteArray("[DB]\nNo_Emb_Mode=2\n") << int(K::NoEmbMode)
                                  << QVariant(false);
        QTest::newRow("date short") << QByteArray("[Update]\nCode=2024/4/1\n") << int(K::CodeUpdate)
                                    << QVariant(QDate(2024, 4, 1));
        QTest::newRow("date padded") << QByteArray("[Update]\nCode=2023/12/05\n") << int(K::CodeUpdate)
                                     << QVariant(QDate(2023, 12, 5));
        // The date needs slashes, with or without leading zeros. Dashes, or a day that does not
        // exist such as 30 February, give the default of 1 October 2020.
        QTest::newRow("date other format") << QByteArray("[Update]\nCode=2024-04-01\n") << int(K::CodeUpdate)
                                           << QVariant(QDate(2020, 10, 1));
        QTest::newRow("date impossible")
            << QByteArray("[Update]\nCode=2024/2/30\n") << int(K::CodeUpdate) << QVariant(QDate(2020, 10, 1));
        // Section and key names match in any mix of upper and lower case, while the value keeps
        // its text as written.
        QTest::newRow("keys without case") << QByteArray("[taxfree_info]\nSHOPNAME=東京店\n")
                                           << int(K::ShopName) << QVariant(QStringLiteral("東京店"));
        // For text, a key that is present but empty is a value of its own, so the default SYSDBA
        // does not come back. An empty flag, as in the "bool empty" row, does take its default.
        QTest::newRow("empty text stays empty")
            << QByteArray("[ParentDB]\nUSER=\n") << int(K::ParentDbUser) << QVariant(QString());
        QTest::newRow("endpoint") << QByteArray("[Endpoint]\nTest=https://127.0.0.1:8443\n")
                                  << int(K::EndpointTest)
                                  << QVariant(QStringLiteral("https://127.0.0.1:8443"));
    }
    void oddValues()
    {
        QFETCH(QByteArray, file);
        QFETCH(int, key);
        QFETCH(QVariant, expected);
        writeFile(settings->fileName(), file);
        settings->load();
        QCOMPARE(settings->value(SettingKey(key)), expected);
    }

    // One choice is stored as three flags. Keys that are missing take the defaults 1, 0 and 0,
    // which is why the rows for other modes set ServerType1 to 0 themselves.
    void modes_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<DbMode>("mode");
        QTest::newRow("missing") << QByteArray() << DbMode::MainPc;
        QTest::newRow("other PC") << QByteArray("[DB]\nServerType1=0\nServerType2=1\n") << DbMode::OtherPc;
        QTest::newRow("later one wins")
            << QByteArray("[DB]\nServerType1=1\nServerType2=1\n") << DbMode::OtherPc;
        QTest::newRow("browse") << QByteArray("[DB]\nServerType1=0\nServerType3=1\n") << DbMode::HqBrowse;
        QTest::newRow("none") << QByteArray("[DB]\nServerType1=0\nServerType2=0\nServerType3=0\n")
                              << DbMode::None;
    }
    void modes()
    {
        QFETCH(QByteArray, file);
        QFETCH(DbMode, mode);
        // The "missing" row writes nothing, so load meets a path without a file and not an empty
        // file.
        if (!file.isEmpty())
            writeFile(settings->fileName(), file);
        settings->load();
        QCOMPARE(settings->dbMode(), mode);
        const int checked = int(settings->flag(K::ServerType1)) + int(settings->flag(K::ServerType2))
            + int(settings->flag(K::ServerType3));
        // Load must also bring the flags into line with the mode. For "later one wins" the file
        // has two flags set, but in memory the sum must be 0 + 1 + 0 = 1.
        QCOMPARE(checked, mode == DbMode::None ? 0 : 1);
    }

    // The stored flag and its effect are two things: sendToTestServer says no in the OtherPc mode
    // although the flag is on, and yes once the mode is MainPc.
    void testServerKeptOutsideMainPc()
    {
        writeFile(settings->fileName(), "[DB]\nServerType1=0\nServerType2=1\n[Pro]\nSend_TestServer=1\n");
        settings->load();
        QVERIFY(settings->flag(K::SendTestServer));
        QVERIFY(!settings->sendToTestServer());
        settings->setDbMode(DbMode::MainPc);
        QVERIFY(settings->sendToTestServer());
        settings->setDbMode(DbMode::HqBrowse);
        settings->save();
        // The file was saved in the HqBrowse mode and must still say 1, so that the user's choice
        // is there again after a return to MainPc.
        QCOMPARE(IniFile(settings->fileName())
                     .readString(QStringLiteral("Pro"), QStringLiteral("Send_TestServer")),
            QStringLiteral("1"));
    }

    // The column stored is the text put into the file, and password is what load must make of it.
    // They are equal for a plain password and differ for a scrambled one.
    void plainPasswordsAreProtectedAtTheNextWrite_data()
    {
        QTest::addColumn<QByteArray>("section");
        QTest::addColumn<QByteArray>("key");
        QTest::addColumn<int>("setting");
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("password");
        QTest::newRow("headquarters plain") << QByteArray("qnDB") << QByteArray("PASS") << int(K::QnDbPass)
                                            << QStringLiteral("hq-secret") << QStringLiteral("hq-secret");
        QTest::newRow("master plain") << QByteArray("DB") << QByteArray("MasterPass") << int(K::MasterPass)
                                      << QStringLiteral("マスター") << QStringLiteral("マスター");
        // The scrambled text is made here with the key that belongs to this setting, so the row
        // follows ScramblePassword if its result changes.
        QTest::newRow("parent scrambled")
            << QByteArray("ParentDB") << QByteArray("PASS") << int(K::ParentDbPass)
            << ScramblePassword(QStringLiteral("masterkey"), kParentDbPasswordKey)
            << QStringLiteral("masterkey");
    }
    // Load accepts a password in its earlier form and the next save turns it into protected text.
    // After that neither the password nor the earlier form may be found anywhere in the file.
    void plainPasswordsAreProtectedAtTheNextWrite()
    {
        QFETCH(QByteArray, section);
        QFETCH(QByteArray, key);
        QFETCH(int, setting);
        QFETCH(QString, stored);
        QFETCH(QString, password);
        writeFile(settings->fileName(), "[" + section + "]\n" + key + "=" + stored.toUtf8() + "\n");
        settings->load();
        QCOMPARE(settings->text(SettingKey(setting)), password);

        settings->save();
        const QString written = IniFile(settings->fileName())
                                    .readString(QString::fromLatin1(section), QString::fromLatin1(key));
        QVERIFY(ProtectedText::isProtected(written));
        QVERIFY(!readFile(settings->fileName()).contains(password.toUtf8()));
        QVERIFY(!readFile(settings->fileName()).contains(stored.toUtf8()));

        // Saved again unchanged, the stored value stays as it was.
        settings->save();
        QCOMPARE(
            IniFile(settings->fileName()).readString(QString::fromLatin1(section), QString::fromLatin1(key)),
            written);

        // Read back by this user.
        settings->set(SettingKey(setting), QString());
        // The value was just cleared in memory, so the password compared next can only come from
        // the file.
        settings->load();
        QCOMPARE(settings->text(SettingKey(setting)), password);
    }

    // Two settings objects share one file but hold different password keys. Each sees an empty
    // password where the other has written one, and saving must not turn that empty value into a
    // loss.
    void anotherUsersKeyCannotRead()
    {
        settings->set(K::QnDbPass, QStringLiteral("hq-secret"));
        settings->save();
        const QString written
            = IniFile(settings->fileName()).readString(QStringLiteral("qnDB"), QStringLiteral("PASS"));

        QTemporaryDir otherHome;
        ProtectedText otherKey(otherHome.filePath(QStringLiteral("password.key")));
        // No result is used; the call is made for its effect on otherKey before the settings
        // object is built with it.
        otherKey.protect(QStringLiteral("their own key"));
        KestrelSettings other(settings->fileName(), otherKey);
        other.load();
        QCOMPARE(other.text(K::QnDbPass), QString());
        // What it cannot read it leaves in the file, so the owner still has it.
        other.set(K::ShopName, QStringLiteral("別の店"));
        other.save();
        QCOMPARE(IniFile(settings->fileName()).readString(QStringLiteral("qnDB"), QStringLiteral("PASS")),
            written);
        // Loading with the first key again shows that the other user's save, made for an unrelated
        // key, left the password readable.
        settings->load();
        QCOMPARE(settings->text(K::QnDbPass), QStringLiteral("hq-secret"));
        // A new password typed by the other user replaces it.
        other.set(K::QnDbPass, QStringLiteral("new"));
        other.save();
        settings->load();
        // The roles are now reversed: the file holds text protected with the other key, so the
        // first user gets an empty password.
        QCOMPARE(settings->text(K::QnDbPass), QString());
    }

    // A full save leaves alone the keys that other windows keep and the sections it does not know.
    // Those keys reach the file only through saveKeys, which writes the ones it is given.
    void saveKeepsKeysOfOthers()
    {
        writeFile(settings->fileName(),
            "[DB]\nNo_Emb_Mode=1\n[Display]\nCustomerD_Lock=1\n[OCR]\nCameraDev=USB カメラ\n"
            "[Foreign]\nkey=value\n");
        settings->load();
        QVERIFY(settings->flag(K::NoEmbMode));
        QVERIFY(settings->flag(K::CustomerDLock));
        // Changed in memory only. After save the file must still name the old camera, and only the
        // saveKeys call below brings the new name in.
        settings->set(K::CameraDev, QStringLiteral("other"));
        settings->save();
        const IniFile ini(settings->fileName());
        QCOMPARE(ini.readString(QStringLiteral("DB"), QStringLiteral("No_Emb_Mode")), QStringLiteral("1"));
        QCOMPARE(
            ini.readString(QStringLiteral("OCR"), QStringLiteral("CameraDev")), QStringLiteral("USB カメラ"));
        QCOMPARE(ini.readString(QStringLiteral("Foreign"), QStringLiteral("key")), QStringLiteral("value"));

        settings->saveKeys({ K::CameraDev, K::NoEmbMode });
        const IniFile again(settings->fileName());
        QCOMPARE(
            again.readString(QStringLiteral("OCR"), QStringLiteral("CameraDev")), QStringLiteral("other"));
        // NoEmbMode was listed in saveKeys too: it was read from 1 as on, and the file must still
        // say 1.
        QCOMPARE(again.readString(QStringLiteral("DB"), QStringLiteral("No_Emb_Mode")), QStringLiteral("1"));
    }

    // Save adds an endpoint key that the file lacks, with its value from memory, but leaves one
    // that is there. This protects an address typed into the file by hand while the program runs.
    void endpointsAreListedButNeverOverwritten()
    {
        settings->load();
        settings->save();
        // This replaces the whole file behind the object's back, so OnlineCheck is gone as well
        // and the next save has to add it again.
        writeFile(settings->fileName(), "[Endpoint]\nProduction=https://edited.example/\n");
        settings->save(); // still holding the empty value it read
        const IniFile ini(settings->fileName());
        QCOMPARE(ini.readString(QStringLiteral("Endpoint"), QStringLiteral("Production")),
            QStringLiteral("https://edited.example/"));
        QVERIFY(ini.valueExists(QStringLiteral("Endpoint"), QStringLiteral("OnlineCheck")));
        QCOMPARE(ini.readString(QStringLiteral("Endpoint"), QStringLiteral("OnlineCheck")), QString());
    }

    // The signal carries the key and comes only when a value really changes, so the second
    // identical set adds nothing to the count.
    void changedOncePerChange()
    {
        QSignalSpy spy(settings, &KestrelSettings::changed);
        settings->set(K::LqShop, true);
        settings->set(K::LqShop, true);
        QCOMPARE(spy.count(), 1);
        QCOMPARE(spy.at(0).at(0).value<SettingKey>(), K::LqShop);

        spy.clear();
        settings->setDbMode(DbMode::OtherPc);
        QCOMPARE(spy.count(), 2); // ServerType1 off, ServerType2 on
        QVERIFY(!settings->flag(K::ServerType1));

        // Loading applies what differs from the values in memory, and only that.
        spy.clear();
        writeFile(settings->fileName(), "[TaxFree_Info]\nlqShop=1\n[Pro]\nTray=1\n");
        settings->load();
        QList<SettingKey> keys;
        for (const auto &args : spy)
            keys << args.at(0).value<SettingKey>();
        // LqShop is on in memory already and stays silent. The file has no server types, so the
        // defaults turn ServerType2 off and ServerType1 on again after the OtherPc mode, and Tray
        // goes on. The list also fixes the order of the signals.
        QCOMPARE(keys, QList<SettingKey>({ K::ServerType2, K::ServerType1, K::Tray }));
    }

    // Neither pause flag reaches the file, yet load treats them differently: SendPause goes back
    // to off, and ThSendPause keeps what it had in memory.
    void sendPauseNeverSurvivesALoad()
    {
        settings->set(K::SendPause, true);
        settings->set(K::ThSendPause, true);
        settings->save();
        settings->load();
        QVERIFY(!settings->flag(K::SendPause));
        QVERIFY(settings->flag(K::ThSendPause)); // the main window's own pause is not a setting of the file
        QVERIFY(!readFile(settings->fileName()).contains("Pause"));
    }

    void copiesStayAsTheyWere()
    {
        settings->set(K::SenderId, QStringLiteral("123456789012345678901"));
        // The copy is taken between the two changes, so it must hold the id set before it and
        // nothing of what follows.
        const KestrelSettingsValues copy = settings->values();
        settings->set(K::SenderId, QString());
        settings->setDbMode(DbMode::HqBrowse);
        QCOMPARE(copy.text(K::SenderId), QStringLiteral("123456789012345678901"));
        // Nothing was loaded here, so MainPc is the mode a new object starts with, and the copy
        // keeps it after the switch to HqBrowse.
        QVERIFY(copy.isMainPc());
        QVERIFY(!(copy == settings->values()));
    }
};

KESTREL_TEST(TestKestrelSettings)
#include "TestKestrelSettings.moc"
