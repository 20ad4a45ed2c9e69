/*
 * Checks how ICU libraries asked for by bare name are opened straight from the folder where ICU
 * already lies. directPath() turns a name and a folder into a full path, or an empty string to
 * leave the request to the loader; loadedIcuFolder() supplies the folder. The later tests go
 * through the process's own dlopen and watch directOpens(), a running count, so they compare it
 * with an earlier value or with 0.
 */
#include "testsupport/TestDatabase.h"
#include "testsupport/TestRegistry.h"

#include "shared/EngineIcuSearch.h"
#include "shared/FirebirdEnv.h"

#include <QDir>
#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>
#include <QTest>
#include <dlfcn.h>

class TestEngineIcuSearch : public QObject {
    Q_OBJECT

private slots:
    void directPath_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("folder");
        QTest::addColumn<QString>("expected");
        const QString lib = QStringLiteral("/usr/lib/x86_64-linux-gnu");
        QTest::newRow("common library") << "libicuuc.so.72" << lib << lib + "/libicuuc.so.72";
        QTest::newRow("i18n library, other version")
            << "libicui18n.so.4_2" << lib << lib + "/libicui18n.so.4_2";
        QTest::newRow("dotted version") << "libicuuc.so.5.2" << lib << lib + "/libicuuc.so.5.2";
        // Without a version after the last dot the result is empty, which leaves the name to the
        // loader. The same goes for the remaining rows.
        QTest::newRow("no version: the loader's search") << "libicuuc.so." << lib << QString();
        QTest::newRow("development link") << "libicuuc.so" << lib << QString();
        QTest::newRow("a path stays as it is") << "/opt/icu/libicuuc.so.72" << lib << QString();
        QTest::newRow("relative path") << "icu/libicuuc.so.72" << lib << QString();
        QTest::newRow("other library") << "libcurl.so.4" << lib << QString();
        QTest::newRow("data library") << "libicudata.so.72" << lib << QString();
        // The name has to match up to ".so.", not merely begin with libicuuc.
        QTest::newRow("look-alike name") << "libicuucx.so.72" << lib << QString();
        QTest::newRow("no folder known") << "libicuuc.so.72" << QString() << QString();
        QTest::newRow("empty name") << "" << lib << QString();
    }
    void directPath()
    {
        QFETCH(QString, name);
        QFETCH(QString, folder);
        QFETCH(QString, expected);
        // Holds the bytes that constData() points to for the length of the call.
        const QByteArray file = name.toUtf8();
        QCOMPARE(QString::fromStdString(EngineIcuSearch::directPath(file.constData(), folder.toStdString())),
            expected);
    }

    // dlopen accepts a null name, which stands for the main program, so the null pointer must be
    // handled without being read.
    void noNameAtAll() { QVERIFY(EngineIcuSearch::directPath(nullptr, "/usr/lib").empty()); }

    // Qt's own ICU is in the process: its folder is where the system keeps ICU.
    void folderOfTheLoadedIcu()
    {
        const QString folder = QString::fromStdString(EngineIcuSearch::loadedIcuFolder());
        QVERIFY(!folder.isEmpty());
        QVERIFY(QFileInfo(folder).isDir());
        QVERIFY(!QDir(folder).entryList({ QStringLiteral("libicuuc.so.*") }, QDir::Files).isEmpty());
    }

    // The engine of this process searches through the program's dlopen and still gets a working ICU:
    // the case-insensitive Unicode collation and upper-casing of non-ASCII text need it.
    void engineStillFindsIcu()
    {
        PrepareEmbeddedFirebirdEnv();
        TestDatabase db(QStringLiteral("kstl.gdb"));
        QVERIFY2(db.isValid(), qPrintable(db.error()));
        QSqlQuery query(db.connection());
        // Either comparison being true gives 1. In the second column the umlauts must change while
        // the half-width katakana, which have no case, stay the same.
        QVERIFY2(
            query.exec(QStringLiteral(
                "SELECT CASE WHEN _UTF8 'Straße' COLLATE UNICODE_CI = _UTF8 'STRASSE' COLLATE UNICODE_CI "
                "OR _UTF8 'äbc' COLLATE UNICODE_CI = _UTF8 'ÄBC' COLLATE UNICODE_CI THEN 1 ELSE 0 END, "
                "TRIM(UPPER(_UTF8 'äöü ﾃｽﾄ')) FROM RDB$DATABASE")),
            qPrintable(query.lastError().text()));
        QVERIFY(query.next());
        QCOMPARE(query.value(0).toInt(), 1);
        QCOMPARE(query.value(1).toString(), QStringLiteral("ÄÖÜ ﾃｽﾄ"));
        QVERIFY(EngineIcuSearch::directOpens() > 0);
    }

    // A version that is not installed is a plain "not found", as the loader's search would say.
    void missingVersionFailsAsBefore()
    {
        const int before = EngineIcuSearch::directOpens();
        // Reading dlerror clears it, so the message fetched below belongs to this dlopen and not
        // to an earlier failure.
        dlerror();
        QVERIFY(dlopen("libicuuc.so.4_19", RTLD_NOW) == nullptr);
        const char *error = dlerror();
        QVERIFY(error != nullptr);
        QVERIFY2(QByteArray(error).contains("libicuuc.so.4_19"), error);
        // The count rises by one though the library was not found: it counts attempts, not
        // successes.
        QCOMPARE(EngineIcuSearch::directOpens(), before + 1);
        // Anything else is the system's dlopen as it stands.
        void *c = dlopen("libc.so.6", RTLD_NOW | RTLD_NOLOAD);
        QVERIFY(c != nullptr);
        // RTLD_NOLOAD loads nothing but still takes a reference on the library, which is given
        // back here.
        dlclose(c);
        QCOMPARE(EngineIcuSearch::directOpens(), before + 1);
    }
};

KESTREL_TEST(TestEngineIcuSearch)
#include "TestEngineIcuSearch.moc"
