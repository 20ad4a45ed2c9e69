/*
 * Builds Firebird databases from SQL scripts compiled into the program. A missing file's name
 * selects its script, the client library creates an empty database, and the Qt driver runs the
 * split statements on it. Forced writes are switched on last, and a failure after creation leads
 * to an attempt to drop the new database. Creation in a folder runs under a lock file, with the
 * check for missing files repeated once the lock is held.
 */
#include "shared/DatabaseScript.h"

#include "shared/AppDataFolder.h"
#include "shared/AppError.h"
#include "shared/FirebirdClient.h"
#include "shared/SqlHelpers.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>
#include <QUuid>
#include <string>

// Outside any namespace: the macro declares the resource's initialiser, and a static library
// needs this call for the scripts to be linked in.
static void initScriptResources()
{
    Q_INIT_RESOURCE(DatabaseScripts);
}

namespace {

// Each fb_interpret call writes one message and moves the vector pointer on; 0 means none are
// left. The pointer is a local copy, so the caller's status array stays as it was.
QString statusText(const ISC_STATUS *status)
{
    QStringList parts;
    const ISC_STATUS *vector = status;
    char buffer[1024];
    while (Fbclient::fb_interpret(buffer, sizeof buffer, &vector) > 0)
        parts << QString::fromUtf8(buffer);
    return parts.join(QLatin1Char('\n'));
}

// Builds the byte string that attach and create calls take: a version byte, then for each entry a
// tag, a one-byte length and the value.
class ParameterBlock {
public:
    ParameterBlock() { m_bytes.push_back(char(isc_dpb_version1)); }
    void addText(char tag, const QByteArray &value)
    {
        // The length has a single byte, so 255 is the most it can express. It counts UTF-8 bytes,
        // not characters: 100 kana take 300 bytes and are refused.
        if (value.size() > 255)
            throw AppError(QStringLiteral("接続パラメーターが長すぎます。"));
        m_bytes.push_back(tag);
        m_bytes.push_back(char(value.size()));
        m_bytes.append(value.constData(), size_t(value.size()));
    }
    void addNumber(char tag, quint32 value)
    {
        m_bytes.push_back(tag);
        m_bytes.push_back(char(4));
        // Lowest byte first, whatever the machine's own order. 8192 is 0x2000 and becomes 00 20 00
        // 00.
        for (int shift = 0; shift < 32; shift += 8)
            m_bytes.push_back(char((value >> shift) & 0xFF));
    }
    const char *data() const { return m_bytes.data(); }
    short size() const { return short(m_bytes.size()); }

private:
    std::string m_bytes;
};

// The entries common to create, attach and drop; callers append their own. An overlong user name
// or password raises here, before the library is called.
ParameterBlock accountBlock(const QString &user, const QString &password)
{
    ParameterBlock dpb;
    dpb.addText(isc_dpb_user_name, user.toUtf8());
    dpb.addText(isc_dpb_password, password.toUtf8());
    dpb.addText(isc_dpb_lc_ctype, "UTF8");
    return dpb;
}

// Stops at the first failing statement, leaving the earlier ones in effect. The message quotes at
// most 200 characters of the statement, since a procedure body can be long.
void runStatements(QSqlDatabase db, const QStringList &statements)
{
    for (const QString &statement : statements) {
        QSqlQuery query(db);
        if (!query.exec(statement))
            throw AppError(QStringLiteral("データベースの定義を実行できません。\r\n%1\r\n%2")
                               .arg(statement.left(200), query.lastError().text()));
    }
}

} // namespace

// Scans once, collecting text until the current terminator. With ";" in force, "SET TERM ^ ;" ends
// at the semicolon and makes "^" the terminator, so semicolons inside a procedure body no longer
// split it. "SET TERM ; ^" then ends at "^" and restores ";".
QStringList SplitSqlScript(const QString &script)
{
    static const QRegularExpression setTerm(
        QStringLiteral("^SET\\s+TERM\\s+(\\S+)\\s*$"), QRegularExpression::CaseInsensitiveOption);
    QStringList statements;
    QString terminator = QStringLiteral(";");
    QString current;
    const qsizetype n = script.size();
    qsizetype i = 0;
    // SET TERM is consumed here and never returned, because it is a script command and not SQL the
    // server knows. Blank text, as between two terminators, yields no statement.
    auto finish = [&] {
        const QString text = current.trimmed();
        current.clear();
        if (text.isEmpty())
            return;
        const QRegularExpressionMatch m = setTerm.match(text);
        if (m.hasMatch())
            terminator = m.captured(1);
        else
            statements << text;
    };
    while (i < n) {
        const QChar c = script.at(i);
        // Quoted text is copied whole, so a terminator or "--" inside it has no effect. A doubled
        // quote needs no special case: 'it''s' is read as two quoted texts side by side. An
        // unclosed quote runs to the end of the script.
        if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            const qsizetype end = script.indexOf(c, i + 1);
            const qsizetype stop = end < 0 ? n : end + 1;
            current += script.mid(i, stop - i);
            i = stop;
        } else if (script.mid(i, 2) == QLatin1String("--")) {
            const qsizetype end = script.indexOf(QLatin1Char('\n'), i);
            // Stops on the line break, not after it, so the break still separates the words around
            // the comment.
            i = end < 0 ? n : end;
        } else if (script.mid(i, 2) == QLatin1String("/*")) {
            const qsizetype end = script.indexOf(QLatin1String("*/"), i + 2);
            i = end < 0 ? n : end + 2;
            current += QLatin1Char(' ');
        } else if (QStringView(script).mid(i).startsWith(terminator)) {
            finish();
            i += terminator.size();
        } else {
            current += c;
            ++i;
        }
    }
    // The last statement may lack a terminator.
    finish();
    return statements;
}

