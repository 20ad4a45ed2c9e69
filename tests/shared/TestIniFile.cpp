/*
 * Pins down how IniFile reads, changes and saves a settings file. Tests put raw bytes on disk with
 * fileWith, go through one or more IniFile objects, and check the result with a fresh IniFile or
 * with contentOf. Much of it concerns several objects open on one path: changes stay pending in an
 * object until save, which applies them to the file as it is at that moment. The rest covers
 * damaged files, number and boolean parsing, and failures to read or write.
 */
#include "testsupport/TestRegistry.h"

#include "shared/AppError.h"
#include "shared/DamagedFiles.h"
#include "shared/IniFile.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

// All tests share m_dir, so a test that expects no file at its path needs a file name of its own.
class TestIniFile : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;

    // Writes the bytes as they are, so NULs, invalid UTF-8 and byte order marks reach the parser.
    // Calls without a name overwrite the same t.ini. The file is closed on return, so the content
    // is on disk before an IniFile opens it.
    QString fileWith(const QByteArray &content, const QString &name = QStringLiteral("t.ini"))
    {
        const QString path = m_dir.filePath(name);
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            qFatal("cannot write test file");
        file.write(content);
        return path;
    }
    // A missing file reads as empty, so tests that care about its existence ask QFile::exists.
    static QByteArray contentOf(const QString &path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

private slots:
    // The list of damaged files outlives the IniFile objects; cleared here so that a test sees
    // only its own notices.
    void init() { ForgetDamagedFiles(); }

    // Only lines that can be read whole count; a damaged section header takes its keys with it.
    void damagedFileReadsItsIntactLines_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QStringList>("missing"); // "section/key" that must read as absent

        // QByteArrayLiteral takes its length from the literal and keeps the NUL, where a
        // QByteArray made from a plain char pointer would end at it. The character after \0 must
        // not be an octal digit, or it would join the escape.
        QTest::newRow("NUL in an early value")
            << QByteArrayLiteral("[A]\nk=v\0x\n[B]\nlate=kept\n[Endpoint]\nProduction=https://a.example/\n")
            << QStringList { QStringLiteral("A/k") };
        // The NULs hit no key, so nothing is missing, yet the file still counts as damaged.
        QTest::newRow("NUL line of its own") << QByteArrayLiteral(
            "[A]\nk=v\n\0\0\0\n[B]\nlate=kept\n[Endpoint]\nProduction=https://a.example/\n")
                                             << QStringList {};
        QTest::newRow("invalid UTF-8 in a value")
            << QByteArray("[A]\nk=\xff\xfe\n[B]\nlate=kept\n[Endpoint]\nProduction=https://a.example/\n")
            << QStringList { QStringLiteral("A/k") };
        // With the header unreadable, c=1 belongs to no known section. It must not slip into A,
        // the section before it, which is why A/c is listed too.
        QTest::newRow("damaged section header")
            << QByteArrayLiteral(
                   "[A]\nk=v\n[C\0]\nc=1\n[B]\nlate=kept\n[Endpoint]\nProduction=https://a.example/\n")
            << QStringList { QStringLiteral("C/c"), QStringLiteral("A/c") };
    }
    void damagedFileReadsItsIntactLines()
    {
        QFETCH(QByteArray, content);
        QFETCH(QStringList, missing);
        const QString path = fileWith(content, QStringLiteral("damaged.ini"));
        IniFile ini(path);
        QVERIFY(ini.damaged());
        // Both values stand after the damage, so finding them shows that reading goes on past the
        // bad line.
        QCOMPARE(ini.readString(QStringLiteral("B"), QStringLiteral("late")), QStringLiteral("kept"));
        QCOMPARE(ini.readString(QStringLiteral("Endpoint"), QStringLiteral("Production")),
            QStringLiteral("https://a.example/"));
        // Each name splits at the slash: "A/k" asks for key k in section A.
        for (const QString &name : missing) {
            const QStringList parts = name.split(QLatin1Char('/'));
            QVERIFY2(!ini.valueExists(parts.at(0), parts.at(1)), qPrintable(name));
        }
        QCOMPARE(TakeDamagedFileNotices(), QStringList { path });
        QCOMPARE(TakeDamagedFileNotices(), QStringList()); // told once
    }

    // Saving over a damaged file must not lose what could not be read: the original bytes go to a
    // .damaged copy, and the new file gets the readable keys plus the change.
    void damagedFileIsKeptBesideTheNewOne()
    {
        const QByteArray damaged = QByteArrayLiteral("[A]\nk=v\0x\n[B]\nlate=kept\n");
        const QString path = fileWith(damaged, QStringLiteral("keep.ini"));
        IniFile ini(path);
        ini.writeString(QStringLiteral("B"), QStringLiteral("new"), QStringLiteral("1"));
        ini.save();
        QCOMPARE(contentOf(path + QStringLiteral(".damaged")), damaged);
        const QByteArray written = contentOf(path);
        QVERIFY(!IsDamagedText(written));
        QVERIFY(written.contains("late=kept") && written.contains("new=1"));

        // Later saves of the now intact file keep no further copy.
        ini.writeString(QStringLiteral("B"), QStringLiteral("new"), QStringLiteral("2"));
        ini.save();
        // A second copy would get this name. The first save left an intact file, so the next one
        // has nothing to set aside.
        QVERIFY(!QFile::exists(path + QStringLiteral(".damaged2")));
        QCOMPARE(contentOf(path + QStringLiteral(".damaged")), damaged);
    }

    // Bytes above 127 are no damage as long as they form valid UTF-8.
    void intactFileIsNotDamaged()
    {
        const QString path = fileWith("[A]\nk=日本語\n", QStringLiteral("intact.ini"));
        IniFile ini(path);
        QVERIFY(!ini.damaged());
        ini.writeString(QStringLiteral("A"), QStringLiteral("k"), QStringLiteral("x"));
        ini.save();
        QVERIFY(!QFile::exists(path + QStringLiteral(".damaged")));
        QCOMPARE(TakeDamagedFileNotices(), QStringList());
    }

    // A path whose folder does not exist is no error for reading: each read gives the caller's
    // default. Saving without changes must not create the file either.
    void missingFileReadsEmptyAndDefaults()
    {
        IniFile ini(m_dir.filePath(QStringLiteral("none/missing.ini")));
        QCOMPARE(ini.readString(QStringLiteral("A"), QStringLiteral("k"), QStringLiteral("def")),
            QStringLiteral("def"));
        QCOMPARE(ini.readInteger(QStringLiteral("A"), QStringLiteral("k"), -1), -1);
        QCOMPARE(ini.readBool(QStringLiteral("A"), QStringLiteral("k"), true), true);
        QVERIFY(!ini.sectionExists(QStringLiteral("A")));
        ini.save(); // nothing written: no file appears
        QVERIFY(!QFile::exists(ini.path()));
    }

    void namesIgnoreCase()
    {
        const QString path = fileWith("[Windows]\nMainForm=ABC\n[DB]\nPath=/tmp/x\n");
        IniFile ini(path);
        QCOMPARE(
            ini.readString(QStringLiteral("WINDOWS"), QStringLiteral("mainform")), QStringLiteral("ABC"));
        QVERIFY(ini.valueExists(QStringLiteral("db"), QStringLiteral("PATH")));
        // Finds the existing key despite the different case and changes its value in place.
        ini.writeString(QStringLiteral("windows"), QStringLiteral("MAINFORM"), QStringLiteral("DEF"));
        ini.save();
        // One section and one key remain, under their first spelling.
        const QByteArray content = contentOf(path);
        QCOMPARE(content.count("[Windows]"), 1);
        QCOMPARE(content.count("MainForm=DEF"), 1);
        QVERIFY(!content.contains("[windows]") && !content.contains("MAINFORM") && !content.contains("ABC"));
        QVERIFY(content.contains("Path=/tmp/x"));
    }

    void utf8RoundTrip()
    {
        const QString path = m_dir.filePath(QStringLiteral("utf8.ini"));
        // Covers half-width kana and a character outside the 16-bit range, which takes two units
        // in a QString and four bytes in UTF-8.
        const QString text = QStringLiteral("東京都 ｶﾅ 😀");
        {
            IniFile ini(path);
            ini.writeString(QStringLiteral("店舗"), QStringLiteral("名前"), text);
            ini.save();
        }
        // The text must stand in the file as plain UTF-8, not as escapes.
        QVERIFY(contentOf(path).contains(text.toUtf8()));
        IniFile again(path);
        QCOMPARE(again.readString(QStringLiteral("店舗"), QStringLiteral("名前")), text);
    }

    void utf8ByteOrderMarkIsAccepted()
    {
        // Left in place, the three mark bytes would stand before the first bracket and [Pro] would
        // not be taken for a header. E6 9D B1 is the UTF-8 form of 東.
        IniFile ini(fileWith("\xEF\xBB\xBF[Pro]\nName=\xE6\x9D\xB1\n"));
        QCOMPARE(ini.readString(QStringLiteral("Pro"), QStringLiteral("Name")), QStringLiteral("東"));
    }

    // The test body passes 99 as the default, so an expected 99 means that the text was rejected
    // as a whole.
    void integers_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<int>("expected");
        QTest::newRow("decimal") << QByteArray("42") << 42;
        QTest::newRow("negative") << QByteArray("-1") << -1;
        QTest::newRow("spaces") << QByteArray("  7 ") << 7;
        // A leading $ marks hexadecimal, as 0x does: $FFDFC5 is 16768965.
        QTest::newRow("delphi hex") << QByteArray("$FFDFC5") << 0xFFDFC5;
        QTest::newRow("c hex") << QByteArray("0x10") << 16;
        // Read as C octal this would be 8.
        QTest::newRow("leading zero is decimal") << QByteArray("010") << 10;
        QTest::newRow("not a number") << QByteArray("12a") << 99;
        QTest::newRow("empty") << QByteArray("") << 99;
        // This is 2 to the power of 32. Cut down to 32 bits it would become 0, so the default
        // shows that the range is checked.
        QTest::newRow("too large for int") << QByteArray("4294967296") << 99;
        QTest::newRow("double sign") << QByteArray("--3") << 99;
    }
    void integers()
    {
        QFETCH(QByteArray, text);
        QFETCH(int, expected);
        IniFile ini(fileWith("[S]\nk=" + text + "\n"));
        QCOMPARE(ini.readInteger(QStringLiteral("S"), QStringLiteral("k"), 99), expected);
    }

    // An integer decides by being zero or not; other text, even "true", leaves the default. The
    // integer rows use the opposite default, so a pass cannot come from the default.
    void booleans_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<bool>("defaultValue");
        QTest::addColumn<bool>("expected");
        QTest::newRow("1") << QByteArray("1") << false << true;
        QTest::newRow("0") << QByteArray("0") << true << false;
        QTest::newRow("other integer") << QByteArray("2") << false << true;
        QTest::newRow("text keeps default true") << QByteArray("yes") << true << true;
        QTest::newRow("text keeps default false") << QByteArray("true") << false << false;
    }
    void booleans()
    {
        QFETCH(QByteArray, text);
        QFETCH(bool, defaultValue);
        QFETCH(bool, expected);
        IniFile ini(fileWith("[S]\nb=" + text + "\n"));
        QCOMPARE(ini.readBool(QStringLiteral("S"), QStringLiteral("b"), defaultValue), expected);
    }

    // Fixes the exact text on disk: booleans as 1 and 0, no spaces around the equals sign, keys in
    // the order they were written.
    void typedWritesAsText()
    {
        const QString path = m_dir.filePath(QStringLiteral("typed.ini"));
        IniFile ini(path);
        ini.writeBool(QStringLiteral("S"), QStringLiteral("On"), true);
        ini.writeBool(QStringLiteral("S"), QStringLiteral("Off"), false);
        ini.writeInteger(QStringLiteral("S"), QStringLiteral("N"), -5);
        ini.writeInteger(QStringLiteral("S"), QStringLiteral("Big"), 120453210000005LL);
        // Reads see own writes before save.
        QCOMPARE(ini.readInteger(QStringLiteral("s"), QStringLiteral("n"), 0), -5);
        ini.save();
        QCOMPARE(contentOf(path), QByteArray("[S]\nOn=1\nOff=0\nN=-5\nBig=120453210000005\n"));
        IniFile again(path);
        // The value is above 2147483647, the largest 32-bit int, so it needs readInt64.
        QCOMPARE(again.readInt64(QStringLiteral("S"), QStringLiteral("Big"), 0), 120453210000005LL);
    }

    // Two objects read the same file before either changes it. When first saves, its reading is
    // older than the file, and it must add its own key without dropping what second wrote.
    void saveKeepsOthersKeys()
    {
        const QString path = fileWith("[Windows]\nMainForm=1\n");
        IniFile first(path);
        IniFile second(path);
        first.writeString(QStringLiteral("Windows"), QStringLiteral("KeyBoardForm"), QStringLiteral("A"));
        second.writeString(QStringLiteral("Windows"), QStringLiteral("OCRForm"), QStringLiteral("B"));
        second.writeString(QStringLiteral("DBGrid"), QStringLiteral("G_SortIndex"), QStringLiteral("3"));
        // The order matters: first saves last, with a reading that knows nothing of OCRForm or
        // DBGrid.
        second.save();
        first.save();
        IniFile check(path);
        QCOMPARE(
            check.readString(QStringLiteral("Windows"), QStringLiteral("MainForm")), QStringLiteral("1"));
        QCOMPARE(
            check.readString(QStringLiteral("Windows"), QStringLiteral("KeyBoardForm")), QStringLiteral("A"));
        QCOMPARE(check.readString(QStringLiteral("Windows"), QStringLiteral("OCRForm")), QStringLiteral("B"));
        QCOMPARE(
            check.readString(QStringLiteral("DBGrid"), QStringLiteral("G_SortIndex")), QStringLiteral("3"));
        // After its save, first reads the file as it now is.
        QCOMPARE(first.readString(QStringLiteral("Windows"), QStringLiteral("OCRForm")), QStringLiteral("B"));
    }

    // A change counts as pending only until it is saved. Were k still pending in a, the second
    // save of a would turn "from b" back into "from a".
    void saveDoesNotRepeatOldWrites()
    {
        const QString path = m_dir.filePath(QStringLiteral("repeat.ini"));
        IniFile a(path);
        IniFile b(path);
        a.writeString(QStringLiteral("S"), QStringLiteral("k"), QStringLiteral("from a"));
        a.save();
        b.writeString(QStringLiteral("S"), QStringLiteral("k"), QStringLiteral("from b"));
        b.save();
        a.writeString(QStringLiteral("S"), QStringLiteral("other"), QStringLiteral("x"));
        a.save();
        QCOMPARE(
            IniFile(path).readString(QStringLiteral("S"), QStringLiteral("k")), QStringLiteral("from b"));
    }

    // Deletions are merged like writes. b read the file while A/x was still there and saves after
    // a removed it, yet must not bring it back. The names are given in the other case, so deleting
    // ignores case as well.
    void deleteOnlyOwnKeys()
    {
        const QString path = fileWith("[A]\nx=1\ny=2\n[B]\nz=3\n");
        IniFile a(path);
        IniFile b(path);
        a.deleteKey(QStringLiteral("a"), QStringLiteral("X"));
        b.eraseSection(QStringLiteral("b"));
        b.writeString(QStringLiteral("C"), QStringLiteral("w"), QStringLiteral("4"));
        a.save();
        b.save();
        IniFile check(path);
        QVERIFY(!check.valueExists(QStringLiteral("A"), QStringLiteral("x")));
        QCOMPARE(check.readString(QStringLiteral("A"), QStringLiteral("y")), QStringLiteral("2"));
        QVERIFY(!check.sectionExists(QStringLiteral("B")));
        QCOMPARE(check.keys(QStringLiteral("C")), QStringList { QStringLiteral("w") });
        // The extra parentheses keep the comma inside the braces from splitting the macro's
        // arguments.
        QCOMPARE(check.sections(), (QStringList { QStringLiteral("A"), QStringLiteral("C") }));
    }

    // A value takes one line in the file, so line breaks in it become spaces: \r\n gives one space
    // and \n another. Otherwise the text after the break would be read back as a section and a
    // key.
    void lineBreakCannotAddKeys()
    {
        const QString path = m_dir.filePath(QStringLiteral("inject.ini"));
        IniFile ini(path);
        ini.writeString(QStringLiteral("DB"), QStringLiteral("Note"), QStringLiteral("a\r\n[Evil]\nPass=1"));
        ini.save();
        IniFile check(path);
        QVERIFY(!check.sectionExists(QStringLiteral("Evil")));
        QCOMPARE(check.readString(QStringLiteral("DB"), QStringLiteral("Note")),
            QStringLiteral("a [Evil] Pass=1"));
    }

    // reload takes the file's present content and lays the pending changes over it: a comes back
    // as 2 from the other object's save, while b, never saved, stays "mine".
    void reloadKeepsUnsavedChanges()
    {
        const QString path = fileWith("[S]\na=1\n");
        IniFile ini(path);
        ini.writeString(QStringLiteral("S"), QStringLiteral("b"), QStringLiteral("mine"));
        IniFile other(path);
        other.writeString(QStringLiteral("S"), QStringLiteral("a"), QStringLiteral("2"));
        other.save();
        ini.reload();
        QCOMPARE(ini.readString(QStringLiteral("S"), QStringLiteral("a")), QStringLiteral("2"));
        QCOMPARE(ini.readString(QStringLiteral("S"), QStringLiteral("b")), QStringLiteral("mine"));
        QVERIFY(ini.hasUnsavedChanges());
    }

    void saveCreatesFolderAndReplacesAtomically()
    {
        const QString path = m_dir.filePath(QStringLiteral("deep/er/file.ini"));
        IniFile ini(path);
        ini.writeString(QStringLiteral("S"), QStringLiteral("k"), QStringLiteral("v"));
        ini.save();
        QVERIFY(QFile::exists(path));
        // Hidden files are listed too, so a temporary file left over from the replacement would
        // show up here.
        QCOMPARE(QDir(m_dir.filePath(QStringLiteral("deep/er"))).entryList(QDir::Files | QDir::Hidden),
            QStringList { QStringLiteral("file.ini") });
    }

    void unwritableFileRaises()
    {
        // A plain file where the folder should be: no rights can make the save succeed.
        const QString blocker = fileWith("x", QStringLiteral("blocker"));
        // Opening does not raise here: with a plain file in place of the folder, the path counts
        // as a missing file. Only save fails.
        IniFile ini(blocker + QStringLiteral("/x.ini"));
        ini.writeString(QStringLiteral("S"), QStringLiteral("k"), QStringLiteral("v"));
        QVERIFY_THROWS_EXCEPTION(AppError, ini.save());
        // After a failed save the change is still pending and readable, so the caller can try
        // again without losing it.
        QVERIFY(ini.hasUnsavedChanges());
        QCOMPARE(ini.readString(QStringLiteral("S"), QStringLiteral("k")), QStringLiteral("v"));
    }

    // Unlike a missing file, a path that exists but cannot be read raises at once, in the
    // constructor, instead of passing for an empty file.
    void unreadableFileRaises()
    {
        const QString folder = m_dir.filePath(QStringLiteral("folder.ini"));
        QDir().mkpath(folder); // a folder cannot be read as a file
        // The object needs a name: IniFile(folder) as a statement would declare a variable called
        // folder instead of opening the path.
        QVERIFY_THROWS_EXCEPTION(AppError, IniFile ini(folder));
    }
};

KESTREL_TEST(TestIniFile)
#include "TestIniFile.moc"
