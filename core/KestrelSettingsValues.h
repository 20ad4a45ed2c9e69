#pragma once

#include <QDate>
#include <QString>
#include <QVariant>

#include <array>
#include <cstddef>

// Every setting of Kestrel.ini, in the order the settings window reads them, and the few that
// live in memory only. The names in the file are in the table of KestrelSettingsValues::info.
enum class SettingKey : int {
    // [TaxFree_Info]
    SenderId,
    SenderIdType,
    ShopId,
    ShopType,
    SumOrNot,
    ShopName,
    ShopPlace,
    BizName,
    BizPlace,
    LqShop,
    // [Window]
    Split1,
    SplitLog,
    // [DB] the three database modes, one checked at most
    ServerType1,
    ServerType2,
    ServerType3,
    RegistLocalDBName,
    Brows2ServerDBName,
    RegistServerDBName,
    BrowseServerDBName,
    // [qnDB]
    DataDBID,
    GoodsDBID,
    ShopDBID,
    QnDbUser,
    QnDbPass,
    // [ParentDB]
    ParentDbUser,
    ParentDbPass,
    // [DB]
    BackupFolder,
    ClientCert,
    NoEmbMode,
    MasterDBName,
    MasterUser,
    MasterPass,
    // [Printer] ConsumAutoPrintOut: the registration asks whether to print the consumables list
    // only while it is on
    ConsumAutoPrintOut,
    GoodsAutoPrintOut,
    PaperSize,
    // [Printer] where the lists go when the printer is "PDF ファイルに出力"; empty: the documents folder
    PdfFolder,
    // [Printer] each list is shown in a print preview before it is printed
    PrintPreview,
    // in memory: "国税庁サーバーへの送信停止", off at every start
    SendPause,
    // [Pro]
    SendTestServer,
    Tray,
    JANCD,
    VJWKey,
    // [Display]
    CustomerD,
    KB,
    // [Printer]
    ReceiptSumCulc,
    // [UnitPrice]
    Tax1,
    Tax2,
    TaxCulc,
    // [Update]
    CodeUpdate,
    // keys kept by their own windows: customer display, camera
    CustomerDLock,
    CameraDev,
    CameraMirroring,
    // [Endpoint] addresses; empty: not configured
    EndpointProduction,
    EndpointTest,
    EndpointOnlineCheck,
    EndpointVJW,
    EndpointUpdate,
    EndpointCAFile,
    // [Endpoint] pages the settings window opens in the browser
    EndpointHelp,
    EndpointClientCertInfo,
    EndpointTestSchedule,
    // in memory: set while the main window asks whether to quit
    ThSendPause,
    // in memory: the settings window is shown (the worker threads pause meanwhile)
    SettingsWindowShown,
    Count
};

enum class DbMode { None, MainPc, OtherPc, HqBrowse };
Q_DECLARE_METATYPE(DbMode)

// What the database connection takes from the settings: the mode, folders, servers and accounts.
struct DatabaseConnectionSettings {
    DbMode mode = DbMode::None;
    bool noEmbMode = false; // a normal Firebird server runs on the main PC
    QString localFolder; // Resist_LocalDBLEdit: the main PC's database folder
    QString serverFolder; // Resist_ServerDBLEdit: "host:folder/" of the main PC
    QString browseServer; // Browse_ServerDBLEdit: "host/port" of the headquarters
    QString dataDbId; // DataDBIDLEdit: the headquarters data id
    QString parentUser; // ParentDB_User_LEdit
    QString parentPassword; // ParentDB_Pass_LEdit
    QString hqUser; // qnDB_User_LEdit
    QString hqPassword; // TkstlProForm::GetPassword
};

// What the sender reads of the settings at each cycle.
struct SenderSettings {
    bool sendPauseChecked = false; // SendPauseCheckBox
    bool thSendPause = false; // the main window asks whether to quit
    bool mainPc = false; // Resist_LocalRadioButton
    bool testServer = false; // posts go to the test endpoint
    QString senderId; // senderIdLEdit
    QString parentUser; // ParentDB_User_LEdit
    QString parentPassword; // ParentDB_Pass_LEdit
    QString productionUrl; // [Endpoint] Production
    QString testUrl; // [Endpoint] Test
    QString caFile; // [Endpoint] CAFile
};

// What the headquarters copy and the rebuild read of the settings.
struct HeadquartersSettings {
    bool mainPc = false; // Resist_LocalRadioButton
    QString server; // Brows2_ServerDBLEdit: the headquarters server, "host/port"
    QString dataDbId; // DataDBIDLEdit
    QString shopDbId; // ShopDBIDLEdit: the shop's key range, as typed
    QString user; // qnDB_User_LEdit
    QString password; // TkstlProForm::GetPassword
};

// A plain copy of every setting: cheap to copy and safe to hand to a worker thread.
class KestrelSettingsValues {
public:
    enum class Type { Text, Integer, Boolean, Password, Date, ExactTrue };
    enum class Storage {
        File, // read at start, written by the settings window
        ReadOnly, // read at start, never written
        Documented, // read at start, written only when missing, so a first start lists it
        OwnWindow, // read at start, written by the window that owns it (saveKeys)
        Session, // memory only, reset at each load
        Runtime, // memory only
    };
    struct Info {
        SettingKey key;
        const char *section; // empty for memory-only settings
        const char *name;
        Type type;
        Storage storage;
        int minimum = 0; // for item indexes: a value outside reads as the default
        int maximum = -1;
    };

    static constexpr std::size_t kCount = std::size_t(SettingKey::Count);

    // Every setting at its default.
    KestrelSettingsValues();

    static const Info &info(SettingKey key);
    // The default of the key; the folders below the data folder are empty when there is none.
    static QVariant defaultValue(SettingKey key);
    // The value converted to the key's type.
    static QVariant normalized(SettingKey key, const QVariant &value);

    QVariant value(SettingKey key) const { return m_values[std::size_t(key)]; }
    QString text(SettingKey key) const { return value(key).toString(); }
    int integer(SettingKey key) const { return value(key).toInt(); }
    bool flag(SettingKey key) const { return value(key).toBool(); }
    QDate date(SettingKey key) const { return value(key).toDate(); }

    DbMode dbMode() const;
    bool isMainPc() const { return dbMode() == DbMode::MainPc; }
    // Posts go to the test endpoint: the test box is checked and this is the main PC.
    bool sendToTestServer() const { return isMainPc() && flag(SettingKey::SendTestServer); }

    DatabaseConnectionSettings connectionSettings() const;
    SenderSettings senderSettings() const;
    HeadquartersSettings headquartersSettings() const;

    bool operator==(const KestrelSettingsValues &other) const = default;

private:
    friend class KestrelSettings;
    std::array<QVariant, kCount> m_values;
};
