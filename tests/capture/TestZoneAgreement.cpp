/*
 * Checks three judgements on an 88-character passport zone held as one string: whether its check
 * digits add up, whether its fields have a possible form, and whether two successive frames agree.
 * Rows are made from shared sample zones, often by changing a single character, so the place that
 * decides the result is known. A _data slot fills the table that the slot of the same name then
 * runs through, once per row. The last two slots drive a ZoneAgreement object, whose answer
 * depends on the frames offered before.
 */
#include "testsupport/PassportZoneSamples.h"
#include "testsupport/TestRegistry.h"

#include "capture/ZoneAgreement.h"

#include <QTest>

namespace {

using PassportZoneSamples::kDemo;
using PassportZoneSamples::kGbn;
using PassportZoneSamples::kLongName;
using PassportZoneSamples::kNoSeparator;
using PassportZoneSamples::kShortNumber;
using PassportZoneSamples::kUtopia;

// The zone with one character changed (0-based position).
QString changed(const QString &zone, int position, char to)
{
    // Works on a copy, so the shared sample stays as it is. The position must lie inside the zone:
    // its first line takes 0 to 43 and its second starts at 44, so position 60 is index 16 of the
    // second line.
    QString text = zone;
    text[position] = QLatin1Char(to);
    return text;
}

// kGbn with another given name: no check digit covers it, so it passes as well as kGbn does.
const QString kGbnOtherName = changed(kGbn, 13, 'A'); // JAHN
// kUtopia with the recogniser's doubt on the name's last letter (ANNA<MARI?).
const QString kUtopiaDoubtful = changed(kUtopia, 24, '?');

} // namespace

class TestZoneAgreement : public QObject {
    Q_OBJECT

private slots:
    void checkDigits_data()
    {
        QTest::addColumn<QString>("zone");
        QTest::addColumn<bool>("passes");
        QTest::newRow("two name parts") << kGbn << true;
        QTest::newRow("the specimen") << kUtopia << true;
        QTest::newRow("the demonstration zone") << kDemo << true;
        QTest::newRow("another name: not covered") << kGbnOtherName << true;
        // The number 123456789 under the repeating weights 7, 3, 1 adds up to 147, which gives the
        // check digit 7. With a 2 in front the sum is 154, which asks for a 4, so the 7 that
        // stands there fails.
        QTest::newRow("document number") << changed(kGbn, 44, '2') << false;
        QTest::newRow("birth date") << changed(kGbn, 60, '2') << false;
        QTest::newRow("expiry date") << changed(kGbn, 68, '2') << false;
        QTest::newRow("personal number") << changed(kGbn, 75, 'B') << false;
        // The fields and their own check digits are untouched, so only the last digit, which
        // covers several fields together and is 8 in the sample, can turn this zone down.
        QTest::newRow("composite only") << changed(kGbn, 87, '9') << false;
        QTest::newRow("87 characters") << kGbn.left(87) << false;
        QTest::newRow("89 characters") << kGbn + QLatin1Char('<') << false;
        // The P is put back in upper case, so the refusal comes from the other letters and not
        // from the document code.
        QTest::newRow("lower case") << kGbn.toLower().replace(0, 1, QStringLiteral("P")) << false;
        QTest::newRow("a visa") << changed(kGbn, 0, 'V') << false;
        QTest::newRow("empty") << QString() << false;
    }

    void checkDigits()
    {
        QFETCH(QString, zone);
        QFETCH(bool, passes);
        QCOMPARE(ZoneAgreement::checkDigitsPass(zone), passes);
    }

