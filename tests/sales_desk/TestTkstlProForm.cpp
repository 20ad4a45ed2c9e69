/*
 * Drives the settings window of Kestrel through its real controls and checks what reaches the
 * settings object, the settings file and the database connection. A test usually writes a settings
 * file if it needs one, builds the form on the shared settings object, acts on controls found by
 * object name, then reads back the settings, the file or the recorded messages. Database opening
 * is replaced by a hook that records each call, so a test can tell when a connect happened, for
 * which mode and from which button. The hooks are static, so they are set before a form is built
 * and cleared again after the test. Functions ending in _data feed rows to the test of the same
 * name.
 */
#include "testsupport/CurlInTests.h"
#include "testsupport/TestRegistry.h"
#include "testsupport/ThemeSwitch.h"

#include "core/KestrelDatabase.h"
#include "core/KestrelProgramValues.h"
#include "core/ShopSettingColumns.h"
#include "sales_desk/PrinterSetup.h"
#include "sales_desk/TkstlProForm.h"
#include "shared/AppDataFolder.h"
#include "shared/ColorMath.h"
#include "shared/DamagedFiles.h"
#include "shared/IniFile.h"
#include "shared/ScriptedMessageAnswers.h"
#include "shared/Theme.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFile>
#include <QFileInfo>
#include <QFocusEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPageLayout>
#include <QPlainTextEdit>
#include <QPrintDialog>
#include <QPrinter>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QUrl>

#include <memory>

using K = SettingKey;

namespace {

// Background of an id field whose content is not accepted. Tests compare it for equality, so it
// has to stay identical to the colour the form sets.
const QColor kPink(0xF9, 0xD7, 0xDE);

// Replaces the whole content of the file. A failed QVERIFY returns from this helper and not from
// the calling test, and it expands to a bare return, so the function has to stay void.
void writeSettingsFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

// Delivers a focus-out straight to the widget, so the test does not depend on the window being
// active on the desktop. sendEvent returns after the handlers have run, and the caller can check
// the text on the next line.
void leave(QWidget *widget)
{
    QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
    QApplication::sendEvent(widget, &out);
}

} // namespace

class TestTkstlProForm : public QObject {
    Q_OBJECT

private:
    // Snapshot taken at the moment the form asks for its databases. Keeping the file's bytes as
    // they were then lets a test prove that the settings were saved before the connect and not
    // just some time later.
    struct Connect {
        DbMode mode;
        QString sender;
        QByteArray fileAtConnect;
    };

    // Replaced in init() with an instance on a temporary file, so values set by one test do not
    // show up in the next.
    KestrelSettings *settings = nullptr;
    // Records the messages the form shows, in order. It has to exist before a form is built,
    // because building one can already produce a message, as with a damaged printer file.
    std::unique_ptr<ScriptedMessageAnswers> answers;
    QList<Connect> connects;

    // Finds a control by type and object name; with T = QWidget it accepts a control of whatever
    // kind. QVERIFY cannot be used in a function that returns a value, so a missing control ends
    // the run through qFatal instead of handing a null pointer to the test.
    template <typename T> static T *child(TkstlProForm &form, const char *name)
    {
        T *widget = form.findChild<T *>(QString::fromLatin1(name));
        if (!widget)
            qFatal("no control %s", name);
        return widget;
    }

