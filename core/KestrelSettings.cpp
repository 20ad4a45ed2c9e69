/*
 * Keeps the settings in memory and moves them between there and the ini file. load() reads each
 * stored key through read() and passes it to set() or, for passwords, straight to assign(), the
 * one place that changes a value, records the change and emits changed(). save() and saveKeys()
 * reopen the file and put keys into it through write(). The mutex guards the values and the set of
 * changed keys, while two password tables, filled by read(), let storedPassword() write back the
 * form already in the file. load() has to come before a save, since it decides whether a damaged
 * file limits what is written.
 */
#include "core/KestrelSettings.h"

#include "shared/AppDataFolder.h"
#include "shared/IniFile.h"
#include "shared/PasswordScrambler.h"

#include <QScopeGuard>
#include <QTemporaryDir>

namespace {

using K = SettingKey;
using Type = KestrelSettingsValues::Type;
using Storage = KestrelSettingsValues::Storage;

// The order the settings window writes the file in.
constexpr SettingKey kWriteOrder[] = {
    K::SenderId,
    K::SenderIdType,
    K::ShopId,
    K::ShopType,
    K::SumOrNot,
    K::ShopName,
    K::ShopPlace,
    K::BizName,
    K::BizPlace,
    K::LqShop,
    K::Split1,
    K::SplitLog,
    K::ServerType1,
    K::ServerType2,
    K::ServerType3,
    K::RegistLocalDBName,
    K::Brows2ServerDBName,
    K::RegistServerDBName,
    K::BrowseServerDBName,
    K::DataDBID,
    K::GoodsDBID,
    K::ShopDBID,
    K::QnDbUser,
    K::QnDbPass,
    K::ParentDbUser,
    K::ParentDbPass,
    K::BackupFolder,
    K::ClientCert,
    K::MasterDBName,
    K::MasterUser,
    K::MasterPass,
    K::SendTestServer,
    K::Tray,
    K::JANCD,
    K::VJWKey,
    K::ConsumAutoPrintOut,
    K::GoodsAutoPrintOut,
    K::PaperSize,
    K::PdfFolder,
    K::PrintPreview,
    K::CustomerD,
    K::KB,
    K::ReceiptSumCulc,
    K::Tax1,
    K::Tax2,
    K::TaxCulc,
    K::CodeUpdate,
    K::EndpointProduction,
    K::EndpointTest,
    K::EndpointOnlineCheck,
    K::EndpointVJW,
    K::EndpointUpdate,
    K::EndpointCAFile,
    K::EndpointHelp,
    K::EndpointClientCertInfo,
    K::EndpointTestSchedule,
};

const QString kDateFormat = QStringLiteral("yyyy/MM/dd");

// Holds the single program instance; instance() fills it on first use and createTempInstance()
// replaces it.
std::unique_ptr<KestrelSettings> &programSettings()
{
    static std::unique_ptr<KestrelSettings> settings;
    return settings;
}

bool isModeKey(SettingKey key)
{
    return key == K::ServerType1 || key == K::ServerType2 || key == K::ServerType3;
}

QString section(SettingKey key)
{
    return QString::fromLatin1(KestrelSettingsValues::info(key).section);
}
QString name(SettingKey key)
{
    return QString::fromLatin1(KestrelSettingsValues::info(key).name);
}

} // namespace

KestrelSettings::KestrelSettings(QString iniPath, ProtectedText protector, QObject *parent)
    : QObject(parent)
    , m_iniPath(std::move(iniPath))
    , m_protector(std::move(protector))
{
}

KestrelSettings::~KestrelSettings() = default;

KestrelSettings *KestrelSettings::instance()
{
    auto &settings = programSettings();
    if (!settings) {
        // If finding the data folder raises an error, the holder stays empty and the next call
        // tries again.
        settings = std::make_unique<KestrelSettings>(
            KestrelDataFolder() + QStringLiteral("/Kestrel.ini"), ProtectedText::forCurrentUser());
    }
    return settings.get();
}

KestrelSettings *KestrelSettings::createTempInstance()
{
    auto dir = std::make_unique<QTemporaryDir>();
    auto settings = std::make_unique<KestrelSettings>(dir->filePath(QStringLiteral("Kestrel.ini")),
        ProtectedText(dir->filePath(QStringLiteral("password.key"))));
    // The settings own the temporary folder, so the ini and key files last as long as the object
    // does.
    settings->m_tempDir = std::move(dir);
    // This destroys the previous instance, so a pointer taken from instance() earlier must not be
    // used afterwards.
    programSettings() = std::move(settings);
    return programSettings().get();
}

