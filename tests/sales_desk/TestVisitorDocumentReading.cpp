/*
 * Checks how a passport's machine-readable zone or a signed Visit Japan Web code turns into the
 * visitor fields of the main window. Input enters either by a direct call to ReadPassportMRZ or
 * ReadVisitJapanQR, or as keystrokes in the scanner field, where a leading "P" selects the zone
 * reader and other text goes to the code reader. init replaces the form's clock, workers and
 * code-reading hook, so the results do not depend on today's date or a download. Dialogs, warning
 * sounds and code reads are recorded, and the tests compare them with what was left in the fields.
 */
#include "testsupport/CodeTableSamples.h"
#include "testsupport/JoseFixture.h"
#include "testsupport/PassportZoneSamples.h"
#include "testsupport/TestRegistry.h"

#include "FakeWorker.h"
#include "capture/PassportZone.h"
#include "capture/VisitJapanKeySet.h"
#include "capture/VisitJapanQR.h"
#include "core/KestrelSettings.h"
#include "sales_desk/TkstlMainForm.h"
#include "sales_desk/VisitorPages.h"
#include "shared/FirebirdEnv.h"
#include "shared/ScriptedMessageAnswers.h"
#include "shared/WarningSound.h"

#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>

namespace {

using namespace PassportZoneSamples;

// The demonstration zone with its composite digit changed from 4 to 5.
QString wrongDigit()
{
    return VisitorPages::kDemoZone.left(87) + QLatin1Char('5');
}

// The code reader's own clock (token expiry and the permitted stay).
const QDateTime kCodeNow(QDate(2030, 6, 15), QTime(12, 0));

// Builds a code's content that is valid at kCodeNow: it expires an hour later and the stay runs to
// 13 September 2030. Passing a member replaces that one value, so each bad token differs from the
// good one in a single point.
QJsonObject payload(const QString &member = QString(), const QJsonValue &value = QJsonValue())
{
    QJsonObject p { { QStringLiteral("exp"), kCodeNow.toSecsSinceEpoch() + 3600 },
        { QStringLiteral("name"), QStringLiteral("YAMADA TARO") },
        { QStringLiteral("nation"), QStringLiteral("JP") },
        { QStringLiteral("birth"), QStringLiteral("19850712") },
        { QStringLiteral("docType"), QStringLiteral("7") },
        { QStringLiteral("passportNo"), QStringLiteral("TK1234567") },
        { QStringLiteral("status"), QStringLiteral("11") },
        { QStringLiteral("landDate"), QStringLiteral("20300610") },
        { QStringLiteral("expirationDate"), QStringLiteral("20300913") } };
    if (!member.isEmpty())
        p.insert(member, value);
    return p;
}

// Describes one signed token for JoseFixture, which later hands it out under the given name. The
// kid in the header has to match a key in the key set, here "ec-256", or the reader could not find
// the key to check the signature with.
QJsonObject token(const QString &name, const QJsonObject &body)
{
    return { { QStringLiteral("name"), name }, { QStringLiteral("key"), QStringLiteral("ec-256") },
        { QStringLiteral("alg"), QStringLiteral("ES256") },
        { QStringLiteral("header"), QJsonObject { { QStringLiteral("kid"), QStringLiteral("ec-256") } } },
        { QStringLiteral("payload"), body }, { QStringLiteral("mode"), QStringLiteral("jwt") } };
}

} // namespace

// The database and the keys are made once for the class; the form, settings, scripted answers and
// counters are new for every test. Tests may therefore take empty fields and zero sounds as their
// starting point.
class TestVisitorDocumentReading : public QObject {
    Q_OBJECT

    std::unique_ptr<LocalSampleDatabase> m_db;
    KestrelSettings *m_settings = nullptr;
    std::unique_ptr<TkstlMainForm> m_form;
    std::unique_ptr<ScriptedMessageAnswers> m_answers;
    // The form's clock, separate from kCodeNow. It settles the century of two-digit birth years:
    // 74 gives 1974, since 2074 would lie after 2024.
    const QDateTime m_now { QDate(2024, 5, 10), QTime(15, 0) };
    JoseFixture m_keys;
    // Key file text made from the fixture's key set; the code reader gets it in place of a
    // downloaded file.
    QString m_secret;
    // Counts the reader's requests for a new key set. Nothing is fetched, so m_secret stays the
    // same.
    int m_downloads = 0;
    QStringList m_codesRead;
    // The keyEnabled values reported for the scanner field alone, in the order they came.
    QList<bool> m_keyEnabled;

