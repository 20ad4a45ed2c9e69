/*
 * Exercises how the database connections are opened at start and from the settings form, and how
 * the main window shows the outcome. A test writes an ini file if it needs one, then builds
 * KestrelForms, which connects during construction, and then reads connection states, recorded
 * messages and widgets. The home folder and its database files last for the whole class, while
 * settings, hooks and recorded messages are renewed around each test. Connections are looked up by
 * name without opening them, so that looking doesn't change the result.
 */
#include "testsupport/FreshHome.h"
#include "testsupport/TestRegistry.h"

#include "core/CycleConnection.h"
#include "core/GoodsButtonPages.h"
#include "core/KestrelDatabase.h"
#include "core/KestrelSettings.h"
#include "sales_desk/DatabaseWiring.h"
#include "sales_desk/GoodsButtonsWiring.h"
#include "sales_desk/KestrelForms.h"
#include "sales_desk/TkstlMainForm.h"
#include "sales_desk/TkstlProForm.h"
#include "shared/AppDataFolder.h"
#include "shared/ScriptedMessageAnswers.h"

#include <QFile>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QSqlDatabase>
#include <QTabWidget>
#include <QTest>

#include <memory>

namespace {

const QString kConnected = QStringLiteral("データベースに接続しました。");
const QString kNotConnected = QStringLiteral("データベースに接続できませんでした。");

// Passing false matters: QSqlDatabase::database() opens a closed connection by default, which
// would make this check true by its own doing. An unknown name gives an invalid database and so
// false.
bool isOpen(const QString &connection)
{
    return QSqlDatabase::database(connection, false).isOpen();
}

// The second local connection is named but closed while idle; it opens for its work and closes after.
bool opensForWork(const QString &connection)
{
    if (isOpen(connection))
        return false;
    {
        const CycleConnection work(connection);
        if (!work.isOpen())
            return false;
    }
    return !isOpen(connection);
}

QWidget *workingArea(TkstlMainForm &mainForm)
{
    return mainForm.findChild<QTabWidget *>(QStringLiteral("PageControl1"));
}

} // namespace

class TestDatabaseWiring : public QObject {
    Q_OBJECT

    std::unique_ptr<FreshHome> home;
    KestrelSettings *settings = nullptr;
    std::unique_ptr<ScriptedMessageAnswers> answers;

    // Works on the file that the current instance names, so it must run after init() and before
    // the forms are built, since they connect with these values while being constructed.
    void writeSettings(const QByteArray &bytes)
    {
        QFile file(settings->fileName());
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(bytes);
    }

private slots:
    // One home for the class: the embedded engine keeps the lock folder of its first attachment.
    void initTestCase() { home = std::make_unique<FreshHome>(); }
    void cleanupTestCase() { home.reset(); }

    void init()
    {
        settings = KestrelSettings::createTempInstance();
        answers = std::make_unique<ScriptedMessageAnswers>();
        // The hooks are static and would carry over from the previous test, so they are emptied
        // before the wiring is installed.
        TkstlProForm::hooks() = {};
        InstallDatabaseWiring();
    }
    void cleanup()
    {
        TkstlProForm::hooks() = {};
        answers.reset();
    }

    void startUpCreatesAndOpensTheEmbeddedFilesSilently()
    {
        const QString folder = DefaultDatabaseFolder();
        // The home is shared by the class, so this holds only while no earlier test has built the
        // forms. Qt Test runs the slots in declaration order, which is why this one has to stay
        // first.
        QVERIFY(!QFile::exists(folder + QStringLiteral("/kstl.gdb")));
        KestrelForms forms;
        TkstlMainForm &mainForm = *forms.kstlMainForm();

        QVERIFY(QFile::exists(folder + QStringLiteral("/kstl.gdb")));
        QVERIFY(QFile::exists(folder + QStringLiteral("/qn_goods.gdb")));
        QVERIFY(isOpen(KestrelDatabase::kLocal1));
        QVERIFY(opensForWork(KestrelDatabase::kLocal2));
        QVERIFY(isOpen(KestrelDatabase::kGoods));
        QCOMPARE(QSqlDatabase::database(KestrelDatabase::kLocal1, false).databaseName(),
            folder + QStringLiteral("/kstl.gdb"));
        // The second connection uses the same file as the first, not one of its own.
        QCOMPARE(QSqlDatabase::database(KestrelDatabase::kLocal2, false).databaseName(),
            folder + QStringLiteral("/kstl.gdb"));
        QCOMPARE(answers->texts(), QStringList());
        QVERIFY(!workingArea(mainForm)->isHidden());
        QVERIFY(mainForm.windowTitle().startsWith(QStringLiteral("Kestrel  build:")));
        QVERIFY(mainForm.windowTitle().endsWith(QStringLiteral(" [登録モード]")));
        auto *sendLog = mainForm.findChild<QListWidget *>(QStringLiteral("SendTimeListBox"));
        QVERIFY(sendLog);
        QVERIFY(sendLog->isEnabled());
    }