KestrelSettingsValues KestrelSettings::values() const
{
    QMutexLocker lock(&m_mutex);
    return m_values;
}

QVariant KestrelSettings::value(SettingKey key) const
{
    QMutexLocker lock(&m_mutex);
    return m_values.value(key);
}

void KestrelSettings::set(SettingKey key, const QVariant &value)
{
    const QVariant normal = KestrelSettingsValues::normalized(key, value);
    if (isModeKey(key) && normal.toBool()) {
        // The other modes are cleared before the new one is set, so a slot on changed() may
        // briefly see no mode but never two. Going from ServerType1 to ServerType2 emits changed()
        // for ServerType1 first. assign() is enough here, as clearing a key needs none of the
        // checks above.
        for (SettingKey other : { K::ServerType1, K::ServerType2, K::ServerType3 }) {
            if (other != key)
                assign(other, false);
        }
    }
    // An unreadable password shows as empty text. Setting it to empty again is no change and keeps
    // the stored form; only a different text drops it.
    if (KestrelSettingsValues::info(key).type == Type::Password && normal != this->value(key))
        m_unreadable.remove(int(key));
    assign(key, normal);
}

void KestrelSettings::setDbMode(DbMode mode)
{
    switch (mode) {
    case DbMode::MainPc:
        set(K::ServerType1, true);
        break;
    case DbMode::OtherPc:
        set(K::ServerType2, true);
        break;
    case DbMode::HqBrowse:
        set(K::ServerType3, true);
        break;
    case DbMode::None:
        // Unchecking a mode key checks no other, so each has to be cleared by itself.
        for (SettingKey key : { K::ServerType1, K::ServerType2, K::ServerType3 })
            set(key, false);
        break;
    }
}

void KestrelSettings::assign(SettingKey key, const QVariant &value)
{
    {
        // The lock ends with this block, before changed() is emitted. The mutex is not recursive,
        // so a slot that reads a value would deadlock if it were still held.
        QMutexLocker lock(&m_mutex);
        QVariant &slot = m_values.m_values[std::size_t(key)];
        if (slot == value)
            return;
        slot = value;
        // Values that come from the file are not edits; counting them would let a save after a
        // damaged load write defaults over lines that could not be read.
        if (!m_loading)
            m_changedSinceLoad.insert(int(key));
    }
    emit changed(key);
}

void KestrelSettings::load()
{
    // The file is opened before any state changes, so an error raised here leaves the earlier
    // values and flags as they were.
    const IniFile ini(m_iniPath);
    m_loading = true;
    // Resets the flag on every way out, including an exception; otherwise later edits would go
    // unrecorded.
    const auto loaded = qScopeGuard([this] { m_loading = false; });
    m_loadedDamaged = ini.damaged();
    m_changedSinceLoad.clear();
    for (std::size_t i = 0; i < KestrelSettingsValues::kCount; ++i) {
        const SettingKey key = SettingKey(i);
        switch (KestrelSettingsValues::info(key).storage) {
        // Runtime values survive a reload, whereas session values go back to their defaults.
        case Storage::Runtime:
            continue;
        case Storage::Session:
            set(key, KestrelSettingsValues::defaultValue(key));
            continue;
        default:
            break;
        }
        const QVariant value = read(ini, key);
        // set() would compare the new text with the old one and could remove the unreadable form
        // that read() has just stored.
        if (KestrelSettingsValues::info(key).type == Type::Password)
            assign(key, value); // read() has just noted how the value was stored
        else
            set(key, value);
    }
}