    // Looks a control up by object name and type. A wrong name or type gives null, and the warning
    // puts the name into the test log.
    template <class T = QLineEdit> T *field(const char *name) const
    {
        T *found = m_form->findChild<T *>(QString::fromLatin1(name));
        if (!found)
            qWarning("no control %s", name);
        return found;
    }
    VisitorPages &pages() const { return m_form->visitorPages(); }
    QLineEdit *scanner() const { return field("MRZInputEdit"); }
    static QColor base(const QWidget *control) { return control->palette().color(QPalette::Base); }

    // The fields a read may change, as one text for a table's comparison.
    QString fields() const
    {
        return QStringList { QString::number(field<QComboBox>("docTypeComboBox")->currentIndex()),
            field("nameLEdit")->text(), field("nationLEdit")->text(), field("nationNameEdit")->text(),
            field<QDateEdit>("birthDTP")->date().toString(Qt::ISODate),
            field<QLabel>("birthDTPRPanel")->text(), field("passportNoLEdit")->text() }
            .join(QLatin1Char('|'));
    }

private slots:
    void initTestCase()
    {
        PrepareEmbeddedFirebirdEnv();
        m_db = std::make_unique<LocalSampleDatabase>();
        QVERIFY2(m_db->isOpen(), qPrintable(m_db->error()));
        const QJsonArray keys { QJsonObject { { QStringLiteral("kid"), QStringLiteral("ec-256") },
            { QStringLiteral("type"), QStringLiteral("EC") },
            { QStringLiteral("curve"), QStringLiteral("P-256") } } };
        // Measured against kCodeNow, 15 June 2030: "stay ended" ran out the day before, "expired"
        // one second before, "bad landDate" has seven digits instead of eight, and "day unknown"
        // has 00 for the day.
        const QJsonArray tokens { token(QStringLiteral("good"), payload()),
            token(
                QStringLiteral("day unknown"), payload(QStringLiteral("birth"), QStringLiteral("19850700"))),
            token(QStringLiteral("stay ended"),
                payload(QStringLiteral("expirationDate"), QStringLiteral("20300614"))),
            token(QStringLiteral("bad landDate"),
                payload(QStringLiteral("landDate"), QStringLiteral("2030061"))),
            token(
                QStringLiteral("expired"), payload(QStringLiteral("exp"), kCodeNow.toSecsSinceEpoch() - 1)) };
        QVERIFY2(m_keys.make({ { QStringLiteral("keys"), keys }, { QStringLiteral("tokens"), tokens } }),
            qPrintable(m_keys.error()));
        // Runs the fixture's JWKS through the program's own conversion. A failed conversion leaves
        // an empty text, which the check below catches.
        m_secret = QString::fromLatin1(VisitJapanKeySet::keyFileText(m_keys.jwks()).value_or(QByteArray()));
        QVERIFY(m_secret.contains(QStringLiteral("ec-256")));
    }
    void cleanupTestCase() { m_db.reset(); }

    void init()
    {
        m_settings = KestrelSettings::createTempInstance();
        m_settings->setDbMode(DbMode::MainPc);
        m_form = std::make_unique<TkstlMainForm>(m_settings);
        m_form->setClock([this] { return m_now; });
        // Fake workers take the place of the sender and copy threads, so these tests start
        // neither.
        m_form->workerThreads().setSenderFactory([] { return FakeWorker::started(); });
        m_form->workerThreads().setCopyFactory([] { return FakeWorker::started(); });
        m_answers = std::make_unique<ScriptedMessageAnswers>();
        m_downloads = 0;
        m_codesRead.clear();
        m_keyEnabled.clear();
        // Other controls report through the same hook, hence the test of the sender.
        pages().hooks().keyEnabled = [this](QObject *sender, bool enabled) {
            if (sender == scanner())
                m_keyEnabled.append(enabled);
        };
        // Uses the real reader but supplies its three surroundings: the key text, the download
        // request and the clock. Recording the code first means that failed reads are counted too.
        pages().hooks().readVisitJapanCode = [this](const QString &code) {
            m_codesRead.append(code);
            return VisitJapanQRReader(
                [this] { return m_secret; }, [this] { ++m_downloads; }, [] { return kCodeNow; })
                .read(code);
        };
        // Done after the form is built, so that sounds from its creation do not count towards a
        // test.
        ResetWarningBeepCount();
        m_form->show();
        m_form->activateWindow();
        // The focus checks need a window that is really on the screen and active.
        QVERIFY(QTest::qWaitForWindowExposed(m_form.get()));
    }
    void cleanup()
    {
        // The form goes before the scripted answers, so a message raised while it closes would
        // still meet them.
        m_form.reset();
        m_answers.reset();
        m_settings = nullptr;
    }

