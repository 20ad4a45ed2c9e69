/*
 * Checks which certificate fields are offered for a residence status, a chosen kind of certificate
 * and a point in time. CertificateFields::decide takes these three and returns a decision in which
 * some parts may be absent, meaning that the form is left as it is. Each data row gives one input
 * and the whole expected decision. A dash in the table marks an absent part, and the eight
 * switches of a group are packed into one string so that a row stays readable.
 */
#include "testsupport/TestRegistry.h"

#include "sales_desk/CertificateFields.h"

#include <QTest>

class TestCertificateFields : public QObject {
    Q_OBJECT

    // The group's switches in the order group, mission, Label34, date, number, domicile, count
    // label, KakuninZikouLabel2, as "1" and "0".
    static QString switches(const CertificateFields::Group &g)
    {
        QString text;
        // The order of this list fixes the meaning of each position. For example, 10110111 has
        // everything on except the mission, in second place, and the number, in fifth.
        for (bool on : { g.group, g.zaigaiKoukan, g.label34, g.shoumeiDTP, g.hakyuuNo, g.honseki,
                 g.strCountLabel, g.kakuninZikouLabel2 })
            text += on ? QLatin1Char('1') : QLatin1Char('0');
        return text;
    }

private slots:
    void decide_data()
    {
        QTest::addColumn<QString>("status");
        QTest::addColumn<int>("kind");
        QTest::addColumn<QDateTime>("now");
        QTest::addColumn<bool>("kindEnabled");
        QTest::addColumn<QString>("kindLabel"); // "1", "0", or "-" when it stays
        QTest::addColumn<QString>("title"); // "-" when the group stays
        QTest::addColumn<QString>("switches");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<bool>("updateNote");

        // A time well after 1 April 2023, so the rows using it do not touch the date limit tested
        // at the end.
        const QDateTime now(QDate(2024, 5, 10), QTime(15, 0));
        const QString residence = QStringLiteral("在留証明");
        const QString issued = QStringLiteral("発給年月日◇");
        const QString status = QStringLiteral("95");
        QTest::newRow("95, residence certificate typed")
            << status << 0 << now << true << "1" << residence << "11111111" << issued << true;
        // The one row with a title and caption of its own. Compared with the residence
        // certificate, the mission and the number are off.
        QTest::newRow("95, family register typed")
            << status << 1 << now << true << "1" << QStringLiteral("戸籍の附票の写し") << "10110111"
            << QStringLiteral("作成年月日◇") << true;
        // For both kinds on paper just the last switch is on. Kind 3 keeps the residence
        // certificate's title although it is the family register.
        QTest::newRow("95, residence certificate on paper")
            << status << 2 << now << true << "1" << residence << "00000001" << issued << true;
        QTest::newRow("95, family register on paper")
            << status << 3 << now << true << "1" << residence << "00000001" << issued << true;
        // Status 95 with kind -1 still enables the choice and its label, but leaves the group
        // alone. The empty switches and caption are not compared.
        QTest::newRow("95, no kind chosen") << status << -1 << now << true << "1"
                                            << "-"
                                            << ""
                                            << "" << true;
        // Any status here other than 95 turns everything off and puts back the residence title and
        // caption. The kind makes no difference: this row has 0 and the next has 1.
        QTest::newRow("27") << QStringLiteral("27") << 0 << now << false << "0" << residence << "00000000"
                            << issued << true;
        QTest::newRow("no status") << QString() << 1 << now << false << "0" << residence << "00000000"
                                   << issued << true;
        // One second before the limit. The choice is disabled, and label, group and note stay
        // untouched, unlike the rows for another status. Midnight on 1 April, in the next row,
        // already counts as after it.
        QTest::newRow("95 on 2023/3/31")
            << status << 0 << QDateTime(QDate(2023, 3, 31), QTime(23, 59, 59)) << false << "-"
            << "-"
            << ""
            << "" << false;
        QTest::newRow("95 on 2023/4/1") << status << 0 << QDateTime(QDate(2023, 4, 1), QTime(0, 0)) << true
                                        << "1" << residence << "11111111" << issued << true;
    }
    void decide()
    {
        QFETCH(QString, status);
        QFETCH(int, kind);
        QFETCH(QDateTime, now);
        QFETCH(QString, kindLabel);
        QFETCH(QString, title);
        const CertificateFields result = CertificateFields::decide(status, kind, now);
        QTEST(result.kindEnabled, "kindEnabled");
        // An absent value becomes a dash, otherwise the bool becomes 1 or 0, to match the text in
        // the table.
        QCOMPARE(
            result.kindLabelEnabled ? QString::number(int(*result.kindLabelEnabled)) : QStringLiteral("-"),
            kindLabel);
        // Presence is compared before the content, so that the group is dereferenced just when
        // there is one.
        QCOMPARE(result.fields.has_value(), title != QLatin1String("-"));
        if (result.fields) {
            QCOMPARE(result.fields->title, title);
            QTEST(switches(*result.fields), "switches");
            QTEST(result.fields->label34Caption, "caption");
        }
        QTEST(result.updateNote, "updateNote");
    }
};

KESTREL_TEST(TestCertificateFields)
#include "TestCertificateFields.moc"
