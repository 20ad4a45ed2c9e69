/*
 * Runs the archive functions on real files in temporary folders. The round trip packs a sample,
 * reads it back with the unzip program and then with UnzipWithPassword, and compares both results
 * with the same bytes, so a mistake that packing and unpacking share would still show. The other
 * tests cover how an entry is named, and wrong passwords, damaged files and entries that point
 * outside the target, which must end in an AppError. The machine needs python3 and unzip.
 */
#include "testsupport/TestRegistry.h"

#include "shared/AppError.h"
#include "shared/PasswordScrambler.h"
#include "shared/RunAndCaptureOutput.h"
#include "shared/ZipArchive.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Each line is its number plus 23 bytes of UTF-8, so 20000 lines make 460000 + 88890 digits =
// 548890 bytes. The repeated text deflates well, which the size check of the round trip relies on.
QByteArray sampleData()
{
    QByteArray data;
    for (int i = 0; i < 20000; ++i)
        data += QByteArray::number(i) + " 免税販売データ\n";
    return data;
}

// A failed QVERIFY returns from this helper only: the test is marked as failed, but the caller
// goes on. The file is flushed and closed on return, before another program is given its path.
void writeFileMakingFolder(const QString &path, const QByteArray &data)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(data);
}

// A file that is absent or cannot be opened gives an empty array, which never equals the non-empty
// sample, so callers need no check of their own that the file exists.
QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Builds an archive with entries of any name through python's zipfile, which writes what it is told.
void writeHostileArchive(const QString &archive, const QString &entryName, bool asLink)
{
    // Under -c, sys.argv[0] is "-c" itself, so the archive, entry name and link flag are arguments
    // 1 to 3. A link entry is marked as made on Unix (system 3) with its file mode in the upper 16
    // bits of external_attr; its content is the path the link points to.
    const QString script
        = QStringLiteral("import sys, zipfile, stat\n"
                         "z = zipfile.ZipFile(sys.argv[1], 'w')\n"
                         "i = zipfile.ZipInfo(sys.argv[2])\n"
                         "if sys.argv[3] == '1':\n"
                         "    i.create_system = 3\n"
                         "    i.external_attr = (stat.S_IFLNK | 0o777) << 16\n"
                         "z.writestr(i, '/etc/passwd' if sys.argv[3] == '1' else 'payload')\n"
                         "z.close()\n");
    const RunResult run = RunAndCaptureOutput(QStringLiteral("python3"),
        { QStringLiteral("-c"), script, archive, entryName,
            asLink ? QStringLiteral("1") : QStringLiteral("0") });
    QVERIFY2(run.exitCode == 0, qPrintable(run.output));
}

} // namespace

// Qt Test runs each private slot as a test, except that one ending in _data fills the rows for its
// namesake. As the class is declared in a .cpp file, the moc output has to be included at the end.
class TestZipArchive : public QObject {
    Q_OBJECT

private slots:
    void roundTripReadByUnzipTool_data()
    {
        QTest::addColumn<QString>("typedPassword");
        QTest::newRow("no password") << QString();
        QTest::newRow("ascii password") << QStringLiteral("secret");
        QTest::newRow("japanese password") << QStringLiteral("パスワード");
    }
    void roundTripReadByUnzipTool()
    {
        QFETCH(QString, typedPassword);
        QTemporaryDir dir;
        const QString source = dir.filePath(QStringLiteral("db/Kestrel_202612161030"));
        writeFileMakingFolder(source, sampleData());
        const QString archive = dir.filePath(QStringLiteral("Kestrel_202612161030.zip"));
        // An empty typed password stays empty and gives a plain archive. Otherwise the scrambled
        // form is the real zip password, so unzip and UnzipWithPassword both get that and not the
        // typed text.
        const QString zipPassword
            = typedPassword.isEmpty() ? QString() : ScramblePassword(typedPassword, kBackupPasswordKey);

        // The base folder is db, so the entry is stored without "db/" and unpacks straight into
        // the output folder, where the comparisons below look for it.
        ZipWithPassword(source, archive, dir.filePath(QStringLiteral("db")), zipPassword);
        QVERIFY(QFileInfo(archive).size() < sampleData().size() / 2); // deflated

        // Another tool reads it back: the archive is a standard one.
        const QString out = dir.filePath(QStringLiteral("unzipped"));
        // Quiet, and overwriting without a question, as nobody is there to answer one.
        QStringList args { QStringLiteral("-q"), QStringLiteral("-o") };
        if (!zipPassword.isEmpty())
            args << QStringLiteral("-P") << zipPassword;
        args << archive << QStringLiteral("-d") << out;
        const RunResult unzip = RunAndCaptureOutput(QStringLiteral("unzip"), args);
        QVERIFY2(unzip.exitCode == 0, qPrintable(unzip.output));
        QCOMPARE(readFile(out + QStringLiteral("/Kestrel_202612161030")), sampleData());

        if (!zipPassword.isEmpty()) {
            const RunResult list = RunAndCaptureOutput(
                QStringLiteral("unzip"), { QStringLiteral("-Z"), QStringLiteral("-v"), archive });
            QVERIFY2(list.output.contains(QStringLiteral("encrypted")), qPrintable(list.output));
        }

        // Whether a restore must ask for the password; an entry the archive lacks is not encrypted.
        QCOMPARE(
            ZipEntryIsEncrypted(archive, QStringLiteral("Kestrel_202612161030")), !zipPassword.isEmpty());
        // The name differs from the stored one in its last digit only. In the password rows this
        // shows that the answer belongs to the entry, not to the archive as a whole.
        QVERIFY(!ZipEntryIsEncrypted(archive, QStringLiteral("Kestrel_202612161031")));

        // And our own extraction gives the same bytes.
        const QString ours = dir.filePath(QStringLiteral("ours"));
        UnzipWithPassword(archive, ours, zipPassword);
        QCOMPARE(readFile(ours + QStringLiteral("/Kestrel_202612161030")), sampleData());
    }

