/*
 * Checks VisitorFieldChecks with Qt Test: which texts a field rejects, how document and transport
 * choices change labels, and when a certificate is too old. The table-driven checks are pairs of
 * slots: the one ending in _data fills rows, and Qt Test then runs its partner once per row, which
 * reads the columns back with QFETCH. Column names and types must therefore agree within a pair.
 * The remaining slots compare fixed values directly.
 */
#include "testsupport/TestRegistry.h"

#include "core/VisitorFieldChecks.h"

#include <QTest>

using Field = VisitorFieldChecks::Field;
// Lets addColumn and QFETCH carry Field values in a test table; it must stand at global scope,
// ahead of the first use.
Q_DECLARE_METATYPE(VisitorFieldChecks::Field)

class TestVisitorFieldChecks : public QObject {
    Q_OBJECT

private slots:
    // True in the last column means the text is rejected. The rows sit close to the edges of each
    // rule, so similar texts with opposite results show where one field is stricter than another.
    void fails_data()
    {
        QTest::addColumn<Field>("field");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("fails");
        QTest::newRow("status digits") << Field::Status << "12" << false;
        QTest::newRow("status with a letter") << Field::Status << "1a" << true;
        // Empty text passes here, so a missing status is not reported as a character error.
        QTest::newRow("status empty") << Field::Status << "" << false;
        QTest::newRow("name with a space") << Field::Name << "JOHN SMITH" << false;
        QTest::newRow("name lower case") << Field::Name << "John" << true;
        QTest::newRow("name with a digit") << Field::Name << "JOHN2" << true;
        // U+3000 is rejected although the ASCII space in "JOHN SMITH" passes.
        QTest::newRow("name with a full-width space") << Field::Name << "JOHN\u3000SMITH" << true;
        QTest::newRow("nation three letters") << Field::Nation << "JPN" << false;
        QTest::newRow("nation lower case") << Field::Nation << "jpn" << true;
        QTest::newRow("passport upper and digits") << Field::PassportNo << "TK1234567" << false;
        QTest::newRow("passport lower case") << Field::PassportNo << "tk1234567" << true;
        QTest::newRow("permit mixed case") << Field::LandingPermitNo << "20Abc1234567" << false;
        QTest::newRow("permit with a hyphen") << Field::LandingPermitNo << "20-Abc" << true;
        QTest::newRow("flight") << Field::Vehicle << "ab1234" << false;
        QTest::newRow("port lower case") << Field::Port << "ngo" << true;
        QTest::newRow("receipt printable ASCII") << Field::ReceiptNo << "AB-1/2" << false;
        // Space and ~ are the first and last printable ASCII characters, while ` and { sit just
        // outside a to z.
        QTest::newRow("receipt signs at the ends") << Field::ReceiptNo << " !~`{" << false;
        QTest::newRow("receipt full width") << Field::ReceiptNo << "ＡＢ" << true;
        QTest::newRow("mission plain") << Field::ZaigaiKoukan << "在ニューヨーク日本国総領事館" << false;
        QTest::newRow("mission with an ideographic comma")
            << Field::ZaigaiKoukan << "在米国、日本大使館" << true;
        QTest::newRow("domicile with an ideographic comma") << Field::Honseki << "東京都、千代田区" << true;
        // U+1F600 takes two UTF-16 units in a QString, a surrogate pair, so this covers text that
        // is not one unit per character.
        QTest::newRow("certificate number outside the plane") << Field::HakyuuNo << "\U0001F600" << true;
        QTest::newRow("carrier outside the plane") << Field::TransName << "\U0001F600運送" << true;
        // The same comma that fails for ZaigaiKoukan and Honseki is accepted here.
        QTest::newRow("carrier with a comma") << Field::TransName << "○○運送、東京" << false;
        QTest::newRow("note plain") << Field::Note << "ギフト" << false;
    }
    void fails()
    {
        QFETCH(Field, field);
        QFETCH(QString, text);
        QFETCH(bool, fails);
        QCOMPARE(VisitorFieldChecks::fails(field, text), fails);
    }