    void scannerFieldStartState()
    {
        QLineEdit *edit = scanner();
        QVERIFY(edit);
        QVERIFY(
            edit->placeholderText().startsWith(QStringLiteral("パスポートスキャナや2次元コードリーダー")));
        QCOMPARE(edit->toolTip(), edit->placeholderText());
        // With the input method off, a scanner's keystrokes arrive as plain characters and are not
        // caught up in Japanese conversion.
        QVERIFY(!edit->testAttribute(Qt::WA_InputMethodEnabled));
        auto *button4 = field<QPushButton>("Button4");
        QCOMPARE(button4->text(), QStringLiteral("デモ用パスポートスキャン"));
        QVERIFY(button4->isHidden());
        // The page opens on the scanner field.
        m_form->findChild<QTabWidget *>(QStringLiteral("PageControl1"))->setCurrentIndex(1);
        m_form->findChild<QTabWidget *>(QStringLiteral("PageControl1"))->setCurrentIndex(0);
        QCOMPARE(QApplication::focusWidget(), edit);
        QCOMPARE(base(edit), VisitorPages::kLightBlue);
        // The default of true makes an empty list fail too: the first report has to be there and
        // has to be false.
        QCOMPARE(m_keyEnabled.value(0, true), false);
        field("nameLEdit")->setFocus();
        QCOMPARE(base(edit), VisitorPages::kMoneyGreen);
    }

    // The reader writes fields as it goes, so a failure leaves behind what came before the failing
    // step. The rows show the order: document type, check digits, name, nationality, birth date
    // and passport number.
    void passportZones_data()
    {
        QTest::addColumn<QString>("zone");
        QTest::addColumn<QString>("error"); // empty: the read succeeds
        QTest::addColumn<QString>("after"); // docType|name|nation|nation name|birth|marker|passport no.

        // Before each read the form holds an earlier visitor's name, nation, birth date and number.
        const QString none;
        QTest::newRow("demonstration zone")
            << VisitorPages::kDemoZone << none
            << "0|MUSTERMANN ERIKA|DEU|ドイツ[DEU]|1964-08-12|選択済|C01X00T47";
        // A nation code without a known name still reads; the nation name becomes empty and the
        // earlier "old" does not stay.
        QTest::newRow("Utopia stays UTO, 74 is 1974")
            << kUtopia << none << "0|ERIKSSON ANNA MARIA|UTO||1974-08-12|選択済|L898902C3";
        // The expected number has seven characters: two zeros stand in front of AB123.
        QTest::newRow("five-character number")
            << kShortNumber << none << "0|YAMADA TARO|JPN|日本[JPN]|1990-05-15|選択済|00AB123";
        // Only the first letter differs from the good zone. It is refused before the document type
        // is set, so the index stays at -1.
        QTest::newRow("visa: nothing set")
            << QStringLiteral("V") + kUtopia.mid(1) << PassportZoneReader::kNotPassport
            << "-1|OLD NAME|USA|old|2000-01-01|未選択|OLD1234";
        QTest::newRow("wrong digit: only the document type")
            << wrongDigit() << PassportZoneReader::kCheckDigit
            << "0|OLD NAME|USA|old|2000-01-01|未選択|OLD1234";
        QTest::newRow("nationality: the name stays")
            << kIrl << PassportZoneReader::kNationality << "0|SMITH JOHN|USA|old|2000-01-01|未選択|OLD1234";
        // This zone gets furthest of the failing ones: the nation is already Japan, but the
        // earlier date, marker and passport number remain.
        QTest::newRow("31 February: name and nation stay")
            << kFeb31 << PassportZoneReader::kBirthDate
            << "0|YAMADA TARO|JPN|日本[JPN]|2000-01-01|未選択|OLD1234";
    }
    void passportZones()
    {
        QFETCH(QString, zone);
        QFETCH(QString, error);
        QFETCH(QString, after);
        field<QComboBox>("docTypeComboBox")->setCurrentIndex(-1); // the reset may have chosen one
        field("nameLEdit")->setText(QStringLiteral("OLD NAME"));
        field("nationLEdit")->setText(QStringLiteral("USA"));
        field("nationNameEdit")->setText(QStringLiteral("old"));
        field<QDateEdit>("birthDTP")->setDate(QDate(2000, 1, 1));
        // The marker and the flag are put back after setDate, so that whatever the date change did
        // to them is undone.
        VisitorPages::SetSelectMark(false, field<QLabel>("birthDTPRPanel"));
        pages().BirthChangeCheck = false;
        field("passportNoLEdit")->setText(QStringLiteral("OLD1234"));

        QCOMPARE(m_form->ReadPassportMRZ(zone, true), error.isEmpty());
        QCOMPARE(fields(), after);
        // The flag follows the marker: both say "selected" only after a complete read.
        QCOMPARE(pages().BirthChangeCheck, error.isEmpty());
        QCOMPARE(m_answers->texts(), error.isEmpty() ? QStringList() : QStringList { error });
        if (!error.isEmpty())
            QCOMPARE(m_answers->shown().value(0).kind, MsgKind::Warning);
        QCOMPARE(WarningBeepCount(SoundKind::Exclamation), error.isEmpty() ? 0 : 1);
        // The success sound belongs to the scanner field and the demonstration button; a direct
        // call does not play it.
        QCOMPARE(WarningBeepCount(SoundKind::Asterisk), 0);
        // A good read leaves the whole zone selected in the scanner field.
        QCOMPARE(scanner()->selectedText(), error.isEmpty() ? zone : QString());
    }

