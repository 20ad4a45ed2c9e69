/*
 * Loads the settings from an INI file into a plain struct and stores them back. read() fills in
 * missing keys with defaults, and write() sets its keys on a fresh load of the file. The two share
 * m_unreadablePassword: read() keeps a password there that it could not decrypt, and write() puts
 * it back. For such a password to survive, read() has to run before write() on the same object.
 */
#include "goods_editor/PantrixSettings.h"

#include "shared/AppDataFolder.h"
#include "shared/IniFile.h"
#include "shared/ProtectedText.h"

namespace {

const QString kDb = QStringLiteral("DB");
const QString kProperty = QStringLiteral("Property");
const QString kEndpoint = QStringLiteral("Endpoint");
const QString kTaxAgency = QStringLiteral("TaxAgency");

ProtectedText protector(const QString &keyFile)
{
    // Both read() and write() get their key here, so what one protects the other can open again.
    return keyFile.isEmpty() ? ProtectedText::forCurrentUser() : ProtectedText(keyFile);
}

} // namespace

QString PantrixSettings::defaultPath()
{
    return KestrelDataFolder() + QStringLiteral("/Pantrix.ini");
}

PantrixSettingsValues PantrixSettings::defaults()
{
    PantrixSettingsValues values;
    values.localDbName = DefaultDatabaseFolder() + QLatin1Char('/');
    values.backupFolder = AppDataFolder() + QStringLiteral("/deVudu/db-backup/");
    return values;
}

PantrixSettings::PantrixSettings(QString path, QString keyFile)
    : m_path(std::move(path))
    , m_keyFile(std::move(keyFile))
{
}

PantrixSettingsValues PantrixSettings::read()
{
    const IniFile ini(m_path);
    const PantrixSettingsValues d = defaults();
    PantrixSettingsValues v;
    // Read in the file's order: when both mode keys are true the later one, the server, wins.
    const bool local = ini.readBool(kDb, QStringLiteral("ServerType1"), true);
    const bool server = ini.readBool(kDb, QStringLiteral("ServerType2"), false);
    // Both keys true give Server and both false give None. A file with neither key gives Local,
    // because ServerType1 falls back to true.
    v.mode = server ? PantrixDbMode::Server : local ? PantrixDbMode::Local : PantrixDbMode::None;
    v.localDbName = ini.readString(kDb, QStringLiteral("LocalDBName"), d.localDbName);
    v.serverDbName = ini.readString(kDb, QStringLiteral("ServerDBName"));
    v.goodsDbId = ini.readString(kDb, QStringLiteral("GoodsDBID"));
    v.user = ini.readString(kDb, QStringLiteral("USER"), d.user);
    const QString stored = ini.readString(kDb, QStringLiteral("PASS"));
    // Cleared at each read, so that a value kept from an earlier read cannot later be written over
    // a password that is readable now.
    m_unreadablePassword.clear();
    // A protected value that cannot be opened leaves v.password empty and is set aside, so the
    // caller gets no password rather than the protected text.
    if (ProtectedText::isProtected(stored)) {
        if (const std::optional<QString> plain = protector(m_keyFile).unprotect(stored))
            v.password = *plain;
        else
            m_unreadablePassword = stored;
    } else {
        v.password = stored; // written before passwords were protected
    }
    v.backupFolder = ini.readString(kDb, QStringLiteral("BackupFolder"), d.backupFolder);
    v.lqAutoCalc = ini.readBool(kProperty, QStringLiteral("lqAutoCalc"), d.lqAutoCalc);
    v.janAdd = ini.readBool(kProperty, QStringLiteral("JanAdd"), d.janAdd);
    v.janDigit = ini.readBool(kProperty, QStringLiteral("JanDigit"), d.janDigit);
    // Read as text and compared exactly: only "1" and "True" switch the mode on, while "true" or
    // "yes" leave it off.
    const QString noEmb = ini.readString(kDb, QStringLiteral("No_Emb_Mode"), QStringLiteral("False"));
    v.noEmbMode = noEmb == QLatin1String("1") || noEmb == QLatin1String("True");
    v.taxAgencySite = ini.readString(kEndpoint, kTaxAgency);
    return v;
}

void PantrixSettings::write(const PantrixSettingsValues &v)
{
    IniFile ini(m_path);
    // Mode None writes both keys as false, which read() turns back into None.
    ini.writeBool(kDb, QStringLiteral("ServerType1"), v.mode == PantrixDbMode::Local);
    ini.writeBool(kDb, QStringLiteral("ServerType2"), v.mode == PantrixDbMode::Server);
    ini.writeString(kDb, QStringLiteral("LocalDBName"), v.localDbName);
    ini.writeString(kDb, QStringLiteral("ServerDBName"), v.serverDbName);
    ini.writeString(kDb, QStringLiteral("GoodsDBID"), v.goodsDbId);
    ini.writeString(kDb, QStringLiteral("USER"), v.user);
    // An empty password can mean two things. If read() had set aside a value it could not open,
    // that value is written back; otherwise PASS becomes an empty string, without going through
    // the protector. A newly typed password replaces the one set aside.
    if (v.password.isEmpty() && !m_unreadablePassword.isEmpty())
        ini.writeString(kDb, QStringLiteral("PASS"), m_unreadablePassword);
    else
        ini.writeString(kDb, QStringLiteral("PASS"),
            v.password.isEmpty() ? QString() : protector(m_keyFile).protect(v.password));
    ini.writeString(kDb, QStringLiteral("BackupFolder"), v.backupFolder);
    ini.writeBool(kProperty, QStringLiteral("lqAutoCalc"), v.lqAutoCalc);
    ini.writeBool(kProperty, QStringLiteral("JanAdd"), v.janAdd);
    ini.writeBool(kProperty, QStringLiteral("JanDigit"), v.janDigit);
    // No address is built in: a missing key is written empty so that the shop can fill it in.
    if (!ini.valueExists(kEndpoint, kTaxAgency))
        ini.writeString(kEndpoint, kTaxAgency, v.taxAgencySite);
    ini.save();
}
