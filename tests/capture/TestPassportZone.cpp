#include "testsupport/PassportZoneSamples.h"
#include "testsupport/TestRegistry.h"

#include "capture/NationCodes.h"
#include "capture/PassportZone.h"

#include <QTest>

namespace {

using namespace PassportZoneSamples;

QString withCharAt(QString zone, int position, QChar c)
{
    zone[position - 1] = c;
    return zone;
}

QDate today()
{
    return QDate(2026, 12, 16);
}

} // namespace

class TestPassportZone : public QObject {
    Q_OBJECT

private slots:
    void MRZCheckDigit_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("check");
        QTest::addColumn<bool>("passes");
        QTest::newRow("document number") << QStringLiteral("L898902C3") << QStringLiteral("6") << true;
        QTest::newRow("wrong digit") << QStringLiteral("L898902C3") << QStringLiteral("5") << false;
        QTest::newRow("birth date") << QStringLiteral("740812") << QStringLiteral("2") << true;
        QTest::newRow("fillers against <") << QStringLiteral("<<<<<<<<<<<<<<") << QStringLiteral("<") << true;
        QTest::newRow("fillers against 0") << QStringLiteral("<<<<<<<<<<<<<<") << QStringLiteral("0") << true;
        QTest::newRow("empty text, digit 0") << QString() << QStringLiteral("0") << true;
        QTest::newRow("lower case letter") << QStringLiteral("l898902C3") << QStringLiteral("6") << false;
        QTest::newRow("blank in text") << QStringLiteral("L89890 C3") << QStringLiteral("6") << false;
        QTest::newRow("letter as check") << QStringLiteral("740812") << QStringLiteral("A") << false;
        QTest::newRow("no check character") << QStringLiteral("740812") << QString() << false;
        QTest::newRow("full-width digit") << QStringLiteral("74081２") << QStringLiteral("2") << false;
    }
    void MRZCheckDigit()
    {
        QFETCH(QString, text);
        QFETCH(QString, check);
        QFETCH(bool, passes);
        QCOMPARE(PassportZoneReader::MRZCheckDigit(text, check), passes);
    }

    void split()
    {
        for (const QString &zone :
            { kDemo, kUtopia, kGbn, kIrl, kShortNumber, kLongName, kNoSeparator, kFeb31 })
            QCOMPARE(zone.size(), 88);
        const TPassInfo info = PassportZoneReader::split(kUtopia);
        QCOMPARE(info.document_code_1to2, QStringLiteral("P<"));
        QCOMPARE(info.nation_code_3to5, QStringLiteral("UTO"));
        QCOMPARE(info.name_6to44.size(), 39);
        QCOMPARE(info.passport_number_45to53, QStringLiteral("L898902C3"));
        QCOMPARE(info.nation_code_55to57, QStringLiteral("UTO"));
        QCOMPARE(info.date_of_birth_58to63, QStringLiteral("740812"));
        QCOMPARE(info.sex_64, QStringLiteral("F"));
        const TPassInfo shorter = PassportZoneReader::split(QStringLiteral("P<UTO"));
        QCOMPARE(shorter.nation_code_3to5, QStringLiteral("UTO"));
        QVERIFY(shorter.passport_number_45to53.isEmpty());
    }

    void read_data()
    {
        QTest::addColumn<QString>("zone");
        QTest::addColumn<QString>("error"); // empty: the read passes
        QTest::addColumn<bool>("docType");
        QTest::addColumn<QString>("name"); // "-": not set
        QTest::addColumn<QString>("nation");
        QTest::addColumn<QDate>("birth");
        QTest::addColumn<QString>("number");
        const QString none = QStringLiteral("-");
        const QString digits = PassportZoneReader::kCheckDigit;

        QTest::newRow("demonstration zone")
            << kDemo << QString() << true << QStringLiteral("MUSTERMANN ERIKA") << QStringLiteral("DEU")
            << QDate(1964, 8, 12) << QStringLiteral("C01X00T47");
        QTest::newRow("specimen of Utopia")
            << kUtopia << QString() << true << QStringLiteral("ERIKSSON ANNA MARIA") << QStringLiteral("UTO")
            << QDate(1974, 8, 12) << QStringLiteral("L898902C3");
        QTest::newRow("British national (overseas)")
            << kGbn << QString() << true << QStringLiteral("SMITH JOHN") << QStringLiteral("GBR")
            << QDate(1985, 1, 1) << QStringLiteral("123456789");
        QTest::newRow("five-character number")
            << kShortNumber << QString() << true << QStringLiteral("YAMADA TARO") << QStringLiteral("JPN")
            << QDate(1990, 5, 15) << QStringLiteral("00AB123");
        QTest::newRow("identifiers to the 39th character")
            << kLongName << QString() << true << QStringLiteral("SMITH JOHN PAUL GEORGE RINGO ABCDEFGHI")
            << QStringLiteral("USA") << QDate(2001, 2, 3) << QStringLiteral("X12345678");
        QTest::newRow("name without separator")
            << kNoSeparator << QString() << true << QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZABCDEFGHIJKLM")
            << QStringLiteral("USA") << QDate(2001, 2, 3) << QStringLiteral("X12345678");

        QTest::newRow("visa") << withCharAt(kUtopia, 1, QLatin1Char('V')) << PassportZoneReader::kNotPassport
                              << false << none << none << QDate() << none;
        QTest::newRow("identity card")
            << withCharAt(kUtopia, 1, QLatin1Char('I')) << PassportZoneReader::kNotPassport << false << none
            << none << QDate() << none;
        QTest::newRow("empty text") << QString() << PassportZoneReader::kNotPassport << false << none << none
                                    << QDate() << none;
        QTest::newRow("first line only")
            << kUtopia.left(44) << digits << true << none << none << QDate() << none;
        QTest::newRow("document number digit")
            << withCharAt(kDemo, 54, QLatin1Char('7')) << digits << true << none << none << QDate() << none;
        QTest::newRow("birth date digit")
            << withCharAt(kDemo, 64, QLatin1Char('4')) << digits << true << none << none << QDate() << none;
        QTest::newRow("expiry digit")
            << withCharAt(kDemo, 72, QLatin1Char('4')) << digits << true << none << none << QDate() << none;
        QTest::newRow("personal number digit")
            << withCharAt(kDemo, 87, QLatin1Char('1')) << digits << true << none << none << QDate() << none;
        QTest::newRow("composite digit")
            << withCharAt(kDemo, 88, QLatin1Char('5')) << digits << true << none << none << QDate() << none;
        QTest::newRow("other nationality") << kIrl << PassportZoneReader::kNationality << true
                                           << QStringLiteral("SMITH JOHN") << none << QDate() << none;
        QTest::newRow("31 February") << kFeb31 << PassportZoneReader::kBirthDate << true
                                     << QStringLiteral("YAMADA TARO") << QStringLiteral("JPN") << QDate()
                                     << none;
    }
    void read()
    {
        QFETCH(QString, zone);
        QFETCH(QString, error);
        QFETCH(bool, docType);
        QFETCH(QString, name);
        QFETCH(QString, nation);
        QFETCH(QDate, birth);
        QFETCH(QString, number);
        const auto text
            = [](const std::optional<QString> &value) { return value ? *value : QStringLiteral("-"); };

        const PassportZoneResult result = PassportZoneReader(today).read(zone);
        QCOMPARE(result.ok, error.isEmpty());
        QCOMPARE(result.error, error);
        QCOMPARE(result.passportDocType, docType);
        QCOMPARE(text(result.name), name);
        QCOMPARE(text(result.nation), nation);
        QCOMPARE(result.birthDate.value_or(QDate()), birth);
        QCOMPARE(text(result.passportNo), number);
    }

    void birthCentury_data()
    {
        QTest::addColumn<QString>("zone");
        QTest::addColumn<QDate>("birth");
        // The clock says 2026: "26" is this century, "27" the last.
        QTest::newRow("this year") << QStringLiteral("P<JPNYAMADA<<TARO<<<<<<<<<<<<<<<<<<<<<<<<<<<"
                                                     "TK12345671JPN2601010F3001019<<<<<<<<<<<<<<<6")
                                   << QDate(2026, 1, 1);
        QTest::newRow("one more") << QStringLiteral("P<JPNYAMADA<<TARO<<<<<<<<<<<<<<<<<<<<<<<<<<<"
                                                    "TK12345671JPN2701013F3001019<<<<<<<<<<<<<<<6")
                                  << QDate(1927, 1, 1);
    }
    void birthCentury()
    {
        QFETCH(QString, zone);
        QFETCH(QDate, birth);
        const PassportZoneResult result = PassportZoneReader(today).read(zone);
        QVERIFY2(result.ok, qPrintable(result.error));
        QCOMPARE(*result.birthDate, birth);
    }

    void ConvertNationCode_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("alpha3");
        QTest::newRow("JP") << QStringLiteral("JP") << QStringLiteral("JPN");
        QTest::newRow("D") << QStringLiteral("D") << QStringLiteral("DEU");
        QTest::newRow("DE") << QStringLiteral("DE") << QStringLiteral("DEU");
        QTest::newRow("GB stays") << QStringLiteral("GB") << QStringLiteral("GB");
        QTest::newRow("unknown stays") << QStringLiteral("XX") << QStringLiteral("XX");
        QTest::newRow("lower case stays") << QStringLiteral("jp") << QStringLiteral("jp");
        QTest::newRow("AN") << QStringLiteral("AN") << QStringLiteral("ANT");
        QTest::newRow("NT") << QStringLiteral("NT") << QStringLiteral("NTZ");
        QTest::newRow("three letters stay") << QStringLiteral("UTO") << QStringLiteral("UTO");
        QTest::newRow("empty") << QString() << QString();
    }
    void ConvertNationCode()
    {
        QFETCH(QString, code);
        QFETCH(QString, alpha3);
        QCOMPARE(::ConvertNationCode(code), alpha3);
    }

    void nationTable()
    {
        const auto &rows = NationCodeTable();
        QCOMPARE(int(rows.size()), 251);
        QCOMPARE(QLatin1String(rows.front().code), QLatin1String("D"));
        int deu = 0;
        for (const NationCodeRow &row : rows) {
            QVERIFY(QLatin1String(row.code) != QLatin1String("GB"));
            QCOMPARE(int(qstrlen(row.alpha3)), 3);
            deu += QLatin1String(row.alpha3) == QLatin1String("DEU");
        }
        QCOMPARE(deu, 2);
    }
};

KESTREL_TEST(TestPassportZone)
#include "TestPassportZone.moc"