    // Err_Output false silences the dialog and the sound only; the document type is still written
    // before the check digit fails.
    void withoutErrOutputAFailureIsSilent()
    {
        QVERIFY(!m_form->ReadPassportMRZ(wrongDigit(), false));
        QVERIFY(m_answers->shown().isEmpty());
        QCOMPARE(WarningBeepCount(SoundKind::Exclamation), 0);
        QCOMPARE(field<QComboBox>("docTypeComboBox")->currentIndex(), 0);
    }

    void scannedZoneAndEnter()
    {
        scanner()->setFocus();
        // A scanner acts as a keyboard, so the zone is typed key by key and ended with Enter.
        QTest::keyClicks(scanner(), kShortNumber);
        QTest::keyClick(scanner(), Qt::Key_Return);
        QCOMPARE(field("nameLEdit")->text(), QStringLiteral("YAMADA TARO"));
        QCOMPARE(field("passportNoLEdit")->text(), QStringLiteral("00AB123"));
        QCOMPARE(WarningBeepCount(SoundKind::Asterisk), 1);
        QCOMPARE(WarningBeepCount(SoundKind::Exclamation), 0);
        QVERIFY(m_answers->shown().isEmpty());
        // The leading "P" kept the text away from the code reader.
        QVERIFY(m_codesRead.isEmpty());
    }

    void scannedZoneWithAWrongDigit()
    {
        scanner()->setFocus();
        QTest::keyClicks(scanner(), wrongDigit());
        QTest::keyClick(scanner(), Qt::Key_Return);
        QCOMPARE(m_answers->texts(), QStringList { PassportZoneReader::kCheckDigit });
        // The focus stays and the text is selected, so the next scan overwrites the bad one
        // without any clearing by hand.
        QCOMPARE(QApplication::focusWidget(), scanner());
        QCOMPARE(scanner()->selectedText(), wrongDigit());
        // The reader's warning, then the scanner field's own.
        QCOMPARE(WarningBeepCount(SoundKind::Exclamation), 2);
        QCOMPARE(WarningBeepCount(SoundKind::Asterisk), 0);
    }

