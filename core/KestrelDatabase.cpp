/*
 * Opens and watches the three named connections of the program: two to the main database and one
 * to the goods database. connectAll() drops the old state, lets planFor() turn the settings into
 * targets, opens what the mode needs and reports the outcome. The connections live in Qt's
 * registry under fixed names, so methods fetch them by name, and a QSqlDatabase passed around is
 * only a handle to the same connection. Later, reconnect(), checkConnect() and
 * answeringConnection() test a connection and reopen it with the name and account stored on it.
 */
#include "core/KestrelDatabase.h"

#include "core/CycleConnection.h"
#include "core/EmbeddedEngineWarmUp.h"
#include "core/PurchaseRecordStore.h"

#include "shared/AppDataFolder.h"
#include "shared/AppError.h"
#include "shared/DatabaseScript.h"
#include "shared/FirebirdClient.h"
#include "shared/FirebirdEnv.h"
#include "shared/SqlHelpers.h"

#include <QRegularExpression>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>

namespace {

const QString kKstlFile = QStringLiteral("kstl.gdb");
const QString kGoodsFile = QStringLiteral("qn_goods.gdb");
const QString kConnectFailed = QStringLiteral("データベースに接続できませんでした。");

QString inFolder(const QString &folder, const QString &fileName)
{
    // An empty folder gives the bare file name, not a path from the root. "/home/shop/DB" and
    // "/home/shop/DB/" give the same result.
    if (folder.isEmpty() || folder.endsWith(QLatin1Char('/')))
        return folder + fileName;
    return folder + QLatin1Char('/') + fileName;
}

// The settings window's captions of the fields a connect reads, as the clerk sees them.
const QString kLocalFolderField = QStringLiteral("データベースフォルダ");
const QString kServerFolderField = QStringLiteral("親PCのデータベース");
const QString kBrowseServerField = QStringLiteral("本部サーバー");
const QString kDataIdField = QStringLiteral("データID");

// Builds the error without throwing it; planFor() throws it, and connectAll() turns it into the
// message of its outcome.
AppError emptyField(const QString &field, const QString &whatToEnter)
{
    return AppError(QStringLiteral("「") + field + QStringLiteral("」が入力されていません。\r\n")
        + QStringLiteral("「設定」の「データベース設定」で") + whatToEnter
        + QStringLiteral("を入力してください。"));
}

// What failed and what to check, by mode, with the driver's own text kept as the detail.
QString connectFailure(const DatabaseConnectionSettings &settings, const ConnectionPlan &plan,
    const QString &fileName, const QString &driverText)
{
    QString what;
    QString check;
    switch (settings.mode) {
    case DbMode::MainPc:
        what = QStringLiteral("データベースファイル「") + fileName + QStringLiteral("」をフォルダ「")
            + settings.localFolder + QStringLiteral("」で開けませんでした。");
        // With noEmbMode a Firebird server opens the file, so server and account are worth
        // checking; otherwise the folder and its access rights are.
        check = settings.noEmbMode
            ? QStringLiteral("このPCのFirebirdサーバーが動いているか、「") + kLocalFolderField
                + QStringLiteral("」と「親PC接続用設定」のユーザー名・パスワードを確認してください。")
            : QStringLiteral("「") + kLocalFolderField
                + QStringLiteral("」のフォルダがあり、ファイルを読み書きできるか確認してください。");
        break;
    case DbMode::OtherPc:
        what = QStringLiteral("親PCのデータベースファイル「") + fileName + QStringLiteral("」を「")
            + plan.serverFolder + QStringLiteral("」で開けませんでした。");
        check = QStringLiteral("親PCが起動してネットワークにつながっているか、「") + kServerFolderField
            + QStringLiteral(
                "」のアドレスとフォルダ、「親PC接続用設定」のユーザー名・パスワードを確認してください。");
        break;
    case DbMode::HqBrowse:
        what = QStringLiteral("本部サーバー「") + settings.browseServer + QStringLiteral("」のデータ「KSTL_")
            + settings.dataDbId + QStringLiteral("」に接続できませんでした。");
        check = QStringLiteral("「") + kBrowseServerField + QStringLiteral("」のアドレス、「") + kDataIdField
            + QStringLiteral("」、「deVuduサーバー接続用設定」のユーザー名・パスワードを確認してください。");
        break;
    // connectAll() returns before it opens anything in this mode, so no cause is described.
    case DbMode::None:
        break;
    }
    QString text = kConnectFailed + QStringLiteral("\r\n") + what + QStringLiteral("\r\n") + check;
    if (!driverText.trimmed().isEmpty())
        text += QStringLiteral("\r\n\r\n詳細：") + driverText.trimmed();
    return text;
}

} // namespace