QString DatabaseScriptText(const QString &scriptName)
{
    // Must come before the first lookup under ":/db/", or the scripts may not be registered yet.
    initScriptResources();
    QFile file(QStringLiteral(":/db/") + scriptName);
    if (scriptName.isEmpty() || !QFileInfo(file).isFile() || !file.open(QIODevice::ReadOnly))
        throw AppError(QStringLiteral("データベースの定義「%1」が見つかりません。").arg(scriptName));
    return QString::fromUtf8(file.readAll());
}

QString DatabaseScriptFor(const QString &databaseFileName)
{
    // The match is exact, including case, and takes a bare file name without its folder.
    if (databaseFileName == QLatin1String("kstl.gdb"))
        return QStringLiteral("kstl.sql");
    if (databaseFileName == QLatin1String("qn_goods.gdb"))
        return QStringLiteral("qn_goods.sql");
    return {};
}

QString DatabaseCreationScript(const QString &databaseFileName)
{
    const QString scriptName = DatabaseScriptFor(databaseFileName);
    if (scriptName.isEmpty())
        throw AppError(QStringLiteral("データベース「%1」の定義がありません。").arg(databaseFileName));
    QString script = DatabaseScriptText(scriptName);
    // The seed rows follow the definitions because they need the tables. The line break keeps a
    // closing "--" comment from swallowing the first seed line. Both texts are split as one, so a
    // terminator still changed at the end of the first would apply to the second.
    if (databaseFileName == QLatin1String("kstl.gdb"))
        script += QLatin1Char('\n') + DatabaseScriptText(QStringLiteral("kstl_seed.sql"));
    return script;
}

void CreateFirebirdDatabase(const QString &databaseName, const QString &user, const QString &password)
{
    ParameterBlock dpb = accountBlock(user, password);
    dpb.addText(isc_dpb_set_db_charset, "UTF8");
    dpb.addNumber(isc_dpb_sql_dialect, 3);
    dpb.addNumber(isc_dpb_page_size, 8192);
    // Writes are not forced while the new file is filled (every statement commits); the script's
    // runner switches them on when it has finished.
    dpb.addNumber(isc_dpb_force_write, 0);
    const QByteArray name = databaseName.toUtf8();
    ISC_STATUS_ARRAY status {};
    isc_db_handle handle = 0;
    ClearStaleErrno();
    if (Fbclient::isc_create_database(status, 0, name.constData(), &handle, dpb.size(), dpb.data(), 0) != 0)
        throw AppError(QStringLiteral("データベース「%1」を作成できません。\r\n%2")
                           .arg(databaseName, statusText(status)));
    ClearStaleErrno();
    // Only the file is wanted here; the script runs later over a connection of its own.
    Fbclient::isc_detach_database(status, &handle);
}

// Attaching with this parameter changes the setting stored in the database itself, so it outlasts
// the detach and holds for later connections.
static void setForcedWrites(const QString &databaseName, const QString &user, const QString &password)
{
    ParameterBlock dpb = accountBlock(user, password);
    dpb.addNumber(isc_dpb_force_write, 1);
    const QByteArray name = databaseName.toUtf8();
    ISC_STATUS_ARRAY status {};
    isc_db_handle handle = 0;
    ClearStaleErrno();
    if (Fbclient::isc_attach_database(status, 0, name.constData(), &handle, dpb.size(), dpb.data()) != 0)
        throw AppError(QStringLiteral("データベース「%1」に接続できません。\r\n%2")
                           .arg(databaseName, statusText(status)));
    ClearStaleErrno();
    Fbclient::isc_detach_database(status, &handle);
}