    // Reads the file from disk and not the values in memory. The result is empty when the file
    // cannot be opened, which is the normal case at the first connect of a first start.
    QByteArray iniBytes() const
    {
        QFile file(settings->fileName());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

private slots:
    // Qt Test runs this before each test function, and before each row of a test that has data.
    void init()
    {
        settings = KestrelSettings::createTempInstance();
        answers = std::make_unique<ScriptedMessageAnswers>();
        connects.clear();
        // Clears everything first, then sets the one hook that the tests share, so a button action
        // or URL hook from another test cannot remain.
        TkstlProForm::hooks() = {};
        // The mode is read while the hook runs, because the form may change it later. A null
        // sender is the connect made at creation and is recorded as an empty name; a click is
        // recorded under its button's object name.
        TkstlProForm::hooks().openDatabases = [this](TkstlProForm &form, QObject *sender) {
            connects.append(
                { form.settings()->dbMode(), sender ? sender->objectName() : QString(), iniBytes() });
        };
    }
    void cleanup()
    {
        // Tests store lambdas here that refer to their own local variables. The static hooks
        // outlive those variables, so they must be emptied before another form can call them.
        TkstlProForm::hooks() = {};
        answers.reset();
    }

    // Covers the whole first start: no file, the defaults in the controls, then the same defaults
    // written out when the window closes.
    void firstStartWritesDefaultsOnClose()
    {
        // The temporary instance has to start without a file; otherwise the checks below would
        // test a stored value and not a default.
        QVERIFY(!QFile::exists(settings->fileName()));
        TkstlProForm form(settings);
        QCOMPARE(form.objectName(), QStringLiteral("TkstlProForm"));
        QCOMPARE(form.windowTitle(), QStringLiteral("Kestrel 設定"));
        QCOMPARE(connects.size(), 1); // the databases open at creation
        QCOMPARE(connects.at(0).sender, QString());
        QCOMPARE(connects.at(0).mode, DbMode::MainPc);
        QVERIFY(child<QRadioButton>(form, "Resist_LocalRadioButton")->isChecked());
        QVERIFY(child<QCheckBox>(form, "ConsumCheckBox")->isChecked());
        QVERIFY(!child<QCheckBox>(form, "goodsprintCheckBox")->isChecked());
        QVERIFY(!child<QCheckBox>(form, "TrayIconCheckBox")->isChecked());
        QCOMPARE(child<QLineEdit>(form, "ParentDB_User_LEdit")->text(), QStringLiteral("SYSDBA"));
        QCOMPARE(child<QLineEdit>(form, "Resist_LocalDBLEdit")->text(),
            AppDataFolder() + QStringLiteral("/deVudu/DB/"));
        QCOMPARE(child<QLabel>(form, "NoEmbeddedLabel")->text(), QStringLiteral("Firebird Embedded Server"));

        form.show();
        // The click both hides the window and saves, and the file is read right after it.
        child<QPushButton>(form, "Button3")->click();
        QVERIFY(!form.isVisible());
        QCOMPARE(connects.size(), 1); // the mode did not change: no reconnect
        QVERIFY(answers->texts().isEmpty());

        // Reads through a separate IniFile and not through the settings object, so the values must
        // really be on disk.
        const IniFile ini(settings->fileName());
        QCOMPARE(ini.readString(QStringLiteral("DB"), QStringLiteral("ServerType1")), QStringLiteral("1"));
        QCOMPARE(ini.readString(QStringLiteral("DB"), QStringLiteral("BackupFolder")),
            AppDataFolder() + QStringLiteral("/deVudu/db-backup/"));
        QCOMPARE(
            ini.readString(QStringLiteral("ParentDB"), QStringLiteral("USER")), QStringLiteral("SYSDBA"));
        QCOMPARE(ini.readString(QStringLiteral("Printer"), QStringLiteral("ConsumAutoPrintOut")),
            QStringLiteral("1"));
        QCOMPARE(ini.readString(QStringLiteral("Printer"), QStringLiteral("PaperSize")), QStringLiteral("0"));
        QCOMPARE(ini.readString(QStringLiteral("UnitPrice"), QStringLiteral("Tax1")), QStringLiteral("10"));
        QCOMPARE(ini.readString(QStringLiteral("UnitPrice"), QStringLiteral("TaxCulc")), QStringLiteral("1"));
        QCOMPARE(
            ini.readString(QStringLiteral("Update"), QStringLiteral("Code")), QStringLiteral("2020/10/01"));
        QCOMPARE(ini.readString(QStringLiteral("Display"), QStringLiteral("CustomerD")), QStringLiteral("0"));
    }

    // Starts from a file in which nearly every value differs from the default, so a control that
    // ignored the file would show up here.
    void fileIsAppliedToTheControls()
    {
        // ServerType1=0 with ServerType2=1 selects DbMode::OtherPc. No_Emb_Mode is written as True
        // here and as 1 in other tests, and both count as on; Tray=2 likewise ticks its box.
        writeSettingsFile(settings->fileName(),
            "[TaxFree_Info]\nsenderId=123456789012345678901\nshopType=1\nlqShop=1\nshopName=東京店\n"
            "[DB]\nServerType1=0\nServerType2=1\nNo_Emb_Mode=True\n[Pro]\nSend_TestServer=1\nTray=2\n"
            "[Printer]\nPaperSize=2\nConsumAutoPrintOut=0\n");
        TkstlProForm form(settings);
        QCOMPARE(child<QLineEdit>(form, "senderIdLEdit")->text(), QStringLiteral("123456789012345678901"));
        QCOMPARE(child<QComboBox>(form, "shopTypeComboBox")->currentIndex(), 1);
        // The stored index is applied although the user cannot change the box in this state.
        QVERIFY(!child<QComboBox>(form, "shopTypeComboBox")->isEnabled());
        QVERIFY(child<QCheckBox>(form, "lqShopCheckBox")->isChecked());
        QVERIFY(child<QCheckBox>(form, "TrayIconCheckBox")->isChecked());
        QVERIFY(!child<QCheckBox>(form, "ConsumCheckBox")->isChecked());
        QVERIFY(child<QRadioButton>(form, "PaperRadioButton2")->isChecked());
        QVERIFY(child<QRadioButton>(form, "Resist_ServerRadioButton")->isChecked());
        QCOMPARE(child<QLabel>(form, "NoEmbeddedLabel")->text(), QStringLiteral("Firebird Normal Server"));
        QCOMPARE(connects.at(0).mode, DbMode::OtherPc);
        // Test sending is kept, but never used outside the main PC.
        QVERIFY(!child<QCheckBox>(form, "TestServerCheckBox")->isEnabled());
        // The file holds Send_TestServer=1, so the false result comes from the mode and not from a
        // missing choice.
        QVERIFY(!settings->sendToTestServer());
    }

    // The column "typed" goes through key events and so through the field's input filter, while
    // "fromCode" goes through the settings object and skips that filter. A row fills one of the
    // two or neither.
    void idsTurnPinkUnless21Digits_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("fromCode");
        QTest::addColumn<bool>("pink");
        const QString digits21 = QStringLiteral("123456789012345678901");
        // Neither column is filled, so this row checks that a new window already marks an empty
        // id.
        QTest::newRow("empty") << "senderIdLEdit" << QString() << QString() << true;
        QTest::newRow("20 digits") << "senderIdLEdit" << digits21.left(20) << QString() << true;
        QTest::newRow("21 digits") << "senderIdLEdit" << digits21 << QString() << false;
        QTest::newRow("shop 21 digits") << "shopIdLEdit" << digits21 << QString() << false;
        QTest::newRow("shop 20 digits") << "shopIdLEdit" << digits21.left(20) << QString() << true;
        // The field drops the "a", which leaves 20 digits, so it is pink for its length.
        QTest::newRow("letters are not typed")
            << "shopIdLEdit" << (digits21.left(20) + QStringLiteral("a")) << QString() << true;
        // From code the letter does get in. The text is then 21 characters long, so a check of the
        // length alone would accept it.
        QTest::newRow("letter from the file")
            << "senderIdLEdit" << QString() << (digits21.left(20) + QStringLiteral("x")) << true;
        // The last character is a full-width 1, which Unicode, and with it QChar::isDigit, counts
        // as a digit. The id must consist of ASCII digits, so these 21 characters are still
        // marked.
        QTest::newRow("full-width digits from the file")
            << "senderIdLEdit" << QString() << (digits21.left(20) + QStringLiteral("１")) << true;
        QTest::newRow("22 digits from the file")
            << "shopIdLEdit" << QString() << (digits21 + QStringLiteral("2")) << true;
        QTest::newRow("21 digits from the file") << "shopIdLEdit" << QString() << digits21 << false;
    }
    void idsTurnPinkUnless21Digits()
    {
        QFETCH(QString, field);
        QFETCH(QString, typed);
        QFETCH(QString, fromCode);
        QFETCH(bool, pink);
        TkstlProForm form(settings);
        auto *edit = child<QLineEdit>(form, field.toLatin1().constData());
        if (!typed.isEmpty())
            QTest::keyClicks(edit, typed);
        // The rows use just two fields, so whatever is not the sender id is the shop id.
        if (!fromCode.isEmpty())
            settings->set(field == QLatin1String("senderIdLEdit") ? K::SenderId : K::ShopId, fromCode);
        // Compares two booleans: whether the field has the marking colour now, and whether the row
        // expects it.
        QCOMPARE(edit->palette().color(QPalette::Base) == kPink, pink);
        // The colour follows the text back.
        settings->set(field == QLatin1String("senderIdLEdit") ? K::SenderId : K::ShopId,
            QStringLiteral("123456789012345678901"));
        QVERIFY(edit->palette().color(QPalette::Base) != kPink);
    }

