/*
 * Maps every SettingKey to its section, name, type and storage kind, and turns one set of values
 * into the bundles that the database connection, the sender and the headquarters copy read. A
 * constexpr table is the single source: info() indexes it by the key's number, and defaultValue()
 * and normalized() choose by the type found there. A new object starts with every default, so a
 * key that is never loaded still holds a value. The database mode is not stored but derived from
 * three flags at each call, so bundles made from the same object agree on it.
 */
#include "core/KestrelSettingsValues.h"

#include "shared/AppDataFolder.h"

namespace {

using K = SettingKey;
using T = KestrelSettingsValues::Type;
using S = KestrelSettingsValues::Storage;
using Info = KestrelSettingsValues::Info;

// In the order of SettingKey, which is the order the file is read in.
constexpr Info kTable[] = {
    { K::SenderId, "TaxFree_Info", "senderId", T::Text, S::File },
    { K::SenderIdType, "TaxFree_Info", "senderIdType", T::Integer, S::File, 0, 1 },
    { K::ShopId, "TaxFree_Info", "shopId", T::Text, S::File },
    { K::ShopType, "TaxFree_Info", "shopType", T::Integer, S::File, 0, 1 },
    { K::SumOrNot, "TaxFree_Info", "sumOrNot", T::Integer, S::File, 0, 1 },
    { K::ShopName, "TaxFree_Info", "shopName", T::Text, S::File },
    { K::ShopPlace, "TaxFree_Info", "shopPlace", T::Text, S::File },
    { K::BizName, "TaxFree_Info", "bizName", T::Text, S::File },
    { K::BizPlace, "TaxFree_Info", "bizplace", T::Text, S::File },
    { K::LqShop, "TaxFree_Info", "lqShop", T::Boolean, S::File },
    { K::Split1, "Window", "Split1", T::Integer, S::File },
    { K::SplitLog, "Window", "Split_log", T::Integer, S::File },
    { K::ServerType1, "DB", "ServerType1", T::Boolean, S::File },
    { K::ServerType2, "DB", "ServerType2", T::Boolean, S::File },
    { K::ServerType3, "DB", "ServerType3", T::Boolean, S::File },
    { K::RegistLocalDBName, "DB", "RegistLocalDBName", T::Text, S::File },
    { K::Brows2ServerDBName, "DB", "Brows2ServerDBName", T::Text, S::File },
    { K::RegistServerDBName, "DB", "RegistServerDBName", T::Text, S::File },
    { K::BrowseServerDBName, "DB", "BrowseServerDBName", T::Text, S::File },
    { K::DataDBID, "qnDB", "DataDBID", T::Text, S::File },
    { K::GoodsDBID, "qnDB", "GoodsDBID", T::Text, S::File },
    { K::ShopDBID, "qnDB", "ShopDBID", T::Text, S::File },
    { K::QnDbUser, "qnDB", "USER", T::Text, S::File },
    { K::QnDbPass, "qnDB", "PASS", T::Password, S::File },
    { K::ParentDbUser, "ParentDB", "USER", T::Text, S::File },
    { K::ParentDbPass, "ParentDB", "PASS", T::Password, S::File },
    { K::BackupFolder, "DB", "BackupFolder", T::Text, S::File },
    { K::ClientCert, "DB", "ClientCert", T::Text, S::File },
    { K::NoEmbMode, "DB", "No_Emb_Mode", T::ExactTrue, S::ReadOnly },
    { K::MasterDBName, "DB", "MasterDBName", T::Text, S::File },
    { K::MasterUser, "DB", "MasterUser", T::Text, S::File },
    { K::MasterPass, "DB", "MasterPass", T::Password, S::File },
    { K::ConsumAutoPrintOut, "Printer", "ConsumAutoPrintOut", T::Boolean, S::File },
    { K::GoodsAutoPrintOut, "Printer", "GoodsAutoPrintOut", T::Boolean, S::File },
    { K::PaperSize, "Printer", "PaperSize", T::Integer, S::File, 0, 2 },
    { K::PdfFolder, "Printer", "PdfFolder", T::Text, S::File },
    { K::PrintPreview, "Printer", "PrintPreview", T::Boolean, S::File },
    { K::SendPause, "", "SendPause", T::Boolean, S::Session },
    { K::SendTestServer, "Pro", "Send_TestServer", T::Boolean, S::File },
    { K::Tray, "Pro", "Tray", T::Boolean, S::File },
    { K::JANCD, "Pro", "JANCD", T::Boolean, S::File },
    { K::VJWKey, "Pro", "VJW_Key", T::Text, S::File },
    { K::CustomerD, "Display", "CustomerD", T::Boolean, S::File },
    { K::KB, "Display", "KB", T::Boolean, S::File },
    { K::ReceiptSumCulc, "Printer", "ReceiptSumCulc", T::Boolean, S::File },
    { K::Tax1, "UnitPrice", "Tax1", T::Integer, S::File, 0, 100 }, // whole percent
    { K::Tax2, "UnitPrice", "Tax2", T::Integer, S::File, 0, 100 },
    { K::TaxCulc, "UnitPrice", "TaxCulc", T::Integer, S::File, 0, 2 },
    { K::CodeUpdate, "Update", "Code", T::Date, S::File },
    { K::CustomerDLock, "Display", "CustomerD_Lock", T::Boolean, S::OwnWindow },
    { K::CameraDev, "OCR", "CameraDev", T::Text, S::OwnWindow },
    { K::CameraMirroring, "OCR", "CameraMirroring", T::Boolean, S::OwnWindow },
    { K::EndpointProduction, "Endpoint", "Production", T::Text, S::Documented },
    { K::EndpointTest, "Endpoint", "Test", T::Text, S::Documented },
    { K::EndpointOnlineCheck, "Endpoint", "OnlineCheck", T::Text, S::Documented },
    { K::EndpointVJW, "Endpoint", "VJW", T::Text, S::Documented },
    { K::EndpointUpdate, "Endpoint", "Update", T::Text, S::Documented },
    { K::EndpointCAFile, "Endpoint", "CAFile", T::Text, S::Documented },
    { K::EndpointHelp, "Endpoint", "Help", T::Text, S::Documented },
    { K::EndpointClientCertInfo, "Endpoint", "ClientCertInfo", T::Text, S::Documented },
    { K::EndpointTestSchedule, "Endpoint", "TestSchedule", T::Text, S::Documented },
    { K::ThSendPause, "", "ThSendPause", T::Boolean, S::Runtime },
    { K::SettingsWindowShown, "", "SettingsWindowShown", T::Boolean, S::Runtime },
};
// The table's length comes from its rows, so a key added to the enum without a row would just
// leave the table one short. Checking it here stops the build instead.
static_assert(std::size(kTable) == KestrelSettingsValues::kCount, "one row for every setting");

// Compares each row's key with its position: row 10 must carry Split1, because the ten
// TaxFree_Info keys take 0 to 9. A new key therefore has to go to the same place in the enum and
// in the table.
constexpr bool tableInKeyOrder()
{
    for (std::size_t i = 0; i < std::size(kTable); ++i) {
        if (std::size_t(kTable[i].key) != i)
            return false;
    }
    return true;
}
static_assert(tableInKeyOrder(), "rows in the order of SettingKey");

// An unknown data folder gives an empty string. Joined without the check it would give
// "/deVudu/DB/", a path that starts at the root.
QString belowDataFolder(const QString &relative)
{
    const QString base = AppDataFolder();
    return base.isEmpty() ? QString() : base + relative;
}

} // namespace