bool KestrelDatabase::adoptWarmUpAttachment(const QString &connectionName, const ConnectionTarget &target)
{
    // Without a driver already opened for this target, the caller opens the connection in the
    // ordinary way.
    QSqlDriver *driver = EmbeddedEngineWarmUp::takeOpened(target);
    if (!driver)
        return false;
    // Closed and unnamed since disconnectAll(): the connection gets the open driver in its place.
    QSqlDatabase::removeDatabase(connectionName);
    // Qt's registry takes over the driver here, under the name the other methods look up.
    QSqlDatabase::addDatabase(driver, connectionName);
    addConnection(connectionName, target); // its name and account, for a later reopen
    return true;
}

QString ConnectionPlan::caption(const QString &programVersion) const
{
    return QStringLiteral("Kestrel  build:") + programVersion + captionSuffix;
}

KestrelDatabase::KestrelDatabase(std::function<void()> prepareEmbedded)
    : m_prepareEmbedded(std::move(prepareEmbedded))
{
    // An empty function would throw when called, so connectAll() can rely on having one.
    if (!m_prepareEmbedded)
        m_prepareEmbedded = [] { PrepareEmbeddedFirebirdEnv(); };
    // Registered without a target, so that database() finds all three names before the first
    // connect.
    for (const QString &name : { kLocal1, kLocal2, kGoods })
        addConnection(name, {});
}

KestrelDatabase::~KestrelDatabase()
{
    // Closed first and then removed by name, since Qt wants no connection in use when it is
    // removed.
    disconnectAll();
    for (const QString &name : { kLocal1, kLocal2, kGoods })
        QSqlDatabase::removeDatabase(name);
}

QString KestrelDatabase::connectionName(Connection which)
{
    switch (which) {
    case Connection::Local1:
        return kLocal1;
    case Connection::Local2:
        return kLocal2;
    case Connection::Goods:
        break;
    }
    return kGoods;
}

QSqlDatabase KestrelDatabase::database(Connection which) const
{
    // The false keeps Qt from opening the connection as a side effect of looking it up.
    return QSqlDatabase::database(connectionName(which), false);
}

QSqlDatabase KestrelDatabase::addConnection(const QString &connectionName, const ConnectionTarget &target)
{
    // A registered name is reused, because adding it again would replace the connection that
    // others may hold a handle to.
    QSqlDatabase db = QSqlDatabase::contains(connectionName)
        ? QSqlDatabase::database(connectionName, false)
        : QSqlDatabase::addDatabase(QStringLiteral("QIBASE"), connectionName);
    // On an open connection these values take effect only at the next open, so an adopted driver
    // stays attached as it is.
    db.setDatabaseName(target.databaseName);
    db.setUserName(target.user);
    db.setPassword(target.password);
    db.setConnectOptions(target.databaseName.isEmpty() ? QString() : kUtf8ConnectOptions);
    return db;
}

