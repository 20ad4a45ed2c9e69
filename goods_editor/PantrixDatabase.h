#pragma once

#include "goods_editor/PantrixSettings.h"

#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <functional>

struct PantrixConnectOutcome {
    bool connected = false;
    QString error; // the failure's text, without the leading message
    QStringList madeFiles; // database files this connect made because the folder lacked them
};

// Pantrix's three connections: kstlIBDb on "kstl.gdb", TilloryIBDb and TilloryIBDb2 on
// "qn_goods.gdb", all in the one folder (local mode) or under the one server path.
class PantrixDatabase {
public:
    static const QString kLocal; // "kstlIBDb"
    static const QString kGoods; // "TilloryIBDb": the entry window's and import's statements
    static const QString kGoodsList; // "TilloryIBDb2": the goods list
    static const QString kGoodsFile; // "qn_goods.gdb"

    PantrixDatabase();
    ~PantrixDatabase();
    PantrixDatabase(const PantrixDatabase &) = delete;
    PantrixDatabase &operator=(const PantrixDatabase &) = delete;

    // Tests replace the embedded engine's preparation.
    void setPrepareEmbedded(std::function<void()> prepare) { m_prepareEmbedded = std::move(prepare); }

    // "" stays empty (it would name the root folder); any other folder gets a trailing "/".
    static QString folderWithSlash(const QString &folder);
    // What a connection of this file opens under these settings.
    static QString databaseName(const PantrixSettingsValues &settings, const QString &fileName);

    // Closes the three connections and opens them again in their order from the settings; the
    // ones opened before a failure stay open. In local mode with the embedded engine a missing
    // "kstl.gdb" or "qn_goods.gdb" is first made from its script, as Kestrel does.
    PantrixConnectOutcome connectAll(const PantrixSettingsValues &settings);
    void closeAll();

    static QSqlDatabase database(const QString &connectionName);
    // The probe of the goods statement connection before a list query: reopened when it does not
    // answer; nothing is raised or reported.
    static void checkConnectReconnect();

private:
    std::function<void()> m_prepareEmbedded;
};
