/*
 * Feeds hand-made recogniser reads of one passport zone line to the functions that judge a single
 * read, vote several reads into one, and mend a second line whose check digits fail. In a read the
 * text, the confidences and the alternatives run in parallel, with one entry per character. The
 * vote keeps the characters that lost as alternatives, and the mending chooses among such
 * alternatives, so the second step can build on the first. Positions count within one line, from 0
 * to 43.
 */
#include "testsupport/PassportZoneSamples.h"
#include "testsupport/TestRegistry.h"

#include "capture/ZoneAgreement.h"
#include "capture/ZoneLineReads.h"
#include "capture/ZoneScanText.h"

#include <QTest>

// Lets LineRead serve as the type of a test data column. The macro specialises a Qt template, so
// it has to stand outside the unnamed namespace.
Q_DECLARE_METATYPE(LineRead)

namespace {

using PassportZoneSamples::kGbn;
using PassportZoneSamples::kUtopia;

const QString kUtopia1 = kUtopia.left(44);
const QString kUtopia2 = kUtopia.mid(44); // L898902C36UTO7408122F1204159ZE184226B<<<<<10

// The rows rely on this value counting as sure and the next one lying below ZoneScanText::kSure.
// Moving that limit past either of them would upset the expected positions.
constexpr float kReadSure = 97;
constexpr float kReadUnsure = 40;

// A read of the text, sure of every character but those at `unsure`.
LineRead sureRead(const QString &text, const QList<int> &unsure = {})
{
    LineRead line;
    line.text = text;
    line.confidences = QList<float>(text.size(), kReadSure);
    // Gives each character an empty list, so that withAlternatives can append at a position
    // without growing the outer list.
    line.alternatives.resize(text.size());
    for (int p : unsure)
        line.confidences[p] = kReadUnsure;
    return line;
}

QString withChar(const QString &text, int position, char to)
{
    QString result = text;
    result[position] = QLatin1Char(to);
    return result;
}

// The read with the recogniser's other guesses at one position.
LineRead withAlternatives(LineRead line, int position, const QString &others)
{
    // The 30 is the confidence that mended() later expects on a character taken from the
    // alternatives, so the two numbers must change together.
    for (QChar c : others)
        line.alternatives[position].append({ c, 30 });
    return line;
}

} // namespace

