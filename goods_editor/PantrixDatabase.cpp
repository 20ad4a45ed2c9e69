/*
 * Registers three named Firebird connections with Qt and opens and closes them as a group.
 * connectAll() prepares the engine, closes what is open, makes missing files where that applies
 * and opens each connection from the settings; an AppError or a failed open ends it early with the
 * text in the outcome. Handles are fetched from Qt's registry by name at each use, so none is kept
 * as a member.
 */
#include "goods_editor/PantrixDatabase.h"

#include "core/ConnectionProbe.h"
#include "shared/AppError.h"
#include "shared/DatabaseScript.h"
#include "shared/FirebirdEnv.h"
#include "shared/SqlHelpers.h"

#include <QSqlError>

const QString PantrixDatabase::kLocal = QStringLiteral("kstlIBDb");
const QString PantrixDatabase::kGoods = QStringLiteral("TilloryIBDb");
const QString PantrixDatabase::kGoodsList = QStringLiteral("TilloryIBDb2");
const QString PantrixDatabase::kGoodsFile = QStringLiteral("qn_goods.gdb");

namespace {

const QString kKstlFile = QStringLiteral("kstl.gdb");

} // namespace

PantrixDatabase::PantrixDatabase()
    : m_prepareEmbedded([] { PrepareEmbeddedFirebirdEnv(); })
{
    // addDatabase() under a name already in use would replace that connection, so an existing one
    // is left alone.
    for (const QString &name : { kLocal, kGoods, kGoodsList })
        if (!QSqlDatabase::contains(name))
            QSqlDatabase::addDatabase(QStringLiteral("QIBASE"), name);
}

PantrixDatabase::~PantrixDatabase()
{
    closeAll();
    for (const QString &name : { kLocal, kGoods, kGoodsList })
        QSqlDatabase::removeDatabase(name);
}

QString PantrixDatabase::folderWithSlash(const QString &folder)
{
    if (folder.isEmpty() || folder.endsWith(QLatin1Char('/')))
        return folder;
    return folder + QLatin1Char('/');
}

QString PantrixDatabase::databaseName(const PantrixSettingsValues &settings, const QString &fileName)
{
    // Every mode but Local takes the server path, None included. In server mode "host:/data" and
    // "kstl.gdb" give "host:/data/kstl.gdb"; an empty folder gives the bare file name.
    const QString folder
        = settings.mode == PantrixDbMode::Local ? settings.localDbName : settings.serverDbName;
    return folderWithSlash(folder) + fileName;
}

QSqlDatabase PantrixDatabase::database(const QString &connectionName)
{
    return QSqlDatabase::database(connectionName, false);
}

void PantrixDatabase::closeAll()
{
    for (const QString &name : { kLocal, kGoods, kGoodsList })
        if (QSqlDatabase::contains(name))
            CloseConnection(database(name));
}

PantrixConnectOutcome PantrixDatabase::connectAll(const PantrixSettingsValues &settings)
{
    PantrixConnectOutcome outcome;
    try {
        // This runs before closeAll(), so a failed preparation leaves the connections as they
        // were.
        if (!settings.noEmbMode && m_prepareEmbedded)
            m_prepareEmbedded();
    } catch (const AppError &error) {
        outcome.error = error.message();
        return outcome;
    }
    closeAll();
    if (settings.mode == PantrixDbMode::Local && !settings.noEmbMode) {
        try {
            outcome.madeFiles = CreateMissingDatabaseFiles(
                settings.localDbName, { kKstlFile, kGoodsFile }, settings.user, settings.password);
        } catch (const AppError &error) {
            // The connections are already closed here, so this failure leaves none of them open.
            outcome.error = error.message();
            return outcome;
        }
    }
    const std::pair<QString, QString> targets[]
        = { { kLocal, kKstlFile }, { kGoods, kGoodsFile }, { kGoodsList, kGoodsFile } };
    for (const auto &[name, file] : targets) {
        QSqlDatabase db = database(name);
        db.setDatabaseName(databaseName(settings, file));
        db.setUserName(settings.user);
        db.setPassword(settings.password);
        db.setConnectOptions(kUtf8ConnectOptions);
        if (!db.open()) {
            // The first failure ends the loop: connected stays false, later targets are not tried,
            // and madeFiles still names the files made above.
            outcome.error = ConnectionFailureText(db.lastError().text());
            return outcome;
        }
    }
    outcome.connected = true;
    return outcome;
}

void PantrixDatabase::checkConnectReconnect()
{
    ConnectionProbe::reconnectIfDead(database(kGoods));
}