    // Typing and pasting stop at the length of the sale's column the setting goes to.
    void typingStopsAtTheColumnLength_data()
    {
        // The setting key travels through the table as an int and is cast back to SettingKey in
        // the test.
        QTest::addColumn<QString>("field");
        QTest::addColumn<int>("key");
        QTest::addColumn<QChar>("character");
        QTest::newRow("sender id") << "senderIdLEdit" << int(K::SenderId) << QChar(u'1');
        QTest::newRow("shop id") << "shopIdLEdit" << int(K::ShopId) << QChar(u'2');
        QTest::newRow("shop name") << "shopNameLEdit" << int(K::ShopName) << QChar(u'A');
        QTest::newRow("shop place") << "shopPlaceLEdit" << int(K::ShopPlace) << QChar(u'B');
        QTest::newRow("business name") << "bizNameLEdit" << int(K::BizName) << QChar(u'C');
        QTest::newRow("business place") << "bizPlaceLEdit" << int(K::BizPlace) << QChar(u'D');
    }
    void typingStopsAtTheColumnLength()
    {
        QFETCH(QString, field);
        QFETCH(int, key);
        QFETCH(QChar, character);
        // The limit comes from the same column table that describes the sale's columns, so the
        // test follows when a column's length changes.
        const int length = ShopSettingColumnOf(SettingKey(key)).length;
        TkstlProForm form(settings);
        auto *edit = child<QLineEdit>(form, field.toLatin1().constData());
        // Empties the field first, so that a default text cannot take up part of the permitted
        // length.
        edit->clear();
        edit->insert(QString(length + 1, u'店')); // a paste one too long is refused whole
        QVERIFY(edit->text().isEmpty());
        // Keys arrive one by one, so the field fills up and then ignores the rest: with a length
        // of 40, 43 keys leave 40 characters. A paste that is too long behaves differently and
        // leaves nothing, as checked above.
        QTest::keyClicks(edit, QString(length + 3, character));
        QCOMPARE(edit->text(), QString(length, character));
        QCOMPARE(settings->text(SettingKey(key)), QString(length, character));
    }

