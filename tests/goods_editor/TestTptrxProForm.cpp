/*
 * Checks the settings form against a temporary ini file and two real databases in one folder. Each
 * test writes the ini first, then builds the settings, the database object and the form in that
 * order, because the form connects while it is being constructed and can already show a message.
 * Scripted answers are therefore set up before the form. The tests then look at the widgets, at
 * the ini after the form is destroyed, or at the addresses its links would open.
 */
#include "testsupport/TestDatabase.h"
#include "testsupport/TestRegistry.h"

#include "goods_editor/PantrixDatabase.h"
#include "goods_editor/PantrixSettings.h"
#include "goods_editor/TPtrxMainForm.h"
#include "goods_editor/TptrxCSVImportForm.h"
#include "goods_editor/TptrxProForm.h"
#include "shared/IniFile.h"
#include "shared/ProtectedText.h"
#include "shared/ScriptedMessageAnswers.h"

#include <QCheckBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>
#include <memory>

// The databases are shared by the tests, but the ini file is written anew by each one, since a
// destroyed form saves its fields there.
class TestTptrxProForm : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    std::unique_ptr<TestDatabase> m_kstl;
    std::unique_ptr<TestDatabase> m_goods;

    QString iniPath() const { return m_dir.filePath(QStringLiteral("Pantrix.ini")); }
    QString dbFolder() const { return m_dir.filePath(QStringLiteral("db")); }

    // The extra text follows the PASS line directly, so bare keys fall into [DB] and other
    // settings must bring their own section heading. Truncating drops what an earlier form saved.
    // The four values are filled in by a single arg call, so a percent sign inside one of them
    // isn't taken for a placeholder.
    void writeIni(const QString &extra = {})
    {
        QFile file(iniPath());
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(QStringLiteral("[DB]\nLocalDBName=%1\nUSER=%2\nPASS=%3\n%4")
                       .arg(dbFolder(), m_kstl->user(), m_kstl->password(), extra)
                       .toUtf8());
    }

    template <class W> static W *child(QWidget *window, const char *name)
    {
        return window->findChild<W *>(QString::fromLatin1(name));
    }

