/*
 * Packs one file into a zip and unpacks whole archives or single entries with libzip. The reading
 * functions start at openForReading() and hold the archive in a ZipHandle, which drops it on every
 * way out. Both unpacking functions check all entry names and link flags before extractEntry()
 * writes anything. Packing only collects changes until zip_close() writes them, so the handle is
 * given up after that call succeeds. Failures to open, read or write are thrown as AppError, while
 * the single-entry functions report a missing entry by their return value.
 */
#include "shared/ZipArchive.h"

#include "shared/AppError.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStringList>
#include <limits>
#include <memory>
#include <sys/stat.h>
#include <zip.h>

namespace {

struct ZipCloser {
    // Discarding frees the archive without writing pending changes, so an exception before
    // zip_close() leaves whatever stood at the archive path untouched.
    void operator()(zip_t *zip) const { zip_discard(zip); }
};
using ZipHandle = std::unique_ptr<zip_t, ZipCloser>;

// zip's own default level. libzip's default is the best compression, which takes about three times as
// long on a database backup for an archive only a few per cent smaller.
constexpr zip_uint32_t kDeflateLevel = 6;

QString zipErrorText(zip_error_t *error)
{
    return QString::fromLocal8Bit(zip_error_strerror(error));
}

QString archiveErrorText(zip_t *zip)
{
    return zipErrorText(zip_get_error(zip));
}

// An entry name is safe when it stays below the target folder after every step.
bool isSafeEntryName(const QString &name)
{
    // The colon rules out drive prefixes such as "C:", and a leading slash of either kind rules
    // out absolute paths.
    if (name.isEmpty() || name.startsWith(QLatin1Char('/')) || name.startsWith(QLatin1Char('\\'))
        || name.contains(QLatin1Char(':')))
        return false;
    // Backslashes count as separators too, so "a\..\b" splits into "a", "..", "b" and is refused.
    // Only a whole part equal to ".." matters: "a..b" passes, while "a/../b" is refused although
    // it would end below the folder.
    const QStringList parts
        = QString(name).replace(QLatin1Char('\\'), QLatin1Char('/')).split(QLatin1Char('/'));
    for (const QString &part : parts) {
        if (part == QStringLiteral(".."))
            return false;
    }
    return true;
}

bool isLinkEntry(zip_t *zip, zip_uint64_t index)
{
    zip_uint8_t system = 0;
    zip_uint32_t attributes = 0;
    if (zip_file_get_external_attributes(zip, index, 0, &system, &attributes) != 0)
        return false;
    // For entries made on Unix the upper 16 bits hold the file mode: attributes 0xA1FF0000 give
    // 0xA1FF, mode 0120777, a symbolic link. On other systems these bits have no such meaning,
    // hence the test of the system first.
    return system == ZIP_OPSYS_UNIX && S_ISLNK(attributes >> 16);
}

// Writes one entry to `path` (replaced only once all of it was read and checked).
void extractEntry(zip_t *zip, zip_uint64_t index, const QString &name, const QString &path)
{
    // An encrypted entry is opened with the default password set in openForReading(). If none was
    // set, libzip answers ZIP_ER_NOPASSWD, which is reported like a wrong one.
    zip_file_t *file = zip_fopen_index(zip, index, 0);
    if (!file) {
        const int code = zip_error_code_zip(zip_get_error(zip));
        const bool wrongPassword = code == ZIP_ER_WRONGPASSWD || code == ZIP_ER_NOPASSWD;
        throw AppError(wrongPassword
                ? QStringLiteral("パスワードが違います。")
                : QStringLiteral("「%1」を展開できません。(%2)").arg(name, archiveErrorText(zip)));
    }
    // A stream that inflates to more than the entry declares is damaged or made to fill the disk.
    zip_stat_t stat;
    zip_stat_init(&stat);
    // Without a valid size in the entry's data there is nothing to compare with, and the length
    // check stays off.
    const bool sized = zip_stat_index(zip, index, 0, &stat) == 0 && (stat.valid & ZIP_STAT_SIZE);
    QSaveFile out(path);
    bool ok = out.open(QIODevice::WriteOnly);
    char buffer[64 * 1024];
    zip_int64_t got = 0;
    zip_uint64_t written = 0;
    bool tooLong = false;
    while (ok && (got = zip_fread(file, buffer, sizeof buffer)) > 0) {
        written += zip_uint64_t(got);
        // Tested before the block is written: with a declared size of 100000, the second full
        // block of 65536 brings the sum to 131072 and ends the loop with only the first block
        // written.
        tooLong = sized && written > stat.size;
        ok = !tooLong && out.write(buffer, got) == got;
    }
    // An overlong stream also clears ok, so it is sorted out here first; otherwise the failure
    // would be reported as a write error.
    const bool readFailed = got < 0 || tooLong;
    // The text is copied before zip_fclose(), which frees the stream together with its error.
    const QString readError = QString::fromLocal8Bit(zip_error_strerror(zip_file_get_error(file)));
    zip_fclose(file);
    // A wrong traditional password is often noticed only by the CRC at the end.
    if (readFailed)
        throw AppError(
            QStringLiteral("「%1」を展開できません。パスワードが違うか、ファイルが壊れています。(%2)")
                .arg(name, readError));
    // QSaveFile writes to a temporary file and puts it in place of the target at commit(). A throw
    // before that discards the temporary file and keeps an existing target.
    if (!ok || !out.commit())
        throw AppError(QStringLiteral("「%1」を書き込めません。(%2)").arg(path, out.errorString()));
}

ZipHandle openForReading(const QString &archiveFile, const QString &password)
{
    int error = 0;
    const QByteArray archivePath = QFile::encodeName(archiveFile);
    // ZIP_CHECKCONS makes libzip compare the archive's headers with each other while opening, so
    // an inconsistent archive is refused here and not halfway through unpacking.
    ZipHandle zip(zip_open(archivePath.constData(), ZIP_RDONLY | ZIP_CHECKCONS, &error));
    if (!zip)
        throw AppError(QStringLiteral("圧縮ファイル「%1」を開けません。壊れているか、zip ではありません。")
                           .arg(archiveFile));
    if (!password.isEmpty()) {
        const QByteArray secret = password.toUtf8();
        zip_set_default_password(zip.get(), secret.constData());
    }
    return zip;
}

} // namespace