    void halfWidthKanaBecomeFullWidthOnLeaving_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<int>("key");
        QTest::newRow("shop name") << "shopNameLEdit" << int(K::ShopName);
        QTest::newRow("shop place") << "shopPlaceLEdit" << int(K::ShopPlace);
        QTest::newRow("business name") << "bizNameLEdit" << int(K::BizName);
        QTest::newRow("business place") << "bizPlaceLEdit" << int(K::BizPlace);
    }
    // The conversion has to wait until the field is left, since changing the text during input
    // would disturb what an input method is composing.
    void halfWidthKanaBecomeFullWidthOnLeaving()
    {
        QFETCH(QString, field);
        QFETCH(int, key);
        TkstlProForm form(settings);
        auto *edit = child<QLineEdit>(form, field.toLatin1().constData());
        edit->setFocus();
        // Half-width ｶ and its voicing mark ﾞ are two characters that become the single ガ, so four
        // kana characters turn into the three of ガスト. The space and the 1 stay half-width, which
        // shows that only the kana are converted.
        edit->insert(QStringLiteral("ｶﾞｽﾄ 1")); // as typed through an input method
        QCOMPARE(edit->text(), QStringLiteral("ｶﾞｽﾄ 1")); // not while typing
        leave(edit);
        QCOMPARE(edit->text(), QStringLiteral("ガスト 1"));
        // The setting must receive the converted text as well; otherwise the window and the stored
        // value would differ.
        QCOMPARE(settings->text(SettingKey(key)), QStringLiteral("ガスト 1"));
    }

    // The about page says which program and build this is, and what it runs on under which licence.
    void aboutPageNamesVersionBuildAndLibraries()
    {
        TkstlProForm form(settings);
        const QString version = child<QLabel>(form, "VersionLabel")->text();
        QVERIFY2(version.startsWith(QStringLiteral("Kestrel  バージョン ") + ProgramVersion()
                     + QStringLiteral("  (ビルド ")),
            qPrintable(version));
        // An empty build mark would still pass the prefix check above, so the closing part is
        // checked separately.
        QVERIFY(!version.endsWith(QStringLiteral("(ビルド )")));
        const QString memo = child<QPlainTextEdit>(form, "LicenseMemo")->toPlainText();
        QVERIFY(memo.startsWith(version));
        // Qt is compared with the full version running now, the other libraries by name or by the
        // leading part of their version, so a minor update of one of them does not break the test.
        const QStringList expected { QStringLiteral("・Qt ") + QString::fromLatin1(qVersion())
                + QStringLiteral(": LGPL-3.0"),
            QStringLiteral("・Firebird"), QStringLiteral("・OpenSSL 3."), QStringLiteral("・libcurl 7."),
            QStringLiteral("・libzip 1."), QStringLiteral("・Tesseract OCR 5."), QStringLiteral("・ZBar 0."),
            QStringLiteral("SIL Open Font License 1.1") };
        for (const QString &line : expected)
            QVERIFY2(memo.contains(line), qPrintable(line));
    }

    // The window is made at start-up, before any transfer: its about page does not load libcurl to
    // name it, but names the version built with until then, and the one loaded when shown after.
    void aboutPageNamesTheLibcurlInUse()
    {
        // Gives the test its own hold on the curl library, through which it can see whether the
        // library has been loaded and load it when wanted.
        CurlInTests curl(CurlLibrary::kFileName);
        TkstlProForm form(settings);
        const auto *memo = child<QPlainTextEdit>(form, "LicenseMemo");
        // LIBCURL_VERSION is a string macro from the curl headers, joined to its neighbours by the
        // compiler, so this is the version built with and not the one found at run time.
        QVERIFY2(memo->toPlainText().contains(QStringLiteral("・libcurl " LIBCURL_VERSION ": ")),
            qPrintable(memo->toPlainText()));
        // Asked after the form was built and its text read, so neither of the two has loaded the
        // library.
        QVERIFY(!curl.library().functionsIfLoaded());

        const CurlLibrary::Functions *loaded = curl.library().functions();
        QVERIFY(loaded);
        const QString version = QString::fromLatin1(loaded->versionInfo(CURLVERSION_NOW)->version);
        auto *pages = child<QTabWidget>(form, "PageControl1");
        // QTabWidget reports a page change just when the current page really changes. Going to the
        // first page beforehand makes the switch to the about page a real change, which refreshes
        // the text.
        pages->setCurrentIndex(0);
        pages->setCurrentWidget(child<QWidget>(form, "TabSheet4"));
        QCOMPARE(pages->currentIndex(), pages->count() - 1);
        // The form is not shown in this test, so isVisible() would be false; isVisibleTo() asks
        // whether the memo would appear if the form were.
        QVERIFY(memo->isVisibleTo(&form));
        QVERIFY2(memo->toPlainText().contains(QStringLiteral("・libcurl ") + version + QStringLiteral(": ")),
            qPrintable(memo->toPlainText()));
    }

    void databaseFolderGetsTrailingSeparator_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("expected");
        QTest::newRow("without") << "/srv/kestrel"
                                 << "/srv/kestrel/";
        QTest::newRow("with") << "/srv/kestrel/"
                              << "/srv/kestrel/";
        // A separator added to an empty text would give "/", the root folder, so empty has to
        // remain empty.
        QTest::newRow("empty stays empty") << ""
                                           << "";
    }
    void databaseFolderGetsTrailingSeparator()
    {
        QFETCH(QString, typed);
        QFETCH(QString, expected);
        TkstlProForm form(settings);
        auto *edit = child<QLineEdit>(form, "Resist_LocalDBLEdit");
        // A first start already fills in a default folder, and the typed text would otherwise be
        // added to it.
        edit->clear();
        QTest::keyClicks(edit, typed);
        // The separator is added on leaving, so the setting is compared after this call.
        leave(edit);
        QCOMPARE(edit->text(), expected);
        QCOMPARE(settings->text(K::RegistLocalDBName), expected);
    }

    // Rows give the settings file and the controls expected to be usable with it; an empty file
    // column means a first start, which is the main PC.
    void modeEnablesItsControls_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QStringList>("enabled");
        QTest::addColumn<QStringList>("disabled");
        // These controls work on the main PC's own data. They are expected enabled in the two main
        // PC rows and disabled in the other three.
        const QStringList mainOnly = { "SendPauseCheckBox", "TestServerCheckBox", "Button8",
            "ClientCertLoadButton", "BackUpButton", "RestoreButton", "BackupFolderLEdit", "honbuDataButton",
            "Resist_LocalDBLEdit", "Brows2_ServerDBLEdit" };
        QTest::newRow("main PC") << QByteArray()
                                 << (mainOnly + QStringList { "MasterDBNameLEdit", "qnDB_Pass_LEdit" })
                                 << QStringList { "ParentDB_User_LEdit", "ParentDB_Pass_LEdit",
                                        "Resist_ServerDBLEdit", "Browse_ServerDBLEdit" };
        // The mode is the same as in the row above, but No_Emb_Mode=1 also opens the user and
        // password of the parent database.
        QTest::newRow("main PC with a server")
            << QByteArray("[DB]\nNo_Emb_Mode=1\n")
            << (mainOnly + QStringList { "ParentDB_Pass_LEdit", "MasterUserLEdit" })
            << QStringList { "Resist_ServerDBLEdit", "Browse_ServerDBLEdit" };
        QTest::newRow("other PC")
            << QByteArray("[DB]\nServerType1=0\nServerType2=1\n")
            << QStringList { "ParentDB_User_LEdit", "Resist_ServerDBLEdit" }
            << (mainOnly + QStringList { "MasterDBNameLEdit", "qnDB_User_LEdit", "Browse_ServerDBLEdit" });
        QTest::newRow("headquarters")
            << QByteArray("[DB]\nServerType1=0\nServerType3=1\n")
            << QStringList { "Browse_ServerDBLEdit", "qnDB_User_LEdit", "MasterPassLEdit" }
            << (mainOnly + QStringList { "ParentDB_User_LEdit", "Resist_ServerDBLEdit" });
        // With ServerType1=0 and no other type set, no mode is chosen, and the controls of the
        // three modes are disabled together.
        QTest::newRow("no mode") << QByteArray("[DB]\nServerType1=0\n") << QStringList {}
                                 << (mainOnly
                                        + QStringList { "ParentDB_User_LEdit", "qnDB_User_LEdit",
                                            "Resist_ServerDBLEdit", "Browse_ServerDBLEdit" });
    }
    void modeEnablesItsControls()
    {
        QFETCH(QByteArray, file);
        QFETCH(QStringList, enabled);
        QFETCH(QStringList, disabled);
        // Must come before the form is built, since building it applies the file to the controls.
        if (!file.isEmpty())
            writeSettingsFile(settings->fileName(), file);
        TkstlProForm form(settings);
        // isEnabled() is also false when a parent widget is disabled, so the result is what the
        // user meets, whether the form switches the control itself or its group.
        for (const QString &name : enabled)
            QVERIFY2(child<QWidget>(form, name.toLatin1().constData())->isEnabled(), qPrintable(name));
        for (const QString &name : disabled)
            QVERIFY2(!child<QWidget>(form, name.toLatin1().constData())->isEnabled(), qPrintable(name));
    }

    // The tick is the user's stored choice, while sendToTestServer() gives the choice as it counts
    // in the present mode. On the main PC both are true; after the change to OtherPc the tick
    // stays and the result is false; back on the main PC the result is true again without another
    // click.
    void testServerChoiceSurvivesAModeChange()
    {
        TkstlProForm form(settings);
        auto *test = child<QCheckBox>(form, "TestServerCheckBox");
        test->click();
        QVERIFY(settings->sendToTestServer());
        child<QRadioButton>(form, "Resist_ServerRadioButton")->click();
        QCOMPARE(settings->dbMode(), DbMode::OtherPc);
        QVERIFY(!test->isEnabled());
        QVERIFY(test->isChecked());
        QVERIFY(!settings->sendToTestServer());
        child<QRadioButton>(form, "Resist_LocalRadioButton")->click();
        QVERIFY(test->isEnabled());
        QVERIFY(settings->sendToTestServer());
    }

    // Control and setting are bound in both directions: first the settings object is changed and
    // the controls have to follow, then controls are clicked and the settings have to follow.
    void valuesFromCodeMoveTheControls()
    {
        TkstlProForm form(settings);
        settings->set(K::LqShop, true);
        QVERIFY(child<QCheckBox>(form, "lqShopCheckBox")->isChecked());
        settings->set(K::BizName, QStringLiteral("株式会社テスト"));
        QCOMPARE(child<QLineEdit>(form, "bizNameLEdit")->text(), QStringLiteral("株式会社テスト"));
        settings->set(K::PaperSize, 1);
        QVERIFY(child<QRadioButton>(form, "PaperRadioButton1")->isChecked());
        settings->setDbMode(DbMode::HqBrowse);
        QVERIFY(child<QRadioButton>(form, "Browse_ServerRadioButton")->isChecked());
        QVERIFY(child<QWidget>(form, "Browse_ServerDBLEdit")->isEnabled());
        // An exclusive group of radio buttons does not let its checked button be cleared by simply
        // unchecking it, so having no mode at all is a case of its own for the form.
        settings->setDbMode(DbMode::None);
        QCOMPARE(form.checkedModeButton(), nullptr);
        for (const char *name :
            { "Resist_LocalRadioButton", "Resist_ServerRadioButton", "Browse_ServerRadioButton" })
            QVERIFY(!child<QRadioButton>(form, name)->isChecked());

        // And the user's changes reach the settings.
        child<QRadioButton>(form, "PaperRadioButton2")->click();
        QCOMPARE(settings->integer(K::PaperSize), 2);
        child<QRadioButton>(form, "Resist_ServerRadioButton")->click();
        QCOMPARE(settings->dbMode(), DbMode::OtherPc);
    }

    // The pause holds for one run of the program. The inner block ends the first window's life,
    // and with it writes the file, before the file is examined and a second window is built.
    void sendPauseWarnsAndIsNotKept()
    {
        {
            TkstlProForm form(settings);
            auto *pause = child<QCheckBox>(form, "SendPauseCheckBox");
            pause->click();
            QVERIFY(settings->flag(K::SendPause));
            QCOMPARE(answers->shown().size(), 1);
            QCOMPARE(answers->shown().at(0).kind, MsgKind::Warning);
            QCOMPARE(answers->shown().at(0).text,
                QStringLiteral(
                    "この設定は送信停止の解除忘れ防止のため\r\nKestrelを起動しなおすとチェックが外れます"));
            pause->click(); // unchecking says nothing
            QCOMPARE(answers->shown().size(), 1);
            // Leaves the box ticked when the window goes away; if it were unticked, its absence
            // from the file would prove nothing.
            pause->click();
            QCOMPARE(answers->shown().size(), 2);
        } // program end writes the file
        QVERIFY(!iniBytes().contains("Pause"));
        // The same settings object is used again and still held the pause when the first window
        // ended, so the flag has to be cleared by the time the new window is up.
        TkstlProForm restarted(settings);
        QVERIFY(!child<QCheckBox>(restarted, "SendPauseCheckBox")->isChecked());
        QVERIFY(!settings->flag(K::SendPause));
    }

    // The form remembers the mode button that was checked at the last connect and compares it when
    // it is hidden. A difference leads to the message, the saving of the file and then the
    // reconnect, in which the clicked button is passed on as sender.
    void modeChangeReconnectsOnHiding()
    {
        TkstlProForm form(settings);
        QCOMPARE(connects.size(), 1);
        QCOMPARE(form.prevDbCheckObject(), child<QRadioButton>(form, "Resist_LocalRadioButton"));
        form.show();
        QVERIFY(settings->flag(K::SettingsWindowShown));
        child<QRadioButton>(form, "Browse_ServerRadioButton")->click();
        QCOMPARE(connects.size(), 1); // choosing alone does not reconnect
        child<QPushButton>(form, "Button3")->click();

        QVERIFY(!settings->flag(K::SettingsWindowShown));
        QCOMPARE(answers->texts(),
            QStringList {
                QStringLiteral("データーベース接続モードの選択が変更されています。接続を切り替えます。") });
        QCOMPARE(connects.size(), 2);
        QCOMPARE(connects.at(1).mode, DbMode::HqBrowse);
        QCOMPARE(connects.at(1).sender, QStringLiteral("Button3"));
        QVERIFY(connects.at(1).fileAtConnect.contains("ServerType3=1")); // written before the reconnect
        // The remembered button moves along with the reconnect. Without that, the second closing
        // below would find the same difference and reconnect once more.
        QCOMPARE(form.prevDbCheckObject(), child<QRadioButton>(form, "Browse_ServerRadioButton"));

        // Shown and closed again without a change: nothing more.
        form.show();
        form.close();
        QCOMPARE(connects.size(), 2);
        QCOMPARE(answers->texts().size(), 1);
    }

    // This button connects again at once, with the mode unchanged and the window still open.
    void connectButtonPassesItself()
    {
        TkstlProForm form(settings);
        child<QPushButton>(form, "DBOpenButton")->click();
        QCOMPARE(connects.size(), 2);
        QCOMPARE(connects.at(1).sender, QStringLiteral("DBOpenButton"));
    }

    // The typed password is available in clear through GetPassword(), but the file written on
    // closing must not contain it in that form.
    void headquartersPasswordThroughGetPassword()
    {
        TkstlProForm form(settings);
        auto *edit = child<QLineEdit>(form, "qnDB_Pass_LEdit");
        QCOMPARE(edit->echoMode(), QLineEdit::Password);
        QTest::keyClicks(edit, QStringLiteral("hq-pass"));
        QCOMPARE(form.GetPassword(), QStringLiteral("hq-pass"));
        child<QPushButton>(form, "Button3")->click();
        QVERIFY(!iniBytes().contains("hq-pass"));
    }

    // The window gathers the values for the connection in one structure, whatever the mode: here
    // HqBrowse is selected, and the local folder and the parent user are filled in as well.
    void connectionTakesTheWindowsValues()
    {
        // PASS stands here in clear text, and reading accepts it as it is.
        writeSettingsFile(settings->fileName(),
            "[DB]\nServerType1=0\nServerType3=1\nBrowseServerDBName=hq/3050\nRegistLocalDBName=/srv/db/\n"
            "No_Emb_Mode=1\n[qnDB]\nDataDBID=123\nUSER=hq\nPASS=hq-pass\n[ParentDB]\nUSER=SYSDBA\n");
        TkstlProForm form(settings);
        const DatabaseConnectionSettings connection = form.connectionSettings();
        QCOMPARE(connection.mode, DbMode::HqBrowse);
        QVERIFY(connection.noEmbMode);
        QCOMPARE(connection.browseServer, QStringLiteral("hq/3050"));
        QCOMPARE(connection.localFolder, QStringLiteral("/srv/db/"));
        QCOMPARE(connection.dataDbId, QStringLiteral("123"));
        QCOMPARE(connection.hqUser, QStringLiteral("hq"));
        QCOMPARE(connection.hqPassword, form.GetPassword());
        QCOMPARE(connection.hqPassword, QStringLiteral("hq-pass"));
        QCOMPARE(connection.parentUser, QStringLiteral("SYSDBA"));
    }

    // The button is judged when its page is entered. On a new main PC window it counts as enabled
    // until then, as the mode test shows, and entering the page without a shop id disables it.
    void rebuildButtonNeedsShopId()
    {
        TkstlProForm form(settings);
        auto *pages = child<QTabWidget>(form, "PageControl1");
        auto *rebuild = child<QWidget>(form, "honbuDataButton");
        pages->setCurrentWidget(child<QWidget>(form, "TabSheet6"));
        QVERIFY(!rebuild->isEnabled());
        // Leaving the page and coming back makes the form look at the shop id again after it was
        // set.
        pages->setCurrentIndex(0);
        settings->set(K::ShopDBID, QStringLiteral("12"));
        pages->setCurrentWidget(child<QWidget>(form, "TabSheet6"));
        QVERIFY(rebuild->isEnabled());
    }

    void pagesInOrder()
    {
        TkstlProForm form(settings);
        auto *pages = child<QTabWidget>(form, "PageControl1");
        // The numbers in the names do not follow the order on screen: the second page is TabSheet3
        // and the third is TabSheet2. Both lists are compared by position, so they must be changed
        // together.
        const QStringList names
            = { "TabSheet1", "TabSheet3", "TabSheet2", "TabSheet6", "TabSheet5", "TabSheet4" };
        const QStringList titles = { "販売場・事業所情報", "クライアント証明書", "データベース設定",
            "データベース操作", "プリンタ", "このソフトウェアに関して" };
        // Checked before the loop, because a page too many would make at() read past the end of
        // the lists.
        QCOMPARE(pages->count(), names.size());
        for (int i = 0; i < pages->count(); ++i) {
            QCOMPARE(pages->widget(i)->objectName(), names.at(i));
            QCOMPARE(pages->tabText(i), titles.at(i));
        }
    }

    // The form looks up the action for these buttons by object name. RestoreButton is given none,
    // and clicking it must simply do nothing.
    void buttonsOfOtherPartsRunTheirAction()
    {
        QStringList ran;
        // Registered before the form is built, like the other hooks. The lambda keeps a pointer to
        // a string literal, which stays valid, and a reference to the local list, which cleanup()
        // releases by clearing the hooks.
        for (const char *name : { "BackUpButton", "Button8", "ClientCertLoadButton" })
            TkstlProForm::hooks().buttonActions[QString::fromLatin1(name)]
                = [&ran, name](TkstlProForm &) { ran << QString::fromLatin1(name); };
        TkstlProForm form(settings);
        for (const char *name : { "BackUpButton", "Button8", "ClientCertLoadButton", "RestoreButton" })
            child<QPushButton>(form, name)->click();
        QCOMPARE(ran, QStringList({ "BackUpButton", "Button8", "ClientCertLoadButton" }));
    }

    // A file that cannot be read as a printer setup is reported to the user. One with the right
    // heading but unusable values is passed over in silence, hence the false in the last two rows.
    void damagedPrinterFileIsIgnored_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("damaged"); // the user is told, naming the file
        QByteArray oldRecord(1564, '\0');
        const QByteArray name = QStringLiteral("OldPrinter").toUtf8();
        // Puts the name's bytes at even positions with zeros between them, as UTF-16 text looks in
        // little-endian order: "O" at 0, "l" at 2, "d" at 4.
        for (int i = 0; i < name.size(); ++i)
            oldRecord[2 * i] = name[i];
        QTest::newRow("empty") << QByteArray() << true;
        QTest::newRow("old binary record") << oldRecord << true;
        // The length is given because these are raw bytes and not text: four escaped bytes, a
        // space and the seven letters make 12.
        QTest::newRow("random bytes") << QByteArray("\x01\x02\xff\xfe garbage", 12) << true;
        // Starts as a real setup and breaks off after 40 bytes, like a file whose writing was
        // interrupted.
        QTest::newRow("cut short") << PrinterSetupToBytes(CurrentPrinter()).left(40) << true;
        QTest::newRow("wrong types") << QByteArray(
            "Kestrel printer setup 1\n{\"printer\": 5, \"pageWidthMm\": \"x\"}")
                                     << false;
        QTest::newRow("printer gone")
            << QByteArray("Kestrel printer setup 1\n{\"printer\": \"NoSuchPrinter\", \"pageWidthMm\": 210, "
                          "\"pageHeightMm\": 297,"
                          " \"orientation\": \"portrait\", \"marginsMm\": [10, 10, 10, 10], \"duplex\": 0}")
            << false;
    }
    void damagedPrinterFileIsIgnored()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(bool, damaged);
        // The current printer is shared by the whole program, so its layout and caption are noted
        // before the bad file exists and compared at the end.
        const QPageLayout before = CurrentPrinter().pageLayout();
        const QString before_name = CurrentPrinterCaption();
        // Serves to learn the path of the printer file. It also opens the databases, which is why
        // two connects are expected further down.
        TkstlProForm probe(settings);
        writeSettingsFile(probe.printerFilePath(), bytes);
        // Loading fails for the rows of both kinds; they differ in whether the user is told.
        QVERIFY(!LoadPrinterSetup(probe.printerFilePath()));

        TkstlProForm form(settings);
        QCOMPARE(connects.size(), 2); // both windows came up and opened the databases
        // The complete list is compared, so the message must have come exactly once, from the
        // second window, and the direct load above must not have added one.
        if (damaged)
            QCOMPARE(answers->texts(),
                QStringList {
                    DamagedFilesMessage({ QFileInfo(probe.printerFilePath()).absoluteFilePath() }) });
        else
            QVERIFY(answers->texts().isEmpty());
        form.show(); // the caption is the printer's as the window shows
        QCOMPARE(child<QLabel>(form, "PrinterNameLabel")->text(), before_name);
        form.hide();
        QVERIFY(CurrentPrinter().pageLayout().isEquivalentTo(before));
    }

    // The window is modal and can be closed, but neither minimised nor maximised.
    void onlyTitleAndCloseButtons()
    {
        TkstlProForm form(settings);
        const Qt::WindowFlags flags = form.windowFlags();
        QVERIFY(flags.testFlag(Qt::WindowTitleHint));
        QVERIFY(flags.testFlag(Qt::WindowCloseButtonHint));
        // A minimised modal window would leave the main window blocked with nothing on screen.
        QVERIFY(!flags.testFlag(Qt::WindowMinimizeButtonHint));
        QVERIFY(!flags.testFlag(Qt::WindowMaximizeButtonHint));
        QVERIFY(form.isModal());
        QVERIFY(!form.windowIcon().isNull());
    }

    // The last two rows change the theme while the field is marked, which catches text colours
    // chosen once for the old theme and then left.
    void markedIdReadsInBothThemes_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::addColumn<bool>("switchAfterMarking");
        QTest::newRow("light") << false << false;
        QTest::newRow("dark") << true << false;
        QTest::newRow("light, then dark while marked") << false << true;
        QTest::newRow("dark, then light while marked") << true << true;
    }
    void markedIdReadsInBothThemes()
    {
        QFETCH(bool, dark);
        QFETCH(bool, switchAfterMarking);
        // The theme belongs to the application and not to the form, so it is set before the form
        // is built and put back to light at the end for the tests that follow.
        ApplyThemeMode(dark, kDarkStyleWin11, kLightStyle);
        TkstlProForm form(settings);
        auto *edit = child<QLineEdit>(form, "senderIdLEdit");
        QTest::keyClicks(edit, QStringLiteral("12345"));
        if (switchAfterMarking) {
            dark = !dark;
            SwitchThemeWhileRunning(dark);
        }
        // Copied after the possible switch, so the contrast checks look at the colours of the
        // theme now in use.
        const QPalette marked = edit->palette();
        QCOMPARE(marked.color(QPalette::Base), kPink);
        // The background stays pink in both themes, so the text cannot simply keep the theme's
        // colour: light text from a dark theme would hardly be readable on it.
        QVERIFY2(ContrastRatio(marked.color(QPalette::Base), marked.color(QPalette::Text)) >= 4.5,
            qPrintable(marked.color(QPalette::Text).name()));
        QVERIFY(ContrastRatio(marked.color(QPalette::Base), marked.color(QPalette::PlaceholderText)) >= 4.5);
        // Back to 21 digits: the theme's own colours again.
        QTest::keyClicks(edit, QStringLiteral("1234567890123456"));
        QCOMPARE(edit->palette().color(QPalette::Base), QApplication::palette().color(QPalette::Base));
        QCOMPARE(edit->palette().color(QPalette::Text), QApplication::palette().color(QPalette::Text));
        ApplyThemeMode(false, kDarkStyleWin11, kLightStyle);
    }

    // Looks for controls that keep a colour of the old theme after a switch at run time, by
    // comparing them with the application's palette.
    void themeSwitchReachesEveryControl()
    {
        ApplyThemeMode(false, kDarkStyleWin11, kLightStyle);
        TkstlProForm form(settings);
        form.show();
        SwitchThemeWhileRunning(true);
        const QPalette app = QApplication::palette();
        int checked = 0;
        for (QWidget *widget : form.findChildren<QWidget *>()) {
            if (widget->objectName() == QLatin1String("senderIdLEdit")
                || widget->objectName() == QLatin1String("shopIdLEdit") || !widget->styleSheet().isEmpty())
                continue; // marked (tested above) or coloured on purpose (the red pause note)
            // The application's colour is asked for in the widget's own colour group, since a
            // disabled control rightly differs from an active one.
            for (QPalette::ColorRole role : { QPalette::Base, QPalette::Text, QPalette::Button }) {
                QVERIFY2(
                    widget->palette().color(role) == app.color(widget->palette().currentColorGroup(), role),
                    qPrintable(widget->objectName() + QLatin1Char(' ')
                        + QString::fromLatin1(widget->metaObject()->className()) + QLatin1Char(' ')
                        + QString::number(int(role)) + QLatin1Char(' ') + widget->palette().color(role).name()
                        + QLatin1Char('/') + app.color(role).name()));
            }
            ++checked;
        }
        // Makes sure the loop really compared a good number of controls and did not skip nearly
        // everything.
        QVERIFY(checked > 50);
        // The password fields keep their "*" without a style sheet of their own.
        auto *password = child<QLineEdit>(form, "ParentDB_Pass_LEdit");
        QVERIFY(password->styleSheet().isEmpty());
        // Asks the field's own style and passes the field along, so the answer is the one used
        // when this field is drawn.
        QCOMPARE(
            password->style()->styleHint(QStyle::SH_LineEdit_PasswordCharacter, nullptr, password), int('*'));
        form.hide();
        ApplyThemeMode(false, kDarkStyleWin11, kLightStyle);
    }

    void fitsSmallScreens_data()
    {
        QTest::addColumn<QSize>("screen");
        // Takes 40 pixels off the height for the taskbar, which leaves 1366 by 728.
        QTest::newRow("1366x768 with a taskbar") << QSize(1366, 768 - 40);
        QTest::newRow("1024x600") << QSize(1024, 600);
    }
    void fitsSmallScreens()
    {
        QFETCH(QSize, screen);
        TkstlProForm form(settings);
        // Room for the window manager's title bar and border.
        const QSize usable = screen - QSize(12, 42);
        // A window cannot be made smaller than either its layout's minimum or a minimum set on it,
        // so the larger of the two is taken for width and height separately.
        const QSize least = form.minimumSizeHint().expandedTo(form.minimumSize());
        QVERIFY2(least.width() <= usable.width() && least.height() <= usable.height(),
            qPrintable(QStringLiteral("%1x%2").arg(least.width()).arg(least.height())));
        // Shrunk to the screen, "閉じる" and "ヘルプ" are still inside the window.
        form.resize(usable);
        form.show();
        for (const char *name : { "Button3", "Button1" }) {
            auto *button = child<QPushButton>(form, name);
            QVERIFY(button->isVisible());
            // The button may sit inside other containers, so its corner is converted to the form's
            // coordinates before the comparison.
            QVERIFY(form.rect().contains(QRect(button->mapTo(&form, QPoint(0, 0)), button->size())));
        }
        form.hide();
    }

    // The hook stands in for the desktop's way of opening a folder. When it reports failure, the
    // form has to name the folder in a message so that the user can go there without it.
    void dataFolderThatCannotBeOpenedIsShown()
    {
        QList<QUrl> opened;
        TkstlProForm::hooks().openUrl = [&opened](const QUrl &url) {
            opened << url;
            return false; // no file manager on this desktop
        };
        TkstlProForm form(settings);
        // Counts from here, so messages shown while the window was built do not matter.
        const int before = answers->texts().size();
        child<QPushButton>(form, "Button4")->click();
        QCOMPARE(opened.size(), 1);
        const QString folder = opened.at(0).toLocalFile();
        QVERIFY(folder.endsWith(QStringLiteral("/deVudu")));
        const QStringList texts = answers->texts().mid(before);
        QCOMPARE(texts.size(), 1);
        QVERIFY2(texts.at(0).contains(folder), qPrintable(texts.at(0)));

        // Opened: nothing to say.
        TkstlProForm::hooks().openUrl = [](const QUrl &) { return true; };
        child<QPushButton>(form, "Button4")->click();
        // The total is still one more than at the start, so the successful second click added no
        // message.
        QCOMPARE(answers->texts().size(), before + 1);
    }

    void printerSetUpDoesNotReadAsPrinting()
    {
        TkstlProForm form(settings);
        QString okText;
        // The print dialog is modal, and click() does not return until it closes. The timer has to
        // be set beforehand; it fires inside the dialog's own event loop, where this code can
        // reach the dialog.
        QTimer::singleShot(0, &form, [&okText] {
            for (QWidget *window : QApplication::topLevelWidgets()) {
                if (auto *dialog = qobject_cast<QPrintDialog *>(window); dialog && dialog->isVisible()) {
                    auto *buttons = dialog->findChild<QDialogButtonBox *>();
                    // The text is copied out because the dialog may be gone once click() returns.
                    // If no dialog is found, the text stays empty and the comparison fails.
                    okText = buttons ? buttons->button(QDialogButtonBox::Ok)->text() : QString();
                    // Closes the dialog without accepting; otherwise the click would wait for a
                    // user.
                    dialog->reject();
                }
            }
        });
        child<QPushButton>(form, "Button2")->click();
        QCOMPARE(okText, QStringLiteral("OK"));
    }

    // A PC without any printer: the print dialog's choice "PDF ファイルに出力" is kept in
    // "Kestrel.prn" and shown as the printer.
    void pdfChoiceIsKept()
    {
        TkstlProForm form(settings);
        bool accepted = false;
        QTimer::singleShot(0, &form, [&accepted] {
            for (QWidget *window : QApplication::topLevelWidgets()) {
                if (auto *dialog = qobject_cast<QPrintDialog *>(window); dialog && dialog->isVisible()) {
                    // The printer list is not known by name, so each combo box in the dialog is
                    // searched. findText gives -1 where there is no entry containing "PDF", and
                    // that box is left alone.
                    for (auto *list : dialog->findChildren<QComboBox *>()) {
                        const int pdf = list->findText(QStringLiteral("PDF"), Qt::MatchContains);
                        if (pdf >= 0)
                            list->setCurrentIndex(pdf);
                    }
                    dialog->accept();
                    accepted = true;
                }
            }
        });
        child<QPushButton>(form, "Button2")->click();
        // Shows that the dialog really appeared and was accepted, so the checks below follow from
        // the choice made in it.
        QVERIFY(accepted);
        QVERIFY(CurrentPrinterIsPdf());
        QCOMPARE(child<QLabel>(form, "PrinterNameLabel")->text(), QStringLiteral("PDF ファイルに出力"));
        QFile file(form.printerFilePath());
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();
        // Looks at the stored text itself, so a change of the key, the value or the spacing in the
        // file shows up here.
        QVERIFY2(bytes.contains("\"output\": \"pdf\""), bytes.constData());
        QVERIFY(LoadPrinterSetup(form.printerFilePath()));
        QVERIFY(CurrentPrinterIsPdf());

        // The lists' PDF folder and the preview are settings of the printer page.
        auto *folder = child<QLineEdit>(form, "PdfFolderLEdit");
        QVERIFY(!folder->placeholderText().isEmpty()); // the documents folder when left empty
        QTest::keyClicks(folder, QStringLiteral("/srv/lists"));
        QCOMPARE(settings->text(SettingKey::PdfFolder), QStringLiteral("/srv/lists"));
        child<QCheckBox>(form, "PrintPreviewCheckBox")->click();
        QVERIFY(settings->flag(SettingKey::PrintPreview));
        // Runs just when the environment variable names a folder: the printer page is then shown
        // and a screenshot saved there. An ordinary test run skips it.
        if (!qEnvironmentVariableIsEmpty("KESTREL_SHOT_DIR")) {
            form.findChild<QTabWidget *>()->setCurrentWidget(
                form.findChild<QWidget *>(QStringLiteral("TabSheet5")));
            form.show();
            // Lets the event loop run for a moment so that the window is painted before the
            // picture is taken.
            QTest::qWait(300);
            QProcess::execute(QStringLiteral("import"),
                { QStringLiteral("-window"), QStringLiteral("root"),
                    qEnvironmentVariable("KESTREL_SHOT_DIR") + QStringLiteral("/printer-page.png") });
            form.hide();
        }
    }
};

// The class has Q_OBJECT but is defined in a .cpp file, so the output of moc has to be included
// here, after the complete class.
KESTREL_TEST(TestTkstlProForm)
#include "TestTkstlProForm.moc"
