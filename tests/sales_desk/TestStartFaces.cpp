#include "testsupport/TestDatabase.h"
#include "testsupport/TestRegistry.h"

#include "FakeWorker.h"
#include "core/KestrelSettings.h"
#include "sales_desk/TkstlMainForm.h"

#include <QFile>
#include <QSqlDatabase>
#include <QTabWidget>
#include <QTest>

namespace {

// The font files this process has mapped: a face is mapped from the moment it is loaded.
bool faceLoaded(const QByteArray &fileName)
{
    QFile maps(QStringLiteral("/proc/self/maps"));
    return maps.open(QIODevice::ReadOnly) && maps.readAll().contains(fileName);
}

} // namespace

// The main window's first picture loads the faces it draws, and not the faces of its hidden pages:
// the explanation page's language buttons carry captions in Thai, whose face (and the search for
// it) held the first picture back. Its own process: no earlier test has loaded a face.
class TestStartFaces : public QObject {
    Q_OBJECT

private slots:
    void hiddenPagesLoadNoFace()
    {
        if (faceLoaded("NotoSansThai"))
            QSKIP("the Thai face was loaded before this test");
        KestrelSettings *settings = KestrelSettings::createTempInstance();
        settings->setDbMode(DbMode::MainPc);
        TestDatabase db(QStringLiteral("kstl.gdb"));
        QVERIFY2(db.isValid(), qPrintable(db.error()));
        {
            QSqlDatabase connection
                = QSqlDatabase::addDatabase(QStringLiteral("QIBASE"), TkstlMainForm::kKstlIBDb1);
            connection.setDatabaseName(db.databaseName());
            connection.setUserName(db.user());
            connection.setPassword(db.password());
            connection.setConnectOptions(QStringLiteral("ISC_DPB_LC_CTYPE=UTF8"));
            QVERIFY2(connection.open(), qPrintable(db.error()));
        }
        {
            TkstlMainForm form(settings);
            form.workerThreads().setSenderFactory([] { return FakeWorker::started(); });
            form.workerThreads().setCopyFactory([] { return FakeWorker::started(); });
            form.showActive();
            QTRY_VERIFY(form.firstPictureShown());
            QVERIFY(faceLoaded("NotoSansCJK-Regular"));
            QVERIFY(!faceLoaded("NotoSansThai"));

            // Where the page shows, its buttons are drawn in their own scripts.
            auto *pages = form.findChild<QTabWidget *>(QStringLiteral("PageControl1"));
            QVERIFY(pages);
            pages->setCurrentIndex(2);
            QTRY_VERIFY(faceLoaded("NotoSansThai"));
            form.setQuitFlag(true);
        }
        QSqlDatabase::removeDatabase(TkstlMainForm::kKstlIBDb1);
    }
};

KESTREL_TEST(TestStartFaces)
#include "TestStartFaces.moc"
