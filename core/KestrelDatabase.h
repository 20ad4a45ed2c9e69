#pragma once

#include "core/KestrelSettingsValues.h"

#include <QSqlDatabase>
#include <QString>
#include <functional>

// What the connection needs of the settings window (its edits, the mode and NoEmbMode).
// One connection's database name and account; every connection also gets lc_ctype UTF8.
// An empty name means the connection is not opened.
struct ConnectionTarget {
    QString databaseName;
    QString user;
    QString password;
};

// The names and the main window's state that a mode gives.
struct ConnectionPlan {
    DbMode mode = DbMode::None;
    ConnectionTarget local; // kstlIBDb1 and kstlIBDb2
    ConnectionTarget goods; // TilloryIBDb; empty in the headquarters-browse mode
    QString serverFolder; // Resist_ServerDBLEdit as it is to be shown (other-PC mode)
    bool appliesToWindow = false; // false when no mode is checked: the window stays as it is
    QString captionSuffix; // after "Kestrel  build:" + version
    bool sendEnabled = true; // sendButton, SendButton2
    bool sendLogEnabled = true; // Label21, SendTimeListBox

    QString caption(const QString &programVersion) const;
};

// What the settings window shows and applies after a connect.
struct ConnectOutcome {
    bool connected = false; // show the working area and rebuild the goods-button pages
    QString message; // empty: nothing to show
    bool warning = false; // the message is a warning (else information)
    bool noteListEnabled = false; // Button12
    ConnectionPlan plan;
};

// The main window's three database connections (kstlIBDb1, kstlIBDb2, TilloryIBDb), opened for
// the database mode, and the probe that every user applies before it works on one of them.
// kstlIBDb2 gets the same name and account as kstlIBDb1 but stays closed while idle (an idle
// attachment keeps locks that other processes on the file may wait for): the send-result list
// opens it for its work with a CycleConnection on kLocal2.
class KestrelDatabase {
public:
    enum class Connection { Local1, Local2, Goods };

    static inline const QString kLocal1 = QStringLiteral("kstlIBDb1");
    static inline const QString kLocal2 = QStringLiteral("kstlIBDb2");
    static inline const QString kGoods = QStringLiteral("TilloryIBDb");
    static inline const QString kStopped
        = QStringLiteral("データベースが停止しています。システム管理者へ連絡してください");

    // `prepareEmbedded` readies the embedded engine (PrepareEmbeddedFirebirdEnv unless replaced).
    explicit KestrelDatabase(std::function<void()> prepareEmbedded = {});
    ~KestrelDatabase();
    KestrelDatabase(const KestrelDatabase &) = delete;
    KestrelDatabase &operator=(const KestrelDatabase &) = delete;

    // The names and state of a mode. Raises AppError when the headquarters data id holds anything
    // but letters, digits and "_".
    static ConnectionPlan planFor(const DatabaseConnectionSettings &settings);
    // The headquarters database of a data id on a server (browse mode, copy and rebuild): server +
    // ":KSTL_" + id. Raises AppError when the id holds anything but letters, digits and "_".
    static QString headquartersName(const QString &server, const QString &dataDbId);

    // Closes the three connections and clears their names, then opens them for the mode (kstlIBDb2
    // only named, see above): in the main-PC mode with the embedded engine a missing "kstl.gdb" or
    // "qn_goods.gdb" is first made from its script. With `announce` (the settings window's own button) the
    // connections are probed and success is told too; otherwise only a failed connect is.
    ConnectOutcome connectAll(const DatabaseConnectionSettings &settings, bool announce);
    void disconnectAll();

    DbMode mode() const { return m_mode; }
    const ConnectionPlan &plan() const { return m_plan; }
    QString localConnectionName() const { return kLocal1; }
    QSqlDatabase database(Connection which) const;

    // The probe: true when the connection answers, after reopening it once when it did not.
    // A connection without a name (goods while browsing) is never reopened.
    bool reconnect(Connection which);
    // The probe that raises kStopped when the connection stays closed.
    void checkConnect(Connection which);
    // The same probe on a connection known by its name only: the connection, reopened once when it
    // does not answer; raises kStopped when it still does not.
    static QSqlDatabase answeringConnection(const QString &connectionName);
    // Whether the open connection answers a small information request; a failure closes it.
    static bool answers(QSqlDatabase db);

    // Whether the local database has NOTE_TABLE; true also when the lookup itself fails.
    bool hasNoteTable();
    // The statements connectAll runs on this PC's database, the first of the start.
    static QStringList connectStatements();

    // Registers a QIBASE connection with the target's name, account and lc_ctype UTF8 (not opened).
    static QSqlDatabase addConnection(const QString &connectionName, const ConnectionTarget &target);

private:
    static QString connectionName(Connection which);
    // Gives the connection the warm-up's open attachment of `target`, when it has one.
    static bool adoptWarmUpAttachment(const QString &connectionName, const ConnectionTarget &target);
    void createMissingFiles(const DatabaseConnectionSettings &settings) const;

    std::function<void()> m_prepareEmbedded;
    DbMode m_mode = DbMode::None;
    ConnectionPlan m_plan;
};
