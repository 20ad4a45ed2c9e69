/*
 * Turns a ".p12" file into a PEM file by running the openssl tool, and reads the end of validity
 * out of the text the tool prints. load checks password, target and tool in that order, converts
 * into a temporary file, reads its date back through ReadClientCertDateTime and renames it into
 * place last. Malformed text raises AppError in parseNotAfter, which ReadClientCertDateTime turns
 * into an invalid date and a message.
 */
#include "transmission/ClientCertificate.h"

#include "shared/AppDataFolder.h"
#include "shared/AppError.h"
#include "shared/RunAndCaptureOutput.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryFile>
#include <QTimeZone>

#include <cstdio>
#include <utility>

namespace {

constexpr int kJapanOffsetSeconds = 9 * 3600;

// A whole number of the tool's date, a leading blank allowed.
int dateField(const QString &text)
{
    qsizetype start = 0;
    while (start < text.size() && text.at(start) == QLatin1Char(' '))
        ++start;
    const QString digits = text.mid(start);
    // Stricter than toInt, which would also take a sign: " 5" gives 5, while blanks alone, "-1" or
    // "1a" raise AppError.
    bool ok = !digits.isEmpty();
    for (const QChar c : digits)
        ok = ok && c >= QLatin1Char('0') && c <= QLatin1Char('9');
    if (!ok)
        throw AppError(ClientCertificate::cannotReadMessage());
    return digits.toInt();
}

} // namespace

ClientCertificate::ClientCertificate(Options options)
    : m_options(std::move(options))
{
}

QDateTime ClientCertificate::now() const
{
    return m_options.now ? m_options.now() : QDateTime::currentDateTime();
}

QString ClientCertificate::FileBaseName(const QString &fileName)
{
    const QString name = QFileInfo(fileName).fileName();
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    return dot < 0 ? name : name.left(dot);
}

QString ClientCertificate::pemPathFor(const QString &p12Path) const
{
    // The source folder plays no part in the name, so two ".p12" files with the same name in
    // different folders share one PEM file and the later load replaces the earlier.
    const QString folder = m_options.dataFolder.isEmpty() ? KestrelDataFolder() : m_options.dataFolder;
    return QDir(folder).filePath(FileBaseName(p12Path) + QStringLiteral(".pem"));
}

QString ClientCertificate::opensslProgram() const
{
    // A configured tool that is not executable gives an empty path and does not fall back to the
    // system path.
    if (!m_options.openssl.isEmpty())
        return QFileInfo(m_options.openssl).isExecutable() ? m_options.openssl : QString();
    return QStandardPaths::findExecutable(QStringLiteral("openssl"));
}

QString ClientCertificate::legacyProviderFolder() const
{
    const QString programFolder = m_options.programFolder.isEmpty() ? QCoreApplication::applicationDirPath()
                                                                    : m_options.programFolder;
    if (QFileInfo::exists(QDir(programFolder).filePath(QStringLiteral("legacy.so"))))
        return programFolder;
    const RunResult run
        = RunAndCaptureOutput(opensslProgram(), { QStringLiteral("version"), QStringLiteral("-m") });
    // Takes the text between the quotes after MODULESDIR:. Without such a line the program's
    // folder is returned even though it holds no legacy.so.
    const QRegularExpressionMatch match
        = QRegularExpression(QStringLiteral("MODULESDIR:\\s*\"([^\"]+)\"")).match(run.output);
    return match.hasMatch() ? match.captured(1) : programFolder;
}

QDateTime ClientCertificate::parseNotAfter(const QString &opensslOutput)
{
    static const QStringList months { QStringLiteral("Jan"), QStringLiteral("Feb"), QStringLiteral("Mar"),
        QStringLiteral("Apr"), QStringLiteral("May"), QStringLiteral("Jun"), QStringLiteral("Jul"),
        QStringLiteral("Aug"), QStringLiteral("Sep"), QStringLiteral("Oct"), QStringLiteral("Nov"),
        QStringLiteral("Dec") };
    const QString marker = QStringLiteral("notAfter=");
    // With -dates the tool prints a notBefore date as well, so the marker is searched for rather
    // than taking the first date.
    const qsizetype at = opensslOutput.indexOf(marker);
    if (at < 0)
        throw AppError(cannotReadMessage());
    // "Mar 31 14:59:59 2026 GMT": fixed positions, the day padded with a blank.
    const QString text = opensslOutput.mid(at + marker.size(), 24);
    if (text.size() < 24)
        throw AppError(cannotReadMessage());
    // An unknown name has index -1 and so becomes month 0; "Mar" has index 2 and becomes 3.
    const int month = int(months.indexOf(text.mid(0, 3))) + 1;
    if (month == 0)
        throw AppError(cannotReadMessage());
    // In "Mar  5 14:59:59 2026 GMT" the two characters from position 4 are " 5", hence the leading
    // blank that dateField allows.
    const QDate date(dateField(text.mid(16, 4)), month, dateField(text.mid(4, 2)));
    const QTime time(dateField(text.mid(7, 2)), dateField(text.mid(10, 2)), dateField(text.mid(13, 2)));
    // Catches values that are numbers but no real date or time, such as February 30 or hour 24.
    if (!date.isValid() || !time.isValid())
        throw AppError(cannotReadMessage());
    // GMT times move nine hours on: 14:59:59 on March 31 becomes 23:59:59 the same day in Japan.
    // Text with another ending is taken as Japan time already.
    if (text.mid(21, 3) == QLatin1String("GMT"))
        return QDateTime(date, time, QTimeZone::utc()).toOffsetFromUtc(kJapanOffsetSeconds);
    return QDateTime(date, time, QTimeZone(kJapanOffsetSeconds));
}

