/*
 * Checks which notice about the client certificate appears, if any. CertificateNotice::text works
 * from the kind of PC, the label shown for the certificate, its expiry and the current time, and
 * an empty result means no notice. The rows go through a missing certificate, an expired one, one
 * about to expire and one with time left, and then show that a PC other than the main one gets no
 * notice.
 */
#include "testsupport/TestRegistry.h"

#include "sales_desk/CertificateNotice.h"

#include <QTest>

class TestCertificateNotice : public QObject {
    Q_OBJECT

private slots:
    void notice_data()
    {
        const QDateTime now(QDate(2024, 5, 10), QTime(15, 0));
        // The date in this label differs from every expiry in the table, so the rows using it pass
        // only if the expiry argument decides and not the label's text.
        const QString read = QStringLiteral("2025/01/31 09:00:00");
        QTest::addColumn<bool>("mainPc");
        QTest::addColumn<QString>("label");
        QTest::addColumn<QDateTime>("expiry");
        QTest::addColumn<QDateTime>("now");
        QTest::addColumn<QString>("text");
        const QString load = QStringLiteral("クライアント証明書の読み込みを行ってください");
        const QString expired = QStringLiteral("クライアント証明書の有効期限が切れています");
        const QString soon = QStringLiteral("クライアント証明書の有効期限が1か月を切りました");
        QTest::newRow("no certificate read")
            << true << CertificateNotice::kNoCertificateLabel << QDateTime() << now << load;
        QTest::newRow("expired yesterday") << true << read << now.addDays(-1) << now << expired;
        QTest::newRow("expired a second ago") << true << read << now.addSecs(-1) << now << expired;
        QTest::newRow("20 days ahead") << true << read << now.addDays(20) << now << soon;
        // One month after 10 May 2024, 15:00 is 10 June, 15:00. An expiry at 14:59:59 that day
        // still gives the warning; at 15:00:00 it gives none.
        QTest::newRow("one calendar month less a second")
            << true << read << now.addMonths(1).addSecs(-1) << now << soon;
        QTest::newRow("exactly one calendar month") << true << read << now.addMonths(1) << now << QString();
        QTest::newRow("a year ahead") << true << read << now.addYears(1) << now << QString();
        // 31 January plus one month is 29 February in a leap year.
        QTest::newRow("month end") << true << read << QDateTime(QDate(2024, 2, 29), QTime(10, 0))
                                   << QDateTime(QDate(2024, 1, 31), QTime(10, 0)) << QString();
        // The same inputs that produce a notice on the main PC produce none here.
        QTest::newRow("other PC, no certificate")
            << false << CertificateNotice::kNoCertificateLabel << QDateTime() << now << QString();
        QTest::newRow("other PC, expired") << false << read << now.addDays(-1) << now << QString();
    }
    void notice()
    {
        QFETCH(bool, mainPc);
        QFETCH(QString, label);
        QFETCH(QDateTime, expiry);
        QFETCH(QDateTime, now);
        QFETCH(QString, text);
        QCOMPARE(CertificateNotice::text(mainPc, label, expiry, now), text);
    }
};

KESTREL_TEST(TestCertificateNotice)
#include "TestCertificateNotice.moc"