    void scannedCodeGoesToTheCodeReader()
    {
        const QString code = m_keys.token(QStringLiteral("good"));
        scanner()->setFocus();
        QTest::keyClicks(scanner(), code);
        // The keypad's Enter has a key code of its own and has to end a scan just as Return does.
        QTest::keyClick(scanner(), Qt::Key_Enter, Qt::KeypadModifier);
        QCOMPARE(m_codesRead, QStringList { code });
        QCOMPARE(field("nameLEdit")->text(), QStringLiteral("YAMADA TARO"));
        QCOMPARE(WarningBeepCount(SoundKind::Asterisk), 1);

        // Any text not beginning with "P" is a code: this one fails there.
        scanner()->clear();
        // The test for "P" is case-sensitive, so this text goes to the code reader although a zone
        // might look much like it.
        QTest::keyClicks(scanner(), QStringLiteral("p<lower case"));
        QTest::keyClick(scanner(), Qt::Key_Return);
        QCOMPARE(m_codesRead.size(), 2);
        QCOMPARE(m_answers->texts(),
            QStringList {
                VisitJapanQRReader::kErrorTitle + QStringLiteral("\r\n") + VisitJapanQRReader::kNoKey });
        QCOMPARE(scanner()->selectedText(), QStringLiteral("p<lower case"));
        QCOMPARE(WarningBeepCount(SoundKind::Exclamation), 2);
    }

    // The Enter that ends a scan is swallowed only when the read fails, so the next scan replaces the
    // text; after a good read it goes on to the field as any Enter does.
    void enterSwallowedOnlyOnFailure_data()
    {
        QTest::addColumn<QString>("scanned"); // "good code": the signed code of the fixture
        QTest::addColumn<bool>("read");
        QTest::newRow("zone") << QString(kShortNumber) << true;
        QTest::newRow("zone with a wrong digit") << wrongDigit() << false;
        QTest::newRow("code") << "good code" << true;
        QTest::newRow("code that fails") << "p<lower case" << false;
    }
    void enterSwallowedOnlyOnFailure()
    {
        QFETCH(QString, scanned);
        QFETCH(bool, read);
        if (scanned == QLatin1String("good code"))
            scanned = m_keys.token(QStringLiteral("good"));
        // returnPressed is sent only if the key reaches the line edit itself, so its count tells
        // whether the form swallowed the Enter.
        QSignalSpy entered(scanner(), &QLineEdit::returnPressed);
        scanner()->setFocus();
        QTest::keyClicks(scanner(), scanned);
        QTest::keyClick(scanner(), Qt::Key_Return);
        QCOMPARE(entered.count(), read ? 1 : 0);
        QCOMPARE(WarningBeepCount(SoundKind::Asterisk), read ? 1 : 0);
        QCOMPARE(QApplication::focusWidget(), scanner());
        QCOMPARE(scanner()->text(), scanned);
        if (!read)
            QCOMPARE(scanner()->selectedText(), scanned);
        QCOMPARE(m_answers->shown().isEmpty(), read);
    }

    void demonstrationButton()
    {
        QCOMPARE(VisitorPages::kDemoZone, kDemo);
        // click() works on a hidden button, and this one is hidden by default. It fills the
        // scanner field and then plays the success sound as a scan does.
        field<QPushButton>("Button4")->click();
        QCOMPARE(scanner()->text(), VisitorPages::kDemoZone);
        QCOMPARE(field("nameLEdit")->text(), QStringLiteral("MUSTERMANN ERIKA"));
        QCOMPARE(field("nationLEdit")->text(), QStringLiteral("DEU"));
        QCOMPARE(field<QDateEdit>("birthDTP")->date(), QDate(1964, 8, 12));
        QCOMPARE(field("passportNoLEdit")->text(), QStringLiteral("C01X00T47"));
        QCOMPARE(WarningBeepCount(SoundKind::Asterisk), 1);
        QVERIFY(m_answers->shown().isEmpty());
    }