class TestZoneLineReads : public QObject {
    Q_OBJECT

private slots:
    void settled_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QList<int>>("unsure");
        QTest::addColumn<int>("index");
        QTest::addColumn<bool>("settled");
        QTest::newRow("line 1 sure") << kUtopia1 << QList<int> {} << 0 << true;
        QTest::newRow("line 1, a letter of the name unsure") << kUtopia1 << QList<int> { 16 } << 0 << false;
        QTest::newRow("line 1, a filler unsure") << kUtopia1 << QList<int> { 40 } << 0 << false;
        QTest::newRow("line 1 a character short") << kUtopia1.left(43) << QList<int> {} << 0 << false;
        QTest::newRow("line 2 sure") << kUtopia2 << QList<int> {} << 1 << true;
        // Positions 13 and 19 are the first birth digit and the check digit of that date, and 43
        // is the last check digit. Doubt about them is accepted as long as the sums come out
        // right.
        QTest::newRow("line 2, digits under check digits unsure")
            << kUtopia2 << QList<int> { 13, 19, 43 } << 1 << true;
        // Doubt here still counts although a check digit covers the field. The number can mix
        // letters and digits, and some weigh alike: D counts as 13 and 3 as 3, which leave the
        // same last digit.
        QTest::newRow("line 2, the document number unsure") << kUtopia2 << QList<int> { 3 } << 1 << false;
        // The birth date 740812 becomes 750812 and its sum goes from 122 to 125, which asks for a
        // 5 where a 2 stands. Full confidence does not outweigh that.
        QTest::newRow("line 2 sure but failing its check")
            << withChar(kUtopia2, 14, '5') << QList<int> {} << 1 << false;
        // The shaping makes the O a 0 where only digits stand.
        QTest::newRow("line 2, O for 0 in the expiry")
            << withChar(kUtopia2, 23, 'O') << QList<int> {} << 1 << true;
        QTest::newRow("line 2 a character too many")
            << kUtopia2 + QLatin1Char('<') << QList<int> {} << 1 << false;
    }

    void settled()
    {
        QFETCH(QString, text);
        QFETCH(QList<int>, unsure);
        QFETCH(int, index);
        QFETCH(bool, settled);
        QCOMPARE(ZoneLineReads::settled(sureRead(text, unsure), index), settled);
    }

    // Reads of one line voted together: what comes out, and where it is left unsure.
    void combined_data()
    {
        QTest::addColumn<QList<LineRead>>("reads");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QList<int>>("unsure"); // positions of the result below the sure confidence
        const QString misread = withChar(kUtopia1, 16, 'X'); // ANXA
        QTest::newRow("unsure in the first, sure in the second")
            << QList<LineRead> { sureRead(misread, { 16 }), sureRead(kUtopia1) } << kUtopia1 << QList<int> {};
        QTest::newRow("unsure in each at another place") << QList<LineRead> { sureRead(kUtopia1, { 16 }),
            sureRead(kUtopia1, { 20 }) } << kUtopia1 << QList<int> {};
        // At 97 against 97 the letter of the first read stays in the text, but the position comes
        // out unsure.
        QTest::newRow("both sure of other letters: unsure")
            << QList<LineRead> { sureRead(misread), sureRead(kUtopia1) } << misread << QList<int> { 16 };
        // Two weak votes beat one and decide the letter, yet together they do not make it sure.
        QTest::newRow("two of three agree") << QList<LineRead> { sureRead(misread, { 16 }),
            sureRead(kUtopia1, { 16 }), sureRead(kUtopia1, { 16 }) }
                                            << kUtopia1 << QList<int> { 16 };
        LineRead fairlySure = sureRead(misread);
        fairlySure.confidences[16] = 75;
        QTest::newRow("another letter fairly sure: unsure")
            << QList<LineRead> { fairlySure, sureRead(kUtopia1) } << kUtopia1 << QList<int> { 16 };
        // A read that lost a filler still lines up with the others.
        const QString lostFiller = misread.left(30) + misread.mid(31);
        // The lost filler sits behind the name, so position 16 still lines up. The text comes from
        // the read of 44 characters although it is second, and the short read only adds doubt.
        QTest::newRow("a read of 43 sure of another letter: unsure")
            << QList<LineRead> { sureRead(lostFiller), sureRead(kUtopia1) } << kUtopia1 << QList<int> { 16 };
        QTest::newRow("a read of 43 that agrees")
            << QList<LineRead> { sureRead(kUtopia1.left(30) + kUtopia1.mid(31)), sureRead(kUtopia1) }
            << kUtopia1 << QList<int> {};
        // The short read is sure of its N at 16, but the unsure X of the full-length read stays in
        // the text.
        QTest::newRow("a read of 43 is left out") << QList<LineRead> { sureRead(kUtopia1.left(43)),
            sureRead(misread, { 16 }) } << misread << QList<int> { 16 };
        QTest::newRow("none of 44: the first")
            << QList<LineRead> { sureRead(kUtopia1.left(43), { 2 }), sureRead(kUtopia1 + QLatin1Char('<')) }
            << kUtopia1.left(43) << QList<int> { 2 };
        // One character lost early and one gained late: everything between is shifted.
        const QString shifted = kUtopia2.left(3) + kUtopia2.mid(4, 30) + QLatin1Char('<') + kUtopia2.mid(34);
        // The shifted read also has 44 characters, so its length does not give it away. It is sure
        // at 5, 6 and 7, just where the good read is not. The good read has 0, 2 and C there and
        // the shifted one 2, C and 3, so a vote by position would put in the wrong characters.
        QTest::newRow("a shifted read does not vote") << QList<LineRead> { sureRead(kUtopia2, { 5, 6, 7 }),
            sureRead(shifted, { 0, 1, 2, 3, 4, 8, 9, 10 }) }
                                                      << kUtopia2 << QList<int> { 5, 6, 7 };
    }

    void combined()
    {
        QFETCH(QList<LineRead>, reads);
        QFETCH(QString, text);
        QFETCH(QList<int>, unsure);
        const LineRead line = ZoneLineReads::combined(reads);
        QCOMPARE(line.text, text);
        QList<int> below;
        for (int i = 0; i < line.confidences.size(); ++i)
            if (line.confidences.at(i) < ZoneScanText::kSure)
                below.append(i);
        QCOMPARE(below, unsure);
    }

    // Every character read there and not chosen is an alternative for the mending.
    void combinedKeepsTheOthers()
    {
        const LineRead line
            = ZoneLineReads::combined({ sureRead(kUtopia2), sureRead(withChar(kUtopia2, 14, '1'), { 14 }) });
        QCOMPARE(line.text, kUtopia2);
        // Exactly one entry: the 4 that was chosen is not listed among its own alternatives.
        QCOMPARE(line.alternatives.at(14).size(), 1);
        QCOMPARE(line.alternatives.at(14).first().first, QLatin1Char('1'));
    }

    // Line 2 whose check digits fail, mended only where the alternatives leave one way.
    void mended_data()
    {
        QTest::addColumn<LineRead>("line");
        QTest::addColumn<QString>("text");
        // kGbn's line 2: 123456789 7 GBN 850101 9 M 300101 9 <<<<<<<<<<<<<< < 8
        const QString gbn = kGbn.mid(44);
        QTest::newRow("passing: as it is") << withAlternatives(sureRead(gbn), 2, QStringLiteral("8")) << gbn;
        // The date 850101 sums to 79, which gives the check digit 9. The misread 6 makes it 114
        // and the 7 would make it 121, so only the 1 brings the 9 back.
        QTest::newRow("a birth digit, one alternative passes")
            << withAlternatives(sureRead(withChar(gbn, 16, '6')), 16, QStringLiteral("71")) << gbn;
        QTest::newRow("the look-alike of a digit")
            << withAlternatives(sureRead(withChar(gbn, 16, '6')), 16, QStringLiteral("I")) << gbn;
        QTest::newRow("no alternative passes") << withAlternatives(sureRead(withChar(gbn, 16, '6')), 16,
            QStringLiteral("85")) << withChar(gbn, 16, '6');
        QTest::newRow("no alternatives") << sureRead(withChar(gbn, 16, '6')) << withChar(gbn, 16, '6');
        // In the document number D weighs as 3 (13), so both make it pass.
        QTest::newRow("two alternatives pass: not mended")
            << withAlternatives(sureRead(withChar(gbn, 2, '8')), 2, QStringLiteral("3D"))
            << withChar(gbn, 2, '8');
        // A 1 at position 16 gives 850101 and a 3 at position 13 gives 350601. Both sum to 79, so
        // nothing tells which place was misread.
        QTest::newRow("two places that each pass: not mended") << withAlternatives(
            withAlternatives(sureRead(withChar(gbn, 16, '6')), 16, QStringLiteral("1")), 13,
            QStringLiteral("3")) << withChar(gbn, 16, '6');
        QTest::newRow("one in each of two failing fields") << withAlternatives(
            withAlternatives(sureRead(withChar(withChar(gbn, 16, '6'), 24, '7')), 16, QStringLiteral("1")),
            24, QStringLiteral("1")) << gbn;
        // Each field has an alternative that would mend it, so this row pins the limit: two
        // failing fields are mended together, three are not.
        QTest::newRow("three failing fields: as it is") << withAlternatives(
            withAlternatives(
                withAlternatives(sureRead(withChar(withChar(withChar(gbn, 16, '6'), 24, '7'), 3, '9')), 16,
                    QStringLiteral("1")),
                24, QStringLiteral("1")),
            3, QStringLiteral("4")) << withChar(withChar(withChar(gbn, 16, '6'), 24, '7'), 3, '9');
        QTest::newRow("the composite's check digit alone")
            << withAlternatives(sureRead(withChar(gbn, 43, '3')), 43, QStringLiteral("98")) << gbn;
        QTest::newRow("a line of 43 as it is")
            << withAlternatives(sureRead(gbn.left(43)), 16, QStringLiteral("0")) << gbn.left(43);
    }

    void mended()
    {
        QFETCH(LineRead, line);
        QFETCH(QString, text);
        const LineRead result = ZoneLineReads::mended(line);
        QCOMPARE(result.text, text);
        // True only for the rows that expect a mending. A line left alone may still differ from
        // the read through the shaping, so the shaped text is the one to compare with.
        if (text != ZoneScanText::shapeSecondLine(line.text)) {
            QVERIFY(ZoneAgreement::secondLinePasses(result.text));
            // The characters taken are as sure as the recogniser was of them as alternatives.
            for (int i = 0; i < text.size(); ++i)
                if (text.at(i) != line.text.at(i))
                    QCOMPARE(result.confidences.at(i), 30.0f);
        }
    }
};

KESTREL_TEST(TestZoneLineReads)
#include "TestZoneLineReads.moc"
