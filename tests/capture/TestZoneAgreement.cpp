#include "testsupport/PassportZoneSamples.h"
#include "testsupport/TestRegistry.h"

#include "capture/ZoneAgreement.h"

#include <QTest>

namespace {

using PassportZoneSamples::kDemo;
using PassportZoneSamples::kGbn;
using PassportZoneSamples::kUtopia;

// The zone with one character changed (0-based position).
QString changed(const QString &zone, int position, char to)
{
    QString text = zone;
    text[position] = QLatin1Char(to);
    return text;
}

// kGbn with another given name: no check digit covers it, so it passes as well as kGbn does.
const QString kGbnOtherName = changed(kGbn, 13, 'A'); // JAHN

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
        QTest::newRow("document number") << changed(kGbn, 44, '2') << false;
        QTest::newRow("birth date") << changed(kGbn, 60, '2') << false;
        QTest::newRow("expiry date") << changed(kGbn, 68, '2') << false;
        QTest::newRow("personal number") << changed(kGbn, 75, 'B') << false;
        QTest::newRow("composite only") << changed(kGbn, 87, '9') << false;
        QTest::newRow("87 characters") << kGbn.left(87) << false;
        QTest::newRow("89 characters") << kGbn + QLatin1Char('<') << false;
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

    // Frame after frame: taken only on the second of two equal frames that pass.
    void frames_data()
    {
        QTest::addColumn<QStringList>("frames");
        QTest::addColumn<QList<bool>>("taken");
        const QString broken = changed(kGbn, 53, '6');
        QTest::newRow("one frame") << QStringList { kGbn } << QList<bool> { false };
        QTest::newRow("two alike") << QStringList { kGbn, kGbn } << QList<bool> { false, true };
        QTest::newRow("the name differs") << QStringList { kGbn, kGbnOtherName, kGbn, kGbnOtherName }
                                          << QList<bool> { false, false, false, false };
        QTest::newRow("a misread name first")
            << QStringList { kGbnOtherName, kGbn, kGbn } << QList<bool> { false, false, true };
        QTest::newRow("a failing frame between")
            << QStringList { kGbn, broken, kGbn, kGbn } << QList<bool> { false, false, false, true };
        QTest::newRow("failing frames alike")
            << QStringList { broken, broken } << QList<bool> { false, false };
        QTest::newRow("nothing read between")
            << QStringList { kGbn, QString(), kGbn } << QList<bool> { false, false, false };
    }

    void frames()
    {
        QFETCH(QStringList, frames);
        QFETCH(QList<bool>, taken);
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
        agreement.reset();
        QVERIFY(!agreement.offer(kGbn));
        QVERIFY(agreement.offer(kGbn));
    }
};

KESTREL_TEST(TestZoneAgreement)
#include "TestZoneAgreement.moc"