    // Follows each payload member to its control: "JP" becomes JPN with its Japanese name, and
    // docType "7" becomes index 6, one less because the list counts from 0.
    void goodCodeFillsTheFields()
    {
        QVERIFY(m_form->ReadVisitJapanQR(m_keys.token(QStringLiteral("good")), true));
        QCOMPARE(field("nameLEdit")->text(), QStringLiteral("YAMADA TARO"));
        QCOMPARE(field("nationLEdit")->text(), QStringLiteral("JPN"));
        QCOMPARE(field("nationNameEdit")->text(), QStringLiteral("日本[JPN]"));
        QCOMPARE(field<QDateEdit>("birthDTP")->date(), QDate(1985, 7, 12));
        QCOMPARE(field<QLabel>("birthDTPRPanel")->text(), QStringLiteral("選択済"));
        QVERIFY(pages().BirthChangeCheck);
        QCOMPARE(field<QComboBox>("docTypeComboBox")->currentIndex(), 6);
        QVERIFY(field<QLabel>("docTypeCautionLabel")->isVisibleTo(m_form.get()));
        QCOMPARE(field("passportNoLEdit")->text(), QStringLiteral("TK1234567"));
        QCOMPARE(field("statusLEdit")->text(), QStringLiteral("11"));
        // Checked by itself because the next comparison would also hold if the lookup and the
        // field were both empty.
        QVERIFY(!field("StatusNameEdit")->text().isEmpty());
        QCOMPARE(field("StatusNameEdit")->text(), pages().hooks().statusNameLookup(QStringLiteral("11")));
        QCOMPARE(field<QDateEdit>("landDateDTP")->date(), QDate(2030, 6, 10));
        QCOMPARE(field<QLabel>("landDateDTPRPanel")->text(), QStringLiteral("選択済"));
        QVERIFY(pages().landDateChangeCheck);
        QVERIFY(m_answers->shown().isEmpty());
        // The token's key id is in m_secret, so the reader had no need to ask for a newer key set.
        QCOMPARE(m_downloads, 0);
    }

    void partlyKnownBirthDateCautions()
    {
        // Set to "selected" beforehand so that the read has to take it back: 19850700 gives 1 July
        // 1985 as a mere proposal, which the user must confirm.
        VisitorPages::SetSelectMark(true, field<QLabel>("birthDTPRPanel"));
        QVERIFY(m_form->ReadVisitJapanQR(m_keys.token(QStringLiteral("day unknown")), true));
        QCOMPARE(field<QDateEdit>("birthDTP")->date(), QDate(1985, 7, 1));
        QCOMPARE(field<QLabel>("birthDTPCautionLabel")->text(), VisitJapanQRReader::kBirthDayUnknown);
        QCOMPARE(field<QLabel>("birthDTPRPanel")->text(), QStringLiteral("未選択"));
        QVERIFY(!pages().BirthChangeCheck);
        QCOMPARE(m_answers->texts(), QStringList { VisitJapanQRReader::kBirthDayUnknown });
    }

    // A stay that has ended is a notice and not a failure: the read returns true and the
    // exclamation sound is not played.
    void endedStayWarnsAndReads()
    {
        QVERIFY(m_form->ReadVisitJapanQR(m_keys.token(QStringLiteral("stay ended")), true));
        QCOMPARE(m_answers->texts(), QStringList { VisitJapanQRReader::kStayExpired });
        QCOMPARE(WarningBeepCount(SoundKind::Exclamation), 0);
    }