    void docTypeLabels_data()
    {
        QTest::addColumn<int>("index");
        QTest::addColumn<QString>("passport");
        QTest::addColumn<QString>("permit");
        QTest::addColumn<bool>("caution");
        const QString must = QStringLiteral("※"), free = QStringLiteral("◇"), some = QStringLiteral("△");
        const int rows[] = { 0, 1, 2, 3, 4, 5, 6 };
        for (int index : rows) {
            // Indexes 0 and 1 expect ※ on the passport and ◇ on the permit, 2 to 5 the reverse,
            // and 6 expects △ on both plus the caution.
            const bool passport = index <= 1, code = index == 6;
            const QString passportMark = code ? some : passport ? must : free;
            const QString permitMark = code ? some : passport ? free : must;
            // The "%s" format keeps a percent sign in the item text from being read as a format
            // specifier.
            QTest::addRow("%s", qPrintable(VisitorFieldChecks::docTypeItems().at(index).left(12)))
                << index << QStringLiteral("旅券番号") + passportMark
                << QStringLiteral("許可書番号") + permitMark << code;
        }
    }
    void docTypeLabels()
    {
        QFETCH(int, index);
        QFETCH(QString, passport);
        QFETCH(QString, permit);
        QFETCH(bool, caution);
        const auto labels = VisitorFieldChecks::docTypeLabels(index);
        // QVERIFY leaves the slot on failure, so the dereferences below are reached only with
        // labels present.
        QVERIFY(labels);
        QCOMPARE(labels->passportNoLabel, passport);
        QCOMPARE(labels->landingPermitNoLabel, permit);
        QCOMPARE(labels->cautionShown, caution);
    }
    void docTypeWithoutItem()
    {
        // -1 and 7 are the nearest indexes outside the valid 0 to 6.
        QVERIFY(!VisitorFieldChecks::docTypeLabels(-1));
        QVERIFY(!VisitorFieldChecks::docTypeLabels(7));
        QCOMPARE(VisitorFieldChecks::docTypeItems().size(), 7);
        // The code is one more than the index here: index 6 gives "7". The size check above
        // returns first if the list is shorter.
        QCOMPARE(VisitorFieldChecks::itemCode(VisitorFieldChecks::docTypeItems().at(6)), QStringLiteral("7"));
    }

    // The oldest accepted date is six months before landing, cut back to the month's last day
    // where needed: 31 August 2023 gives 28 February. That date itself still passes; one day
    // earlier fails.
    void certificateLimit_data()
    {
        QTest::addColumn<QDate>("landing");
        QTest::addColumn<QDate>("certificate");
        QTest::addColumn<bool>("tooOld");
        QTest::newRow("end of August: the last day of February")
            << QDate(2023, 8, 31) << QDate(2023, 2, 28) << false;
        QTest::newRow("end of August: a day earlier") << QDate(2023, 8, 31) << QDate(2023, 2, 27) << true;
        QTest::newRow("end of March: the last day of September")
            << QDate(2023, 3, 31) << QDate(2022, 9, 30) << false;
        QTest::newRow("end of March: a day earlier") << QDate(2023, 3, 31) << QDate(2022, 9, 29) << true;
        QTest::newRow("day kept") << QDate(2024, 5, 10) << QDate(2023, 11, 10) << false;
        QTest::newRow("day kept: a day earlier") << QDate(2024, 5, 10) << QDate(2023, 11, 9) << true;
        QTest::newRow("leap February") << QDate(2024, 8, 31) << QDate(2024, 2, 29) << false;
        QTest::newRow("after the landing") << QDate(2024, 5, 10) << QDate(2024, 6, 1) << false;
    }
    void certificateLimit()
    {
        QFETCH(QDate, landing);
        QFETCH(QDate, certificate);
        QFETCH(bool, tooOld);
        // The certificate goes first, opposite to the column order; both are QDate, so swapping
        // them would still compile.
        QCOMPARE(VisitorFieldChecks::certificateTooOld(certificate, landing), tooOld);
    }

    // Choice 1 marks the carrier label with ※ and keeps the carrier; choice 0 drops the mark and
    // empties it.
    void transport()
    {
        QCOMPARE(VisitorFieldChecks::transNameLabel(1), QStringLiteral("運送事業者氏名名称※"));
        QCOMPARE(VisitorFieldChecks::transNameLabel(0), QStringLiteral("運送事業者氏名名称"));
        QVERIFY(VisitorFieldChecks::transportEmptiesCarrier(0));
        QVERIFY(!VisitorFieldChecks::transportEmptiesCarrier(1));
    }
};

// The moc include below is needed because the Q_OBJECT class is defined in a .cpp file.
KESTREL_TEST(TestVisitorFieldChecks)
#include "TestVisitorFieldChecks.moc"