QVariant KestrelSettings::read(const IniFile &ini, SettingKey key)
{
    const auto &info = KestrelSettingsValues::info(key);
    const QVariant fallback = KestrelSettingsValues::defaultValue(key);
    const QString s = section(key);
    const QString n = name(key);
    switch (info.type) {
    case Type::Boolean:
        return ini.readBool(s, n, fallback.toBool());
    case Type::Integer: {
        const int value = ini.readInteger(s, n, fallback.toInt());
        // A maximum below the minimum means the key has no limits. Otherwise a value out of range
        // is replaced by the default, not moved to the nearest limit.
        if (info.maximum >= info.minimum && (value < info.minimum || value > info.maximum))
            return fallback;
        return value;
    }
    case Type::ExactTrue: {
        // The comparison is case-sensitive: "True" and "1" count, while "true" or "yes" give
        // false.
        const QString value = ini.readString(s, n).trimmed();
        return value == QLatin1String("1") || value == QLatin1String("True");
    }
    case Type::Date: {
        // Single-digit months and days are accepted, so 2024/3/5 is read; write() stores it as
        // 2024/03/05.
        const QDate date = QDate::fromString(ini.readString(s, n).trimmed(), QStringLiteral("yyyy/M/d"));
        return date.isValid() ? QVariant(date) : fallback;
    }
    case Type::Text:
        return ini.readString(s, n, fallback.toString());
    case Type::Password:
        break;
    }

    const QString stored = ini.readString(s, n);
    // Both notes belong to the previous read and would otherwise outlive a password since removed
    // from the file.
    m_protectedForms.remove(int(key));
    m_unreadable.remove(int(key));
    if (stored.isEmpty())
        return QString();
    // This test comes before the older forms, or a protected parent password would be unscrambled
    // as if it were an old one.
    if (ProtectedText::isProtected(stored)) {
        const auto plain = m_protector.unprotect(stored);
        if (!plain) {
            // The stored form is kept so that storedPassword() can write it back while the
            // password in memory is empty.
            m_unreadable.insert(int(key), stored);
            return QString();
        }
        m_protectedForms.insert(int(key), { *plain, stored });
        return *plain;
    }
    // Older values get no entry in m_protectedForms, so the next write has to protect them.
    if (key == K::ParentDbPass)
        return UnscramblePassword(stored, kParentDbPasswordKey);
    return stored;
}

void KestrelSettings::save()
{
    IniFile ini(m_iniPath);
    // Only listed keys are written; a new setting that save() should store must be added to
    // kWriteOrder.
    for (SettingKey key : kWriteOrder) {
        // From a damaged file some values were never read: only what this session set is written.
        if (m_loadedDamaged && !changedSinceLoad(key))
            continue;
        write(ini, key);
    }
    // Saving resets neither the damaged flag nor the changed keys, so later saves stay limited
    // until the next load().
    ini.save();
}

bool KestrelSettings::changedSinceLoad(SettingKey key) const
{
    QMutexLocker lock(&m_mutex);
    return m_changedSinceLoad.contains(int(key));
}

void KestrelSettings::saveKeys(std::initializer_list<SettingKey> keys)
{
    IniFile ini(m_iniPath);
    for (SettingKey key : keys) {
        const Storage storage = KestrelSettingsValues::info(key).storage;
        if (m_loadedDamaged && !changedSinceLoad(key))
            continue;
        // Keys of these storage kinds are skipped silently, even when the caller names them.
        if (storage != Storage::ReadOnly && storage != Storage::Session && storage != Storage::Runtime)
            write(ini, key);
    }
    ini.save();
}

void KestrelSettings::write(IniFile &ini, SettingKey key)
{
    const QString s = section(key);
    const QString n = name(key);
    if (KestrelSettingsValues::info(key).storage == Storage::Documented && ini.valueExists(s, n))
        return; // the program never changes it; an edit made meanwhile stays
    const QVariant v = value(key);
    switch (KestrelSettingsValues::info(key).type) {
    case Type::Boolean:
        ini.writeBool(s, n, v.toBool());
        return;
    case Type::Integer:
        ini.writeInteger(s, n, v.toInt());
        return;
    case Type::Date:
        ini.writeString(s, n, v.toDate().toString(kDateFormat));
        return;
    case Type::Text:
        ini.writeString(s, n, v.toString());
        return;
    case Type::Password:
        ini.writeString(s, n, storedPassword(key));
        return;
    case Type::ExactTrue:
        return; // never written
    }
}

QString KestrelSettings::storedPassword(SettingKey key)
{
    const QString plain = text(key);
    // Empty text has two sources: an unreadable password, whose stored form is returned, or no
    // password, which gives an empty string.
    if (plain.isEmpty())
        return m_unreadable.value(int(key));
    const auto known = m_protectedForms.constFind(int(key));
    // While the text matches the remembered one, the same protected string is written again. A
    // changed password fails the comparison, is protected anew and replaces the entry.
    if (known != m_protectedForms.constEnd() && known->first == plain)
        return known->second;
    const QString stored = m_protector.protect(plain);
    m_protectedForms.insert(int(key), { plain, stored });
    return stored;
}