    // The base folder does not contain the source. A relative path would be "../a/b/data.fbk", the
    // kind of name hostileEntriesRefused expects extraction to refuse, so the bare file name is
    // stored. The listing prints one name per line, so the comparison also shows there is a single
    // entry.
    void fileOutsideBaseFolderIsStoredByName()
    {
        QTemporaryDir dir;
        const QString source = dir.filePath(QStringLiteral("a/b/data.fbk"));
        writeFileMakingFolder(source, "x");
        const QString archive = dir.filePath(QStringLiteral("t.zip"));
        ZipWithPassword(source, archive, dir.filePath(QStringLiteral("elsewhere")), QString());
        const RunResult list
            = RunAndCaptureOutput(QStringLiteral("unzip"), { QStringLiteral("-Z1"), archive });
        QCOMPARE(list.output.trimmed(), QStringLiteral("data.fbk"));
    }

    void wrongPasswordRaises()
    {
        QTemporaryDir dir;
        const QString source = dir.filePath(QStringLiteral("data.fbk"));
        writeFileMakingFolder(source, sampleData());
        const QString archive = dir.filePath(QStringLiteral("t.zip"));
        ZipWithPassword(source, archive, dir.path(), QStringLiteral("RIGHT"));
        const QString out = dir.filePath(QStringLiteral("out"));
        QVERIFY_THROWS_EXCEPTION(AppError, UnzipWithPassword(archive, out, QStringLiteral("WRONG")));
        // Raising is not enough: no partly unpacked or garbled file may stay under the real name.
        QVERIFY(!QFile::exists(out + QStringLiteral("/data.fbk")));
    }

    void damagedArchiveRaises()
    {
        QTemporaryDir dir;
        const QString archive = dir.filePath(QStringLiteral("t.zip"));
        // The first four bytes are the signature of a zip entry, so the file starts like an
        // archive but has no directory of entries. Asking about encryption must raise here too,
        // unlike for a readable archive that just lacks the entry.
        writeFileMakingFolder(archive, "PK\x03\x04 this is not really a zip");
        QVERIFY_THROWS_EXCEPTION(
            AppError, UnzipWithPassword(archive, dir.filePath(QStringLiteral("out")), QString()));
        QVERIFY_THROWS_EXCEPTION(AppError, ZipEntryIsEncrypted(archive, QStringLiteral("t")));
        QVERIFY_THROWS_EXCEPTION(AppError,
            UnzipWithPassword(
                dir.filePath(QStringLiteral("missing.zip")), dir.filePath(QStringLiteral("out")), QString()));
    }

    void hostileEntriesRefused_data()
    {
        QTest::addColumn<QString>("entryName");
        QTest::addColumn<bool>("asLink");
        QTest::newRow("absolute") << QStringLiteral("/tmp/kestrel-escape") << false;
        QTest::newRow("parent") << QStringLiteral("../escape.txt") << false;
        QTest::newRow("parent inside") << QStringLiteral("sub/../../escape.txt") << false;
        QTest::newRow("backslash parent") << QStringLiteral("..\\escape.txt") << false;
        QTest::newRow("link") << QStringLiteral("link") << true;
    }
    void hostileEntriesRefused()
    {
        QFETCH(QString, entryName);
        QFETCH(bool, asLink);
        QTemporaryDir dir;
        const QString archive = dir.filePath(QStringLiteral("evil.zip"));
        writeHostileArchive(archive, entryName, asLink);
        // Two levels deep, so that an escape still lands inside the temporary folder: both
        // "../escape.txt" and "sub/../../escape.txt" would end up as target/escape.txt, as would
        // the backslash form if it were read as a separator.
        const QString target = dir.filePath(QStringLiteral("target/inner"));
        QVERIFY_THROWS_EXCEPTION(AppError, UnzipWithPassword(archive, target, QString()));
        // Nothing was written anywhere around the target.
        QVERIFY(QDir(target).isEmpty() || !QDir(target).exists());
        QVERIFY(!QFile::exists(dir.filePath(QStringLiteral("target/escape.txt"))));
        QVERIFY(!QFile::exists(dir.filePath(QStringLiteral("escape.txt"))));
        // This path lies outside the temporary folder and is not removed with it, so a file of
        // that name from elsewhere fails every row.
        QVERIFY(!QFile::exists(QStringLiteral("/tmp/kestrel-escape")));
    }
};

KESTREL_TEST(TestZipArchive)
#include "TestZipArchive.moc"