void ZipWithPassword(
    const QString &fileToAdd, const QString &archiveFile, const QString &baseFolder, const QString &password)
{
    const QFileInfo source(fileToAdd);
    if (!source.isFile())
        throw AppError(QStringLiteral("ファイル「%1」が見つかりません。").arg(fileToAdd));
    // With base folder "/data", the file "/data/db/a.dump" is stored as "db/a.dump". A file
    // outside it, such as "/tmp/a.dump", would become "../tmp/a.dump", a name the unpacking
    // functions refuse, so the bare file name is used instead.
    QString entryName = QDir(baseFolder).relativeFilePath(source.absoluteFilePath());
    if (baseFolder.isEmpty() || !isSafeEntryName(entryName))
        entryName = source.fileName();

    int error = 0;
    const QByteArray archivePath = QFile::encodeName(archiveFile);
    ZipHandle zip(zip_open(archivePath.constData(), ZIP_CREATE | ZIP_TRUNCATE, &error));
    if (!zip) {
        zip_error_t zipError;
        zip_error_init_with_code(&zipError, error);
        const QString text = zipErrorText(&zipError);
        zip_error_fini(&zipError);
        throw AppError(QStringLiteral("圧縮ファイル「%1」を作成できません。(%2)").arg(archiveFile, text));
    }

    const QByteArray sourcePath = QFile::encodeName(source.absoluteFilePath());
    // This only describes the source, from offset 0 to the end (-1). The content is read during
    // zip_close(), so the file must stay in place until then.
    zip_source_t *data = zip_source_file(zip.get(), sourcePath.constData(), 0, -1);
    if (!data)
        throw AppError(
            QStringLiteral("ファイル「%1」を読めません。(%2)").arg(fileToAdd, archiveErrorText(zip.get())));
    const QByteArray name = entryName.toUtf8();
    const zip_int64_t index
        = zip_file_add(zip.get(), name.constData(), data, ZIP_FL_ENC_UTF_8 | ZIP_FL_OVERWRITE);
    if (index < 0) {
        // zip_file_add() takes over the source only when it succeeds; after a failure it still
        // belongs to this function.
        zip_source_free(data);
        throw AppError(QStringLiteral("圧縮に失敗しました。(%1)").arg(archiveErrorText(zip.get())));
    }
    const auto entry = static_cast<zip_uint64_t>(index);
    if (zip_set_file_compression(zip.get(), entry, ZIP_CM_DEFLATE, kDeflateLevel) != 0)
        throw AppError(QStringLiteral("圧縮に失敗しました。(%1)").arg(archiveErrorText(zip.get())));
    if (!password.isEmpty()) {
        const QByteArray secret = password.toUtf8();
        if (zip_file_set_encryption(zip.get(), entry, ZIP_EM_TRAD_PKWARE, secret.constData()) != 0)
            throw AppError(
                QStringLiteral("パスワードを設定できません。(%1)").arg(archiveErrorText(zip.get())));
    }
    // On failure zip_close() leaves the archive open, so its error text can still be read and the
    // handle then discards it.
    if (zip_close(zip.get()) != 0)
        throw AppError(QStringLiteral("圧縮ファイル「%1」を書き込めません。(%2)")
                           .arg(archiveFile, archiveErrorText(zip.get())));
    // A successful zip_close() has already freed the archive; without the release the handle would
    // free it a second time.
    zip.release();
}