// The library drops a database through an attachment, so the account must be able to attach first.
void DropFirebirdDatabase(const QString &databaseName, const QString &user, const QString &password)
{
    const ParameterBlock dpb = accountBlock(user, password);
    const QByteArray name = databaseName.toUtf8();
    ISC_STATUS_ARRAY status {};
    isc_db_handle handle = 0;
    ClearStaleErrno();
    if (Fbclient::isc_attach_database(status, 0, name.constData(), &handle, dpb.size(), dpb.data()) != 0
        || Fbclient::isc_drop_database(status, &handle) != 0) {
        if (handle)
            Fbclient::isc_detach_database(status, &handle);
        throw AppError(QStringLiteral("データベース「%1」を削除できません。\r\n%2")
                           .arg(databaseName, statusText(status)));
    }
}

void RunSqlScript(QSqlDatabase db, const QString &script)
{
    runStatements(db, SplitSqlScript(script));
}

void CreateDatabaseFromScript(
    const QString &databaseName, const QString &script, const QString &user, const QString &password)
{
    const QStringList statements = SplitSqlScript(script); // fails before anything is made
    // Outside the clean-up below: when creation itself fails, the exception leaves at once and
    // nothing is dropped, so a file that already stood at this path is not removed.
    CreateFirebirdDatabase(databaseName, user, password);
    // A fresh name for each call, since addDatabase replaces a connection that has the same name.
    const QString connection = QStringLiteral("create-") + QUuid::createUuid().toString(QUuid::WithoutBraces);
    // Errors are gathered as text instead of thrown on, so the connection is closed and removed
    // before the database is dropped.
    QString failure;
    {
        // The handle lives only in this block: removeDatabase expects no QSqlDatabase object to be
        // using the connection any more.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QIBASE"), connection);
        db.setDatabaseName(databaseName);
        db.setUserName(user);
        db.setPassword(password);
        db.setConnectOptions(kUtf8ConnectOptions);
        if (!db.open()) {
            failure = QStringLiteral("データベース「%1」に接続できません。\r\n%2")
                          .arg(databaseName, db.lastError().text());
        } else {
            try {
                runStatements(db, statements);
            } catch (const AppError &error) {
                failure = error.message();
            }
            CloseConnection(db);
        }
    }
    QSqlDatabase::removeDatabase(connection);
    // Reached with the driver's connection gone. A failure here counts like a failed script, and
    // the database is dropped as well.
    if (failure.isEmpty()) {
        try {
            setForcedWrites(databaseName, user, password);
            return;
        } catch (const AppError &error) {
            failure = error.message();
        }
    }
    try {
        DropFirebirdDatabase(databaseName, user, password);
    } catch (const AppError &) {
        // The first failure is the one worth reporting.
    }
    throw AppError(failure);
}

namespace {

// Making both files takes seconds; a wait far longer means the other program hangs.
constexpr int kMakingWaitMs = 120000;

// Compares cleaned paths, so a trailing slash or a "./" makes no difference. When the default
// folder cannot be determined, no folder counts as the default and none is created.
bool isDefaultDatabaseFolder(const QString &folder)
{
    try {
        return QDir::cleanPath(folder) == QDir::cleanPath(DefaultDatabaseFolder());
    } catch (const AppError &) {
        return false;
    }
}

} // namespace

QStringList CreateMissingDatabaseFiles(
    const QString &folder, const QStringList &fileNames, const QString &user, const QString &password)
{
    if (folder.trimmed().isEmpty())
        return {};
    if (!QFileInfo(folder).isDir() && isDefaultDatabaseFolder(folder))
        QDir().mkpath(folder);
    if (!QFileInfo(folder).isDir())
        return {};
    const QDir dir(folder);
    // Looks at the disk on each call, which lets the same check run before and after the lock is
    // taken.
    const auto missing = [&] {
        QStringList names;
        for (const QString &fileName : fileNames)
            if (!QFileInfo::exists(dir.filePath(fileName)))
                names << fileName;
        return names;
    };
    // The usual start, with every file present, ends here without touching the lock.
    if (missing().isEmpty())
        return {};
    // Held while the files are made: another program that wants them waits, then finds them whole.
    // A lock whose program has ended counts as free; one still held is never taken over. A folder
    // that cannot hold the lock cannot hold the files either: their creation then tells why.
    QLockFile making(dir.filePath(QStringLiteral(".kestrel-making.lock")));
    making.setStaleLockTime(0);
    // Waits up to two minutes. Only a lock held by someone else raises; any other lock error lets
    // the work go on.
    if (!making.tryLock(kMakingWaitMs) && making.error() == QLockFile::LockFailedError)
        throw AppError(QStringLiteral("データベースフォルダ「%1」のファイルを他のプログラムが作成中です。\r\n"
                                      "しばらく待ってから接続し直してください。")
                           .arg(folder));
    // Asked again under the lock: if another program made both files during the wait, the list is
    // now empty and nothing is created twice.
    const QStringList made = missing();
    // If the second file fails, the first stays, and the next call makes only what is still
    // missing. The lock is released when its object goes out of scope, also on an exception.
    for (const QString &fileName : made)
        CreateDatabaseFromScript(dir.filePath(fileName), DatabaseCreationScript(fileName), user, password);
    return made;
}