    void failedCodes_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("error");
        QTest::addColumn<bool>("fieldsSet"); // the name and status before the failing step stay
        QTest::newRow("expired") << "expired" << VisitJapanQRReader::kExpired << false;
        QTest::newRow("landDate unreadable") << "bad landDate" << VisitJapanQRReader::kLandDate << true;
    }
    // An expired token is refused before a field is touched, while a bad landDate is met only
    // after the name and status are written. The landing date and its flag must stay unchanged in
    // both rows.
    void failedCodes()
    {
        QFETCH(QString, name);
        QFETCH(QString, error);
        QFETCH(bool, fieldsSet);
        const QDate landDate = field<QDateEdit>("landDateDTP")->date();
        QVERIFY(!m_form->ReadVisitJapanQR(m_keys.token(name), true));
        QCOMPARE(m_answers->texts(),
            QStringList { VisitJapanQRReader::kErrorTitle + QStringLiteral("\r\n") + error });
        // One sound, not two as after a scan, because the scanner field adds its own only when
        // Enter ends a scan.
        QCOMPARE(WarningBeepCount(SoundKind::Exclamation), 1);
        QCOMPARE(field("nameLEdit")->text().isEmpty(), !fieldsSet);
        QCOMPARE(field("statusLEdit")->text().isEmpty(), !fieldsSet);
        QCOMPARE(field<QDateEdit>("landDateDTP")->date(), landDate);
        QVERIFY(!pages().landDateChangeCheck);

        // Without Err_Output: no sound, no message.
        m_answers->clear();
        QVERIFY(!m_form->ReadVisitJapanQR(m_keys.token(name), false));
        QVERIFY(m_answers->shown().isEmpty());
        // Still the 1 from the first read, as the counter is not reset between the two.
        QCOMPARE(WarningBeepCount(SoundKind::Exclamation), 1);
    }

    // Pictures of the three pages at the screen's size, before and after a read (a display is needed:
    // KESTREL_SHOT_DIR names the folder).
    void pagesOnTheScreen()
    {
        const QString folder = qEnvironmentVariable("KESTREL_SHOT_DIR");
        if (folder.isEmpty())
            QSKIP("KESTREL_SHOT_DIR is not set");
        m_form->showMaximized();
        auto *pageControl = m_form->findChild<QTabWidget *>(QStringLiteral("PageControl1"));
        const auto shoot = [&](const QString &name) {
            // The wait lets the page finish painting before the picture is taken.
            QTest::qWait(300);
            QScreen *screen = m_form->screen();
            // Window 0 is the whole screen, so the calendar popup and the balloon, which are
            // windows of their own, are in the picture too.
            screen->grabWindow(0).save(folder + QLatin1Char('/') + name + QStringLiteral(".png"));
        };
        pageControl->setCurrentIndex(0);
        shoot(QStringLiteral("passport"));
        auto *birth = field<QDateEdit>("birthDTP");
        // Eight pixels from the right edge lies on the drop-down arrow, which opens the calendar;
        // a click further left would only place the cursor.
        QTest::mouseClick(birth, Qt::LeftButton, {}, QPoint(birth->width() - 8, birth->height() / 2));
        shoot(QStringLiteral("birth-calendar"));
        // An open popup takes the mouse input, so the next click would only close it and not reach
        // the button.
        if (QWidget *popup = QApplication::activePopupWidget())
            popup->close();
        QTest::qWait(300);
        QTest::mouseClick(field<QToolButton>("QSpeedButton1"), Qt::LeftButton);
        shoot(QStringLiteral("balloon"));
        field<QPushButton>("Button4")->click();
        shoot(QStringLiteral("passport-read"));
        QVERIFY(m_form->ReadVisitJapanQR(m_keys.token(QStringLiteral("day unknown")), true));
        shoot(QStringLiteral("passport-code"));
        pageControl->setCurrentIndex(1);
        shoot(QStringLiteral("visa"));
        pageControl->setCurrentIndex(4);
        shoot(QStringLiteral("sale"));
    }

    void noSecondCodeReadWhileOneWaits()
    {
        // The hook stands for a read that waits for the key set's download, meanwhile a second
        // code arrives (the camera, a repeated scan).
        bool inner = true;
        // A copy taken before the replacement; looking the hook up inside the lambda would make it
        // call itself.
        auto reader = pages().hooks().readVisitJapanCode;
        pages().hooks().readVisitJapanCode = [&](const QString &code) {
            // This second read has to be turned away before it reaches the hook, or the two would
            // call each other without end. It returns false without a message and its code is not
            // recorded.
            inner = m_form->ReadVisitJapanQR(code, true);
            return reader(code);
        };
        QVERIFY(m_form->ReadVisitJapanQR(m_keys.token(QStringLiteral("good")), true));
        QVERIFY(!inner);
        QCOMPARE(m_codesRead.size(), 1);
        QVERIFY(m_answers->shown().isEmpty());
        // Afterwards a code reads again.
        pages().hooks().readVisitJapanCode = reader;
        QVERIFY(m_form->ReadVisitJapanQR(m_keys.token(QStringLiteral("good")), true));
    }

    // Passports of Germany carry the single letter D, which is turned into the three-letter DEU. A
    // code without a conversion comes back unchanged, its lower case included.
    void convertNationCode()
    {
        QCOMPARE(TkstlMainForm::ConvertNationCode(QStringLiteral("D")), QStringLiteral("DEU"));
        QCOMPARE(TkstlMainForm::ConvertNationCode(QStringLiteral("jp")), QStringLiteral("jp"));
    }
};

KESTREL_TEST(TestVisitorDocumentReading)
#include "TestVisitorDocumentReading.moc"