void UnzipWithPassword(const QString &archiveFile, const QString &targetFolder, const QString &password)
{
    ZipHandle zip = openForReading(archiveFile, password);
    const zip_int64_t count = zip_get_num_entries(zip.get(), 0);
    struct Entry {
        zip_uint64_t index;
        QString name;
        bool folder;
    };
    // The whole list is gathered and checked first, so one refused entry stops the run before a
    // folder or file is created.
    std::vector<Entry> entries;
    for (zip_int64_t i = 0; i < count; ++i) {
        const auto index = static_cast<zip_uint64_t>(i);
        const char *raw = zip_get_name(zip.get(), index, ZIP_FL_ENC_GUESS);
        // A name libzip cannot deliver becomes an empty string, which isSafeEntryName() refuses.
        const QString name = raw ? QString::fromUtf8(raw) : QString();
        if (!isSafeEntryName(name) || isLinkEntry(zip.get(), index))
            throw AppError(
                QStringLiteral("圧縮ファイルに展開できない項目「%1」があります。展開を中止しました。")
                    .arg(name));
        entries.push_back({ index, name, name.endsWith(QLatin1Char('/')) });
    }

    const QDir target(targetFolder);
    if (!QDir().mkpath(targetFolder))
        throw AppError(QStringLiteral("フォルダー「%1」を作成できません。").arg(targetFolder));
    for (const Entry &entry : entries) {
        const QString path = target.filePath(entry.name);
        if (entry.folder) {
            QDir().mkpath(path);
            continue;
        }
        // An archive need not list its folders as entries of their own, so the file's parent
        // folders are made here.
        QDir().mkpath(QFileInfo(path).absolutePath());
        extractEntry(zip.get(), entry.index, entry.name, path);
    }
}

bool UnzipEntryWithPassword(
    const QString &archiveFile, const QString &entryName, const QString &targetFile, const QString &password)
{
    ZipHandle zip = openForReading(archiveFile, password);
    // An archive with a name that would leave a folder, or a link, is none of ours: refused whole.
    const zip_int64_t count = zip_get_num_entries(zip.get(), 0);
    for (zip_int64_t i = 0; i < count; ++i) {
        const auto index = static_cast<zip_uint64_t>(i);
        const char *raw = zip_get_name(zip.get(), index, ZIP_FL_ENC_GUESS);
        const QString other = raw ? QString::fromUtf8(raw) : QString();
        if (!isSafeEntryName(other) || isLinkEntry(zip.get(), index))
            throw AppError(
                QStringLiteral("圧縮ファイルに展開できない項目「%1」があります。展開を中止しました。")
                    .arg(other));
    }
    const QByteArray name = entryName.toUtf8();
    const zip_int64_t index = zip_name_locate(zip.get(), name.constData(), ZIP_FL_ENC_GUESS);
    if (index < 0 || isLinkEntry(zip.get(), static_cast<zip_uint64_t>(index)))
        return false;
    // No folder is created for targetFile, unlike in UnzipWithPassword(): its folder must exist,
    // or opening the output fails and AppError is thrown.
    extractEntry(zip.get(), static_cast<zip_uint64_t>(index), entryName, targetFile);
    return true;
}

bool ZipEntryIsEncrypted(const QString &archiveFile, const QString &entryName)
{
    // Names, sizes and encryption methods can be read without the password, so none is passed.
    ZipHandle zip = openForReading(archiveFile, QString());
    const QByteArray name = entryName.toUtf8();
    zip_stat_t stat;
    zip_stat_init(&stat);
    if (zip_stat(zip.get(), name.constData(), ZIP_FL_ENC_GUESS, &stat) != 0)
        return false;
    // A field of the stat counts only when its valid bit is set. False can therefore also mean
    // that the entry is missing or its method unknown.
    return (stat.valid & ZIP_STAT_ENCRYPTION_METHOD) && stat.encryption_method != ZIP_EM_NONE;
}

qint64 ZipEntryDeclaredSize(const QString &archiveFile, const QString &entryName)
{
    ZipHandle zip = openForReading(archiveFile, QString());
    const QByteArray name = entryName.toUtf8();
    zip_stat_t stat;
    zip_stat_init(&stat);
    if (zip_stat(zip.get(), name.constData(), ZIP_FL_ENC_GUESS, &stat) != 0 || !(stat.valid & ZIP_STAT_SIZE))
        return -1;
    // The zip size is unsigned 64-bit. A value above the qint64 maximum would turn negative in the
    // cast and could be mistaken for the -1 of an unknown size, so it is capped.
    return stat.size > zip_uint64_t(std::numeric_limits<qint64>::max()) ? std::numeric_limits<qint64>::max()
                                                                        : qint64(stat.size);
}