KestrelSettingsValues::KestrelSettingsValues()
{
    // The cast is valid for each i because the enum numbers run from 0 up to Count without gaps.
    for (std::size_t i = 0; i < kCount; ++i)
        m_values[i] = defaultValue(SettingKey(i));
}

const KestrelSettingsValues::Info &KestrelSettingsValues::info(SettingKey key)
{
    // There is no range check, so the key must be a real setting; SettingKey::Count would read
    // past the end of the table.
    return kTable[std::size_t(key)];
}

// Keys with a default of their own come first, and the others get the plain value of their type.
// ServerType1 is the only mode flag that starts as true, so a fresh object is in main PC mode.
QVariant KestrelSettingsValues::defaultValue(SettingKey key)
{
    switch (key) {
    case K::Split1:
        return 300;
    case K::SplitLog:
        return 350;
    case K::ServerType1:
        return true;
    case K::RegistLocalDBName:
        return belowDataFolder(QStringLiteral("/deVudu/DB/"));
    case K::BackupFolder:
        return belowDataFolder(QStringLiteral("/deVudu/db-backup/"));
    case K::MasterUser:
        return QStringLiteral("VJJVCHF_TPFAMP_HRUW");
    case K::ParentDbUser:
        return QStringLiteral("SYSDBA");
    case K::ConsumAutoPrintOut:
        return true;
    case K::Tax1:
        return 10;
    case K::Tax2:
        return 8;
    case K::TaxCulc:
        return 1;
    case K::CodeUpdate:
        return QDate(2020, 10, 1);
    default:
        break;
    }
    // Has no default label, so a compiler that warns about unhandled enum values points here when
    // a Type is added.
    switch (info(key).type) {
    case T::Integer:
        return 0;
    case T::Boolean:
    case T::ExactTrue:
        return false;
    case T::Date:
        return QDate();
    case T::Text:
    case T::Password:
        break;
    }
    return QString();
}