QString KestrelDatabase::headquartersName(const QString &server, const QString &dataDbId)
{
    // The id becomes part of the database name on the server: nothing that could reach another file.
    static const QRegularExpression idPattern(QStringLiteral("^[A-Za-z0-9_]+$"));
    if (!idPattern.match(dataDbId).hasMatch())
        throw AppError(QStringLiteral("「") + kDataIdField
            + QStringLiteral("」に使用できるのは半角英数字と「_」のみです。"));
    // Server "hq.example.jp/3050" with id "shop1" gives "hq.example.jp/3050:KSTL_shop1".
    return server + QStringLiteral(":KSTL_") + dataDbId;
}

// Works out targets, caption and permitted functions from the settings alone, without touching a
// connection. A missing field raises AppError, so a plan that is returned has a target for its
// main database unless the mode is None.
ConnectionPlan KestrelDatabase::planFor(const DatabaseConnectionSettings &settings)
{
    ConnectionPlan plan;
    plan.mode = settings.mode;
    plan.serverFolder = settings.serverFolder;
    switch (settings.mode) {
    case DbMode::MainPc:
        // An empty folder would name files in the working folder (or the root, with a separator).
        if (settings.localFolder.trimmed().isEmpty())
            throw emptyField(kLocalFolderField, QStringLiteral("このPCのデータベースフォルダ"));
        plan.local
            = { inFolder(settings.localFolder, kKstlFile), settings.parentUser, settings.parentPassword };
        plan.goods
            = { inFolder(settings.localFolder, kGoodsFile), settings.parentUser, settings.parentPassword };
        plan.appliesToWindow = true;
        plan.captionSuffix = QStringLiteral(" [登録モード]");
        break;
    case DbMode::OtherPc:
        if (plan.serverFolder.trimmed().isEmpty())
            throw emptyField(kServerFolderField,
                QStringLiteral("親PCのアドレスとデータベースフォルダ（例：192.168.0.10:/home/shop/DB/）"));
        // The folder is normalised in the plan itself, so both file names and a later failure
        // message use the same form.
        if (!plan.serverFolder.endsWith(QLatin1Char('/')))
            plan.serverFolder += QLatin1Char('/');
        plan.local = { plan.serverFolder + kKstlFile, settings.parentUser, settings.parentPassword };
        plan.goods = { plan.serverFolder + kGoodsFile, settings.parentUser, settings.parentPassword };
        plan.appliesToWindow = true;
        plan.captionSuffix = QStringLiteral(" [登録モード　子]");
        plan.sendLogEnabled = false;
        break;
    case DbMode::HqBrowse: {
        if (settings.browseServer.trimmed().isEmpty())
            throw emptyField(kBrowseServerField,
                QStringLiteral("本部サーバーのアドレスとポート（例：hq.example.jp/3050）"));
        if (settings.dataDbId.isEmpty())
            throw emptyField(kDataIdField, QStringLiteral("本部のデータID"));
        // plan.goods gets no target in this mode. connectAll() skips a connection without a
        // database name, and its final test leaves the goods connection out too.
        plan.local = { headquartersName(settings.browseServer, settings.dataDbId), settings.hqUser,
            settings.hqPassword };
        plan.appliesToWindow = true;
        plan.captionSuffix = QStringLiteral(" [本部閲覧モード]");
        plan.sendEnabled = false;
        plan.sendLogEnabled = false;
        break;
    }
    case DbMode::None:
        break;
    }
    return plan;
}

void KestrelDatabase::disconnectAll()
{
    for (Connection which : { Connection::Local1, Connection::Local2, Connection::Goods }) {
        QSqlDatabase db = database(which);
        CloseConnection(db);
        // Clearing name and account matters as much as closing: reconnect() refuses a connection
        // without a database name, so the former database cannot be reopened by accident.
        addConnection(connectionName(which), {});
    }
    m_mode = DbMode::None;
    m_plan = {};
}

void KestrelDatabase::createMissingFiles(const DatabaseConnectionSettings &settings) const
{
    CreateMissingDatabaseFiles(
        settings.localFolder, { kKstlFile, kGoodsFile }, settings.parentUser, settings.parentPassword);
}