private slots:
    // Both databases go into the folder that writeIni names as LocalDBName, so the form can find
    // them there. The folder must exist before they are created.
    void initTestCase()
    {
        QVERIFY(QDir().mkpath(dbFolder()));
        m_kstl = std::make_unique<TestDatabase>(
            QStringLiteral("kstl.gdb"), QString(), dbFolder() + QLatin1Char('/'));
        m_goods = std::make_unique<TestDatabase>(
            QStringLiteral("qn_goods.gdb"), QString(), dbFolder() + QLatin1Char('/'));
        QVERIFY2(m_kstl->isValid() && m_goods->isValid(), qPrintable(m_kstl->error() + m_goods->error()));
    }

    // A successful connection made by the constructor shows nothing; only the button reports
    // success.
    void startUpConnectIsSilentButtonReports()
    {
        writeIni();
        ScriptedMessageAnswers answers;
        PantrixSettings settings(iniPath());
        PantrixDatabase database;
        TPtrxMainForm main;
        TptrxCSVImportForm import;
        // The objects handed to the form are declared before it and so are destroyed after it.
        TptrxProForm form(settings, database, &main, &import);
        QCOMPARE(answers.texts(), QStringList());
        QVERIFY(PantrixDatabase::database(PantrixDatabase::kGoods).isOpen());
        QCOMPARE(form.windowTitle(), QStringLiteral("Pantrix　プロパティ"));
        auto *pages = child<QTabWidget>(&form, "PageControl1");
        QCOMPARE(pages->tabText(pages->currentIndex()), QStringLiteral("データベース設定"));
        // The local folder got its "/", the empty server field stayed empty.
        QCOMPARE(child<QLineEdit>(&form, "Local_DB_Name_Edit")->text(), dbFolder() + QLatin1Char('/'));
        QCOMPARE(child<QLineEdit>(&form, "Server_DB_Name_Edit")->text(), QString());

        QTest::mouseClick(child<QPushButton>(&form, "Button1"), Qt::LeftButton);
        QCOMPARE(answers.texts(), QStringList { QStringLiteral("データベースに接続できました。") });
    }

    // The keys land in [DB] and choose the server folder, which doesn't exist. The constructor
    // fails to connect, shows exactly one message and still leaves a form whose fields can be
    // read.
    void failureShowsItsError()
    {
        writeIni(QStringLiteral("ServerType1=0\nServerType2=1\nServerDBName=/nonexistent/folder\n"));
        ScriptedMessageAnswers answers;
        PantrixSettings settings(iniPath());
        PantrixDatabase database;
        TptrxProForm form(settings, database, nullptr, nullptr);
        QCOMPARE(answers.shown().size(), 1);
        const QString text = answers.shown().at(0).text;
        QVERIFY2(text.startsWith(QStringLiteral("データベースに接続できません。\r\n")), qPrintable(text));
        // Longer than the fixed first line, so some error detail must follow it. Its wording is
        // left open.
        QVERIFY(text.size() > QStringLiteral("データベースに接続できません。\r\n").size());
        QVERIFY(child<QRadioButton>(&form, "ServerDBRadioButton")->isChecked());
        QVERIFY(!child<QRadioButton>(&form, "LocalDBRadioButton")->isChecked());
        QCOMPARE(
            child<QLineEdit>(&form, "Server_DB_Name_Edit")->text(), QStringLiteral("/nonexistent/folder/"));
    }

    // Settings travel both ways: the ini sets the import form's options on construction, and their
    // current state is written back when the form is destroyed.
    void destroyWritesTheFileAndImportOptions()
    {
        writeIni(QStringLiteral("[Property]\nlqAutoCalc=1\nJanAdd=0\n"));
        ScriptedMessageAnswers answers;
        {
            PantrixSettings settings(iniPath());
            PantrixDatabase database;
            TptrxCSVImportForm import;
            auto form = std::make_unique<TptrxProForm>(settings, database, nullptr, &import);
            QVERIFY(import.lqAutoCalc());
            QVERIFY(!import.janAdd());
            // JanDigit is not in the ini, so this is its default. All three options are then
            // turned round, so the file shows whether the new state or the loaded one was saved.
            QVERIFY(import.janDigit());
            import.setOptions(false, true, false);
            child<QLineEdit>(form.get(), "DB_USER_Edit")->setText(QStringLiteral("CLERK"));
            child<QLineEdit>(form.get(), "DB_Pass_Edit")->setText(QStringLiteral("typed-pw"));
            // Destroying the form is what saves. The import form is still alive here, so its
            // options can be read, and the block ends before the ini is opened again.
            form.reset();
        }
        const IniFile ini(iniPath());
        QCOMPARE(ini.readString(QStringLiteral("DB"), QStringLiteral("USER")), QStringLiteral("CLERK"));
        QCOMPARE(ini.readString(QStringLiteral("DB"), QStringLiteral("LocalDBName")),
            dbFolder() + QLatin1Char('/'));
        QCOMPARE(
            ini.readString(QStringLiteral("Property"), QStringLiteral("lqAutoCalc")), QStringLiteral("0"));
        QCOMPARE(ini.readString(QStringLiteral("Property"), QStringLiteral("JanDigit")), QStringLiteral("0"));
        // The typed password must come back in protected form, with the plain text nowhere in the
        // value.
        const QString pass = ini.readString(QStringLiteral("DB"), QStringLiteral("PASS"));
        QVERIFY(ProtectedText::isProtected(pass));
        QVERIFY(!pass.contains(QStringLiteral("typed-pw")));
    }

    // The address is the configured site plus a fixed path for each label. A trailing slash on the
    // site must not be doubled, and a site that is empty or not https counts as not configured.
    void links_data()
    {
        QTest::addColumn<QString>("site");
        QTest::addColumn<int>("index");
        QTest::addColumn<QString>("opened"); // empty: not configured
        QTest::newRow("page") << QStringLiteral("https://tax.example") << 0
                              << QStringLiteral("https://tax.example/taxes/sake/");
        QTest::newRow("trailing slash")
            << QStringLiteral("https://tax.example/") << 2
            << QStringLiteral("https://tax.example/taxes/tetsuzuki/shinsei/annai/sake/annai/pdf/"
                              "2344_01_04.pdf");
        QTest::newRow("empty") << QString() << 0 << QString();
        QTest::newRow("not https") << QStringLiteral("http://tax.example") << 1 << QString();
    }
    void links()
    {
        QFETCH(QString, site);
        QFETCH(int, index);
        QFETCH(QString, opened);
        writeIni(QStringLiteral("[Endpoint]\nTaxAgency=%1\n").arg(site));
        ScriptedMessageAnswers answers;
        PantrixSettings settings(iniPath());
        PantrixDatabase database;
        TptrxProForm form(settings, database, nullptr, nullptr);
        QList<QUrl> urls;
        // The opener is static and so applies to every form. This one records the address and
        // returns true instead of starting a browser.
        TptrxProForm::setUrlOpener([&](const QUrl &url) {
            urls << url;
            return true;
        });
        const char *names[] = { "LinkLabel1", "LinkLabel2", "LinkLabel3" };
        QLabel *label = child<QLabel>(&form, names[index]);
        QVERIFY(label);
        // The signal is emitted directly, with "#" as the link text. The address opened comes from
        // the settings and the label, not from this text.
        emit label->linkActivated(QStringLiteral("#"));
        // Reset before the checks, because a failing QCOMPARE or QVERIFY returns at once and would
        // leave an opener that refers to the destroyed local list.
        TptrxProForm::setUrlOpener({});
        if (opened.isEmpty()) {
            QVERIFY(urls.isEmpty());
            QCOMPARE(
                answers.texts(), QStringList { QStringLiteral("リンク先のアドレスが設定されていません。") });
        } else {
            QCOMPARE(urls, QList<QUrl> { QUrl(opened) });
            QVERIFY(answers.texts().isEmpty());
        }
    }
};

KESTREL_TEST(TestTptrxProForm)
#include "TestTptrxProForm.moc"