    // Misreads that pass the check digits, each caught by the form of its field.
    void fieldsPlausible_data()
    {
        QTest::addColumn<QString>("zone");
        QTest::addColumn<bool>("plausible");
        QTest::newRow("two name parts") << kGbn << true;
        QTest::newRow("the specimen") << kUtopia << true;
        QTest::newRow("the demonstration zone, D<<") << kDemo << true;
        QTest::newRow("a short document number") << kShortNumber << true;
        QTest::newRow("names to the field's end") << kLongName << true;
        QTest::newRow("one name without a separator") << kNoSeparator << true;
        // No check digit covers the sex at position 64, so a misread there disturbs no sum. Only
        // the form of the field can catch it, as the rows with K and 6 show.
        QTest::newRow("sex X") << changed(kGbn, 64, 'X') << true;
        QTest::newRow("sex unstated") << changed(kGbn, 64, '<') << true;
        QTest::newRow("0 for O in the name") << changed(kGbn, 13, '0') << false;
        QTest::newRow("8 for S in the surname") << changed(kUtopia, 10, '8') << false;
        QTest::newRow("a filler before the surname") << changed(kUtopia, 5, '<') << false;
        QTest::newRow("a digit in the document code") << changed(kGbn, 1, '0') << false;
        QTest::newRow("a digit in the issuing state") << changed(kGbn, 2, '6') << false;
        // The issuing state reads D<< in this sample. The E turns it into D<E, and fillers may
        // follow the letters but not stand between them.
        QTest::newRow("a filler inside the issuing state") << changed(kDemo, 4, 'E') << false;
        QTest::newRow("a digit in the nationality") << changed(kGbn, 54, '6') << false;
        QTest::newRow("a filler inside the document number") << changed(kShortNumber, 47, '<') << false;
        QTest::newRow("a filler first in the document number") << changed(kGbn, 44, '<') << false;
        QTest::newRow("sex K") << changed(kGbn, 64, 'K') << false;
        QTest::newRow("a 6 for the sex") << changed(kGbn, 64, '6') << false;
        QTest::newRow("birth month 00") << changed(changed(kGbn, 59, '0'), 60, '0') << false;
        QTest::newRow("birth day 00") << changed(kGbn, 62, '0') << false;
        // The expiry date 300101 fills positions 65 to 70. This row makes it 301301 and the next
        // one 300132.
        QTest::newRow("expiry month 13") << changed(changed(kGbn, 67, '1'), 68, '3') << false;
        QTest::newRow("expiry day 32") << changed(changed(kGbn, 69, '3'), 70, '2') << false;
        // Fillers weigh 0, so an empty personal number sums to 0 and its check digit may be a
        // filler or a 0, but not a 5.
        QTest::newRow("no personal number, check digit 5") << changed(kGbn, 86, '5') << false;
        QTest::newRow("no personal number, check digit 0") << changed(kGbn, 86, '0') << true;
        QTest::newRow("a doubtful letter") << kUtopiaDoubtful << false;
        QTest::newRow("87 characters") << kGbn.left(87) << false;
    }

    void fieldsPlausible()
    {
        QFETCH(QString, zone);
        QFETCH(bool, plausible);
        QCOMPARE(ZoneAgreement::fieldsPlausible(zone), plausible);
    }

    // Frame after frame: taken only on the second of two equal frames that pass.
    void frames_data()
    {
        QTest::addColumn<QStringList>("frames");
        QTest::addColumn<QList<bool>>("taken");
        const QString broken = changed(kGbn, 53, '6');
        QTest::newRow("one frame") << QStringList { kGbn } << QList<bool> { false };
        QTest::newRow("two alike") << QStringList { kGbn, kGbn } << QList<bool> { false, true };
        // A frame is compared with the one just before it, not with older ones. Each zone turns up
        // twice here, yet no two neighbours are equal, so nothing is taken.
        QTest::newRow("the name differs") << QStringList { kGbn, kGbnOtherName, kGbn, kGbnOtherName }
                                          << QList<bool> { false, false, false, false };
        QTest::newRow("a misread name first")
            << QStringList { kGbnOtherName, kGbn, kGbn } << QList<bool> { false, false, true };
        // The failing frame breaks the run: the third frame counts as a first one again and the
        // fourth is taken.
        QTest::newRow("a failing frame between")
            << QStringList { kGbn, broken, kGbn, kGbn } << QList<bool> { false, false, false, true };
        QTest::newRow("failing frames alike")
            << QStringList { broken, broken } << QList<bool> { false, false };
        QTest::newRow("nothing read between")
            << QStringList { kGbn, QString(), kGbn } << QList<bool> { false, false, false };
        // The check digits pass, the name does not.
        const QString digitInName = changed(kGbn, 13, '0');
        QTest::newRow("a digit in the name, twice")
            << QStringList { digitInName, digitInName } << QList<bool> { false, false };
        QTest::newRow("a doubtful letter, twice")
            << QStringList { kUtopiaDoubtful, kUtopiaDoubtful } << QList<bool> { false, false };
        QTest::newRow("sure after a doubtful frame")
            << QStringList { kUtopiaDoubtful, kUtopia, kUtopia } << QList<bool> { false, false, true };
    }

    void frames()
    {
        QFETCH(QStringList, frames);
        QFETCH(QList<bool>, taken);
        // A new object for each row, so that no frame of an earlier row counts.
        ZoneAgreement agreement;
        QList<bool> results;
        for (const QString &frame : frames)
            results.append(agreement.offer(frame));
        QCOMPARE(results, taken);
    }

    void reset()
    {
        ZoneAgreement agreement;
        QVERIFY(!agreement.offer(kGbn));
        // Without this the next offer would return true, as in the row with two equal frames.
        // After it the zone must be seen twice again.
        agreement.reset();
        QVERIFY(!agreement.offer(kGbn));
        QVERIFY(agreement.offer(kGbn));
    }
};

KESTREL_TEST(TestZoneAgreement)
#include "TestZoneAgreement.moc"