// The steps depend on their order: prepare the embedded engine, drop the old connections, plan,
// create missing files, open, add indexes, and test if asked. Failures raised as AppError in the
// steps up to the file creation, and a failed open, come back as a warning in the outcome rather
// than as an exception. The outcome counts as connected only after the last step.
ConnectOutcome KestrelDatabase::connectAll(const DatabaseConnectionSettings &settings, bool announce)
{
    ConnectOutcome outcome;
    // Fills the shared outcome and returns a copy, so a plan already stored in it reaches the
    // caller along with the warning.
    auto failed = [&](const QString &message) {
        outcome.message = message;
        outcome.warning = true;
        return outcome;
    };
    // Done before disconnectAll(), so a failure here leaves the present connections and mode as
    // they were.
    if (!settings.noEmbMode) {
        try {
            m_prepareEmbedded();
        } catch (const AppError &error) {
            return failed(kConnectFailed + QStringLiteral("\r\n") + error.message());
        }
    }
    // From here on the old connections are gone: if the plan then fails, the mode is None and
    // nothing is connected.
    disconnectAll();
    try {
        outcome.plan = planFor(settings);
    } catch (const AppError &error) {
        return failed(kConnectFailed + QStringLiteral("\r\n") + error.message());
    }
    // Set before anything is opened and kept if opening fails, so mode and plan then describe the
    // attempt, not a working connection.
    m_mode = settings.mode;
    m_plan = outcome.plan;
    if (settings.mode == DbMode::None)
        return outcome;

    try {
        // Must come before the opening below, which needs the files. Only the main PC with the
        // embedded engine creates them; the other modes expect an existing database.
        if (settings.mode == DbMode::MainPc && !settings.noEmbMode)
            createMissingFiles(settings);
    } catch (const AppError &error) {
        return failed(kConnectFailed + QStringLiteral("\r\n") + error.message());
    }

    // The main database comes first. If it fails to open, the loop ends and the connections after
    // it keep their empty names.
    const std::pair<Connection, ConnectionTarget> targets[] = { { Connection::Local1, m_plan.local },
        { Connection::Local2, m_plan.local }, { Connection::Goods, m_plan.goods } };
    for (const auto &[which, target] : targets) {
        if (target.databaseName.isEmpty())
            continue;
        // Local2 is left out because it is not opened here; an adopted driver would already be
        // open.
        if (which != Connection::Local2 && adoptWarmUpAttachment(connectionName(which), target))
            continue;
        QSqlDatabase db = addConnection(connectionName(which), target);
        // The second local connection gets its name and account and is opened by its user when needed.
        if (which == Connection::Local2)
            continue;
        ClearStaleErrno();
        if (!db.open())
            return failed(
                connectFailure(settings, m_plan, which == Connection::Goods ? kGoodsFile : kKstlFile,
                    ConnectionFailureText(db.lastError().text())));
    }

    // A file made before the waiting records' or the visitors' index gets it once, on the main PC that
    // sends and registers. Without them every selection still gives the same records, only slower; so
    // a failure stops nothing.
    if (m_mode == DbMode::MainPc) {
        try {
            PurchaseRecordStore(kLocal1, m_mode).addMissingIndexes();
        } catch (const AppError &error) {
            qWarning("indexes not added: %s", qPrintable(error.message()));
        }
    }

    // Opening alone does not prove that the database answers, so an announced connect sends a
    // request over each connection in use before it reports success.
    if (announce) {
        bool all = reconnect(Connection::Local1);
        if (all) {
            // Local2 was only given its target above, so it is opened here through a
            // CycleConnection that lives just for this block.
            const CycleConnection second(kLocal2);
            all = second.isOpen() && answers(second.database());
        }
        if (all && m_mode != DbMode::HqBrowse)
            all = reconnect(Connection::Goods);
        if (!all)
            return failed(kConnectFailed);
        outcome.message = QStringLiteral("データベースに接続しました。");
    }
    outcome.noteListEnabled = hasNoteTable();
    outcome.connected = true;
    return outcome;
}