QString ClientCertificate::deadlineText(const QDateTime &deadline)
{
    if (!deadline.isValid())
        return placeholderText();
    // The hour has no leading zero: 00:05:00 UTC shows as 9:05:00.
    return deadline.toOffsetFromUtc(kJapanOffsetSeconds).toString(QStringLiteral("yyyy/MM/dd H:mm:ss"));
}

QDateTime ClientCertificate::ReadClientCertDateTime(const QString &pemFile, QString *error) const
{
    // A missing tool, a failed run and malformed text all leave through the catch, so the caller
    // sees an invalid date in each case and the message if it passed error.
    try {
        const QString openssl = opensslProgram();
        if (openssl.isEmpty())
            throw AppError(cannotReadMessage());
        const RunResult run = RunAndCaptureOutput(openssl,
            { QStringLiteral("x509"), QStringLiteral("-noout"), QStringLiteral("-dates"),
                QStringLiteral("-in"), pemFile });
        if (!run.started || run.exitCode != 0)
            throw AppError(cannotReadMessage());
        return parseNotAfter(run.output);
    } catch (const AppError &e) {
        if (error)
            *error = e.message();
        return {};
    }
}

ClientCertificate::LoadResult ClientCertificate::load(const QString &p12Path, const QString &password) const
{
    // The outcome starts as ConversionFailed, so each return below that sets no outcome reports a
    // failed conversion.
    LoadResult result;
    if (password.isEmpty()) {
        result.outcome = Outcome::EmptyPassword;
        return result;
    }
    const QString target = pemPathFor(p12Path);
    const QFileInfo targetInfo(target);
    const QString folder = targetInfo.absolutePath();
    // Replacing a file by rename needs write access to its folder, so the folder is tested, not
    // the old file. A target that does not exist yet passes; a folder that cannot be written then
    // fails when the temporary file is opened.
    if (targetInfo.exists() && (!targetInfo.isFile() || !QFileInfo(folder).isWritable())) {
        result.outcome = Outcome::TargetInUse;
        return result;
    }
    const QString openssl = opensslProgram();
    if (openssl.isEmpty()) {
        result.outcome = Outcome::ToolMissing;
        return result;
    }

    // Created with mode 0600 before the tool writes the key into it.
    QTemporaryFile temporary(QDir(folder).filePath(FileBaseName(p12Path) + QStringLiteral(".pem.XXXXXX")));
    if (!temporary.open()) {
        result.detail = temporary.errorString();
        return result;
    }
    temporary.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    // Closing does not delete the file. That happens when the object is destroyed, so a return
    // before the rename leaves no half-made PEM file behind.
    temporary.close();

    RunOptions options;
    // The password goes through standard input because command arguments can show up in process
    // listings. The line break ends the line that "-passin stdin" reads.
    options.input = password.toUtf8() + '\n';
    const RunResult run = RunAndCaptureOutput(openssl,
        { QStringLiteral("pkcs12"), QStringLiteral("-passin"), QStringLiteral("stdin"), QStringLiteral("-in"),
            p12Path, QStringLiteral("-out"), temporary.fileName(), QStringLiteral("-nodes"),
            QStringLiteral("-clcerts"), QStringLiteral("-legacy"), QStringLiteral("-provider-path"),
            legacyProviderFolder() },
        std::move(options));
    result.detail = run.output.trimmed();
    // Exit code 0 is not enough: any captured output or an empty result file also counts as
    // failure, and the output stays in detail.
    if (!run.started || run.timedOut || run.exitCode != 0 || !result.detail.isEmpty()
        || QFileInfo(temporary.fileName()).size() == 0)
        return result;

    QString readError;
    // Reading the date from the temporary file shows that the tool can parse the new certificate
    // while the old PEM file is still untouched.
    const QDateTime deadline = ReadClientCertDateTime(temporary.fileName(), &readError);
    if (!deadline.isValid()) {
        result.detail = readError;
        return result;
    }
    // std::rename replaces an existing target in one step, where QFile::rename would refuse. The
    // temporary file was made in the target's folder, so both names are on one file system.
    if (std::rename(
            QFile::encodeName(temporary.fileName()).constData(), QFile::encodeName(target).constData())
        != 0) {
        result.outcome = Outcome::TargetInUse;
        return result;
    }
    // The file now lives under the target name, so the object has nothing left to delete.
    temporary.setAutoRemove(false);
    result.pemPath = target;
    result.deadline = deadline;
    // A time equal to the deadline still counts as valid. An expired certificate is installed all
    // the same and differs in its outcome.
    result.outcome = now() <= deadline ? Outcome::Loaded : Outcome::LoadedExpired;
    return result;
}

QString ClientCertificate::LoadResult::message() const
{
    switch (outcome) {
    case Outcome::EmptyPassword:
        return QStringLiteral("クライアント証明書 読み込みエラー。 パスワード(識別符号)を入力してください。");
    case Outcome::TargetInUse:
        return QStringLiteral("クライアント証明書 読み込みエラー。更新前のファイルが使用中です。");
    case Outcome::ToolMissing:
        return QStringLiteral("クライアント証明書 読み込みエラー。OpenSSLが見つかりません。");
    case Outcome::ConversionFailed:
        return QStringLiteral("クライアント証明書 読み込みエラー。");
    case Outcome::Loaded:
        return QStringLiteral("クライアント証明書を読み込みました。");
    case Outcome::LoadedExpired:
        return QStringLiteral("クライアント証明書の有効期限が切れています。");
    }
    return {};
}

MsgKind ClientCertificate::LoadResult::kind() const
{
    // LoadedExpired counts as loaded, so its message also appears as Information.
    return loaded() ? MsgKind::Information : MsgKind::Warning;
}