// Changes only the type; the table's minimum and maximum are not applied, so "7" for PaperSize
// becomes 7 although its range is 0 to 2. Text that is no number becomes 0. For a string, toBool()
// is false when it is empty, "0" or "false" and true otherwise, for Boolean and ExactTrue alike.
QVariant KestrelSettingsValues::normalized(SettingKey key, const QVariant &value)
{
    switch (info(key).type) {
    case T::Integer:
        return value.toInt();
    case T::Boolean:
    case T::ExactTrue:
        return value.toBool();
    case T::Date:
        return value.toDate();
    case T::Text:
    case T::Password:
        break;
    }
    return value.toString();
}

// The first flag that is set wins: with ServerType1 and ServerType3 both true the mode is MainPc.
// With none set it is None.
DbMode KestrelSettingsValues::dbMode() const
{
    if (flag(K::ServerType1))
        return DbMode::MainPc;
    if (flag(K::ServerType2))
        return DbMode::OtherPc;
    if (flag(K::ServerType3))
        return DbMode::HqBrowse;
    return DbMode::None;
}

// The result is a copy, so a later change to these values does not reach a struct handed out
// earlier. Folders, servers and accounts are filled in whatever the mode is.
DatabaseConnectionSettings KestrelSettingsValues::connectionSettings() const
{
    DatabaseConnectionSettings connection;
    connection.mode = dbMode();
    connection.noEmbMode = flag(SettingKey::NoEmbMode);
    connection.localFolder = text(SettingKey::RegistLocalDBName);
    connection.serverFolder = text(SettingKey::RegistServerDBName);
    connection.browseServer = text(SettingKey::BrowseServerDBName);
    connection.dataDbId = text(SettingKey::DataDBID);
    connection.parentUser = text(SettingKey::ParentDbUser);
    connection.parentPassword = text(SettingKey::ParentDbPass);
    connection.hqUser = text(SettingKey::QnDbUser);
    connection.hqPassword = text(SettingKey::QnDbPass);
    return connection;
}

// Both addresses are handed over together with testServer, which is false on any PC but the main
// one even when the test box is checked. The two pause flags stay separate, so the receiver can
// tell which one is set.
SenderSettings KestrelSettingsValues::senderSettings() const
{
    SenderSettings sender;
    sender.sendPauseChecked = flag(SettingKey::SendPause);
    sender.thSendPause = flag(SettingKey::ThSendPause);
    sender.mainPc = isMainPc();
    sender.testServer = sendToTestServer();
    sender.senderId = text(SettingKey::SenderId);
    sender.parentUser = text(SettingKey::ParentDbUser);
    sender.parentPassword = text(SettingKey::ParentDbPass);
    sender.productionUrl = text(SettingKey::EndpointProduction);
    sender.testUrl = text(SettingKey::EndpointTest);
    sender.caFile = text(SettingKey::EndpointCAFile);
    return sender;
}

HeadquartersSettings KestrelSettingsValues::headquartersSettings() const
{
    HeadquartersSettings hq;
    hq.mainPc = isMainPc();
    // Brows2ServerDBName is a different key from the BrowseServerDBName that connectionSettings()
    // uses, so the two servers can differ. The user and password are the same qnDB account in
    // both.
    hq.server = text(SettingKey::Brows2ServerDBName);
    hq.dataDbId = text(SettingKey::DataDBID);
    hq.shopDbId = text(SettingKey::ShopDBID);
    hq.user = text(SettingKey::QnDbUser);
    hq.password = text(SettingKey::QnDbPass);
    return hq;
}