// Tests with a real request, since isOpen() still says true after the server has gone. The
// parameter is a handle to the shared connection, so closing it after a failure closes it for
// every holder, and the next open() starts afresh.
bool KestrelDatabase::answers(QSqlDatabase db)
{
    if (!db.isOpen())
        return false;
    ClearStaleErrno();
    bool ok = false;
    const QVariant handle = db.driver() ? db.driver()->handle() : QVariant();
    // The driver's handle is used only if its stored type has the size of a Firebird handle;
    // otherwise the query in the other branch does the test.
    if (handle.isValid() && handle.metaType().sizeOf() == int(sizeof(isc_db_handle)) && handle.constData()) {
        // Copied, because the call wants the address of a handle it may write to, while the
        // variant's data is const.
        isc_db_handle attachment = *static_cast<const isc_db_handle *>(handle.constData());
        const char items[] = { isc_info_ods_version, isc_info_end };
        char reply[32];
        ISC_STATUS_ARRAY status {};
        // Asks the attachment for its on-disk structure version, which needs no transaction. Only
        // success counts; the reply is not read.
        ok = attachment
            && Fbclient::isc_database_info(
                   status, &attachment, short(sizeof items), items, short(sizeof reply), reply)
                == 0;
    } else {
        // rdb$database is Firebird's system table with a single row, so a working connection
        // returns exactly one.
        QSqlQuery query(db);
        ok = query.exec(QStringLiteral("select 1 from rdb$database")) && query.next();
    }
    if (!ok)
        CloseConnection(db);
    return ok;
}

// Leaves a connection that answers untouched; otherwise it closes it, opens it once more and tests
// again. False means that this one attempt failed too, or that the connection has no target.
bool KestrelDatabase::reconnect(Connection which)
{
    QSqlDatabase db = database(which);
    if (answers(db))
        return true;
    ClearStaleErrno();
    CloseConnection(db);
    // No name means that the present mode does not use this connection, or that disconnectAll()
    // has cleared it.
    if (db.databaseName().isEmpty())
        return false;
    return db.open() && answers(db);
}

// For callers that cannot go on without the connection: the false of reconnect() becomes an
// AppError.
void KestrelDatabase::checkConnect(Connection which)
{
    if (!reconnect(which))
        throw AppError(kStopped);
}

// Does the same for a connection known by its name only, without needing a KestrelDatabase object,
// and hands back the handle. An unregistered name ends in the AppError.
QSqlDatabase KestrelDatabase::answeringConnection(const QString &connectionName)
{
    QSqlDatabase db = QSqlDatabase::database(connectionName, false);
    if (!ConnectionAnswers(db)) {
        ClearStaleErrno();
        CloseConnection(db);
        // The result is not looked at, because the test that follows decides either way.
        db.open();
    }
    if (!ConnectionAnswers(db))
        throw AppError(kStopped);
    return db;
}

QStringList KestrelDatabase::connectStatements()
{
    return { PurchaseRecordStore::indexLookUpStatement(), kTableLookUpStatement };
}

bool KestrelDatabase::hasNoteTable()
{
    QSqlDatabase db = database(Connection::Local1);
    const bool started = db.transaction();
    QSqlQuery query(db);
    // Only a look-up that ran and found no row turns the note list off. If preparing or running it
    // fails, the list stays enabled.
    bool enabled = true;
    if (query.prepare(kTableLookUpStatement)) {
        query.bindValue(QStringLiteral(":TABLEnm"), QStringLiteral("NOTE_TABLE"));
        if (query.exec())
            enabled = query.next();
    }
    // Releases the result before the commit, so no active query is left on the transaction that
    // ends.
    query.finish();
    // Commits only a transaction begun here; if none could be started, there is nothing of its own
    // to end.
    if (started)
        db.commit();
    return enabled;
}