    // The goods-button pages (not on the first page) are built just after the main window's first
    // picture at start, at once on a later connect.
    void startUpBuildsTheGoodsButtonPagesAfterTheFirstPicture()
    {
        {
            KestrelForms first; // makes the files
            GoodsButtonPages::save(QSqlDatabase::database(KestrelDatabase::kLocal1, false),
                { GoodsButtonPage { QStringLiteral("ページ1"), {} } });
        }
        KestrelForms forms;
        TkstlMainForm &mainForm = *forms.kstlMainForm();
        QTabWidget *buttonPages = mainForm.goodsButtons().PageControl2();
        QCOMPARE(buttonPages->count(), 0);
        mainForm.show();
        // Retrying runs the event loop, which lets the work put off until after the first picture
        // happen.
        QTRY_VERIFY(buttonPages->count() > 0);
        const int built = buttonPages->count();
        QPushButton button;
        forms.kstlProForm()->DBOpenButtonClick(&button);
        // No event loop runs between the click handler and this check, so the pages must already
        // be in place, and an equal count shows that they were not added a second time.
        QCOMPARE(buttonPages->count(), built);
        QVERIFY(mainForm.firstPictureShown());
    }

    // An empty message means that just the fixed first line is compared, with the details left
    // open. An empty captionSuffix means that the title must hold no [ at all.
    void failedStartUpShowsItsMessageOnce_data()
    {
        QTest::addColumn<QByteArray>("ini");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("captionSuffix");
        // The slashes and dots in 1/../x break the rule quoted in the message, so the id is
        // refused before it can become part of a database name.
        QTest::newRow("bad headquarters data id")
            << QByteArray("[DB]\nServerType1=0\nServerType3=1\nBrowseServerDBName=127.0.0.1/1\n"
                          "[qnDB]\nDataDBID=1/../x\n")
            << kNotConnected + QStringLiteral("\r\n「データID」に使用できるのは半角英数字と「_」のみです。")
            << QString(); // nothing was formed: the caption stays
        QTest::newRow("main PC's database left empty")
            << QByteArray("[DB]\nServerType1=0\nServerType2=1\nRegistServerDBName=\n")
            << kNotConnected
                + QStringLiteral("\r\n「親PCのデータベース」が入力されていません。\r\n"
                                 "「設定」の「データベース設定」で親PCのアドレスとデータベースフォルダ"
                                 "（例：192.168.0.10:/home/shop/DB/）を入力してください。")
            << QString(); // refused before anything was formed: the caption stays
        // In host/port:folder form, this asks for port 1 on the local machine. The address is well
        // formed, so the caption already shows the child mode when the connection fails.
        QTest::newRow("main PC unreachable")
            << QByteArray("[DB]\nServerType1=0\nServerType2=1\nRegistServerDBName=127.0.0.1/1:/nowhere\n")
            << QString() << QStringLiteral(" [登録モード　子]");
    }
    void failedStartUpShowsItsMessageOnce()
    {
        QFETCH(QByteArray, ini);
        QFETCH(QString, message);
        QFETCH(QString, captionSuffix);
        writeSettings(ini);
        KestrelForms forms;
        TkstlMainForm &mainForm = *forms.kstlMainForm();

        const QStringList texts = answers->texts();
        // Three connections stay closed, yet one message is expected, so failures are not reported
        // per connection.
        QCOMPARE(texts.size(), 1);
        QCOMPARE(answers->shown().at(0).kind, MsgKind::Warning);
        if (message.isEmpty())
            QVERIFY(texts.at(0).startsWith(kNotConnected + QStringLiteral("\r\n")));
        else
            QCOMPARE(texts.at(0), message);
        QVERIFY(!isOpen(KestrelDatabase::kLocal1));
        QVERIFY(!isOpen(KestrelDatabase::kLocal2));
        QVERIFY(!isOpen(KestrelDatabase::kGoods));
        // A trailing slash added to an empty setting would give a lone /, which would then look
        // like a local folder; this guards the row with the empty value.
        QVERIFY(!settings->text(SettingKey::RegistServerDBName).startsWith(QLatin1Char('/')));
        QVERIFY(workingArea(mainForm)->isHidden());
        // The working area's place says what is wrong; the bar with "設定" stays at the bottom.
        auto *placeholder = mainForm.findChild<QLabel *>(QStringLiteral("NoWorkingAreaLabel"));
        QVERIFY(placeholder && !placeholder->isHidden());
        QVERIFY(placeholder->text().contains(QStringLiteral("データベース接続切替")));
        if (!captionSuffix.isEmpty())
            QVERIFY(mainForm.windowTitle().endsWith(captionSuffix));
        else
            QVERIFY(!mainForm.windowTitle().contains(QLatin1Char('[')));
    }

    void otherPcServerFolderGetsItsTrailingSlash()
    {
        writeSettings("[DB]\nServerType1=0\nServerType2=1\nRegistServerDBName=127.0.0.1/1:/srv/shop\n");
        KestrelForms forms;
        TkstlMainForm &mainForm = *forms.kstlMainForm();
        // The folder is completed and stored back before the file name is appended: /srv/shop
        // becomes /srv/shop/ and then /srv/shop/kstl.gdb. Without the slash the name would be
        // /srv/shopkstl.gdb. The server does not have to answer for this check.
        QCOMPARE(settings->text(SettingKey::RegistServerDBName), QStringLiteral("127.0.0.1/1:/srv/shop/"));
        QCOMPARE(QSqlDatabase::database(KestrelDatabase::kLocal1, false).databaseName(),
            QStringLiteral("127.0.0.1/1:/srv/shop/kstl.gdb"));
        // Only the main PC keeps the send log.
        auto *sendLog = mainForm.findChild<QListWidget *>(QStringLiteral("SendTimeListBox"));
        QVERIFY(sendLog);
        QVERIFY(!sendLog->isEnabled());
    }

    void settingsButtonAnnouncesSuccess()
    {
        KestrelForms forms;
        TkstlProForm &form = *forms.kstlProForm();
        TkstlMainForm &mainForm = *forms.kstlMainForm();
        QCOMPARE(answers->texts(), QStringList());
        // Stand-ins for the packing page's note-list button and the registration button.
        QWidget *packingPage = mainForm.findChild<QWidget *>(QStringLiteral("TabSheet4"));
        // Both buttons start disabled so that the later checks prove that connecting enabled them.
        // The packing page is their parent and deletes them.
        auto *noteList = new QPushButton(packingPage);
        noteList->setObjectName(QStringLiteral("Button12"));
        noteList->setEnabled(false);
        auto *send = new QPushButton(packingPage);
        send->setObjectName(QStringLiteral("sendButton"));
        send->setEnabled(false);
        form.show();
        form.findChild<QPushButton *>(QStringLiteral("DBOpenButton"))->click();
        QCOMPARE(answers->texts(), QStringList { kConnected });
        QCOMPARE(answers->shown().at(0).kind, MsgKind::Information);
        QVERIFY(isOpen(KestrelDatabase::kLocal1));
        QVERIFY(opensForWork(KestrelDatabase::kLocal2));
        QVERIFY(isOpen(KestrelDatabase::kGoods));
        QVERIFY(!workingArea(mainForm)->isHidden());
        QVERIFY(noteList->isEnabled()); // the new database has NOTE_TABLE
        QVERIFY(send->isEnabled());
        form.hide();
    }

    void reconnectsOfBackupRebuildAndRefreshStaySilent_data()
    {
        QTest::addColumn<QString>("sender");
        QTest::newRow("backup") << QStringLiteral("BackUpButton");
        QTest::newRow("rebuild") << QStringLiteral("honbuDataButton");
        QTest::newRow("code refresh") << QStringLiteral("Button8");
    }
    void reconnectsOfBackupRebuildAndRefreshStaySilent()
    {
        QFETCH(QString, sender);
        KestrelForms forms;
        TkstlProForm &form = *forms.kstlProForm();
        form.show();
        QObject button;
        // The object name of the sender is what tells these calls from a click on DBOpenButton,
        // which announces its success.
        button.setObjectName(sender);
        form.DBOpenButtonClick(&button);
        QCOMPARE(answers->texts(), QStringList());
        QVERIFY(isOpen(KestrelDatabase::kLocal1));
        form.hide();
    }
};

KESTREL_TEST(TestDatabaseWiring)
#include "TestDatabaseWiring.moc"
